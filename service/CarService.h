#pragma once
// CarService: the garage in the city. EnterService takes the player's current
// car (PlayerCar), places it at carPlace and stops it, holds the sun at noon
// (onSunHold(true): the day-night cycle stands still at noon until
// onSunHold(false) lets it go on from where it was; the scene wires it to the
// cycle), hides the walking player, shows the service camera and the menu and
// closes the car's open parts and the garage door.
//
// Paying: every applied option costs the price of the last option chosen in
// the category (ApplyCost; −1 while nothing is chosen). ApplyChanges takes the
// cost from PlayerMoney and stores the car's state; it refuses a negative cost
// (nothing chosen, or a negative price in the catalogue), a cost the player
// cannot pay, and any apply while a repair is due (the repair's price would be
// taken for nothing), leaving the edits shown.
//
// Repairs: a car that uses damage and has any (the vehicle package counts it
// 0..1) must be repaired first: the service opens on repairCategory and the
// other categories stay unusable. The cost is RepairCost: the whole part of
// clamp01(damage) x maxRepairCost of the car's catalogue, so 0.5 of 1000 costs
// 500 and full damage the whole maxRepairCost. OnCarRepairPressed pays it and
// repairs; without a repair due, or with a cost that cannot be paid, it does
// nothing.
//
// ExitService puts everything back (the sun, the walking player as it was, the
// camera, the menu), throws unsaved edits away and opens the door.
#include <cstdint>

#include "interaction/objects/InteractiveTransform.h"
#include "platform/vehicle/VehicleController.h"
#include "service/ServiceBehaviour.h"

namespace drivetown {

class CarService : public ServiceBehaviour {
public:
    static constexpr std::int32_t APPLY_COST_UNDEFINED = -1;

    dt::Ref<InteractiveTransform> door;
    dt::Ref<dt::Transform> carPlace;
    dt::Ref<CarServiceCategory> repairCategory;
    // true on entry (hold the sun at noon, still), false on exit (let it go on).
    dt::Notification<bool> onSunHold;
    dt::Ref<dt::VehicleController> carController;

    std::int32_t ApplyCost() const { return applyCost_; }
    bool CarNeedsRepair() const { return needsRepair_; }

    // The whole part of clamp01(damage) x maxRepairCost; a negative
    // maxRepairCost counts as 0 and a damage that is not a number as full.
    static std::int32_t RepairCost(float damage, std::int32_t maxRepairCost);

    void EnterService() override;
    void ExitService() override;
    void ApplyChanges() override;
    void OnCarRepairPressed() override;
    // Opens or closes the garage door: one interaction when its state differs.
    void SetDoorOpened(bool opened);

    void SetChassisColor(int index) override;
    void SetWheel(int index) override;
    void SetWheelColor(int index) override;
    void SetEngine(int tier) override;
    void SetSuspension(int tier) override;
    void SetBrakes(int tier) override;
    void SetFrontClearance(float value) override;
    void SetRearClearance(float value) override;
    void SetGlassTint(float value) override;
    void SetCarNumber(const std::string& number) override;
    void SetDoors(int index) override;

    void OnCreate() override;
    // The garage stands open until a car is serviced.
    void OnStart() override { SetDoorOpened(true); }

protected:
    void OnCategoryActivated(CarServiceCategory* category) override;

private:
    // The price of entry `index` of `list` (−1 when out of range), as the cost.
    template <class List>
    void ChooseFrom(const List TuningConfig::*list, int index);
    void ChoosePrice(std::int32_t price) { applyCost_ = price; }
    bool RepairDue() const;
    std::int32_t CurrentRepairCost() const;

    std::int32_t applyCost_ = APPLY_COST_UNDEFINED;
    bool needsRepair_ = false;
    bool playerWasActive_ = false;
    dt::Ref<dt::GameObject> hiddenPlayer_;
};

}  // namespace drivetown
