/*
 * Keeps the player's car, the walking player, the on-screen controls and the room in step.
 * Requests to get in or out arrive from the event bus, move the player through EnterExitCar and
 * end in PlayerCar, where other code reads the result. Light and indicator controls change the car
 * first and then pass through TellSignals, whose remembered state is shared with the late-frame
 * check. OnCreate must run before OnStart, which needs the saved in-car flag and the player found
 * there. Siren pickups are timed loans, ended by routines on this component.
 */
#include "core/controller/GameController.h"

#include <algorithm>
#include <string>

#include "core/behaviours/RoutineUtility.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/scenes/SceneLoader.h"
#include "core/state/GameState.h"
#include "economy/WorldPickup.h"
#include "interaction/hud/CarCanvas.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/FirstPersonCharacter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/net/NetClient.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleSettings.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"
#include "vehicle/fuel/GasolineUI.h"
#include "vehicle/onfoot/FPSInputController.h"
#include "vehicle/player/FPSCanvas.h"

namespace drivetown {

namespace {
using InCarListener = GlobalEvents::GlobalDelegate<bool, EnterExitCar*>;
using RestartListener = GlobalEvents::GlobalDelegate<>;
using SwitchListener = GlobalEvents::GlobalDelegate<int>;
using HornListener = GlobalEvents::GlobalDelegate<dt::VehicleController*>;
using PickupListener = GlobalEvents::GlobalDelegate<WorldPickupItem*>;
}  // namespace

bool GameController::PlayerInCarSaved() {
    return dt::Prefs::GetInt(PLAYER_IN_CAR_KEY, 0) == 1;
}

void GameController::SetPlayerInCarSaved(bool inCar) {
    dt::Prefs::SetInt(PLAYER_IN_CAR_KEY, inCar ? 1 : 0);
}

// Works as a cache: the record is rebuilt only when PlayerCar's car is not the one it was built
// for. The reference returned shows the next car after a change.
const CarManager::Car& GameController::CurrentCar() const {
    dt::GameObject* car = PlayerCar::Car();
    if (car != recordOf_.get()) {
        currentCar_ = CarManager::Car(car);
        recordOf_ = car;
    }
    return currentCar_;
}

CarCamera* GameController::carCamera() const {
    return dt::GameObject::FindFirst<CarCamera>(true);
}
FPSInputController* GameController::fpsInput() const {
    return dt::GameObject::FindFirst<FPSInputController>(true);
}
FPSCanvas* GameController::fpsCanvas() const {
    return dt::GameObject::FindFirst<FPSCanvas>(true);
}
// The listeners live on in the overlay after this function returns, so the inner lambda copies the
// weak reference and the method pointer. Once the controller is gone, the reference reads as null
// and the control does nothing.
void GameController::WireOverlay(CarCanvas& overlay, GameController* game) {
    const dt::Ref<GameController> ref(game);
    const auto wire = [&ref](dt::Notification<bool>& control, void (GameController::*call)(bool)) {
        control.AddListener([ref, call](bool on) {
            if (GameController* g = ref.get()) (g->*call)(on);
        });
    };
    wire(overlay.onLightsEnabled, &GameController::OnLightsEnabled);
    wire(overlay.onLeftBlinkerEnabled, &GameController::OnLeftBlinkerEnabled);
    wire(overlay.onRightBlinkerEnabled, &GameController::OnRightBlinkerEnabled);
    wire(overlay.onEmergencyEnabled, &GameController::OnEmergencyEnabled);
    wire(overlay.onHornEnabled, &GameController::OnHornEnabled);
    wire(overlay.onSirenEnabled, &GameController::OnSirenEnabled);
}

CarCanvas* GameController::carCanvas() const {
    return dt::GameObject::FindFirst<CarCanvas>(true);
}
GasolineUI* GameController::gasolineUI() const {
    return dt::GameObject::FindFirst<GasolineUI>(true);
}

void GameController::OnCreate() {
    dt::VehicleSettings::Instance().controllerType = dt::VehicleControllerType::Mobile;
    isPlayerInCar_ = PlayerInCarSaved();
    if (auto* walker = dt::GameObject::FindFirst<dt::FirstPersonCharacter>(true))
        player_ = walker->gameObject();
    PlayerCar::SetPlayer(player_.get());
    // Nobody sits in a freshly made car, whatever the last scene left behind.
    PlayerCar::Set(PlayerCar::Car(), false);
    gameSettings_ = GameSettings::Instance();
    dt::NetClient& client = dt::NetClient::Shared();
    client.SetSendRate(SEND_RATE);
    client.SetSerializeRate(SERIALIZE_RATE);
}

void GameController::OnEnable() {
    GlobalEvents::onCarHorn.Subscribe(HornListener::Bind<&GameController::OnCarHorn>(this));
    GlobalEvents::onPlayerInCarStateChanged.Subscribe(
        InCarListener::Bind<&GameController::OnPlayerInCarStateChanged>(this));
    GlobalEvents::onRestartPressed.Subscribe(RestartListener::Bind<&GameController::OnRestartPressed>(this));
    GlobalEvents::onIntentToSwitchScene.Subscribe(
        SwitchListener::Bind<&GameController::OnIntentToSwitchScene>(this));
    GlobalEvents::onWorldItemPickedUp.Subscribe(
        PickupListener::Bind<&GameController::OnWorldItemPickedUp>(this));
    settingsListener_ = GameSettings::onSettingsClosed().AddListener([this] { OnUpdateGameSettings(); });
}

void GameController::OnDisable() {
    GlobalEvents::onCarHorn.Unsubscribe(HornListener::Bind<&GameController::OnCarHorn>(this));
    GlobalEvents::onPlayerInCarStateChanged.Unsubscribe(
        InCarListener::Bind<&GameController::OnPlayerInCarStateChanged>(this));
    GlobalEvents::onRestartPressed.Unsubscribe(
        RestartListener::Bind<&GameController::OnRestartPressed>(this));
    GlobalEvents::onIntentToSwitchScene.Unsubscribe(
        SwitchListener::Bind<&GameController::OnIntentToSwitchScene>(this));
    GlobalEvents::onWorldItemPickedUp.Unsubscribe(
        PickupListener::Bind<&GameController::OnWorldItemPickedUp>(this));
    GameSettings::onSettingsClosed().RemoveListener(settingsListener_);
}

void GameController::OnStart() {
    // Sends the saved state as an ordinary in-car request, so starting and playing share one path.
    // With true saved and the car still empty, the handler calls Enter; with false it moves nobody
    // and only stores the state.
    EnterExitCar* car = CurrentCar().enterExit.get();
    if (car) {
        GlobalEvents::OnPlayerInCarStateChanged(isPlayerInCar_, car);
    } else {
        // Nothing to sit in: the scene starts on foot whatever was saved.
        dt::Log::Warning("GameController: no current car; the player starts on foot");
        isPlayerInCar_ = false;
    }
    // The overlays, the car camera and the walking player take the starting state.
    PlayerCar::Announce();
    PlacePlayerBesideCar();
}

void GameController::PlacePlayerBesideCar() {
    dt::GameObject* walker = player_.get();
    EnterExitCar* car = CurrentCar().enterExit.get();
    if (!walker || !car || !car->getOutPosition) return;
    const dt::Transform* point = car->getOutPosition.get();
    // Steps back and left along the point's own axes, so the spot turns with it. From a point at
    // the origin with forward (0, 0, 1) and right (1, 0, 0), the result is (-START_LEFT, 0,
    // -START_BEHIND).
    const dt::Vec3 position =
        point->position() - START_BEHIND * point->forward() - START_LEFT * point->right();
    dt::Vec3 euler = point->eulerAngles();
    euler.y += START_TURN_DEGREES;
    walker->transform()->SetPositionAndRotation(position, dt::QuatFromEuler(euler));
}

// The request and the car's own flag decide together. True with an empty car enters it, either
// value with the player inside takes them out, and false with an empty car moves nobody but still
// stores and publishes the state.
void GameController::OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* car) {
    if (!car) {
        dt::Log::Warning("GameController: an in-car request without a car is ignored");
        return;
    }
    // Stays the present car unless the player enters one, so getting out does not change which car
    // is current.
    dt::GameObject* current = PlayerCar::Car();
    if (playerInCar && !car->isPlayerIn) {
        car->Enter(player_.get());
        current = car->gameObject();
        auto* holder = current->GetComponent<CarStateHolder>();
        if (holder && holder->state) GameState::SetDefaultCar(holder->state->id);
    } else if (car->isPlayerIn) {
        // Also for an enter request for the car the player sits in: it takes them out.
        car->Exit();
    }
    // Read back from the car after the move, not copied from the request, which can differ: true
    // for an occupied car acts as a request to leave.
    const bool inCar = car->isPlayerIn;
    isPlayerInCar_ = inCar;
    SetPlayerInCarSaved(inCar);
    PlayerCar::Set(current, inCar);
}

