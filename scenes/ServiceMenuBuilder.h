#pragma once
// The menu of a car service, shared by the city's garage and the main menu's:
// category buttons down the left, the option slots of the active category
// along the bottom, the apply, back and exit buttons, and a transparent area
// behind them that turns the orbit camera and keeps touches from the screens
// below. Texts are localized (ids "service_...").
#include "economy/PlayerMoney.h"
#include "platform/engine/GameObject.h"
#include "service/ServiceBehaviour.h"
#include "service/ServiceMenu.h"

namespace drivetown::service_menu {

// Every category the menus offer; the world garage adds repair.
struct Categories {
    CarServiceCategory* paint = nullptr;
    CarServiceCategory* wheels = nullptr;
    CarServiceCategory* wheelColor = nullptr;
    CarServiceCategory* engine = nullptr;
    CarServiceCategory* suspension = nullptr;
    CarServiceCategory* brakes = nullptr;
    CarServiceCategory* doors = nullptr;
    CarServiceCategory* clearance = nullptr;  // front and rear sliders
    CarServiceCategory* tint = nullptr;       // a slider
    CarServiceCategory* plate = nullptr;      // the number field
    CarServiceCategory* repair = nullptr;     // only with `withRepair`
    dt::Button* exit = nullptr;               // the menu's way out
};

// The categories under `service` (the default is paint) and their panels in
// the menu's canvas; `menu` is filled and wired to them. With `money`, the
// player's money shows at the top.
Categories Build(dt::GameObject* serviceObject, ServiceMenu* menu, dt::Transform* menuRoot, bool withRepair,
                 PlayerMoney* money);

// Camera poses around a car at `car` facing `forward`.
void SetPoses(const Categories& c, const dt::Vec3& car, const dt::Vec3& forward, const dt::Vec3& right);

// A canvas with the menu's root panel (inactive until shown).
dt::GameObject* CreateMenuRoot(const char* name, int sortingOrder);

}  // namespace drivetown::service_menu
