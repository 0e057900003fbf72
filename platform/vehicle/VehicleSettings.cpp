#include "platform/vehicle/VehicleSettings.h"

#include "platform/audio/AudioClip.h"

namespace dt {

VehicleSettings& VehicleSettings::Instance() {
    static VehicleSettings settings;
    return settings;
}

void VehicleSettings::ResetForTests() {
    Instance() = VehicleSettings{};
}

}  // namespace dt
