// After a warm-up, a frame of the city allocates nothing, whether the player
// stands in the car, walks with the on-screen stick (in the street, or up to
// the car and away, which shows and hides its touch controls) or drives with
// the keys.
// Every operator new of this program is counted while the frames run
// (tests/support/CountingAllocator.h), the physics library's blocks too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "city/life/Ambient.h"
#include "city/life/CityNavMesh.h"
#include "city/life/Civilian.h"
#include "city/life/Traffic.h"
#include "core/controller/GameController.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "platform/engine/Application.h"
#include "platform/input/Input.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "scenes/CityLife.h"
#include "tests/app/SceneTestFixture.h"
#include "tests/support/CountingAllocator.h"
#include "vehicle/onfoot/VirtualJoistick.h"

using namespace drivetown;

using testsupport::allocations;
using testsupport::counting;

namespace app_test {
namespace {

constexpr int kWarmUpFrames = 300;
constexpr int kCountedFrames = 600;
constexpr int kStickFinger = 3;
// Metres from the car's origin where the walk starts circling, and beyond
// which none of the car's touch controls is within the player's reach.
constexpr float kAwayFromCar = 15.0f;
constexpr float kOutOfReach = 6.0f;

// Where a finger touches the centre of an interface rect (top-left origin).
dt::Vec2 WindowPoint(dt::RectTransform* rect) {
    const dt::Vec2 centre = rect->screenRect().center();
    return dt::Vec2(centre.x, dt::UiSystem::Instance().screenSize().y - centre.y);
}

float FlatDistance(const dt::Vec3& a, const dt::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A finger held on the on-screen stick, pushing it towards a direction in the
// player's own frame (x right, y forward).
struct StickFinger {
    dt::Vec2 centre;
    float reach = 0.0f;

    explicit StickFinger(dt::RectTransform* rect)
        : centre(WindowPoint(rect)), reach(rect->screenRect().width * 0.3f) {
        dt::Input::InjectTouchDown(kStickFinger, centre);
    }
    void Towards(dt::Vec2 direction) const {
        dt::Input::InjectTouchMove(kStickFinger, centre + reach * dt::Vec2(direction.x, -direction.y));
    }
    // Walks `player` towards (or, with `away`, away from) `point`.
    void Walk(const dt::Transform* player, const dt::Vec3& point, bool away = false) const {
        const dt::Vec3 off = away ? player->position() - point : point - player->position();
        const dt::Vec2 local(glm::dot(off, player->right()), glm::dot(off, player->forward()));
        Towards(glm::length(local) > 0.01f ? glm::normalize(local) : dt::Vec2(0.0f, 1.0f));
    }
};

class CityAllocationTest : public CitySceneFixture {
protected:
    GameController* LoadCity(bool inCar) {
        dt::Prefs::SetInt(GameController::PLAYER_IN_CAR_KEY, inCar ? 1 : 0);
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames();
        GameController* game = dt::GameObject::FindFirst<GameController>();
        EXPECT_TRUE(game && game->IsPlayerInCar() == inCar);
        return game;
    }

    // Runs the warm-up, then the counted frames; `input` plays the player's
    // hands before each frame (frame numbers go on across both).
    long long AllocationsOver(const std::function<void(int frame)>& input) {
        for (int i = 0; i < kWarmUpFrames; ++i) {
            input(i);
            Frames();
        }
        allocations = 0;
        counting = true;
        for (int i = kWarmUpFrames; i < kWarmUpFrames + kCountedFrames; ++i) {
            input(i);
            Frames();
        }
        counting = false;
        return allocations.load();
    }
};

TEST_F(CityAllocationTest, StandingInTheCarAllocatesNothing) {
    ASSERT_NE(LoadCity(true), nullptr);
    EXPECT_EQ(AllocationsOver([](int) {}), 0);
}

// With the navigation mesh, so the pedestrians walk and the boats sail around
// the standing player: their frames allocate nothing once the pools are warm.
// (The traffic is left out: a pooled car put away and brought back makes the
// physics system place its collider anew, which allocates.)
TEST_F(CityAllocationTest, PedestriansAndBoatsAroundThePlayerAllocateNothing) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("city_allocation_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    dt::Application::SetPersistentDataPath(folder.string());
    CityNavMesh::enabled = true;
    cityTrafficEnabled = false;
    ASSERT_NE(LoadCity(true), nullptr);
    ASSERT_TRUE(dt::Navigation::Instance().ready());
    const long long counted = AllocationsOver([](int) {});
    int walking = 0;
    for (const Civilian* c : dt::GameObject::FindAll<Civilian>()) walking += c->destinationsChosen() > 1;
    const int boats = static_cast<int>(dt::GameObject::FindAll<WaypointsMoveObject>().size());
    cityTrafficEnabled = true;
    CityNavMesh::enabled = false;
    dt::Application::SetPersistentDataPath({});
    dt::Navigation::Instance().ResetForTests();
    std::filesystem::remove_all(folder);
    EXPECT_GT(walking, 0) << "no pedestrian walked from point to point";
    EXPECT_GT(boats, 0) << "no boat in the harbour";
    EXPECT_EQ(counted, 0);
}

// A traffic car put away and brought back from its pool, as the city-life
// cycle does with the cars left behind: after two such rounds, taking it out
// of the physics, the navigation and the routines and putting it back
// allocates nothing. The other cars are put away first and only the rounds
// are counted: headless, the traffic drives into the standing player's car,
// and a crash's first horn, sound and carved obstacle are not the pool's.
TEST_F(CityAllocationTest, ATrafficCarPutAwayAndBroughtBackAllocatesNothing) {
    constexpr int kRounds = 20;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("city_traffic_allocation_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    dt::Application::SetPersistentDataPath(folder.string());
    CityNavMesh::enabled = true;
    ASSERT_NE(LoadCity(true), nullptr);
    ASSERT_TRUE(dt::Navigation::Instance().ready());
    for (int i = 0; i < kWarmUpFrames; ++i) Frames();
    TrafficCar* car = nullptr;
    for (TrafficCar* traffic : dt::GameObject::FindAll<TrafficCar>())
        if (!traffic->IsCarDestroyed()) car = traffic;
    ASSERT_NE(car, nullptr) << "no traffic around the player";
    dt::GameObject* entity = car->gameObject();
    // The others put away and the cycle stopped: what is counted is this car's.
    for (BaseCityLifeController* life : dt::GameObject::FindAll<BaseCityLifeController>())
        if (dynamic_cast<TrafficController*>(life)) life->SetEnabled(false);
    for (TrafficCar* other : dt::GameObject::FindAll<TrafficCar>())
        if (other != car) other->gameObject()->SetActive(false);
    for (int i = 0; i < 60; ++i) Frames();
    long long counted = 0;
    int driving = 0;
    for (int round = 0; round < kRounds; ++round) {
        allocations = 0;
        counting = round > 1;
        entity->SetActive(false);
        Frames();
        entity->SetActive(true);
        Frames();
        counting = false;
        counted += allocations.load();
        for (int i = 0; i < 30; ++i) Frames();
        driving += car->agent && car->agent->enabled() && glm::length(car->agent->velocity()) > 0.5f;
    }
    CityNavMesh::enabled = false;
    dt::Application::SetPersistentDataPath({});
    dt::Navigation::Instance().ResetForTests();
    std::filesystem::remove_all(folder);
    EXPECT_GT(driving, kRounds / 2) << "the car did not drive again after coming back";
    EXPECT_EQ(counted, 0);
}

// Walking in the street, away from the car: no touch control comes into reach.
TEST_F(CityAllocationTest, WalkingWithTheStickAllocatesNothing) {
    const GameController* game = LoadCity(false);
    ASSERT_NE(game, nullptr);
    const VirtualJoistick* stick = dt::GameObject::FindFirst<VirtualJoistick>();
    ASSERT_TRUE(stick && stick->joistick);
    const dt::Transform* car = game->CurrentCar().controller->transform();
    const dt::Transform* player = game->player()->transform();
    const StickFinger finger(stick->joistick.get());
    // The finger goes down at the stick's centre and walks the player away
    // from the car first; then it circles there: the player walks round and round.
    for (int i = 0; i < 1200 && FlatDistance(player->position(), car->position()) < kAwayFromCar; ++i) {
        finger.Walk(player, car->position(), true);
        Frames();
    }
    ASSERT_GE(FlatDistance(player->position(), car->position()), kAwayFromCar)
        << "the player did not walk off";
    dt::Vec3 last = player->position();
    float walked = 0.0f;
    float nearestToCar = 1e9f;
    const long long counted = AllocationsOver([&](int frame) {
        const float angle = 0.01f * static_cast<float>(frame);
        finger.Towards(dt::Vec2(std::sin(angle), std::cos(angle)));
        // The way walked and the nearest approach to the car in the counted frames.
        if (frame > kWarmUpFrames) {
            walked += FlatDistance(player->position(), last);
            nearestToCar = std::min(nearestToCar, FlatDistance(player->position(), car->position()));
        }
        last = player->position();
    });
    EXPECT_TRUE(stick->Pressed);
    EXPECT_GT(walked, 10.0f) << "the player did not walk";
    EXPECT_GT(nearestToCar, kOutOfReach) << "the walk came near the car";
    EXPECT_EQ(counted, 0);
}

// Walking up to the car until its touch controls show, and away until they are
// all hidden, again and again: after one such round as the warm-up, showing and
// hiding the controls (and lighting them up as they come) allocates nothing.
TEST_F(CityAllocationTest, WalkingUpToTheCarAndAwayAllocatesNothing) {
    constexpr int kRounds = 4;
    constexpr int kRoundFrameLimit = 1500;
    // Metres from the car's origin where the player turns back: beside its
    // doors, and out of reach of all its controls.
    constexpr float kBesideTheCar = 2.0f;
    const GameController* game = LoadCity(false);
    ASSERT_NE(game, nullptr);
    const VirtualJoistick* stick = dt::GameObject::FindFirst<VirtualJoistick>();
    const InteractiveCanvas* canvas = dt::GameObject::FindFirst<InteractiveCanvas>();
    ASSERT_TRUE(stick && stick->joistick && canvas);
    const dt::Transform* car = game->CurrentCar().controller->transform();
    const dt::Transform* player = game->player()->transform();
    const StickFinger finger(stick->joistick.get());

    // One round: up to the car until controls are shown and the player stands
    // beside it (or presses against it), then away until none is left.
    std::size_t mostShown = 0;
    int timesShown = 0;
    bool litUp = false;  // a highlight ran
    const auto walkRound = [&] {
        std::size_t shownBefore = canvas->shownCount();
        bool towards = true;
        int stillFrames = 0;
        for (int i = 0; i < kRoundFrameLimit; ++i) {
            const float distance = FlatDistance(player->position(), car->position());
            if (towards && canvas->shownCount() > 0 && (distance < kBesideTheCar || stillFrames > 30))
                towards = false;
            if (!towards && distance > kOutOfReach + 2.0f && canvas->shownCount() == 0) return true;
            finger.Walk(player, car->position(), !towards);
            const dt::Vec3 before = player->position();
            Frames();
            stillFrames = FlatDistance(player->position(), before) < 0.005f ? stillFrames + 1 : 0;
            mostShown = std::max(mostShown, canvas->shownCount());
            litUp = litUp || canvas->highlighted;
            if (shownBefore == 0 && canvas->shownCount() > 0) ++timesShown;
            shownBefore = canvas->shownCount();
        }
        return false;
    };
    // The player starts beside the car: out of reach first, then the warm-up round.
    for (int i = 0; i < 1200 && (canvas->shownCount() > 0 ||
                                 FlatDistance(player->position(), car->position()) < kOutOfReach + 2.0f);
         ++i) {
        finger.Walk(player, car->position(), true);
        Frames();
    }
    ASSERT_TRUE(walkRound()) << "the warm-up round did not come back out of reach";
    mostShown = 0;
    timesShown = 0;
    litUp = false;
    allocations = 0;
    counting = true;
    bool allRoundsDone = true;
    for (int r = 0; r < kRounds && allRoundsDone; ++r) allRoundsDone = walkRound();
    counting = false;
    ASSERT_TRUE(allRoundsDone) << "a round did not come back out of reach";
    EXPECT_EQ(timesShown, kRounds) << "the car's controls were not shown on every round";
    EXPECT_GE(mostShown, 2u);
    EXPECT_TRUE(litUp) << "the controls did not light up as they came";
    EXPECT_EQ(allocations.load(), 0);
}

TEST_F(CityAllocationTest, DrivingWithTheKeysAllocatesNothing) {
    const GameController* game = LoadCity(true);
    ASSERT_NE(game, nullptr);
    const dt::VehicleController* car = game->CurrentCar().controller.get();
    ASSERT_NE(car, nullptr);
    // Gas held throughout; the steering swings from one side to the other every two seconds.
    dt::Input::InjectKeyDown(dt::Key::Up);
    float fastest = 0.0f;
    const long long counted = AllocationsOver([&](int frame) {
        if (frame % 120 == 0) {
            const bool left = frame % 240 == 0;
            dt::Input::InjectKeyUp(left ? dt::Key::Right : dt::Key::Left);
            dt::Input::InjectKeyDown(left ? dt::Key::Left : dt::Key::Right);
        }
        fastest = std::max(fastest, car->speed());
    });
    EXPECT_GT(fastest, 10.0f) << "the car did not drive";
    EXPECT_EQ(counted, 0);
}

}  // namespace
}  // namespace app_test
