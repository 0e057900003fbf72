#pragma once
// Marker components on a car model: they tell the tuning controller which
// pieces it paints, tints, replaces or styles. Placed by the car templates;
// apart from CarNumber they carry data only.
//
// A StylingEntity is a mount like CarWheel: the chosen spoiler model of the
// tuning replaces the children of the SPOILER mounts.
#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

// Which material slot of the mesh renderer on the same object is meant.
class RendererHolder : public dt::Component {
public:
    std::int32_t materialIndex = 0;
    // The mesh renderer on the same object; nullptr when there is none.
    dt::MeshRenderer* renderer() const { return gameObject()->GetComponent<dt::MeshRenderer>(); }
};

// A body part painted with the chassis colour.
class CarChassisRenderer : public RendererHolder {};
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

// CarDoorHolder, which needs the car's parts, is with the tuning controller
// (tuning/controller/CarDoorHolder.h).

// A styling piece.
class StylingEntity : public dt::Component {
public:
    enum class Type : std::int32_t { SPOILER = 0, FRONT_BAMPER = 1, REAR_BAMPER = 2, UBKA = 3, TUBE = 4 };
    Type type = Type::SPOILER;
};

}  // namespace drivetown
