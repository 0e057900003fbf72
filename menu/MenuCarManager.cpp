/*
 * Fills the turntable with one child per catalogue car and shows one by switching the others off.
 * The child index, the catalogue index, SelectedCar and PlayerCar are all the same number, which
 * the methods rely on to get from a selection to its entry or its model. A change of selection or
 * of the player's car ends in onChanged.
 */
#include "menu/MenuCarManager.h"

#include "core/state/GameState.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {

void MenuCarManager::OnStart() {
    if (!settings) settings = CarSettings::Instance();
    dt::Transform* place = carPlace.get();
    if (!settings || !place) {
        dt::Log::Error("Showroom: no car catalogue or no turntable; the showroom stays empty");
        return;
    }
    // Resolving stores the first car when nothing, or an unknown id, was stored.
    const CarState* player = settings->ResolveDefaultCar();
    for (int i = 0; i < static_cast<int>(settings->cars.size()); ++i) {
        CarState& car = settings->cars[static_cast<std::size_t>(i)];
        // Compared by address, since ResolveDefaultCar() returns a pointer into this same list.
        if (&car == player) SelectedCar = PlayerCar = i;
        dt::GameObject* model = car.InstantiateGarageModel(place->position(), place->rotation(), place);
        if (!model) {
            dt::Log::Warning("Showroom: car " + dt::Log::Quote(car.id) + " has no showroom model");
            // The empty object fills the child slot; without it the models after this one would
            // move down by one index.
            model = dt::GameObject::Create("Missing " + car.id, place);
        } else if (auto* tuning = model->GetComponent<TuningController>()) {
            tuning->Initialize();
            tuning->Load();
        }
        model->SetActive(false);
    }
    // The index equals SelectedCar here, so the model keeps its spawn pose; the call switches it
    // on and raises the first onChanged.
    SelectCar(SelectedCar);
}

void MenuCarManager::SelectCar(int index) {
    dt::Transform* place = carPlace.get();
    // Both limits count: OnStart() may have left the turntable without children although a
    // catalogue is set.
    if (!settings || !place || index < 0 || index >= place->childCount() ||
        index >= static_cast<int>(settings->cars.size()))
        return;
    for (int i = 0; i < place->childCount(); ++i) place->GetChild(i)->gameObject()->SetActive(i == index);
    // A newly chosen model goes back to the turntable's own pose; choosing the shown car again
    // leaves its pose alone.
    if (index != SelectedCar) {
        dt::Transform* model = place->GetChild(index);
        model->SetLocalPosition(dt::Vec3(0.0f));
        model->SetLocalRotation(dt::IdentityQuat());
    }
    SelectedCar = index;
    onChanged.Invoke();
}

void MenuCarManager::MarkCarAsDefault() {
    CarState* car = Selected();
    if (!car) return;
    PlayerCar = SelectedCar;
    // Stored before onChanged, so listeners that read the default car get the new one.
    GameState::SetDefaultCar(car->id);
    onChanged.Invoke();
}

CarState* MenuCarManager::Selected() const {
    if (!settings || SelectedCar < 0 || SelectedCar >= static_cast<int>(settings->cars.size()))
        return nullptr;
    return &settings->cars[static_cast<std::size_t>(SelectedCar)];
}

dt::GameObject* MenuCarManager::SelectedModel() const {
    dt::Transform* place = carPlace.get();
    if (!place || SelectedCar < 0 || SelectedCar >= place->childCount()) return nullptr;
    return place->GetChild(SelectedCar)->gameObject();
}

void MenuCarManager::ReloadSelectedTuning() {
    if (dt::GameObject* model = SelectedModel())
        if (auto* tuning = model->GetComponent<TuningController>()) tuning->Load();
}

}  // namespace drivetown
