#pragma once
// ProfileHolder: the name billboard carried by a networked car: the owner's
// nickname and avatar over the car. The car's set-up fills the label with the
// sanitized nickname (rich text off) and the avatar with the placeholder
// image; the billboard's object is shown while the holder is enabled and
// hidden while it is disabled (a car whose billboard should not show, such
// as the player's own, has the holder disabled).
//
// Limits: main thread only.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace drivetown {

class ProfileHolder : public dt::Component {
public:
    dt::Ref<dt::Text> nicknameText;
    dt::Ref<dt::Image> avatarImage;
    dt::Ref<dt::GameObject> billboardCanvas;

    // Fills the label (rich text off) and shows or hides the billboard.
    void Show(const std::string& nickname, bool visible);
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace drivetown
