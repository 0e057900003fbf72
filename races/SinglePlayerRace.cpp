#include "races/SinglePlayerRace.h"

#include <cmath>
#include <random>
#include <string>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameState.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {

float SinglePlayerRace::BestTime() const {
    const float stored = dt::Prefs::GetFloat(BestTimeKey(), 0.0f);
    // A damaged value counts as no best lap yet.
    return std::isfinite(stored) && stored > 0.0f ? stored : 0.0f;
}

void SinglePlayerRace::SetBestTime(float seconds) {
    dt::Prefs::SetFloat(BestTimeKey(), seconds);
}

std::filesystem::path SinglePlayerRace::GhostFile() const {
    std::filesystem::path folder = ghostFolder;
    if (folder.empty()) {
        if (dt::Application::PersistentDataPath().empty()) return {};
        folder = std::filesystem::path(dt::Application::PersistentDataPath()) / "ghosts";
    }
    return GhostLap::PathFor(folder, missionID);
}

GhostPose SinglePlayerRace::PlayerPose() const {
    const RaceCar* own = playerCar();
    return own ? PoseOf(*own->transform()) : GhostPose{};
}

void SinglePlayerRace::ShowGhost(GhostLap lap) {
    if (!ghost_.get()) {
        CarSettings* catalogue = CarSettings::Instance();
        CarState* model = catalogue ? catalogue->ResolveDefaultCar() : nullptr;
        const GhostPose start = lap.PoseAt(0.0f);
        dt::GameObject* car =
            model ? model->InstantiateAIModel(start.position,
                                              dt::QuatFromEuler(dt::Vec3(0.0f, start.yaw, 0.0f)), transform())
                  : nullptr;
        if (!car) return;
        car->SetName("Ghost");
        GhostCar::Ghostify(*car);
        ghost_ = car->AddComponent<GhostCar>();
    }
    ghost_->lap = std::move(lap);
    if (CurrentStage == Stage::PLAYING) ghost_->Restart();
}

void SinglePlayerRace::OnRaceStart() {
    BaseRace::OnRaceStart();
    recorder_.Start(missionID, PlayerPose());
    const std::filesystem::path file = GhostFile();
    if (!file.empty())
        if (std::optional<GhostLap> best = GhostLap::Load(file, missionID)) ShowGhost(std::move(*best));
}

void SinglePlayerRace::OnRaceFinish() {
    BaseRace::OnRaceFinish();
    if (GhostCar* car = ghost_.get()) car->playing = false;
}

void SinglePlayerRace::OnRaceEnter() {
    BaseRace::OnRaceEnter();
    CreateOpponents();
    StartCountDown();
    bestTime = BestTime();
    playerLaps = 0;
    timer = 0.0f;
}

void SinglePlayerRace::OnFrame() {
    if (CurrentStage != Stage::PLAYING) return;
    timer += dt::Time::deltaTime();
    recorder_.Sample(timer, PlayerPose());
    if (dt::Time::unscaledTime() < nextTimerUiUpdateTime) return;
    nextTimerUiUpdateTime = dt::Time::unscaledTime() + TIMER_UI_INTERVAL;
    if (MissionUI* panel = ui.get()) panel->OnUpdateTimer(timer, bestTime);
}

void SinglePlayerRace::OnWaypointReached() {
    const int before = completedLaps;
    BaseRace::OnWaypointReached();
    if (completedLaps == before) return;
    playerLaps = completedLaps;
    OnLapCompleted(timer);
    timer = 0.0f;
}

void SinglePlayerRace::OnLapCompleted(float seconds) {
    std::optional<GhostLap> recorded = recorder_.Finish(seconds, PlayerPose());
    const float stored = BestTime();
    if (stored == 0.0f || seconds < stored) {
        SetBestTime(seconds);
        bestTime = seconds;
        const std::filesystem::path file = GhostFile();
        if (recorded && !file.empty() && recorded->Save(file)) ShowGhost(std::move(*recorded));
    }
    if (CurrentStage != Stage::PLAYING) return;
    recorder_.Start(missionID, PlayerPose());
    if (GhostCar* car = ghost_.get()) car->Restart();
}

