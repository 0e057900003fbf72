#pragma once
// AutoScrollRect (every frame): sweeps the dt::ScrollRect on its object back
// and forth along one axis at `speed` normalized units per second, turning
// round when the position passes 0 or 1.
// RandomImage (when enabled): shows one of `images` on the dt::Image of its
// object, chosen at random from the shared random source, never the one it
// showed last when there are two or more.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Sprite.h"

namespace drivetown {

class AutoScrollRect : public dt::Component {
public:
    enum class ScrollMode { VERTICAL = 0, HORIZONTAL = 1 };

    ScrollMode mode = ScrollMode::HORIZONTAL;
    float speed = 1.0f;
    float bias = 0.0f;
    bool forward = true;
    dt::Ref<dt::ScrollRect> scroll;

    void OnCreate() override;
    void OnFrame() override;
};

class RandomImage : public dt::Component {
public:
    dt::Ref<dt::Image> image;
    std::vector<dt::Sprite> images;
    int currentIndex = 0;

    void OnEnable() override;
};

}  // namespace drivetown
