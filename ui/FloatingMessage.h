#pragma once
// FloatingMessage: a text that drifts up or down from where it appears and
// fades out, then destroys its object after maxLifeTime seconds of real time
// (it goes on while the game is paused; a life of 0 ends in its first frame). The drift
// eases in: after a fraction f of its life it has moved maxOffset x f^2 and its
// opacity is 1 - f^2. Its object needs a RectTransform (and a dt::Text for
// what it says); the dt::CanvasGroup is added when missing.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace drivetown {

class FloatingMessage : public dt::Component {
public:
    enum class Direction { UP = 0, DOWN = 1 };

    Direction direction = Direction::DOWN;
    float maxOffset = 100.0f;  // canvas units
    float maxLifeTime = 2.0f;  // seconds of real time
    float alpha = 1.0f;
    float offset = 0.0f;
    float lifeTime = 0.0f;
    dt::Vec3 originalLocalPos{0.0f};
    dt::Ref<dt::CanvasGroup> group;
    dt::Ref<dt::RectTransform> rect;
    dt::Ref<dt::Text> text;

    void OnStart() override;
    void OnFrame() override;
};

}  // namespace drivetown
