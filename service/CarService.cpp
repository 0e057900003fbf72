/*
 * Runs the workshop where the player's car is repaired and tuned for money. EnterService takes the
 * car, hides the player and opens a category; ExitService hands everything back. In between, each
 * setter passes the choice to TuningBehaviour and records its price in applyCost_, which
 * ApplyChanges or OnCarRepairPressed then tries to collect. A price below zero means there is
 * nothing to pay for. While needsRepair_ is set, tuning cannot be applied, so a damaged car has to
 * be repaired first.
 */
#include "service/CarService.h"

#include <algorithm>
#include <cmath>

#include "core/player/PlayerCar.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "service/ServiceMenu.h"

namespace drivetown {

// Charges the damaged share of the maximum, rounded down: damage 0.25 of 1001 is 250.25, so 250.
// NaN counts as full damage, because clamp would let it through and converting it to an integer is
// undefined. A negative maximum counts as 0, so the result lies between 0 and the maximum and fits
// the cast.
std::int32_t CarService::RepairCost(float damage, std::int32_t maxRepairCost) {
    const float share = std::isnan(damage) ? 1.0f : std::clamp(damage, 0.0f, 1.0f);
    const double cost = std::floor(static_cast<double>(share) * std::max(maxRepairCost, 0));
    return static_cast<std::int32_t>(cost);
}

void CarService::OnCreate() {
    ServiceBehaviour::OnCreate();
    // References that are already assigned are kept; the search only fills in absent ones. The
    // orbit component is looked up on the camera's object, so the camera has to be settled first.
    if (!camTransform) {
        if (auto* camera = gameObject()->GetComponentInChildren<dt::Camera>(true))
            camTransform = camera->transform();
    }
    if (camTransform && !rotatingCamera)
        rotatingCamera = camTransform->gameObject()->GetComponent<MouseOrbitImproved>();
    if (camTransform) camTransform->gameObject()->SetActive(false);
}

void CarService::EnterService() {
    if (open_) return;
    // Comes before any other change, so a refused car leaves the player, the camera and the door
    // as they were.
    if (!TakeCar(PlayerCar::Car())) return;
    dt::GameObject* object = PlayerCar::Car();
    carController = PlayerCar::Controller();
    if (carPlace) {
        object->transform()->SetPositionAndRotation(carPlace->position(), carPlace->rotation());
        // Moving the car does not stop it: without this it would keep the speed it arrived with
        // and roll off its place.
        if (auto* body = object->GetComponent<dt::Rigidbody>()) {
            body->SetVelocity(dt::Vec3(0.0f));
            body->SetAngularVelocity(dt::Vec3(0.0f));
        }
    }
    onSunHold.Invoke(true);
    // The earlier active state is remembered so that leaving restores it. A player object that was
    // already inactive is not switched on by the visit.
    hiddenPlayer_ = PlayerCar::Player();
    playerWasActive_ = hiddenPlayer_ && hiddenPlayer_->activeSelf();
    if (hiddenPlayer_) hiddenPlayer_->SetActive(false);
    if (camTransform) camTransform->gameObject()->SetActive(true);

    defaultCategory = FirstDefault();
    // Needs carController, set above, and must precede ChangeCategory: OnCategoryActivated reads
    // needsRepair_ to decide whether the repair has a price.
    needsRepair_ = RepairDue();
    open_ = true;
    ChangeCategory(needsRepair_ && repairCategory ? repairCategory.get() : defaultCategory.get());
    if (ServiceMenu* menu = Ui()) menu->Show(Car());
    if (camTransform && defaultCategory)
        camTransform->SetPositionAndRotation(defaultCategory->cameraPos.position,
                                             defaultCategory->cameraPos.rotation);

    // Interact works as a toggle, so it is called only on parts that are open; on a closed part it
    // would do the opposite.
    for (InteractiveCarPart* part : object->GetComponentsInChildren<InteractiveCarPart>())
        if (part->IsOpened()) part->Interact();
    SetDoorOpened(false);
}

// Does nothing unless the workshop is open, so a repeated call cannot restore the player or
// release the car twice.
void CarService::ExitService() {
    if (!open_) return;
    onSunHold.Invoke(false);
    if (dt::GameObject* player = hiddenPlayer_.get()) player->SetActive(playerWasActive_);
    hiddenPlayer_ = nullptr;
    if (camTransform) camTransform->gameObject()->SetActive(false);
    if (ServiceMenu* menu = Ui()) menu->Hide();
    open_ = false;
    ChangeCategory(nullptr);
    ReleaseCar();
    carController = nullptr;
    SetDoorOpened(true);
}

// Toggles the door only when its state differs from the wanted one, so asking twice for the same
// state is harmless. A workshop without a door is allowed.
void CarService::SetDoorOpened(bool opened) {
    if (door && door->IsOpened() != opened) door->Interact();
}

bool CarService::RepairDue() const {
    const dt::VehicleController* controller = carController.get();
    return controller && controller->damageEnabled && controller->damage() > 0.0f;
}

// An undefined price is different from a price of 0. Damage of 0.001 with a maximum of 500 rounds
// down to 0, which still counts as a valid repair price.
std::int32_t CarService::CurrentRepairCost() const {
    const TunedCar* car = Car();
    const TuningConfig* config = car ? car->config() : nullptr;
    if (!config || !carController) return APPLY_COST_UNDEFINED;
    return RepairCost(carController->damage(), config->maxRepairCost);
}

// Overwrites the price on each activation, so a choice made in one category is not charged in the
// next. Only the repair category starts with a price, and only while a repair is due.
void CarService::OnCategoryActivated(CarServiceCategory* category) {
    applyCost_ = category && category == repairCategory.get() && needsRepair_ ? CurrentRepairCost()
                                                                              : APPLY_COST_UNDEFINED;
}

void CarService::ApplyChanges() {
    const TunedCar* car = Car();
    if (!open_ || !car) return;
    if (needsRepair_) {
        // The repair is paid by its own button; an apply would take its price and repair nothing.
        dt::Log::Warning("[CarService] the car needs a repair first: the changes are not applied");
    } else if (applyCost_ < 0) {
        dt::Log::Warning("[CarService] nothing to pay for: the changes are not applied");
    } else if (!money || !money->GetMoney(applyCost_)) {
        dt::Log::Info("[CarService] not enough money for " + std::to_string(applyCost_));
    } else {
        // Clearing the price once it is paid keeps a second press from charging again. The car is
        // saved only after the payment succeeds.
        applyCost_ = APPLY_COST_UNDEFINED;
        car->save();
        onChangesApplied.Invoke();
    }
    // Reached after a refusal as well as after a payment, so the open category is refilled in
    // either case.
    if (activeCategory) Refill(activeCategory.get());
}

void CarService::OnCarRepairPressed() {
    if (!open_ || !needsRepair_) return;
    if (applyCost_ < 0) {
        dt::Log::Warning("[CarService] no repair cost: the car is not repaired");
        return;
    }
    // On failure the price and needsRepair_ stay as they are, so the player can press again once
    // there is enough money.
    if (!money || !money->GetMoney(applyCost_)) {
        dt::Log::Info("[CarService] not enough money to repair for " + std::to_string(applyCost_));
        return;
    }
    applyCost_ = APPLY_COST_UNDEFINED;
    // Cleared before the category is left, so that ApplyChanges no longer refuses and the repair
    // category gets no new price.
    needsRepair_ = false;
    if (carController) carController->Repair();
    OnExitCategory();
}

// The member pointer selects which list of the config to read, so one body serves lists of
// different entry types as long as each entry has a price. With three entries, index 2 takes the
// last one's price, while -1 or 3 makes the price undefined.
template <class List>
void CarService::ChooseFrom(const List TuningConfig::*list, int index) {
    const TunedCar* car = Car();
    const TuningConfig* config = car ? car->config() : nullptr;
    if (!config) return;
    const List& entries = config->*list;
    applyCost_ = index >= 0 && static_cast<std::size_t>(index) < entries.size()
                     ? entries[static_cast<std::size_t>(index)].price
                     : APPLY_COST_UNDEFINED;
}

// This and the setters below let TuningBehaviour handle the choice first, then set its price. A
// new choice replaces the previous price; nothing is summed.
void CarService::SetChassisColor(int index) {
    TuningBehaviour::SetChassisColor(index);
    ChooseFrom(&TuningConfig::chassisColors, index);
}
void CarService::SetWheel(int index) {
    TuningBehaviour::SetWheel(index);
    ChooseFrom(&TuningConfig::wheelConfigs, index);
}
void CarService::SetWheelColor(int index) {
    TuningBehaviour::SetWheelColor(index);
    ChooseFrom(&TuningConfig::wheelColors, index);
}
// A tier is a plain index into its list, so tier 0 is priced by the first entry.
void CarService::SetEngine(int tier) {
    TuningBehaviour::SetEngine(tier);
    ChooseFrom(&TuningConfig::engineConfigs, tier);
}
void CarService::SetSuspension(int tier) {
    TuningBehaviour::SetSuspension(tier);
    ChooseFrom(&TuningConfig::suspensionConfigs, tier);
}
void CarService::SetBrakes(int tier) {
    TuningBehaviour::SetBrakes(tier);
    ChooseFrom(&TuningConfig::brakesConfigs, tier);
}
void CarService::SetDoors(int index) {
    TuningBehaviour::SetDoors(index);
    ChooseFrom(&TuningConfig::doorConfigs, index);
}
// Front and rear clearance share one configured price, which does not depend on the height chosen.
void CarService::SetFrontClearance(float value) {
    TuningBehaviour::SetFrontClearance(value);
    if (const TunedCar* car = Car(); car && car->config()) ChoosePrice(car->config()->clearanceConfig.price);
}
void CarService::SetRearClearance(float value) {
    TuningBehaviour::SetRearClearance(value);
    if (const TunedCar* car = Car(); car && car->config()) ChoosePrice(car->config()->clearanceConfig.price);
}
// The price is flat: any tint value costs the same.
void CarService::SetGlassTint(float value) {
    TuningBehaviour::SetGlassTint(value);
    if (const TunedCar* car = Car(); car && car->config()) ChoosePrice(car->config()->glassTintConfig.price);
}
void CarService::SetCarNumber(const std::string& number) {
    TuningBehaviour::SetCarNumber(number);
    if (const TunedCar* car = Car(); car && car->config()) ChoosePrice(car->config()->numberConfig.price);
}

}  // namespace drivetown
