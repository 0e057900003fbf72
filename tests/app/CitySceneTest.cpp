// The city scene as the game builds it: the settings panel registered before
// the car manager and the game controller read it, the switches' keys and
// defaults, and the harbour's drowning volumes catching the walking player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/cars/CarAssembly.h"
#include "content/city/CityLayout.h"
#include "core/controller/GameController.h"
#include "interaction/hud/CarCanvas.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "interaction/touch/InteractiveThumb.h"
#include "localization/BuiltInResources.h"
#include "missions/robbery/AlarmSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"
#include "platform/vehicle/VehicleController.h"
#include "scenes/CityLayoutHolder.h"
#include "tests/app/SceneTestFixture.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/player/EnterExitCar.h"
#include "vehicle/player/FPSCanvas.h"
#include "vehicle/player/PlayerBehaviour.h"
#include "vehicle/water/DrowningController.h"

using namespace drivetown;

namespace app_test {
namespace {

class CitySceneTest : public CitySceneFixture {
protected:
    static GameController* LoadCity() {
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames();
        return dt::GameObject::FindFirst<GameController>();
    }
};

TEST_F(CitySceneTest, TheSwitchesReadTheirOwnKeysWithDamageOnAndTheOthersOffByDefault) {
    ASSERT_NE(LoadCity(), nullptr);
    const GameSettings* settings = GameSettings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->DamageEnabled());
    EXPECT_FALSE(settings->ManualTransmission());
    EXPECT_FALSE(settings->InverseControl());
    ASSERT_TRUE(settings->damage && settings->transmission && settings->inverse);
    EXPECT_EQ(settings->damage->prefsTag, "settings_damage");
    EXPECT_EQ(settings->transmission->prefsTag, "settings_transmission");
    EXPECT_EQ(settings->inverse->prefsTag, "settings_inverse");
}

TEST_F(CitySceneTest, TheCarManagerAndTheGameControllerFindTheSettingsWhenTheyAreCreated) {
    // Damage switched off by the player: the car is spawned with it off, which
    // it can only be if the panel was registered before the car manager ran.
    dt::Prefs::SetInt("settings_damage", 0);
    dt::Prefs::SetInt("settings_transmission", 1);
    const GameController* game = LoadCity();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->gameSettings(), GameSettings::Instance());
    const dt::VehicleController* car = game->CurrentCar().controller.get();
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->damageEnabled);
    EXPECT_FALSE(game->DamageEnabled());
    EXPECT_TRUE(game->ManualTransmission());
    // The game controller found every part of the scene it works with.
    EXPECT_NE(game->carCamera(), nullptr);
    EXPECT_NE(game->player(), nullptr);
    EXPECT_NE(game->fpsInput(), nullptr);
    EXPECT_NE(game->fpsCanvas(), nullptr);
    EXPECT_NE(game->carCanvas(), nullptr);
    EXPECT_NE(game->gasolineUI(), nullptr);
}

