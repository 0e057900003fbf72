// The game controller in a small game scene: the start on foot or in the car,
// the enter and leave requests, the in-car controls and the siren loan (also
// from a police blinker pickup heard on the bus).
#include "core/controller/GameController.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/player/PlayerCar.h"
#include "core/scenes/SceneLoader.h"
#include "core/state/GameState.h"
#include "economy/WorldPickup.h"
#include "platform/engine/LogCapture.h"
#include "platform/ui/Sprite.h"
#include "tests/vehicle/player/CarSceneFixture.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

class GameControllerTest : public cluster_test::CarSceneTest {
protected:
    GameController& Controller() { return *parts.controller; }
    // Goes over the event bus, as the game's own requests do, rather than calling the controller
    // directly.
    void Request(bool inCar) { GlobalEvents::OnPlayerInCarStateChanged(inCar, CarEnterExit()); }
};

// The car stands turned, so that "behind" and "left" are not the world axes.
const CarOptions kTurnedCar{.position = dt::Vec3(4.0f, 0.0f, 9.0f)};
// Runs while the scene is being built, before the controller starts and works out where to put the
// player.
void TurnCar(cluster_test::SceneParts&) {
    dt::GameObject::FindFirst<EnterExitCar>(true)->transform()->SetEulerAngles(dt::Vec3(0.0f, 30.0f, 0.0f));
}

