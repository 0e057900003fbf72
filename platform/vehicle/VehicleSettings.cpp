#include "platform/vehicle/VehicleSettings.h"

#include "platform/audio/AudioClip.h"
#include "platform/engine/TestResets.h"

namespace dt {

VehicleSettings& VehicleSettings::Instance() {
    static VehicleSettings settings;
    return settings;
}

void VehicleSettings::ResetForTests() {
    Instance() = VehicleSettings{};
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool vehicleSettingsResetRegistered = TestResets::Add(&VehicleSettings::ResetForTests);

}  // namespace dt