TEST_F(CitySceneTest, TheFirstRunStartsOnFootBesideTheCarWithTheOnFootOverlay) {
    const GameController* game = LoadCity();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsPlayerInCar());
    const EnterExitCar* car = game->CurrentCar().enterExit.get();
    ASSERT_TRUE(car && car->getOutPosition);
    // 1.5 m behind and 2 m to the left of the get-out point, on the ground.
    const dt::Transform* point = car->getOutPosition.get();
    const dt::Vec3 expected = point->position() - 1.5f * point->forward() - 2.0f * point->right();
    const dt::Vec3 at = game->player()->transform()->position();
    EXPECT_NEAR(at.x, expected.x, 0.05f);
    EXPECT_NEAR(at.z, expected.z, 0.05f);
    EXPECT_TRUE(game->player()->activeInHierarchy());
    EXPECT_TRUE(game->fpsCanvas()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(game->carCanvas()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(game->carCamera()->gameObject()->activeInHierarchy());
}

TEST_F(CitySceneTest, TheInCarSwitchesReachTheCarAndShowItsState) {
    dt::Prefs::SetInt(GameController::PLAYER_IN_CAR_KEY, 1);
    const GameController* game = LoadCity();
    ASSERT_TRUE(game && game->IsPlayerInCar());
    const dt::VehicleController* car = game->CurrentCar().controller.get();
    ASSERT_NE(car, nullptr);
    // A tap on a switch of the overlay, found by its name, as a finger would.
    auto tap = [](const char* name) {
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
            if (rect->gameObject()->name() == name) {
                const dt::Vec2 c = rect->screenRect().center();
                Tap(dt::Vec2(c.x, dt::UiSystem::Instance().screenSize().y - c.y));
                return;
            }
        ADD_FAILURE() << "no " << name;
    };
    auto toggleOn = [](const char* name) {
        for (dt::Toggle* t : dt::GameObject::FindAll<dt::Toggle>())
            if (t->gameObject()->name() == name) return t->isOn();
        return false;
    };
    tap("Left");
    EXPECT_EQ(car->indicator(), dt::IndicatorState::Left);
    tap("Hazard");
    EXPECT_EQ(car->indicator(), dt::IndicatorState::All);
    EXPECT_FALSE(toggleOn("Left"));
    EXPECT_TRUE(toggleOn("Hazard"));
    tap("Right");
    EXPECT_EQ(car->indicator(), dt::IndicatorState::Right);
    EXPECT_FALSE(toggleOn("Hazard"));
    tap("Lights");
    EXPECT_TRUE(car->lowBeam);
    EXPECT_TRUE(car->highBeam);
}

TEST_F(CitySceneTest, TheCameraButtonCyclesThroughTheViewsTheSceneOffers) {
    dt::Prefs::SetInt(GameController::PLAYER_IN_CAR_KEY, 1);
    const GameController* game = LoadCity();
    ASSERT_TRUE(game && game->IsPlayerInCar());
    CarCamera* camera = game->carCamera();
    ASSERT_NE(camera, nullptr);
    // The roadside camera is in the scene, so the cycle reaches it.
    EXPECT_TRUE(camera->IsModeAvailable(CarCamera::CameraMode::FIXED));
    std::vector<CarCamera::CameraMode> seen;
    for (int i = 0; i < CarCamera::kModeCount; ++i) {
        dt::RectTransform* button = nullptr;
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
            if (rect->gameObject()->name() == "Camera button") button = rect;
        ASSERT_NE(button, nullptr);
        const dt::Vec2 c = button->screenRect().center();
        Tap(dt::Vec2(c.x, dt::UiSystem::Instance().screenSize().y - c.y));
        Seconds(0.5);
        seen.push_back(camera->cameraMode);
        // Wherever the camera is, it has a finite place.
        const dt::Vec3 p = camera->cam->transform()->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), CarCamera::CameraMode::FIXED), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), CarCamera::CameraMode::TPS), seen.end());
}

TEST_F(CitySceneTest, AWalkerOnTheHarbourFloorDrownsAfterFiveSeconds) {
    const GameController* game = LoadCity();
    ASSERT_NE(game, nullptr);
    const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>();
    const DrowningController* drowning = dt::GameObject::FindFirst<DrowningController>();
    ASSERT_TRUE(city && drowning);
    const CityBox& water = city->layout.harbour.water;
    // The volumes count what enters them from a second after they are enabled.
    Seconds(1.5);
    game->player()->transform()->SetPosition(
        dt::Vec3(water.center().x, water.min.y + 0.1f, water.center().z));
    Seconds(1.0);
    EXPECT_TRUE(drowning->IsPlayerDrowning());
    EXPECT_FALSE(drowning->IsPlayerDrowned());
    Seconds(4.5);
    EXPECT_TRUE(drowning->IsPlayerDrowned());
}

// The store's and the parked car's alarms: each rings its own loop, and only
// while it is on.
TEST_F(CitySceneTest, TheRobberiesAlarmsRingTheirOwnLoopsOnlyWhileOn) {
    ASSERT_NE(LoadCity(), nullptr);
    std::vector<std::string> rung;
    for (AlarmSystem* alarm : dt::GameObject::FindAll<AlarmSystem>(true)) {
        SCOPED_TRACE(alarm->gameObject()->name());
        dt::AudioSource* source = alarm->audio.get();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(source->clip(), nullptr);
        EXPECT_TRUE(source->loop);
        EXPECT_FALSE(source->enabled());
        alarm->IsOn = true;
        Frames();
        EXPECT_TRUE(source->enabled());
        EXPECT_TRUE(source->isPlaying());
        alarm->IsOn = false;
        Frames();
        EXPECT_FALSE(source->enabled());
        rung.push_back(source->clip()->name());
    }
    std::sort(rung.begin(), rung.end());
    EXPECT_EQ(rung, (std::vector<std::string>{"alarm_bell", "car_alarm"}));
}

