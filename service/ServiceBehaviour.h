#pragma once
// ServiceBehaviour: what the world garage (CarService) and the menu garage
// (MenuService) share. A service is a tuning command receiver whose
// PassBehaviour is the serviced car while it is open, so every option the
// player touches shows on the car at once; it is stored only when applied.
//
// Categories: the CarServiceCategory components among the service's children
// (inactive included), found on creation. A category change makes it active,
// refills its panel, throws unsaved edits away (the car reverts), shows only
// its panel, enables the orbit camera exactly when the category uses rotation,
// and has the menu refresh its category buttons.
//
// Camera: while open, each frame, the service camera eases toward the active
// category's pose unless that category orbits: position and rotation move by
// clamp01(10 x frame time) of the way.
//
// Limits: main thread only; one car at a time. A car that goes away while the
// service is open is let go of (the service closes its view of it).
#include <vector>

#include "economy/PlayerMoney.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Selectable.h"
#include "service/CarServiceCategory.h"
#include "service/TunedCar.h"
#include "vehicle/camera/MouseOrbitImproved.h"

namespace drivetown {

class ServiceMenu;

class ServiceBehaviour : public TuningBehaviour {
public:
    static constexpr float CAMERA_SPEED = 10.0f;

    std::vector<dt::Ref<CarServiceCategory>> categories;
    dt::Ref<CarServiceCategory> activeCategory;
    dt::Ref<CarServiceCategory> defaultCategory;
    dt::Ref<dt::Transform> camTransform;
    dt::Ref<MouseOrbitImproved> rotatingCamera;
    dt::Ref<PlayerMoney> money;  // found by a scene search on creation when unset
    // How the scene finds the tuning controller of a car object.
    TunedCarLookup tunedCarOf;
    // After every apply that stored the car's state.
    dt::Notification<> onChangesApplied;

    // The service's menu (held as a component: the menu's class names the service).
    ServiceMenu* Ui() const;
    void SetUi(ServiceMenu* menu);

    bool IsOpen() const { return open_; }
    // The serviced car, or null when closed or the car is gone.
    const TunedCar* Car() const { return car_ && car_->Usable() ? &*car_ : nullptr; }

    virtual void EnterService() = 0;
    virtual void ExitService() = 0;
    virtual void ApplyChanges() = 0;
    virtual void OnCarRepairPressed() {}
    virtual void OnExitCategory();
    virtual void OnRewardVideoWatched() {}
    void OnRotateCamera(const dt::PointerEventData& drag);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

protected:
    void ChangeCategory(CarServiceCategory* category);
    // Called in a category change after it is made active, before the car reverts.
    virtual void OnCategoryActivated(CarServiceCategory*) {}
    // The first category marked default, or none.
    CarServiceCategory* FirstDefault() const;
    // Takes the car: PassBehaviour points at it.
    bool TakeCar(dt::GameObject* object);
    void ReleaseCar();
    void UpdateMenu();
    static void Refill(CarServiceCategory* category);

    bool open_ = false;
    std::optional<TunedCar> car_;

private:
    dt::Notification<CarServiceCategory*>::ListenerId categoryListener_ = 0;
    dt::Ref<dt::Component> ui_;
};

}  // namespace drivetown
