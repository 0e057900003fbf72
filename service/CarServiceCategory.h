#pragma once
// CarServiceCategory: one category of a service (paint, wheels, engine, ...),
// found among the service's children, inactive ones included. Its button
// calls Select(), which raises the static onServiceCategoryChanged; every
// enabled service changes to that category.
//
// CarServiceCategoryUI: the category's button, its panel (a GUIGroup), the
// container of its option buttons and onUpdateCategory, which the scene wires
// to the menu's fill method of the category.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Button.h"
#include "ui/GUIGroup.h"

namespace drivetown {

// A camera pose in world space.
struct CameraPose {
    dt::Vec3 position{0.0f};
    dt::Quat rotation = dt::IdentityQuat();
};

class CarServiceCategoryUI : public dt::Component {
public:
    dt::Ref<dt::Button> button;
    dt::Ref<GUIGroup> ui;
    dt::Ref<dt::Transform> main;  // holds the option buttons
    dt::Notification<> onUpdateCategory;
};

class CarServiceCategory : public dt::Component {
public:
    dt::Ref<CarServiceCategoryUI> ui;
    bool useRotation = false;  // the player orbits the car with the free camera here
    CameraPose cameraPos;
    bool isDefault = false;  // shown on entry and after leaving another category

    // Shared by all categories; every enabled service listens.
    static inline dt::Notification<CarServiceCategory*> onServiceCategoryChanged;

    void Select() { onServiceCategoryChanged.Invoke(this); }
};

}  // namespace drivetown
