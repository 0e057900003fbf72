#pragma once
// The autopilot's play (`drivetown --autopilot`), a scenario built into the
// program from tests/scenarios/autopilot.txt.
#include <string_view>

namespace drivetown {

namespace scenario {

std::string_view AutopilotScenario();

}  // namespace scenario

}  // namespace drivetown
