#pragma once
// BackButton: lets the device's back key (Escape on a desktop) press a
// button. Every enabled back button joins the end of `backButtons`; when the
// back key is released and `IsActive`, the click listeners of the dt::Button
// on the object of the last entry run, so the most recently opened screen
// answers first.
//
// Every back button sees the key in its frame call; the first one to see it
// answers for the frame, so one release presses exactly one button, and a
// click that opens another screen does not press that screen's button too.
//
// Limits: main thread only; the list follows the enabled back buttons of the
// loaded scenes.
#include <cstdint>
#include <vector>

#include "core/behaviours/MobileBehaviour.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class BackButton : public MobileBehaviour {
public:
    static inline bool IsActive = true;
    static inline std::vector<dt::Ref<BackButton>> backButtons;

    void OnEnable() override;
    void OnDisable() override;
    void OnBackPressed() override;

    // Empties the list and makes the back key active again (tests).
    static void ResetForTests();

private:
    static inline std::int64_t answeredFrame_ = -1;
};

}  // namespace drivetown
