/*
 * Builds a complete race in memory and moves its cars without driving physics. A test calls
 * MakeCircuit, then Start, and from there only lets time run: the race sets the handbrakes,
 * PathMover obeys them and slides the cars through the checkpoint boxes, and the event
 * subscriptions made in SetUp note car swaps and mission ends for the test to compare. Much of the
 * game's state is static, so it is reset both before and after each test. The files of a test live
 * in a temporary folder of its own.
 */
#pragma once
// A small circuit for the race tests: a 100 m square loop on a flat world
// without gravity, its waypoint path every 25 m, four checkpoint boxes at the
// corners (the last on the start line), a grid of four slots behind the line,
// a catalogue of three cars whose models are plain boxes, and the player's own
// car. The fixture plays the game controller's part: a car handed over
// through OnPlayerInCarStateChanged becomes the current car.
//
// Cars are moved by PathMover, a scripted driver that slides its car along
// the waypoint path at a set speed while its handbrake is off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/behaviours/Points.h"
#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "core/state/GameTimer.h"
#include "economy/PlayerMoney.h"
#include "localization/BuiltInResources.h"
#include "missions/OnlineMissionUI.h"
#include "online/MatchmakerBehaviour.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicle/VehicleController.h"
#include "races/SinglePlayerRace.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/player/EnterExitCar.h"

using namespace drivetown;

namespace race_test {

// BuildCar puts each car's root object on this layer, and SetUp switches off collisions of the
// layer with itself.
constexpr int kCarLayer = 8;

// Slides the car along the path from where it stands, `speed` m/s, while its
// handbrake is off; laps on for ever.
class PathMover : public dt::Component {
public:
    dt::Ref<dt::WaypointsContainer> path;
    float speed = 20.0f;
    // Index of the waypoint the car is heading for. It stays below the path's count; 0 is right
    // for a car on the grid, as waypoint 0 lies 25 m past the start line.
    int next = 0;
    float travelled = 0.0f;  // metres moved since the start

    dt::FixedStepOrder fixedStepOrder() const override { return dt::FixedStepOrder::DriverInput; }
    void OnFixedStep() override {
        auto* car = gameObject()->GetComponent<dt::VehicleController>();
        // The handbrake is how the race holds a scripted car, in the countdown and after the
        // finish. A car without a VehicleController is never held. The check for an empty path
        // also guards the modulo below.
        if (!path.get() || path->Count() == 0 || (car && car->input().handbrake > 0.5f)) return;
        float left = speed * dt::Time::deltaTime();
        dt::Vec3 at = transform()->position();
        // Spends the whole distance of the step, even across a waypoint: with 0.5 m left and a
        // waypoint 0.2 m away, the car goes to it and then 0.3 m towards the next. No distance is
        // lost at corners, so lap times follow from the speed alone. The path needs at least two
        // waypoints apart from each other, since a gap of zero uses up nothing.
        while (left > 0.0f) {
            const dt::Vec3 target = path->At(next);
            const float gap = glm::distance(at, target);
            if (gap > left) {
                at += (target - at) * (left / gap);
                travelled += left;
                break;
            }
            at = target;
            travelled += gap;
            left -= gap;
            next = (next + 1) % path->Count();
        }
        // Sets the position alone; the mover does not turn the car at corners.
        transform()->SetPosition(at);
    }
};

// A plain car: a body, a box, the controls, fuel and a seat.
inline dt::GameObject* BuildCar(const std::string& name, dt::Transform* parent) {
    dt::GameObject* car = dt::GameObject::Create(name, parent);
    car->SetLayer(kCarLayer);
    car->AddComponent<dt::Rigidbody>()->SetKinematic(true);  // goes where its driver puts it
    car->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.8f, 1.4f, 4.2f));
    car->AddComponent<dt::VehicleController>();
    car->AddComponent<Gasoline>()->carId = name;
    car->AddComponent<EnterExitCar>();
    // A material for each car, so that a change to one car's paint does not show on another.
    auto paint = std::make_shared<dt::Material>("Standard", "Paint");
    // The ghost test works out its expected tint from this red of 0.8; change both together.
    paint->SetColor(dt::Material::PropertyToId("_Color"), dt::Vec4(0.8f, 0.1f, 0.1f, 1.0f));
    dt::GameObject::Create("Body", car->transform())
        ->AddComponent<dt::MeshRenderer>()
        ->SetSharedMaterial(paint);
    return car;
}

