#pragma once
// DashboardReadout: shows the gear and the engine speed of the car the
// dt::VehicleDashboard on the same object reads ("3  2400 rpm", "R  900 rpm",
// "N  0 rpm" with the engine off), after all frame updates. The text is
// touched only when the shown gear or the rpm in whole hundreds changes.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"

namespace drivetown {

class DashboardReadout : public dt::Component {
public:
    dt::Ref<dt::Text> text;

    // The line shown for a gear text and an rpm.
    static std::string Line(const std::string& gear, float rpm);

    void OnEnable() override;
    void OnLateFrame() override;

private:
    std::string shownGear_;
    int shownHundreds_ = -1;
};

}  // namespace drivetown