RaceCar* SinglePlayerRace::Enter(dt::GameObject& car, const dt::Transform& slot, bool isPlayer) {
    car.transform()->SetPositionAndRotation(slot.position(), slot.rotation());
    dt::VehicleAIController* driver = nullptr;
    if (!isPlayer && opponentDriver) driver = opponentDriver(car);
    if (!driver) driver = car.AddComponent<RaceDriver>();
    driver->ControlCar = !isPlayer;
    driver->waypointsContainer = waypoints;
    driver->currentWaypoint = 0;
    driver->obstacleLayers = obstacle;
    driver->smoothedSteer = true;
    // Released in grid order (the slots so far are the cars entered so far).
    driver->startDelay = isPlayer ? 0.0f : START_STAGGER * static_cast<float>(cars.size());
    if (dt::NavMeshAgent* agent = driver->navigator())
        agent->SetAreaMask(static_cast<std::uint16_t>(navigationAreaMask));

    auto* raceCar = car.AddComponent<RaceCar>();
    raceCar->isPlayerCar = isPlayer;
    if (isPlayer)
        raceCar->racer = std::make_shared<PlayerRacer>();
    else
        raceCar->racer = std::make_shared<AIRacer>(dt::Random::Shared());
    cars.emplace_back(raceCar);

    if (auto* tuning = car.GetComponent<TuningController>()) {
        tuning->Initialize();
        if (isPlayer)
            tuning->Load();
        else {
            // Drawn from the game's seeded random, so one seed gives one field of cars.
            std::mt19937 draw(dt::Random::Shared().NextU32());
            tuning->ApplyState(tuning->CreateRandomState(1, draw));
        }
    }
    if (isPlayer) SetPlayerCar(raceCar);
    // An opponent cuts no hole in the navigation mesh when it slows: the hole would take the road
    // from under its own driver's agent. The player's car does, so opponents plan round it standing.
    if (!isPlayer)
        for (dt::NavMeshObstacle* obstacle : car.GetComponentsInChildren<dt::NavMeshObstacle>(true))
            obstacle->SetEnabled(false);
    // Nobody sits in an opponent: its seat must not take the controls from its driver.
    if (!isPlayer)
        if (auto* seat = car.GetComponent<EnterExitCar>()) {
            seat->SetEnabled(false);
            if (dt::VehicleController* controls = seat->carController.get()) controls->canControl = true;
        }
    if (auto* vehicle = car.GetComponent<dt::VehicleController>()) {
        vehicle->StartEngine();
        dt::VehicleInput input = vehicle->input();
        input.gas = 0.0f;
        vehicle->SetInput(input);
        const bool lights = dayTime != DayTime::DAY;
        vehicle->highBeam = lights;
        vehicle->lowBeam = lights;
    }
    if (auto* body = car.GetComponent<dt::Rigidbody>()) body->SetVelocity(dt::Vec3(0.0f));
    return raceCar;
}

void SinglePlayerRace::CreateOpponents() {
    const SpawnPoints* grid = spawn.get();
    CarSettings* catalogue = CarSettings::Instance();
    if (!grid || grid->points.empty() || raceWaypoints.empty() || !waypoints.get() || !catalogue) {
        dt::Log::Error("Race [" + gameObject()->name() +
                       "]: no grid, checkpoints, waypoint path or car catalogue; the race has no cars");
        return;
    }
    // 1. The player's own car is parked and hidden.
    gamePlayerCar = nullptr;
    if (dt::GameObject* own = PlayerCar::Car()) {
        gamePlayerCar = own->GetComponent<EnterExitCar>();
        GlobalEvents::OnPlayerInCarStateChanged(false, gamePlayerCar.get());
        own->SetActive(false);
    }
    // 2. A fresh copy of the default car becomes the current car.
    raceCopy_ = nullptr;
    if (CarState* model = catalogue->ResolveDefaultCar())
        raceCopy_ =
            model->InstantiateGameModel(dt::Vec3(0.0f), dt::Quat(1.0f, 0.0f, 0.0f, 0.0f), nullptr, false);
    if (!raceCopy_.get()) {
        dt::Log::Error("Race [" + gameObject()->name() +
                       "]: the default car could not be made; the race has no cars");
        DestroyOpponenes();
        return;
    }
    GlobalEvents::OnPlayerInCarStateChanged(true, raceCopy_->GetComponent<EnterExitCar>());

    // 3. and 4. The player's slot at random, opponents on the others.
    const int slots = static_cast<int>(grid->points.size());
    const int own = dt::Random::Shared().Int(0, slots);
    for (int i = 0; i < slots; ++i) {
        const dt::Transform* slot = grid->points[static_cast<std::size_t>(i)].get();
        if (!slot) continue;
        dt::GameObject* car = nullptr;
        if (i == own) {
            car = raceCopy_.get();
        } else {
            CarState& model = catalogue->cars[static_cast<std::size_t>(
                dt::Random::Shared().Int(0, static_cast<int>(catalogue->cars.size())))];
            car = model.InstantiateAIModel(slot->position(), slot->rotation(), transform());
            if (!car) continue;  // logged by the catalogue
        }
        Enter(*car, *slot, i == own);
    }
}

void SinglePlayerRace::DestroyOpponenes() {
    for (const dt::Ref<RaceCar>& car : cars)
        if (RaceCar* c = car.get(); c && !c->isPlayerCar) dt::GameObject::Destroy(c->gameObject());
    cars.clear();
    ClearLeaderboard();
    dt::GameObject* copy = raceCopy_.get();
    EnterExitCar* own = gamePlayerCar.get();
    if (copy) GlobalEvents::OnPlayerInCarStateChanged(false, copy->GetComponent<EnterExitCar>());
    if (own) {
        if (copy)
            own->transform()->SetPositionAndRotation(copy->transform()->position(),
                                                     copy->transform()->rotation());
        dt::GameObject::Destroy(copy);
        own->gameObject()->SetActive(true);
        GlobalEvents::OnPlayerInCarStateChanged(true, own);
    } else if (copy) {
        // No car of the player's own to give back: the copy stays theirs.
        if (auto* raceCar = copy->GetComponent<RaceCar>()) dt::GameObject::Destroy(raceCar);
        if (auto* driver = copy->GetComponent<RaceDriver>()) dt::GameObject::Destroy(driver);
        GlobalEvents::OnPlayerInCarStateChanged(true, copy->GetComponent<EnterExitCar>());
    }
    if (GhostCar* car = ghost_.get()) dt::GameObject::Destroy(car->gameObject());
    ghost_ = nullptr;
    raceCopy_ = nullptr;
    gamePlayerCar = nullptr;
    SetPlayerCar(nullptr);
}

}  // namespace drivetown