void GameController::OnRestartPressed() {
    const dt::Scene* active = dt::Engine::Instance().activeScene();
    if (!active) {
        dt::Log::Warning("GameController: no active scene to restart");
        return;
    }
    QX::SceneLoader::LoadScene(active->buildIndex(), true, true, dt::LoadMode::Single);
}

void GameController::OnIntentToSwitchScene(int scene) {
    QX::SceneLoader::LoadScene(scene, true, true, dt::LoadMode::Single);
}

void GameController::SendToRoom(std::string_view call, bool enabled) const {
    // A remote call needs a room to reach; connected but outside one, there is nobody to tell.
    if (!dt::NetClient::Shared().inRoom()) return;
    dt::NetworkView* view = PlayerCar::NetworkView();
    if (!view) return;
    // Others only: the callers have already changed the local car, so a call back to this client
    // would repeat it.
    view->Rpc(call, dt::net::RpcTarget::Others, enabled);
}

namespace {
// Either beam counts, so going from low to high beam is no change for the late-frame check and
// sends nothing.
bool LightsOn(const dt::VehicleController& car) {
    return car.lowBeam || car.highBeam;
}

// The call that tells the room an indicator state, with its argument: the
// call of the state switched on, or for Off the call of the state before it
// switched off (the receiver turns all indicators off on any of them).
std::pair<std::string_view, bool> IndicatorCall(dt::IndicatorState state, dt::IndicatorState before) {
    // Off alone does not say which call to use, so the earlier state picks it. Left to Off gives
    // LeftBlinker with false, Off to Right gives RightBlinker with true, and Left to Right gives
    // only RightBlinker with true.
    const bool on = state != dt::IndicatorState::Off;
    switch (on ? state : before) {
        case dt::IndicatorState::Right:
            return {"RightBlinker", on};
        case dt::IndicatorState::Left:
            return {"LeftBlinker", on};
        default:
            return {"EmergencyLights", on};
    }
}
}  // namespace