// What MakeCircuit built, for a test to reach into. It owns nothing: a copy points at the same
// objects. Checkpoints and grid slots are in the order of their indices, which tests rely on when
// they compare cars[i] with grid[i].
struct Circuit {
    SinglePlayerRace* race = nullptr;
    dt::WaypointsContainer* path = nullptr;
    std::vector<RaceWaypoint*> checkpoints;
    std::vector<dt::Transform*> grid;
    OnlineMissionUI* panel = nullptr;
};

class RaceTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Before anything else, as it also drops event subscriptions and registered car templates,
        // which are made anew below.
        ResetAll();
        handovers.clear();
        ends.clear();
        std::string pattern = (std::filesystem::temp_directory_path() / "dt-race-XXXXXX").string();
        // mkdtemp writes the final name over the six X's, so it needs the string's own buffer. It
        // returns null on failure, and the assertion then leaves SetUp.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        BuiltInResources::SetFolder(root_);
        std::ofstream(root_ / "cars.json", std::ios::binary) << R"({"cars": [
            {"id": "hatch", "gameModel": "hatch game", "aiModel": "hatch ai"},
            {"id": "coupe", "gameModel": "coupe game", "aiModel": "coupe ai"},
            {"id": "van", "gameModel": "van game", "aiModel": "van ai"}]})";
        // Registers six templates whose names must equal the gameModel and aiModel strings of
        // cars.json above. Each builder keeps its own copy of the name, as the loop's string is
        // gone when it runs.
        for (const char* model : {"hatch", "coupe", "van"})
            for (const char* kind : {" game", " ai"}) {
                const std::string name = std::string(model) + kind;
                CarTemplates::Register(
                    {name, [name](dt::Transform* parent) { return BuildCar(name, parent); }});
            }
        GameState::SetDefaultCar("coupe");
        dt::PhysicsSystem::Install();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
        // The scripted cars slide through each other: only their progress counts here.
        dt::Physics::IgnoreLayerCollision(kCarLayer, kCarLayer);
        // Stands in for the controller: without this, PlayerCar would not follow a swap. A null
        // car means that there is no current one.
        GlobalEvents::onPlayerInCarStateChanged.Subscribe(
            GlobalEvents::GlobalDelegate<bool, EnterExitCar*>::Callable(
                &handovers, [this](bool inCar, EnterExitCar* car) {
                    handovers.push_back(inCar);
                    PlayerCar::Set(car ? car->gameObject() : nullptr, inCar);
                }));
        GlobalEvents::onMissionEnd.Subscribe(GlobalEvents::GlobalDelegate<Mission*, bool>::Callable(
            &ends, [this](Mission*, bool ok) { ends.push_back(ok); }));
        account = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        account->withSound = false;
        ownCar = BuildCar("own car", nullptr);
        // Well off the loop, whose checkpoint boxes reach no further than 6 m outside the corners.
        ownCar->transform()->SetPosition(dt::Vec3(-40.0f, 0.0f, -40.0f));
        // Set directly and not through the event, so that handovers is still empty when the test
        // begins.
        PlayerCar::Set(ownCar, true);
    }
    void TearDown() override {
        // The base class clears up first and the statics are reset after it, so that nothing it
        // changes on the way carries over into the next test.
        PhysicsTest::TearDown();
        ResetAll();
        BuiltInResources::SetFolder({});
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that can't be deleted does
        // not fail the test.
        std::filesystem::remove_all(root_, ec);
    }
    static void ResetAll() {
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        MatchmakerBehaviour::ResetForTests();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
    }

    // The circuit, its race (laps, opponents driven at `opponentSpeeds`) and
    // its panel; built inactive, then switched on.
    Circuit MakeCircuit(std::vector<float> opponentSpeeds, int laps = 3) {
        Circuit c;
        dt::GameObject* root = dt::GameObject::Create("Race");
        root->SetActive(false);
        c.race = root->AddComponent<SinglePlayerRace>();
        c.race->missionID = "square";
        c.race->laps = laps;
        c.race->logs = true;
        // Inside the temporary folder, so ghosts last for one test and are shared by the circuits
        // made within it.
        c.race->ghostFolder = (root_ / "ghosts").string();
        c.path =
            dt::GameObject::Create("Waypoints", root->transform())->AddComponent<dt::WaypointsContainer>();
        const std::vector<dt::Vec3> corners = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}};
        // Steps run from 1 to 4, so each side adds its end corner but not its start, and no corner
        // comes twice. Waypoint 0 is (0, 0, 25), waypoint 3 the first corner and waypoint 15 the
        // origin, on the start line.
        for (int side = 0; side < 4; ++side)
            for (int step = 1; step <= 4; ++step) {
                const dt::Vec3 from = corners[static_cast<std::size_t>(side)];
                const dt::Vec3 to = corners[static_cast<std::size_t>((side + 1) % 4)];
                c.path->waypoints.push_back(from + (to - from) * (static_cast<float>(step) / 4.0f));
            }
        for (int i = 0; i < 4; ++i) {
            dt::GameObject* box =
                dt::GameObject::Create("Checkpoint " + std::to_string(i), root->transform());
            // One corner on from its index: checkpoint 0 stands at (0, 0, 100) and checkpoint 3 at
            // the origin, so that reaching the last one completes a lap.
            box->transform()->SetPosition(corners[static_cast<std::size_t>((i + 1) % 4)]);
            box->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(12.0f, 6.0f, 12.0f));
            auto* checkpoint = box->AddComponent<RaceWaypoint>();
            checkpoint->arrow = dt::GameObject::Create("Arrow", box->transform());
            checkpoint->finish = dt::GameObject::Create("Flag", box->transform());
            c.checkpoints.push_back(checkpoint);
        }
        auto* grid = dt::GameObject::Create("Grid", root->transform())->AddComponent<SpawnPoints>();
        for (int i = 0; i < 4; ++i) {
            dt::GameObject* slot = dt::GameObject::Create("Slot", grid->transform());
            // The division i / 2 is of whole numbers on purpose: slots 0 and 1 share the row at z
            // = -10, slots 2 and 3 the one at -18, with x at -3 and 3.
            slot->transform()->SetPosition(
                dt::Vec3(i % 2 == 0 ? -3.0f : 3.0f, 0.0f, -10.0f - 8.0f * (i / 2)));
            grid->points.emplace_back(slot->transform());
            c.grid.push_back(slot->transform());
        }
        dt::GameObject* ui = dt::GameObject::Create("Panel");
        c.panel = ui->AddComponent<OnlineMissionUI>();
        c.panel->countdownText =
            dt::GameObject::Create("Countdown", ui->transform())->AddComponent<dt::Text>();
        c.panel->reward = dt::GameObject::Create("Reward", ui->transform())->AddComponent<dt::Text>();
        c.race->ui = c.panel;
        c.panel->AttachMission(c.race);
        // The speeds and the counter are shared pointers because the callback outlives this
        // function, and so that copies of it go on counting together.
        auto speeds = std::make_shared<std::vector<float>>(std::move(opponentSpeeds));
        auto next = std::make_shared<std::size_t>(0);
        dt::WaypointsContainer* path = c.path;
        c.race->opponentDriver = [speeds, next, path](dt::GameObject& car) -> dt::VehicleAIController* {
            auto* mover = car.AddComponent<PathMover>();
            mover->path = path;
            // Speeds are handed out in the order the race asks for drivers and begin again when
            // they run out; with an empty list the opponents stand still.
            mover->speed = speeds->empty() ? 0.0f : (*speeds)[(*next)++ % speeds->size()];
            return car.AddComponent<RaceDriver>();
        };
        // By now the path, checkpoints, grid, panel and driver callback are all set, so the
        // components start with everything in place.
        root->SetActive(true);
        return c;
    }

    // Starts the race and gives the player's race car a scripted driver.
    PathMover* Start(Circuit& c, float playerSpeed) {
        // The player's race car exists only once the mission has started, so the mover can't be
        // added earlier. Returns null when there is no such car; otherwise a test may use the
        // mover to change the speed during the race.
        c.race->StartMission();
        if (!c.race->playerCar()) return nullptr;
        auto* mover = c.race->playerCar()->gameObject()->AddComponent<PathMover>();
        mover->path = c.path;
        mover->speed = playerSpeed;
        return mover;
    }

    std::vector<RaceCar*> Opponents(const Circuit& c) const {
        std::vector<RaceCar*> found;
        // Skips references whose car has been destroyed.
        for (const dt::Ref<RaceCar>& car : c.race->cars)
            if (car.get() && !car->isPlayerCar) found.push_back(car.get());
        return found;
    }

    std::filesystem::path root_;
    // One entry for each event in the order they came, true for a car taken and false for one
    // left; a swap reads {false, true}.
    std::vector<bool> handovers;
    // One entry for each mission end, true for success, so its length also shows an end raised
    // twice.
    std::vector<bool> ends;
    PlayerMoney* account = nullptr;
    dt::GameObject* ownCar = nullptr;
};

}  // namespace race_test