TEST_F(GameControllerTest, FirstRunStartsOnFootBesideTheCar) {
    LoadScene(kTurnedCar, TurnCar);
    Frames(1);
    EXPECT_FALSE(Controller().IsPlayerInCar());
    EXPECT_FALSE(GameController::PlayerInCarSaved());
    // The first start also writes the flag, so the false above is a saved value and not just the
    // default for a missing key.
    EXPECT_TRUE(dt::Prefs::HasKey("player_in_car"));
    const dt::Transform* out = CarEnterExit()->getOutPosition.get();
    // The player belongs 1.5 units behind and 2 units to the left of the exit point, measured
    // along that point's own axes. Only x and z are compared below.
    const dt::Vec3 expected = out->position() - 1.5f * out->forward() - 2.0f * out->right();
    const dt::Vec3 at = parts.player->transform()->position();
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_NEAR(at.z, expected.z, 1e-3f);
    EXPECT_NEAR(parts.player->transform()->eulerAngles().y, 80.0f, 1e-2f)
        << "the car's 30 degrees and 50 more";
    EXPECT_TRUE(parts.player->activeSelf());
    EXPECT_TRUE(parts.fpsCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(parts.carCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(parts.carCamera->gameObject()->activeSelf());
    EXPECT_FALSE(CarEnterExit()->isPlayerIn);
}

TEST_F(GameControllerTest, RestartInTheCarStartsInsideWithTheEngineRunning) {
    GameController::SetPlayerInCarSaved(true);
    // The engine is stopped before the first frame, so finding it running later shows that the
    // start in the car switched it on.
    LoadScene(CarOptions{}, [](cluster_test::SceneParts&) {
        dt::GameObject::FindFirst<dt::VehicleController>(true)->StopEngine();
    });
    Frames(1);
    EXPECT_TRUE(Controller().IsPlayerInCar());
    EXPECT_TRUE(CarEnterExit()->isPlayerIn);
    EXPECT_TRUE(parts.carCamera->gameObject()->activeSelf());
    EXPECT_TRUE(parts.carCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(parts.fpsCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(parts.player->activeSelf());
    EXPECT_TRUE(Vehicle()->engineRunning());
    EXPECT_TRUE(GameController::PlayerInCarSaved());
}

TEST_F(GameControllerTest, EnteringAndLeavingSwitchOverlaysAndTheSavedFlag) {
    LoadScene(CarOptions{});
    Frames(1);
    Request(true);
    EXPECT_TRUE(Controller().IsPlayerInCar());
    EXPECT_TRUE(GameController::PlayerInCarSaved());
    EXPECT_TRUE(parts.carCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(parts.fpsCanvas->gameObject()->activeSelf());
    // The gauge has to follow the car that was entered, or it would show no fuel or another car's.
    EXPECT_EQ(parts.gauge->gasoline.get(), car->GetComponent<Gasoline>());
    Request(false);
    EXPECT_FALSE(Controller().IsPlayerInCar());
    EXPECT_FALSE(GameController::PlayerInCarSaved());
    EXPECT_TRUE(parts.player->activeSelf());
    EXPECT_FALSE(parts.carCanvas->gameObject()->activeSelf());
    EXPECT_TRUE(parts.fpsCanvas->gameObject()->activeSelf());
}

TEST_F(GameControllerTest, EnterRequestForTheCarThePlayerSitsInTakesThemOutAndSavesOnFoot) {
    LoadScene(CarOptions{});
    Frames(1);
    Request(true);
    // The first request seats the player. Repeated for the same car, it works as a request to
    // leave, and the overlays and the saved flag must follow the outcome and not the "true" that
    // was sent.
    Request(true);
    EXPECT_FALSE(CarEnterExit()->isPlayerIn);
    EXPECT_FALSE(Controller().IsPlayerInCar());
    EXPECT_FALSE(GameController::PlayerInCarSaved());
    EXPECT_TRUE(parts.fpsCanvas->gameObject()->activeSelf());
    EXPECT_FALSE(parts.carCanvas->gameObject()->activeSelf());
}

TEST_F(GameControllerTest, EnteringACatalogueCarMakesItTheDefaultCar) {
    // The holder keeps only a pointer to the entry, and the scene outlives the test body, so the
    // entry is static.
    static CarState entry;
    entry.id = "roadster";
    entry.steeringWheelSprite = "wheel_roadster";
    dt::GameObject* other = nullptr;
    LoadScene(CarOptions{}, [&](cluster_test::SceneParts& p) {
        p.carCanvas->steeringWheelImage =
            dt::GameObject::Create("Wheel", p.carCanvas->transform())->AddComponent<dt::Image>();
        other = cluster_test::BuildCar({.name = "Roadster", .position = dt::Vec3(10.0f, 0.0f, 0.0f)});
        other->AddComponent<CarStateHolder>()->state = &entry;
    });
    // A marker value, so that the next check can tell an untouched default car from one that was
    // overwritten.
    GameState::SetDefaultCar("saved");
    dt::Sprite wheel;
    wheel.name = "wheel_roadster";
    // The catalogue entry names its wheel image, so a sprite of that name must be registered
    // before the car is entered.
    dt::Sprites::Register(wheel);
    Frames(1);
    Request(true);
    EXPECT_EQ(GameState::DefaultCar(), "saved") << "a car without a catalogue entry leaves the default car";
    // The player gets out first, so that the next request is an ordinary entry into another car.
    Request(false);
    GlobalEvents::OnPlayerInCarStateChanged(true, other->GetComponent<EnterExitCar>());
    EXPECT_EQ(GameState::DefaultCar(), "roadster");
    EXPECT_EQ(Controller().CurrentCar().gameObject(), other);
    EXPECT_EQ(parts.carCanvas->steeringWheelImage->sprite.name, "wheel_roadster");
}

TEST_F(GameControllerTest, IndicatorAndLightControlsActOnTheCurrentCar) {
    LoadScene(CarOptions{});
    Frames(1);
    struct Case {
        void (GameController::*control)(bool);
        bool enabled;
        dt::IndicatorState expected;
    };
    // The rows run in order on one car, and each starts from the state the row before it left. The
    // hazard lights are switched on twice because the left blinker's "off" clears them, and the
    // last row needs them lit again to have something to switch off.
    const std::vector<Case> cases = {
        {&GameController::OnRightBlinkerEnabled, true, dt::IndicatorState::Right},
        {&GameController::OnRightBlinkerEnabled, false, dt::IndicatorState::Off},
        {&GameController::OnLeftBlinkerEnabled, true, dt::IndicatorState::Left},
        {&GameController::OnEmergencyEnabled, true, dt::IndicatorState::All},
        {&GameController::OnLeftBlinkerEnabled, false, dt::IndicatorState::Off},  // clears the hazard lights
        {&GameController::OnEmergencyEnabled, true, dt::IndicatorState::All},
        {&GameController::OnEmergencyEnabled, false, dt::IndicatorState::Off},
    };
    for (const Case& c : cases) {
        (Controller().*c.control)(c.enabled);
        EXPECT_EQ(Vehicle()->indicator(), c.expected);
    }
    // One control moves both beams together, in both directions.
    Controller().OnLightsEnabled(true);
    EXPECT_TRUE(Vehicle()->lowBeam);
    EXPECT_TRUE(Vehicle()->highBeam);
    Controller().OnLightsEnabled(false);
    EXPECT_FALSE(Vehicle()->lowBeam);
    EXPECT_FALSE(Vehicle()->highBeam);
}

// Counts the horn events of the bus.
struct HornEars {
    std::vector<dt::VehicleController*> heard;
    void Heard(dt::VehicleController* car) { heard.push_back(car); }
};

TEST_F(GameControllerTest, HornRaisesTheBusEventThenPlays) {
    LoadScene(CarOptions{});
    Frames(1);
    HornEars ears;
    GlobalEvents::onCarHorn.Subscribe(
        GlobalEvents::GlobalDelegate<dt::VehicleController*>::Bind<&HornEars::Heard>(&ears));
    dt::AudioSource* source = Controller().CurrentCar().horn->source.get();
    Controller().OnHornEnabled(true);
    // The event carries the car that sounded the horn, and it is raised when the horn is pressed.
    ASSERT_EQ(ears.heard.size(), 1u);
    EXPECT_EQ(ears.heard[0], Vehicle());
    EXPECT_TRUE(source->isPlaying());
    Controller().OnHornEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    // Still one event: letting go of the horn only stops the sound.
    EXPECT_EQ(ears.heard.size(), 1u);
}

TEST_F(GameControllerTest, HornOnACarWithoutAHornRaisesNothing) {
    LoadScene(CarOptions{.horn = false});
    Frames(1);
    HornEars ears;
    GlobalEvents::onCarHorn.Subscribe(
        GlobalEvents::GlobalDelegate<dt::VehicleController*>::Bind<&HornEars::Heard>(&ears));
    // With no horn to play, the call must return before it raises the event, or listeners would
    // react to a horn that never sounded.
    Controller().OnHornEnabled(true);
    EXPECT_TRUE(ears.heard.empty());
}

TEST_F(GameControllerTest, SirenControlReachesThePoliceSiren) {
    LoadScene(CarOptions{.siren = true});
    Frames(1);
    Siren* siren = Controller().CurrentCar().siren.get();
    ASSERT_NE(siren, nullptr) << "found though its object is inactive";
    Controller().OnSirenEnabled(true);
    EXPECT_TRUE(siren->Active());
    Controller().OnSirenEnabled(false);
    EXPECT_FALSE(siren->Active());
}

TEST_F(GameControllerTest, SirenLoanLastsThreeHundredSecondsOfGameTime) {
    LoadScene(CarOptions{.siren = true});
    Frames(1);
    const CarManager::Car& current = Controller().CurrentCar();
    dt::AudioSource* horn = current.horn->source.get();
    // Kept from before the loan, because the loan puts the siren's clip on the same source.
    const dt::AudioClipPtr own = horn->clip();
    ASSERT_TRUE(Controller().LendSiren());
    EXPECT_TRUE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), current.siren->hornClip);
    Frames(1196, 0.25f);  // 299 s
    EXPECT_TRUE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), current.siren->hornClip);
    // Eight frames of 0.25 s lead from 299 s to 301 s, just past the end of the loan.
    Frames(8, 0.25f);
    EXPECT_FALSE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), own);
}

