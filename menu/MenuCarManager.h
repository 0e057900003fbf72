#pragma once
// MenuCarManager: the showroom of the main menu. Every catalogue car stands as
// its showroom model under the turntable `carPlace`, one at a time, in
// catalogue order; the menu camera orbits the turntable.
//
// On start the player's car is resolved as the car manager does (a stored id
// that is no longer in the catalogue falls back to the first car, and the
// fallback is stored), each model is made and its tuning loaded, and the
// player's car is shown. A car whose showroom model is not registered keeps
// its place with an empty object (logged), so indices stay catalogue indices.
//
// Limits: main thread only; the catalogue is read once per process.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class CarSettings;
class CarState;

class MenuCarManager : public dt::Component {
public:
    dt::Ref<dt::Transform> carPlace;
    // The catalogue; CarSettings::Instance() when left null.
    CarSettings* settings = nullptr;
    // Told after the shown car or the player's car changed (the menu screen refreshes).
    dt::Notification<> onChanged;

    int SelectedCar = 0;  // catalogue index of the shown car
    int PlayerCar = 0;    // catalogue index of the player's car

    void OnStart() override;

    // Shows the car at `index` (ignored when outside the catalogue).
    void SelectCar(int index);
    // The shown car becomes the player's car, stored as the default car.
    void MarkCarAsDefault();
    // The entry of the shown car, or null without a catalogue.
    CarState* Selected() const;
    // The showroom model of the shown car, or null.
    dt::GameObject* SelectedModel() const;
    // Reloads the shown model's stored tuning (after the garage changed it).
    void ReloadSelectedTuning();
};

}  // namespace drivetown
