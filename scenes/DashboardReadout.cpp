#include "scenes/DashboardReadout.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/vehicle/VehicleDashboard.h"

namespace drivetown {

namespace {

// Whole hundreds of rpm; 0 for a reading that is not a positive number.
int Hundreds(float rpm) {
    return std::isfinite(rpm) && rpm > 0.0f ? static_cast<int>(rpm / 100.0f) : 0;
}

}  // namespace

std::string DashboardReadout::Line(const std::string& gear, float rpm) {
    return gear + "  " + std::to_string(Hundreds(rpm) * 100) + " rpm";
}

void DashboardReadout::OnEnable() {
    // A car changed while hidden is written fresh.
    shownGear_.clear();
    shownHundreds_ = -1;
}

void DashboardReadout::OnLateFrame() {
    const dt::VehicleDashboard* board = gameObject()->GetComponent<dt::VehicleDashboard>();
    dt::Text* out = text.get();
    if (!board || !out) return;
    const float rpm = board->engineRunning ? board->rpm : 0.0f;
    if (board->gearText == shownGear_ && Hundreds(rpm) == shownHundreds_) return;
    shownGear_ = board->gearText;
    shownHundreds_ = Hundreds(rpm);
    out->SetText(Line(board->gearText, rpm));
}

}  // namespace drivetown
