#pragma once
// Marker components on a car model: they tell the tuning controller which
// pieces it paints, tints, replaces or styles. Placed by the car templates;
// apart from CarNumber they carry data only.
#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"

namespace drivetown {

// Which material slot of the mesh renderer on the same object is meant.
class RendererHolder : public dt::Component {
public:
    std::int32_t materialIndex = 0;
};

// A body part painted with the chassis colour.
class CarChasisRenderer : public RendererHolder {};
// A tinted glass.
class CarToneRenderer : public RendererHolder {};
// A wheel rim painted with the wheel colour.
class CarWheelRenderer : public RendererHolder {};

// A wheel mount whose children are replaced by the chosen wheel model.
class CarWheel : public dt::Component {};

// The number plate: UpdateNumber hands the text to what shows it.
class CarNumber : public dt::Component {
public:
    dt::Notification<std::string> onNumberUpdate;
    void UpdateNumber(const std::string& number) { onNumberUpdate.Invoke(number); }
};

// A door of the car; its part type and touch control are found on the same object.
class CarDoorHolder : public dt::Component {};

// A styling piece.
class StylingEntity : public dt::Component {
public:
    enum class Type : std::int32_t { SPOILER = 0, FRONT_BAMPER = 1, REAR_BAMPER = 2, UBKA = 3, TUBE = 4 };
    Type type = Type::SPOILER;
};

}  // namespace drivetown
