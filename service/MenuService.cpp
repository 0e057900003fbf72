/*
 * Runs the main menu's garage from taking a car to storing its tuning. EnterService takes the
 * first active model under carPlace; each setter then passes the change to TuningBehaviour and
 * points selectedConfig at the matching catalogue entry. ApplyChanges decides by that entry's lock
 * whether Apply runs at once, after payment or after a rewarded advert. Apply saves the car and
 * clears the selection, so a new choice must come before the next apply. ExitService lets the car
 * go and clears the pointer into its catalogue.
 */
#include "service/MenuService.h"

#include "interaction/objects/InteractiveCarPart.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "service/ServiceMenu.h"

namespace drivetown {

void MenuService::OnCreate() {
    ServiceBehaviour::OnCreate();
    // A camera that is already set is kept and First() is only the fallback; the orbit component
    // is then looked up on that camera's object.
    if (!camTransform) {
        if (dt::Camera* camera = dt::Camera::First()) camTransform = camera->transform();
    }
    if (camTransform && !rotatingCamera)
        rotatingCamera = camTransform->gameObject()->GetComponent<MouseOrbitImproved>();
}

void MenuService::EnterService() {
    if (open_) return;
    dt::GameObject* model = nullptr;
    for (int i = 0; carPlace && i < carPlace->childCount() && !model; ++i)
        if (dt::GameObject* child = carPlace->GetChild(i)->gameObject(); child->activeInHierarchy())
            model = child;
    // TakeCar logs a missing or untunable model itself. Returning here leaves open_ false, so a
    // later call can try again.
    if (!TakeCar(model)) return;
    if (rotatingCamera) rotatingCamera->SetAutoRotate(false);
    defaultCategory = FirstDefault();
    // The default category takes over the camera's pose at entry, so returning to it from another
    // category aims at this view and not at the pose it held before.
    if (defaultCategory && camTransform)
        defaultCategory->cameraPos = CameraPose{camTransform->position(), camTransform->rotation()};
    open_ = true;
    ChangeCategory(defaultCategory.get());
    if (ServiceMenu* menu = Ui()) menu->Show(Car());
    for (InteractiveCarPart* part : model->GetComponentsInChildren<InteractiveCarPart>())
        if (part->IsOpened()) part->Interact();
}

void MenuService::ExitService() {
    if (!open_) return;
    if (rotatingCamera) rotatingCamera->SetAutoRotate(true);
    if (ServiceMenu* menu = Ui()) menu->Hide();
    open_ = false;
    // This also reverts unsaved edits, which needs the car, so it must come before ReleaseCar.
    ChangeCategory(nullptr);
    // After the category change, which turns it off with no category: the menu's showroom orbits again.
    if (rotatingCamera) rotatingCamera->SetEnabled(true);
    ReleaseCar();
    selectedConfig = nullptr;
}

void MenuService::OnCategoryActivated(CarServiceCategory* category) {
    if (category && rotatingCamera) {
        // ChangeCategory calls this before it enables and resets the orbit camera, so the angles
        // are already set by then.
        const dt::Vec3 euler = dt::EulerFromQuat(category->cameraPos.rotation);
        rotatingCamera->SetAngle(euler.y, euler.x);
    }
}

void MenuService::OnExitCategory() {
    ServiceBehaviour::OnExitCategory();
    selectedConfig = nullptr;
}

void MenuService::ApplyChanges() {
    const BaseConfig* option = selectedConfig;
    if (!open_ || !Car() || !option) return;
    // Tested before the lock type, so an option unlocked earlier is applied without taking its
    // price again.
    if (option->Unlocked()) return Apply();
    switch (option->lockType) {
        case LockType::NONE:
            return Apply();
        case LockType::MONEY:
            if (option->price < 0) {
                dt::Log::Warning("[MenuService] refused the negative price of " + dt::Log::Quote(option->ID));
                return;
            }
            if (money && money->GetMoney(option->price)) Apply();
            return;
        case LockType::AD: {
            if (!AdvertReady()) {
                onNoVideo.Invoke();
                return;
            }
            // The selection or the service may have changed by the time the advert ends, so the
            // callback carries a Ref and a copy of the id, not the option pointer.
            const dt::Ref<MenuService> self(this);
            adverts.show([self, id = option->ID](bool granted) {
                if (MenuService* service = self.get()) service->OnReward(id, granted);
            });
            return;
        }
    }
}

void MenuService::Apply() {
    const TunedCar* car = Car();
    if (!car || !selectedConfig) return;
    car->save();
    selectedConfig->SetUnlocked(true);
    // Cleared before the listeners run: the menu's UpdateServiceButton then finds no selection and
    // makes the apply button unusable.
    selectedConfig = nullptr;
    onChangesApplied.Invoke();
    Refill(activeCategory.get());
    UpdateMenu();
}

void MenuService::OnReward(const std::string& id, bool granted) {
    if (!granted) return;
    if (id.empty()) {
        dt::Log::Warning("[MenuService] a rewarded option without an id is not unlocked");
        return;
    }
    // Stored before the selection is looked at, so a player who chose something else or left
    // during the advert keeps the unlock; the car is just not saved in that case.
    dt::Prefs::SetInt(id, 1);
    if (open_ && selectedConfig && selectedConfig->ID == id)
        Apply();
    else {
        Refill(activeCategory.get());
        UpdateMenu();
    }
}

template <class List>
void MenuService::SelectFrom(const List TuningConfig::*list, int index) {
    const TunedCar* car = Car();
    const TuningConfig* config = car ? car->config() : nullptr;
    if (!config) return;
    const List& entries = config->*list;
    // With 3 entries, index 2 selects the last one, while −1 or 3 clears the selection and
    // ApplyChanges then does nothing. The pointer aims into the list itself, so it holds only as
    // long as the list does.
    selectedConfig = index >= 0 && static_cast<std::size_t>(index) < entries.size()
                         ? &entries[static_cast<std::size_t>(index)]
                         : nullptr;
}

// For options that exist once in the catalogue and not in a list. Without a catalogue this clears
// the selection, whereas SelectFrom leaves it as it was.
void MenuService::SelectOne(const BaseConfig* (*option)(const TuningConfig&)) {
    const TunedCar* car = Car();
    const TuningConfig* config = car ? car->config() : nullptr;
    selectedConfig = config ? option(*config) : nullptr;
}

void MenuService::SetChassisColor(int index) {
    TuningBehaviour::SetChassisColor(index);
    SelectFrom(&TuningConfig::chassisColors, index);
}
void MenuService::SetWheel(int index) {
    TuningBehaviour::SetWheel(index);
    SelectFrom(&TuningConfig::wheelConfigs, index);
}
void MenuService::SetWheelColor(int index) {
    TuningBehaviour::SetWheelColor(index);
    SelectFrom(&TuningConfig::wheelColors, index);
}
void MenuService::SetEngine(int tier) {
    TuningBehaviour::SetEngine(tier);
    SelectFrom(&TuningConfig::engineConfigs, tier);
}
void MenuService::SetSuspension(int tier) {
    TuningBehaviour::SetSuspension(tier);
    SelectFrom(&TuningConfig::suspensionConfigs, tier);
}
void MenuService::SetBrakes(int tier) {
    TuningBehaviour::SetBrakes(tier);
    SelectFrom(&TuningConfig::brakesConfigs, tier);
}
void MenuService::SetDoors(int index) {
    TuningBehaviour::SetDoors(index);
    SelectFrom(&TuningConfig::doorConfigs, index);
}
// Front and rear clearance select the same catalogue entry, so one unlock covers both.
void MenuService::SetFrontClearance(float value) {
    TuningBehaviour::SetFrontClearance(value);
    SelectOne([](const TuningConfig& c) -> const BaseConfig* { return &c.clearanceConfig; });
}
void MenuService::SetRearClearance(float value) {
    TuningBehaviour::SetRearClearance(value);
    SelectOne([](const TuningConfig& c) -> const BaseConfig* { return &c.clearanceConfig; });
}
void MenuService::SetGlassTint(float value) {
    TuningBehaviour::SetGlassTint(value);
    SelectOne([](const TuningConfig& c) -> const BaseConfig* { return &c.glassTintConfig; });
}
void MenuService::SetCarNumber(const std::string& number) {
    TuningBehaviour::SetCarNumber(number);
    SelectOne([](const TuningConfig& c) -> const BaseConfig* { return &c.numberConfig; });
}

}  // namespace drivetown
