#include "interaction/devices/MusicPlayer.h"
#include "interaction/touch/ToggleThumbs.h"

namespace drivetown {

bool InteractiveMusicThumb::RadioPlaying() const {
    const auto* radio = dynamic_cast<const MusicPlayer*>(attachedObject.get());
    return radio && radio->IsPlaying();
}

void InteractiveMusicThumb::OnThumbCreated(dt::GameObject* element) {
    InteractiveToggleThumb::OnThumbCreated(element);
    SetToggleSilently(RadioPlaying());
}

void InteractiveMusicThumb::OnInteract() {
    // Only a disagreement operates the radio, so toggle and radio stay in step.
    if (ToggleState() != RadioPlaying()) InteractiveToggleThumb::OnInteract();
}

}  // namespace drivetown
