#pragma once
// DrowningUI: the countdown shown while the player drowns. Its panel shows
// exactly while a DrowningController reports drowning; each frame until the
// player drowned, the image fills with the progress and the text shows the
// seconds left in tenths, rounded up ("5.0" at the start, "0.1" just before;
// never "0.0" while the player has not drowned yet).
#include <cstdint>
#include <limits>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"
#include "vehicle/water/DrowningController.h"

namespace drivetown {

class DrowningUI : public dt::Component {
public:
    dt::Ref<GUIGroup> ui;
    dt::Ref<dt::Image> drowningImage;  // its fill shows the progress
    dt::Ref<dt::Text> timerText;
    // The drowning controller while drowning, else none.
    dt::Ref<DrowningController> controller;
    std::int32_t displayedTenth = std::numeric_limits<std::int32_t>::min();

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void OnDrowningStateChanged(bool drowning, DrowningController* from);

    dt::Notification<bool, DrowningController*>::ListenerId listener_ = 0;
};

}  // namespace drivetown