TEST_F(GameControllerTest, SirenLoanNeedsASirenAndAHorn) {
    LoadScene(CarOptions{.horn = true, .siren = false});
    Frames(1);
    // The car has a horn but no siren, so there is nothing to lend and the request is refused.
    EXPECT_FALSE(Controller().LendSiren());
}

TEST_F(GameControllerTest, ASecondPickupExtendsTheLoanAndTheHornGetsItsOwnClipBack) {
    LoadScene(CarOptions{.siren = true});
    Frames(1);
    const CarManager::Car& current = Controller().CurrentCar();
    dt::AudioSource* horn = current.horn->source.get();
    // On the second pickup the horn already carries the siren's clip. Were the clip to restore
    // taken again at that moment, the horn would keep the siren's sound for good, so it is
    // compared with the one from before the first loan.
    const dt::AudioClipPtr own = horn->clip();
    ASSERT_TRUE(Controller().LendSiren());
    Frames(400, 0.25f);  // 100 s
    ASSERT_TRUE(Controller().LendSiren());
    // 800 frames of 0.25 s are 200 s, which together with the first 100 s reach the moment at
    // which the first loan alone would end.
    Frames(800, 0.25f);  // 300 s after the first pickup, 200 s after the second
    EXPECT_TRUE(current.siren->gameObject()->activeSelf()) << "the first pickup's end does not end the loan";
    EXPECT_EQ(horn->clip(), current.siren->hornClip);
    // 101 s more make 301 s since the second pickup.
    Frames(404, 0.25f);  // past 300 s after the second
    EXPECT_FALSE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), own);
}

