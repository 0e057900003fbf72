// The city played by scenarios in the test process, with the catalogue's own
// cars: the autopilot's play (walk to the car, the door's touch control,
// getting in and out through the overlays, driving the road graph), a restart
// in the car, determinism, a failed expectation named by its line, and the
// rule that controls are reached only by touches where they show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/controller/GameController.h"
#include "economy/PlayerMoney.h"
#include "interaction/hud/CarCanvas.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "scenario/AutopilotScenario.h"
#include "scenario/ScenarioRunner.h"
#include "scenes/CityLayoutHolder.h"
#include "scenes/SceneUi.h"
#include "tests/app/SceneTestFixture.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/camera/CarCamera.h"
#include "vehicle/player/FPSCanvas.h"

using namespace drivetown;

namespace scenario_test {
namespace {

using scenario::ScenarioRunner;

class ScenarioRunnerTest : public app_test::CitySceneFixture {
protected:
    ScenarioRunner* StartCity(std::string_view text, double runSeconds, std::uint64_t seed = 1) {
        dt::Random::Shared().Seed(seed);
        dt::Engine::Instance().LoadScene(build_index::kCity);
        auto* runner = dt::GameObject::Create("Scenario runner")->AddComponent<ScenarioRunner>();
        runner->script = scenario::Parse(text);
        EXPECT_TRUE(runner->script.ok());
        runner->runSeconds = runSeconds;
        runner->report = [this](const std::string& line) { lines.push_back(line); };
        return runner;
    }
    // Plays until the runner is over or `seconds` have passed.
    static void Play(ScenarioRunner* runner, double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame + 0.5) && !runner->over(); ++frame)
            Frames();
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

TEST_F(ScenarioRunnerTest, TheAutopilotWalksToTheCarGetsInDrivesGetsOutAndInAgain) {
    ScenarioRunner* runner = StartCity(scenario::AutopilotScenario(), 40.0);
    Seconds(40.0);
    SCOPED_TRACE(runner->Summary());
    EXPECT_TRUE(runner->passed());
    EXPECT_FALSE(runner->startedInCar());
    EXPECT_EQ(runner->enters(), 2);
    EXPECT_EQ(runner->exits(), 1);
    EXPECT_GT(runner->drivenKilometres(), 0.1f);
    EXPECT_GT(runner->roadPointsPassed(), 5);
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

TEST_F(ScenarioRunnerTest, ASecondRunStartsInTheCarAndDrivesOffWithoutWalking) {
    Play(StartCity(scenario::AutopilotScenario(), 30.0), 30.0);
    ASSERT_TRUE(GameController::PlayerInCarSaved());

    Restart();
    ScenarioRunner* runner = StartCity(scenario::AutopilotScenario(), 12.0);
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
    Play(runner, 12.0);
    SCOPED_TRACE(runner->Summary());
    EXPECT_TRUE(runner->startedInCar());
    EXPECT_TRUE(runner->passed());
    EXPECT_GT(runner->drivenKilometres(), 0.0f);
}

TEST_F(ScenarioRunnerTest, TheSameSeedGivesTheSamePhysicsStateAndAnotherSeedAnotherWay) {
    auto run = [this](std::uint64_t seed) {
        Restart();
        dt::Prefs::Reset();
        ScenarioRunner* runner = StartCity(scenario::AutopilotScenario(), 30.0, seed);
        Seconds(30.0);
        EXPECT_TRUE(runner->passed()) << runner->Summary();
        return dt::PhysicsSystem::Instance().world().StateHash();
    };
    const std::uint64_t first = run(7);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

// From the start on foot into the car, through its door's touch control.
constexpr const char* kGetIn =
    "face car\nwalk_to car\nface_thumb door_fl\ntap_thumb door_fl\nwait_until open door_fl within 3\n"
    "tap \"Enter car button\"\nwait_until in_car within 5\ntap_thumb door_fl within 5\n"
    "wait_until not open door_fl within 3\n";

TEST_F(ScenarioRunnerTest, TheOnScreenPedalsDriveAndStopTheCar) {
    ScenarioRunner* runner = StartCity(std::string(kGetIn) +
                                           "hold \"Gas Pedal\"\nwait_until speed 15..200 within 6\n"
                                           "release \"Gas Pedal\"\nhold \"Brake Pedal\"\n"
                                           "wait_until speed 0..0.5 within 6\nrelease \"Brake Pedal\"\n",
                                       60.0);
    Play(runner, 60.0);
    EXPECT_TRUE(runner->passed()) << runner->Summary();
    EXPECT_GT(runner->maxSpeed(), 15.0f);
}

TEST_F(ScenarioRunnerTest, DrivingToAPlaceFollowsTheRoadPointsThere) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    const CityLayoutHolder* city = dt::GameObject::FindFirst<CityLayoutHolder>();
    ASSERT_NE(city, nullptr);
    // A road point between 150 and 250 m from the spawn.
    dt::Vec3 goal(0.0f);
    for (const CityRoadPoint& p : city->layout.roadPoints) {
        const float d = glm::length(p.position - city->layout.spawn.position);
        if (d > 150.0f && d < 250.0f) {
            goal = p.position;
            break;
        }
    }
    ASSERT_NE(goal, dt::Vec3(0.0f));
    Restart();
    char drive[160];
    std::snprintf(drive, sizeof drive, "drive_to %.2f %.2f within 90\nstop\nexpect near %.2f %.2f 10\n",
                  goal.x, goal.z, goal.x, goal.z);
    ScenarioRunner* runner = StartCity(std::string(kGetIn) + drive, 120.0);
    Play(runner, 120.0);
    EXPECT_TRUE(runner->passed()) << runner->Summary();
    EXPECT_GT(runner->roadPointsPassed(), 10);
}

TEST_F(ScenarioRunnerTest, AFailedExpectationEndsThePlayNamingItsLineAndWhatWasFound) {
    ScenarioRunner* runner =
        StartCity("# on foot at the start\nwait 0.5\nexpect on_foot\n\nexpect in_car\nwait 5\n", 10.0);
    Play(runner, 3.0);
    EXPECT_TRUE(runner->failed());
    EXPECT_EQ(runner->failure(), "at line 5 (expect in_car): the player is on foot");
    EXPECT_NE(runner->Summary().find("FAILED at line 5"), std::string::npos) << runner->Summary();
}

TEST_F(ScenarioRunnerTest, ALotIsACityPlaceAndAnUnknownOneFailsTheRunAtOnce) {
    ScenarioRunner* runner = StartCity(
        "wait 0.2\n"
        "expect not near lot trailer_depot 5\n"
        "expect not coupled\n"
        "expect near lot trailer_depot 1\n",
        10.0);
    Play(runner, 2.0);
    ASSERT_TRUE(runner->failed());
    EXPECT_EQ(runner->failure().rfind("at line 4 (expect near lot trailer_depot 1): the player is ", 0), 0u)
        << runner->failure();

    ScenarioRunner* lost = StartCity("wait 30\ndrive_to lot nowhere_at_all\n", 40.0);
    Play(lost, 1.0);
    ASSERT_TRUE(lost->failed());
    EXPECT_EQ(lost->failure(),
              "at line 2 (drive_to lot nowhere_at_all): the city has no lot 'nowhere_at_all'");
}

TEST_F(ScenarioRunnerTest, TheRunsWallClockFollowsItsFramesAndMovesForwardWhenTheScenarioSays) {
    ScenarioRunner* runner = StartCity("wait 1\nadvance_clock 30\nwait 1\n", 10.0);
    Frames();
    const auto begin = dt::Clock::UtcNow();
    Play(runner, 4.0);
    ASSERT_TRUE(runner->passed()) << runner->failure();
    // Two seconds of frames (the first one already counted) and half an hour.
    const double seconds = std::chrono::duration<double>(dt::Clock::UtcNow() - begin).count();
    EXPECT_NEAR(seconds, 1800.0 + 2.0, 3.0 * kFrame);

    // Gone with the runner: the system clock again.
    dt::GameObject::Destroy(runner->gameObject());
    Frames();
    EXPECT_LT(std::chrono::abs(dt::Clock::UtcNow() - std::chrono::system_clock::now()),
              std::chrono::seconds(1));
}

TEST_F(ScenarioRunnerTest, MoneyAndTheTankAreAskedOfTheScenesOwnState) {
    ScenarioRunner* runner = StartCity(
        "wait 0.2\n"
        "expect money 2147483000..2147483647\n"
        "expect not money 0..2147482999\n"
        "expect fuel 0.5..1\n"
        "expect money 2147483001\n",
        10.0);
    // Above 2^24, where a float range would no longer tell neighbours apart.
    dt::GameObject::Create("Money")->AddComponent<PlayerMoney>()->SetMoney(2147483000);
    Play(runner, 3.0);
    EXPECT_TRUE(runner->failed());
    EXPECT_EQ(runner->failure(), "at line 5 (expect money 2147483001): the money is 2147483000");
}

TEST_F(ScenarioRunnerTest, ControlsAreReachedOnlyWhereTheyShow) {
    struct Case {
        const char* script;
        const char* failure;  // part of the failure message
    };
    const Case cases[] = {
        // Hidden while the player is away from the car: waited for, then given up.
        {"tap \"Enter car button\" within 1", "no control named 'Enter car button' is shown"},
        // The in-car overlay's button does not show on foot.
        {"tap \"Exit button\" within 0.5", "no control named 'Exit button' is shown"},
        // The settings panel lies over the middle of the view's drag area.
        {"tap \"Settings button\"\nwait_until shown \"Settings panel\" within 2\ntap \"Drag area\" within "
         "0.5",
         "at line 3 (tap \"Drag area\" within 0.5): 'Drag area' is covered by '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Restart();
        dt::Prefs::Reset();
        ScenarioRunner* runner = StartCity(c.script, 10.0);
        Play(runner, 5.0);
        ASSERT_TRUE(runner->failed());
        EXPECT_NE(runner->failure().find(c.failure), std::string::npos) << runner->failure();
    }
}

// Typing reaches only a focused field, as the keyboard would: a field tapped
// first takes the text (Cyrillic too), a character a frame.
TEST_F(ScenarioRunnerTest, TypingGoesIntoTheFieldTappedFirst) {
    struct Case {
        const char* script;
        const char* failure;  // empty: the run passes
    };
    const Case cases[] = {
        {"type \"hello\" within 0.5", "no input field is focused (tap one first)"},
        {"tap \"Typing field\"\ntype \"Привет, Rosa!\"\nexpect text \"Привет, Rosa!\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Restart();
        dt::Prefs::Reset();
        ScenarioRunner* runner = StartCity(c.script, 10.0);
        Frames();
        dt::Canvas* canvas = scene_ui::CreateCanvas("Typing canvas", 50);
        dt::GameObject* box =
            scene_ui::Place("Typing field", canvas->transform(), 400.0f, 300.0f, 300.0f, 50.0f);
        box->AddComponent<dt::Image>();
        auto* field = box->AddComponent<dt::InputField>();
        field->SetTextComponent(scene_ui::AddText(scene_ui::Fill("Text", box->transform()), "", 24.0f));
        Play(runner, 5.0);
        ASSERT_TRUE(runner->over());
        if (*c.failure) {
            ASSERT_TRUE(runner->failed());
            EXPECT_NE(runner->failure().find(c.failure), std::string::npos) << runner->failure();
        } else {
            EXPECT_FALSE(runner->failed()) << runner->failure();
            EXPECT_EQ(field->text(), "Привет, Rosa!");
        }
    }
}

}  // namespace
}  // namespace scenario_test
