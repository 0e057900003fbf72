#pragma once
// ProfileHolder: the name label carried by a networked car. The car's set-up
// fills the label with the owner's sanitized nickname (rich text off).
// The avatar image and the camera-facing billboard join it when the interface
// toolkit has images and the map brings billboards.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"

namespace drivetown {

class ProfileHolder : public dt::Component {
public:
    dt::Ref<dt::Text> nicknameText;
};

}  // namespace drivetown