// A pickup of type T on its own object, taken by code as a car entering it would.
template <class T>
T* MakePickup(bool isStatic, const char* id) {
    // Each pickup gets an object of its own, named after its id, and its fields are set before the
    // test calls Pickup. The static flag decides whether a police blinker is announced on the bus.
    dt::GameObject* object = dt::GameObject::Create(id);
    T* item = object->AddComponent<T>();
    item->isStatic = isStatic;
    item->id = id;
    return item;
}

TEST_F(GameControllerTest, AStaticPoliceBlinkerPickupLendsTheSirenAndASecondOneExtendsTheLoan) {
    LoadScene(CarOptions{.siren = true});
    Frames(1);
    const CarManager::Car& current = Controller().CurrentCar();
    dt::AudioSource* horn = current.horn->source.get();
    // Read before any pickup is taken, so that it is certain to be the horn's own.
    const dt::AudioClipPtr own = horn->clip();

    // Neither money nor a spawned blinker (never announced on the bus) lends anything.
    MakePickup<MoneyPickup>(true, "coin_1")->Pickup();
    MakePickup<PoliceBlinkerPickup>(false, "spawned")->Pickup();
    // The siren's object stays inactive unless a loan is running, which makes it the sign to look
    // for here.
    EXPECT_FALSE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), own);

    MakePickup<PoliceBlinkerPickup>(true, "blinker_1")->Pickup();
    EXPECT_TRUE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), current.siren->hornClip);
    Frames(400, 0.25f);  // 100 s
    MakePickup<PoliceBlinkerPickup>(true, "blinker_2")->Pickup();
    // 1000 frames are 250 s. A loan counted from the first pickup would have ended 50 s ago.
    Frames(1000, 0.25f);  // 350 s after the first, 250 s after the second
    EXPECT_TRUE(current.siren->gameObject()->activeSelf());
    // 51 s more bring the second loan to 301 s.
    Frames(204, 0.25f);  // past 300 s after the second
    EXPECT_FALSE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), own) << "the horn's own clip, not the siren's";

    // A disabled controller no longer listens.
    Controller().SetEnabled(false);
    MakePickup<PoliceBlinkerPickup>(true, "blinker_3")->Pickup();
    // The last loan has ended, so an active siren could only come from the third pickup.
    EXPECT_FALSE(current.siren->gameObject()->activeSelf());
}