// With a call name, sends that call whether or not the state changed; with an empty name, compares
// the car with what was last told and sends the differences. Both ways store the present state, so
// the late-frame check does not repeat what an overlay handler has just sent.
void GameController::TellSignals(std::string_view call, bool enabled) {
    dt::VehicleController* car = PlayerCar::Controller();
    if (!car) return;
    const dt::IndicatorState indicator = car->indicator();
    const bool lights = LightsOn(*car);
    if (toldCar_.get() != car) {
        // Another car: what it shows now is where the room starts from.
        toldCar_ = car;
        toldIndicator_ = indicator;
        toldLights_ = lights;
    }
    if (!call.empty()) {
        SendToRoom(call, enabled);
    } else {
        if (indicator != toldIndicator_) {
            const auto [name, on] = IndicatorCall(indicator, toldIndicator_);
            SendToRoom(name, on);
        }
        if (lights != toldLights_) SendToRoom("Lights", lights);
    }
    toldIndicator_ = indicator;
    toldLights_ = lights;
}

// Catches signal changes that did not come through the overlay handlers, which record their own.
void GameController::OnLateFrame() {
    TellSignals();
}

// The car has one indicator state, not a switch per side. Turning the right blinker on replaces a
// left or emergency state, and turning it off sets Off whatever was showing.
void GameController::OnRightBlinkerEnabled(bool enabled) {
    dt::VehicleController* car = CurrentCar().controller.get();
    if (!car) return;
    car->SetIndicator(enabled ? dt::IndicatorState::Right : dt::IndicatorState::Off);
    TellSignals("RightBlinker", enabled);
}

void GameController::OnLeftBlinkerEnabled(bool enabled) {
    dt::VehicleController* car = CurrentCar().controller.get();
    if (!car) return;
    car->SetIndicator(enabled ? dt::IndicatorState::Left : dt::IndicatorState::Off);
    TellSignals("LeftBlinker", enabled);
}

void GameController::OnLightsEnabled(bool enabled) {
    dt::VehicleController* car = CurrentCar().controller.get();
    if (!car) return;
    car->lowBeam = enabled;
    car->highBeam = enabled;
    TellSignals("Lights", enabled);
}