// Walking up to a car lights its touch controls for a while, then they fade
// back; the "Hints" switch keeps them shown.
TEST_F(CitySceneTest, TheCarsTouchControlsLightUpWhenThePlayerComesNear) {
    const GameController* game = LoadCity();
    ASSERT_NE(game, nullptr);
    const InteractiveCanvas* canvas = dt::GameObject::FindFirst<InteractiveCanvas>();
    ASSERT_NE(canvas, nullptr);
    Seconds(1.0);  // the first scans find the car beside the player
    EXPECT_TRUE(canvas->highlighted);
    EXPECT_NEAR(canvas->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA, 0.05f);
    Seconds(9.0);
    EXPECT_FALSE(canvas->highlighted);
    EXPECT_NEAR(canvas->interactiveUIAlpha, InteractiveCanvas::MIN_ALPHA, 0.05f);

    // One switch on each overlay; switching one on foot shows the controls, and
    // the in-car one shows the same state once the player drives.
    std::vector<dt::Toggle*> hints;
    for (dt::Toggle* t : dt::GameObject::FindAll<dt::Toggle>(true))
        if (t->gameObject()->name() == "Hints") hints.push_back(t);
    ASSERT_EQ(hints.size(), 2u);
    dt::Toggle* onFoot = hints[0]->gameObject()->activeInHierarchy() ? hints[0] : hints[1];
    dt::Toggle* inCar = onFoot == hints[0] ? hints[1] : hints[0];
    onFoot->SetIsOn(true);
    Seconds(1.0);
    EXPECT_NEAR(canvas->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA, 0.05f);
    GlobalEvents::OnPlayerInCarStateChanged(true, game->CurrentCar().enterExit.get());
    Frames();
    ASSERT_TRUE(inCar->gameObject()->activeInHierarchy());
    EXPECT_TRUE(inCar->isOn());
    GlobalEvents::SetInteractiveUIVisible(false);
    EXPECT_FALSE(inCar->isOn());
    GlobalEvents::SetInteractiveUIVisible(true);
    EXPECT_TRUE(inCar->isOn());
}

// The dashboard's controls are the driver's: the walking player beside the car
// is shown the door and other outside controls only; the driver's scan shows
// the horn, the hazard switch and the radio as well.
TEST_F(CitySceneTest, OnlyTheDriverIsShownTheDashboardControls) {
    const auto shownNames = [](const PlayerBehaviour* scan) {
        std::vector<std::string> names;
        for (const PlayerBehaviour::ShownThumb& shown : scan->interactiveThumbs)
            if (const InteractiveThumb* thumb = shown.thumb.get())
                names.push_back(thumb->gameObject()->name());
        return names;
    };
    const GameController* game = LoadCity();
    ASSERT_NE(game, nullptr);
    Seconds(1.0);
    const PlayerBehaviour* walker = game->player()->GetComponent<PlayerBehaviour>();
    ASSERT_NE(walker, nullptr);
    const std::vector<std::string> outside = shownNames(walker);
    EXPECT_NE(std::find(outside.begin(), outside.end(), "Thumb Door FL"), outside.end());
    EXPECT_EQ(std::find(outside.begin(), outside.end(), "Thumb Horn"), outside.end());
    EXPECT_EQ(std::find(outside.begin(), outside.end(), "Thumb Radio"), outside.end());

    GlobalEvents::OnPlayerInCarStateChanged(true, game->CurrentCar().enterExit.get());
    Seconds(1.0);
    const PlayerBehaviour* driver = game->carCamera()->gameObject()->GetComponent<PlayerBehaviour>();
    ASSERT_NE(driver, nullptr);
    const std::vector<std::string> inside = shownNames(driver);
    for (const char* name : {"Thumb Horn", "Thumb Emergency", "Thumb Radio", "Thumb Door FL"})
        EXPECT_NE(std::find(inside.begin(), inside.end(), name), inside.end()) << name;
}

}  // namespace
}  // namespace app_test