TEST_F(GameControllerTest, SirenLoanOfADestroyedCarEndsQuietly) {
    LoadScene(CarOptions{.siren = true});
    Frames(1);
    ASSERT_TRUE(Controller().LendSiren());
    // The loan is still running when its car goes, so its end will find neither the siren nor the
    // horn it was made for.
    dt::GameObject::Destroy(car);
    Frames(1);
    // The next current car has a siren and a horn of its own, and no loan.
    dt::GameObject* next = cluster_test::BuildCar({.name = "Next", .siren = true});
    PlayerCar::SetCar(next);
    Frames(1);
    // Taken only after the new car has been set and a frame has run, so that it describes the new
    // car with its horn and siren.
    const CarManager::Car& current = Controller().CurrentCar();
    dt::AudioSource* horn = current.horn->source.get();
    const dt::AudioClipPtr own = horn->clip();
    // Starts after the change of cars, so only messages from the waiting time count.
    dt::LogCapture log;
    // 1210 frames are 302.5 s. When the old loan runs out here, it must not switch off or restore
    // anything on the car that is now current.
    Frames(1210, 0.25f);  // past the end of the destroyed car's loan
    EXPECT_FALSE(current.siren->gameObject()->activeSelf());
    EXPECT_EQ(horn->clip(), own);
    EXPECT_TRUE(log.Lines().empty());
    // The next car's own loan starts afresh and ends on time.
    ASSERT_TRUE(Controller().LendSiren());
    EXPECT_EQ(horn->clip(), current.siren->hornClip);
    // 301 s: a new loan gets its full length and is not cut short by what remained of the old one.
    Frames(1204, 0.25f);
    EXPECT_EQ(horn->clip(), own);
}

TEST_F(GameControllerTest, AMissingCurrentCarIsSkippedEverywhere) {
    LoadScene(CarOptions{.siren = true});
    Frames(1);
    dt::GameObject::Destroy(car);
    // The destroyed car is there until the frame ends; only after that does the controller find no
    // current car.
    Frames(1);
    EXPECT_FALSE(Controller().CurrentCar().Exists());
    // With no car there is nothing to check on it; the point is that each control returns without
    // touching the missing one.
    Controller().OnRightBlinkerEnabled(true);
    Controller().OnLeftBlinkerEnabled(true);
    Controller().OnEmergencyEnabled(true);
    Controller().OnLightsEnabled(true);
    Controller().OnSirenEnabled(true);
    Controller().OnHornEnabled(true);
    EXPECT_FALSE(Controller().LendSiren());
    // An entry request without a car must not leave the controller in the in-car state.
    GlobalEvents::OnPlayerInCarStateChanged(true, nullptr);
    EXPECT_FALSE(Controller().IsPlayerInCar());
}

TEST_F(GameControllerTest, CreationSetsTouchControlAndNetworkRates) {
    LoadScene(CarOptions{});
    // No frame has run yet, so these values are set when the controller is created and not at its
    // start.
    EXPECT_EQ(dt::VehicleSettings::Instance().controllerType, dt::VehicleControllerType::Mobile);
    EXPECT_EQ(dt::NetClient::Shared().sendRate(), 10);
    EXPECT_EQ(dt::NetClient::Shared().serializeRate(), 5);
}

TEST_F(GameControllerTest, SettingsWithoutAPanelUseTheDefaults) {
    dt::GameObject* other = nullptr;
    LoadScene(CarOptions{}, [&](cluster_test::SceneParts&) {
        // A second car that is not the current one, to show that the settings reach every car in
        // the scene.
        other = cluster_test::BuildCar({.name = "Other", .position = dt::Vec3(10.0f, 0.0f, 0.0f)});
    });
    // All three values are set against the defaults first, so that the checks cannot pass on
    // values that were there already.
    Vehicle()->damageEnabled = false;
    other->GetComponent<dt::VehicleController>()->damageEnabled = false;
    dt::VehicleSettings::Instance().autoReverse = false;
    Controller().OnUpdateGameSettings();
    EXPECT_TRUE(dt::VehicleSettings::Instance().autoReverse);
    EXPECT_TRUE(Vehicle()->damageEnabled);
    EXPECT_TRUE(other->GetComponent<dt::VehicleController>()->damageEnabled);
}

// The panel's two switches, as the settings scene has them.
struct Panel {
    GameSettings* settings = nullptr;
    SettingsToggle* damage = nullptr;
    SettingsToggle* manual = nullptr;
};
// Builds one switch under the settings object. The Toggle is added before the SettingsToggle that
// works with it, and the key and the default are filled in before the scene starts.
SettingsToggle* AddSwitch(GameSettings* settings, const char* key, bool byDefault) {
    dt::GameObject* object = dt::GameObject::Create(key, settings->transform());
    object->AddComponent<dt::Toggle>();
    auto* toggle = object->AddComponent<SettingsToggle>();
    toggle->prefsTag = key;
    toggle->enabledByDefault = byDefault;
    return toggle;
}

