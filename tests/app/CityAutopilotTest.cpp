// The city scene played by the autopilot in the test process, with the
// scenario car standing in for the catalogue's cars: the scene's creation
// order, the walk to the car, the door's touch control, getting in and out
// through the overlays, and driving the road graph.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "content/cars/CarAssembly.h"
#include "core/controller/GameController.h"
#include "interaction/hud/CarCanvas.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "scenes/CityAutopilot.h"
#include "tests/app/SceneTestFixture.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/player/FPSCanvas.h"

namespace app_test {
namespace {

class CityAutopilotTest : public CitySceneFixture {
protected:
    CityAutopilot* StartCity(double runSeconds, std::uint64_t seed = 1) {
        dt::Random::Shared().Seed(seed);
        dt::Engine::Instance().LoadScene(build_index::kCity);
        auto* pilot = dt::GameObject::Create("Autopilot")->AddComponent<CityAutopilot>();
        pilot->runSeconds = runSeconds;
        pilot->report = [this](const std::string& line) { lines.push_back(line); };
        return pilot;
    }
    // A fresh engine and world with the same preferences, as a new run of the program.
    void Restart() {
        dt::Engine::Instance().ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Input::ResetForTests();
        dt::UiSystem::Instance().ResetForTests();
        GlobalEvents::ResetForTests();
        GameSettings::ResetForTests();
        RegisterBuildList(dt::Engine::Instance());
        lines.clear();
    }
    std::vector<std::string> lines;
};

TEST_F(CityAutopilotTest, WalksToTheCarGetsInDrivesGetsOutAndInAgain) {
    CityAutopilot* pilot = StartCity(40.0);
    Seconds(40.0);
    SCOPED_TRACE(pilot->Summary());
    EXPECT_TRUE(pilot->finished());
    EXPECT_FALSE(pilot->startedInCar());
    EXPECT_EQ(pilot->enters(), 2);
    EXPECT_EQ(pilot->exits(), 1);
    EXPECT_GT(pilot->drivenKilometres(), 0.1f);
    EXPECT_GT(pilot->roadPointsPassed(), 5);
    // On foot the door's control shows where the player looks and is tapped.
    EXPECT_GE(pilot->doorTaps(), 1);
    const GameController* game = dt::GameObject::FindFirst<GameController>();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsPlayerInCar());
    EXPECT_TRUE(GameController::PlayerInCarSaved());

    // One status line a second of game time.
    ASSERT_EQ(lines.size(), 39u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int second = 0, inCar = 0, used = 0;
        float speed = 0.0f, fuel = 0.0f, odometer = 0.0f;
        char step[32] = {};
        const int read =
            std::sscanf(lines[i].c_str(), "t=%ds in_car=%d speed=%f km/h fuel=%f odometer=%f km step=%31s%n",
                        &second, &inCar, &speed, &fuel, &odometer, step, &used);
        EXPECT_EQ(read, 6) << lines[i];
        EXPECT_EQ(used, static_cast<int>(lines[i].size())) << lines[i];
        EXPECT_EQ(second, static_cast<int>(i) + 1) << lines[i];
        EXPECT_GT(fuel, 0.99f) << lines[i];
    }
}

TEST_F(CityAutopilotTest, ASecondRunStartsInTheCarAndDrivesOffWithoutWalking) {
    StartCity(30.0);
    Seconds(30.0);
    ASSERT_TRUE(GameController::PlayerInCarSaved());

    Restart();
    CityAutopilot* pilot = StartCity(12.0);
    Frames(1);
    const GameController* game = dt::GameObject::FindFirst<GameController>();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsPlayerInCar());
    ASSERT_NE(game->CurrentCar().controller.get(), nullptr);
    EXPECT_TRUE(game->CurrentCar().controller->engineRunning());
    // Driving: the car camera and the in-car overlay show, the walker and the on-foot overlay do not.
    EXPECT_TRUE(game->carCamera()->gameObject()->activeInHierarchy());
    EXPECT_TRUE(game->carCanvas()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(game->fpsCanvas()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(game->player()->activeInHierarchy());
    Seconds(12.0);
    SCOPED_TRACE(pilot->Summary());
    EXPECT_TRUE(pilot->startedInCar());
    EXPECT_TRUE(pilot->finished());
    EXPECT_GT(pilot->drivenKilometres(), 0.0f);
}

TEST_F(CityAutopilotTest, TheSameSeedGivesTheSamePhysicsStateAndAnotherSeedAnotherWay) {
    auto run = [this](std::uint64_t seed) {
        Restart();
        dt::Prefs::Reset();
        CityAutopilot* pilot = StartCity(30.0, seed);
        Seconds(30.0);
        EXPECT_TRUE(pilot->finished()) << pilot->Summary();
        return dt::PhysicsSystem::Instance().world().StateHash();
    };
    const std::uint64_t first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

}  // namespace
}  // namespace app_test