void GameController::OnEmergencyEnabled(bool enabled) {
    dt::VehicleController* car = CurrentCar().controller.get();
    if (!car) return;
    car->SetIndicator(enabled ? dt::IndicatorState::All : dt::IndicatorState::Off);
    TellSignals("EmergencyLights", enabled);
}

void GameController::OnSirenEnabled(bool enabled) {
    if (Siren* siren = CurrentCar().siren.get()) siren->SetActive(enabled);
}

void GameController::OnHornEnabled(bool enabled) {
    Horn* horn = CurrentCar().horn.get();
    if (!horn) return;
    if (enabled) {
        // Only pressing raises the bus event; the room call at the end is made for press and
        // release alike.
        GlobalEvents::OnCarHorn(CurrentCar().controller.get());
        horn->Play();
    } else {
        horn->Stop();
    }
    SendToRoom("HornSounds", enabled);
}

bool GameController::DamageEnabled() const {
    GameSettings* settings = gameSettings();
    return settings ? settings->DamageEnabled() : true;
}

// Without settings the answer is false, which makes OnUpdateGameSettings turn automatic reverse
// on.
bool GameController::ManualTransmission() const {
    GameSettings* settings = gameSettings();
    return settings ? settings->ManualTransmission() : false;
}

void GameController::OnUpdateGameSettings() {
    // The settings may not have been there when this controller was created, so the lookup is
    // tried again.
    if (!gameSettings_) gameSettings_ = GameSettings::Instance();
    dt::VehicleSettings::Instance().autoReverse = !ManualTransmission();
    for (dt::VehicleController* car : dt::GameObject::FindAll<dt::VehicleController>(true))
        GameSettings::ApplyToCar(gameSettings(), *car);
}

void GameController::OnWorldItemPickedUp(WorldPickupItem* item) {
    // The cast gives null for other pickups and for a null item, so both are ignored.
    if (dynamic_cast<PoliceBlinkerPickup*>(item)) LendSiren();
}

// Activates the siren's object and gives the horn the siren's clip until EndLoan runs. There is
// one loan per siren: a second pickup finds the entry, so ownClip still holds the horn's own clip
// and not the siren's. Returns false, with nothing changed, when the siren, the horn or the horn's
// source is absent.
bool GameController::LendSiren() {
    Siren* siren = CurrentCar().siren.get();
    Horn* horn = CurrentCar().horn.get();
    if (!siren || !horn || !horn->source) return false;
    // Loans of cars that are gone end with them.
    std::erase_if(loans_, [](const SirenLoan& loan) { return !loan.siren || !loan.horn; });
    auto loan =
        std::find_if(loans_.begin(), loans_.end(), [siren](const SirenLoan& l) { return l.siren == siren; });
    if (loan == loans_.end()) {
        dt::AudioSource* source = horn->source.get();
        loan = loans_.insert(loans_.end(), SirenLoan{siren, source, source->clip(), 0});
    }
    // Marks the newest pickup. If pickup 2 comes before the time of pickup 1 is up, the loan holds
    // 2: the routine of 1 finds a mismatch and does nothing, and the routine of 2 ends the loan a
    // full LIFE_TIME after the second pickup.
    loan->pickup = ++pickups_;
    siren->gameObject()->SetActive(true);
    loan->horn->SetClip(siren->hornClip);
    const dt::Ref<Siren> lent = siren;
    const std::uint32_t pickup = loan->pickup;
    RoutineUtility::Do(
        this, [this, lent, pickup] { EndLoan(lent, pickup); }, Siren::LIFE_TIME);
    return true;
}

void GameController::EndLoan(const dt::Ref<Siren>& siren, std::uint32_t pickup) {
    const auto loan =
        std::find_if(loans_.begin(), loans_.end(), [&](const SirenLoan& l) { return l.siren == siren; });
    // A later pickup extended the loan: its own restore ends it.
    if (loan == loans_.end() || loan->pickup != pickup) return;
    // Siren and horn source are checked apart, since either may be gone by now; the entry is
    // erased last because both are reached through it.
    if (Siren* given = loan->siren.get()) given->gameObject()->SetActive(false);
    if (dt::AudioSource* restored = loan->horn.get()) restored->SetClip(loan->ownClip);
    loans_.erase(loan);
}

}  // namespace drivetown
