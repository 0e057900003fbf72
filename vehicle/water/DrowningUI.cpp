/*
 * Shows or hides the countdown panel when a controller reports, and reads that controller each
 * frame to update the image and the text. The stored controller is also the switch: it is set only
 * while drowning, and without it OnFrame returns at once.
 */
#include "vehicle/water/DrowningUI.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/TextFormat.h"

namespace drivetown {

void DrowningUI::OnEnable() {
    if (GUIGroup* panel = ui.get()) panel->gameObject()->SetActive(false);
    listener_ = DrowningController::onPlayerDrowningStateChanged().AddListener(
        [this](bool drowning, DrowningController* from) { OnDrowningStateChanged(drowning, from); });
}

void DrowningUI::OnDisable() {
    // The listener holds a plain pointer to this component, so it must not stay registered once
    // the component is disabled.
    DrowningController::onPlayerDrowningStateChanged().RemoveListener(listener_);
}

void DrowningUI::OnDrowningStateChanged(bool drowning, DrowningController* from) {
    if (GUIGroup* panel = ui.get()) {
        if (drowning)
            panel->Show();
        else
            panel->Hide();
    }
    controller = drowning ? from : nullptr;
}

void DrowningUI::OnFrame() {
    const DrowningController* drowning = controller.get();
    // After the drowning the image and text keep their last values.
    if (!drowning || drowning->IsPlayerDrowned()) return;
    if (dt::Image* image = drowningImage.get()) image->SetFillAmount(drowning->DrowningProgress());
    // Until the drowning lands (on the routines' clock, later in the frame) at
    // least a tenth is left to show.
    const std::int32_t tenths = std::max<std::int32_t>(
        1,
        static_cast<std::int32_t>(std::ceil((drowning->drowningTime - drowning->DrowningTimer()) * 10.0f)));
    // The text is rebuilt only when the tenth changes. With 5 s to drown and 1.23 s elapsed, 37.7
    // rounds up to 38 and "3.8" stays until about 1.3 s.
    if (tenths == displayedTenth) return;
    displayedTenth = tenths;
    if (dt::Text* text = timerText.get()) text->SetText(dt::FormatText("{0:0.0}", tenths / 10.0f));
}

}  // namespace drivetown
