#pragma once
// ProfileHolder: the name billboard carried by a networked car: the owner's
// nickname and avatar over the car. The car's set-up fills the label with the
// sanitized nickname (rich text off) and the avatar with the placeholder
// image; the billboard's object is shown while the holder is enabled and
// hidden while it is disabled (a car whose billboard should not show, such
// as the player's own, has the holder disabled).
//
// A holder given no billboard makes one when first shown: a label on the
// shared "Name labels" canvas, removed with the car. Each late frame the billboard faces the camera
// (`facing`, else the first camera): it is placed at the camera's screen
// point `height` metres above the car, and hidden while that point is behind
// the camera.
//
// Limits: main thread only.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace drivetown {

class ProfileHolder : public dt::Component {
public:
    static constexpr const char* kLabelsCanvas = "Name labels";

    dt::Ref<dt::Text> nicknameText;
    dt::Ref<dt::Image> avatarImage;
    dt::Ref<dt::GameObject> billboardCanvas;
    dt::Ref<dt::Camera> facing;
    float height = 2.2f;

    // Fills the label (rich text off) and shows or hides the billboard.
    void Show(const std::string& nickname, bool visible);
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;
    void OnDestroy() override;

private:
    void MakeBillboard();
    bool madeBillboard_ = false;  // the label on the shared canvas goes with the car
};

}  // namespace drivetown
