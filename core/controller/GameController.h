#pragma once
// GameController: the one component of a game scene that knows whether the
// player walks or drives and which car is the current one.
//
// It carries out the enter and leave requests of the event bus
// (onPlayerInCarStateChanged), reloads or switches scenes on request, forwards
// the in-car controls to the current car, tells the room every change of the
// car's indicators and lights (from the overlay's switches and, after each
// frame, from the keyboard's switch keys), lends the police blinker's siren,
// and writes the player and current-car state (PlayerCar) after every request.
// The overlays, the car camera, the walking player, the fuel gauge and the
// steering-wheel picture follow PlayerCar's notification by themselves.
//
// Creation (after the settings panel registered itself and the car manager
// set the current car): touch control for the vehicles, the saved in-car flag,
// the scene's walking player, the settings, the network rates. Start raises the
// first in-car request, which puts the player into the car or leaves them on
// foot beside it, and announces the state to PlayerCar's listeners. Every
// change of state is stored under "player_in_car".
//
// A police blinker pickup heard on the bus (onWorldItemPickedUp) lends the
// current car its siren (LendSiren); the horn heard on the bus (onCarHorn)
// asks nothing of the controller.
//
// Limits: a missing current car (none spawned, or destroyed) is skipped by
// every handler and control. The maps that follow the player are not part of
// the game yet.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/player/CarManager.h"

namespace drivetown {

class CarCamera;
class CarCanvas;
class FPSCanvas;
class FPSInputController;
class GasolineUI;
class WorldPickupItem;

class GameController : public dt::Component {
public:
    static constexpr std::string_view PLAYER_IN_CAR_KEY = "player_in_car";
    // The player stands this far behind and to the left of the get-out point at
    // scene start, turned this far about the vertical axis.
    static constexpr float START_BEHIND = 1.5f;
    static constexpr float START_LEFT = 2.0f;
    static constexpr float START_TURN_DEGREES = 50.0f;
    static constexpr int SEND_RATE = 10;      // network messages per second
    static constexpr int SERIALIZE_RATE = 5;  // observed-stream updates per second

    // The saved in-car flag: "player_in_car" = 1 in a car, anything else on foot.
    static bool PlayerInCarSaved();
    static void SetPlayerInCarSaved(bool inCar);

    bool IsPlayerInCar() const { return isPlayerInCar_; }
    // The record of PlayerCar's current car (set by the car manager and by
    // every enter); an empty record when there is none.
    const CarManager::Car& CurrentCar() const;

    // The walking player (found on creation) and the settings panel; null when
    // the scene has none.
    dt::GameObject* player() const { return player_.get(); }
    GameSettings* gameSettings() const { return gameSettings_.get(); }
    // The scene's car camera, on-foot input, overlays and fuel gauge, looked
    // up on each call (for tools and tests; the game itself never needs them
    // here); null when the scene has none.
    CarCamera* carCamera() const;
    FPSInputController* fpsInput() const;
    FPSCanvas* fpsCanvas() const;
    CarCanvas* carCanvas() const;
    GasolineUI* gasolineUI() const;

    // In-car controls of the overlay: the current car first, then the room.
    // WireOverlay binds the overlay's switches to them, as scene data would;
    // the binding holds a weak reference to `game`.
    static void WireOverlay(CarCanvas& overlay, GameController* game);
    void OnRightBlinkerEnabled(bool enabled);
    void OnLeftBlinkerEnabled(bool enabled);
    void OnLightsEnabled(bool enabled);
    void OnEmergencyEnabled(bool enabled);
    void OnSirenEnabled(bool enabled);
    void OnHornEnabled(bool enabled);

    // Applies the settings, run whenever the settings panel closes: automatic
    // reverse unless the gearbox is manual, and every car of the scene gets the
    // damage switch and the gearbox (GameSettings::ApplyToCar). Defaults
    // without a settings panel: damage on, automatic gearbox.
    void OnUpdateGameSettings();

    // The police blinker's siren loan: for Siren::LIFE_TIME seconds of game time
    // the current car's siren object shows and its horn sounds the siren's
    // clip; then both return to what they were, if the car still exists. One
    // loan per car: a pickup during a loan extends it to LIFE_TIME from then,
    // and the horn gets its own clip back, never the siren's. Skipped (false)
    // when the current car lacks a siren or a horn.
    bool LendSiren();

    // The settings' damage switch and gearbox, or their defaults.
    bool DamageEnabled() const;
    bool ManualTransmission() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    // Tells the room the signals of the current car that changed by other
    // means than the controls above (the keyboard's switch keys).
    void OnLateFrame() override;

private:
    void OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* car);
    void OnRestartPressed();
    void OnIntentToSwitchScene(int scene);
    void OnCarHorn(dt::VehicleController*) {}
    void OnWorldItemPickedUp(WorldPickupItem* item);
    void PlacePlayerBesideCar();
    void SendToRoom(std::string_view call, bool enabled) const;
    // The one path of the signal calls to the room: sends `call` (when given)
    // or, without one, the call for each signal of the current car that
    // differs from what the room was last told; then records the car's
    // signals as told. Only sent in a room; recorded in any case.
    void TellSignals(std::string_view call = {}, bool enabled = false);
    void EndLoan(const dt::Ref<Siren>& siren, std::uint32_t pickup);

    // A running siren loan; at most one per siren (so per car).
    struct SirenLoan {
        dt::Ref<Siren> siren;
        dt::Ref<dt::AudioSource> horn;
        dt::AudioClipPtr ownClip;  // the horn's clip before the loan
        std::uint32_t pickup = 0;  // the last pickup; only its restore ends the loan
    };

    bool isPlayerInCar_ = false;
    // CurrentCar's record, gathered again whenever PlayerCar names another car.
    mutable CarManager::Car currentCar_;
    mutable dt::Ref<dt::GameObject> recordOf_;
    dt::Ref<dt::GameObject> player_;
    dt::Ref<GameSettings> gameSettings_;
    dt::Notification<>::ListenerId settingsListener_ = 0;
    // The current car's indicator and lights as the room was last told them.
    dt::Ref<dt::VehicleController> toldCar_;
    dt::IndicatorState toldIndicator_ = dt::IndicatorState::Off;
    bool toldLights_ = false;
    std::vector<SirenLoan> loans_;
    std::uint32_t pickups_ = 0;
};

}  // namespace drivetown