TEST_F(GameControllerTest, ClosingTheSettingsAppliesDamageAndGearboxToEveryCarOfTheScene) {
    Panel panel;
    dt::GameObject* other = nullptr;
    LoadScene(CarOptions{}, [&](cluster_test::SceneParts&) {
        panel.settings = dt::GameObject::Create("Settings")->AddComponent<GameSettings>();
        panel.damage = AddSwitch(panel.settings, "damage", true);
        panel.manual = AddSwitch(panel.settings, "transmission", false);
        // The settings panel finds its switches through these two fields, so both must be set
        // while the scene is being built.
        panel.settings->damage = panel.damage;
        panel.settings->transmission = panel.manual;
        other = cluster_test::BuildCar({.name = "Other", .position = dt::Vec3(10.0f, 0.0f, 0.0f)});
    });
    Frames(1);
    // The player's car and a car that nobody sits in must get the same treatment.
    const std::vector<dt::VehicleController*> cars = {Vehicle(),
                                                      other->GetComponent<dt::VehicleController>()};
    struct Case {
        bool damage;
        bool manual;
    };
    // The second case reverses both values of the first, so neither setting can pass by simply
    // staying as it was. For example, with damage off and manual on, every car takes no damage and
    // has a manual gearbox, and automatic reversing is off.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        panel.damage->SetEnabled(c.damage);
        panel.manual->SetEnabled(c.manual);
        // Closing the panel is what applies the switches; changing them alone is not what is
        // tested here.
        panel.settings->Hide();
        EXPECT_EQ(dt::VehicleSettings::Instance().autoReverse, !c.manual);
        for (dt::VehicleController* vehicle : cars) {
            EXPECT_EQ(vehicle->damageEnabled, c.damage) << vehicle->gameObject()->name();
            EXPECT_EQ(vehicle->settings().gearbox.mode,
                      c.manual ? dt::TransmissionMode::Manual : dt::TransmissionMode::Automatic)
                << vehicle->gameObject()->name();
        }
    }
}

TEST_F(GameControllerTest, SceneRequestsGoThroughThePreloader) {
    struct Case {
        std::function<void()> request;
        int target;
    };
    const std::vector<Case> cases = {
        {[] { GlobalEvents::OnIntentToSwitchScene(1); }, 1},
        {[] { GlobalEvents::OnRestartPressed(); }, 0},
    };
    for (const Case& c : cases) {
        // The list is set again for each case, and its order matters: the game is 0, the other
        // scene 1 and the preloader 2.
        engine.SetBuildList(
            {{"Game",
              [this](dt::Scene&) {
                  parts = cluster_test::BuildSceneParts();
                  car = cluster_test::BuildCar({});
                  parts.controller = dt::GameObject::Create("GameController")->AddComponent<GameController>();
                  PlayerCar::SetCar(car);
              }},
             {"Other", [](dt::Scene&) {}},
             {"Preloader", [](dt::Scene&) {}}});
        engine.LoadScene(0);
        // The controller must have started before it can answer requests from the bus.
        Frames(1);
        // The storage is shared and outlives scenes, so it is emptied here, or the second case
        // could pass on what the first one left.
        QX::SceneLoader::Storage::Clear();
        c.request();
        // Waits for the whole background load and two frames more, so that the change to the
        // preloader is complete.
        Frames(dt::Engine::kBackgroundLoadFrames + 2);
        EXPECT_EQ(engine.activeScene()->buildIndex(), 2);
        EXPECT_TRUE(QX::SceneLoader::Storage::Instance().loadScene);
        // The preloader is now active and the wanted scene is only noted in the storage, which
        // shows that the target is not loaded directly.
        EXPECT_EQ(QX::SceneLoader::Storage::Instance().sceneIndex, c.target);
    }
}

}  // namespace
