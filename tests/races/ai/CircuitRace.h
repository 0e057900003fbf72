#pragma once
// Races on the city's circuits for measuring the AI driver: the default city
// built headless with its navigation mesh (read from a cache folder after the
// first build), the circuit's barriers and brake zones put up, cars of the
// catalogue's models on the grid held on their handbrakes for a second and
// then released, and figures per car: lap times, the longest time stuck
// (below 3 km/h after the start), how far its centre got off the circuit's
// paving, whether it finished. Also a scripted ideal line for the same car
// alone (pure pursuit along the waypoints at the speed its grip allows) and a
// car parked in the racing lane.
//
// One physics step a frame (1/50 s), so a run is the same on every machine.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "city/life/CityNavMesh.h"
#include "content/cars/CarModels.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityGenerator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/vehicle/VehicleAI.h"
#include "races/BaseRace.h"
#include "races/ai/AICarController.h"

namespace drivetown::ai_test {

inline constexpr int kBarrierLayer = 15;
inline constexpr std::uint16_t kCarAreas =
    dt::NavAreaBit(dt::NavArea::Road) | dt::NavAreaBit(dt::NavArea::Crossing);

// Drives a car along a closed line as fast as its grip allows: it steers for
// a point ahead on the line (pure pursuit) and holds a speed planned from the
// line's curvature, braking in time for each corner.
class IdealLineDriver : public dt::Component {
public:
    std::vector<dt::Vec3> line;
    float lateralGrip = 8.0f;  // m/s^2 it corners at
    float brakeGrip = 7.0f;    // m/s^2 it brakes at
    float lookAhead = 5.0f;    // metres, plus a quarter of a second's travel
    int laps = 0;
    std::vector<double> lapTimes;

    dt::FixedStepOrder fixedStepOrder() const override { return dt::FixedStepOrder::DriverInput; }

    void OnStart() override {
        car_ = gameObject()->GetComponent<dt::VehicleController>();
        const std::size_t n = line.size();
        speed_.assign(n, 60.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const dt::Vec3 a = line[(i + n - 1) % n], b = line[i], c = line[(i + 1) % n];
            const float ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
            const float area2 = std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
            if (area2 > 1e-3f)
                speed_[i] = std::min(60.0f, std::sqrt(lateralGrip * ab * bc * ca / (2.0f * area2)));
        }
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = n - 1 - k;
                const std::size_t j = (i + 1) % n;
                const float d = glm::length(line[j] - line[i]);
                speed_[i] = std::min(speed_[i], std::sqrt(speed_[j] * speed_[j] + 2.0f * brakeGrip * d));
            }
        start_ = dt::Time::time();
    }

    void OnFixedStep() override {
        if (!car_ || line.size() < 3) return;
        const std::size_t n = line.size();
        const dt::Vec3 p = transform()->position();
        // The nearest of the next few segments.
        int best = segment_;
        float bestDistance = 1e9f;
        float bestT = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const int s = (segment_ + k) % static_cast<int>(n);
            const dt::Vec3 a = line[static_cast<std::size_t>(s)],
                           b = line[(static_cast<std::size_t>(s) + 1) % n];
            const dt::Vec3 ab(b.x - a.x, 0.0f, b.z - a.z);
            const float t =
                std::clamp(glm::dot(dt::Vec3(p.x - a.x, 0.0f, p.z - a.z), ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            const dt::Vec3 q = a + ab * t;
            const float d = glm::length(dt::Vec3(p.x - q.x, 0.0f, p.z - q.z));
            if (d < bestDistance) {
                bestDistance = d;
                best = s;
                bestT = t;
            }
        }
        if (best < segment_ && segment_ > static_cast<int>(n) - 4) {
            ++laps;
            lapTimes.push_back(dt::Time::time() - start_);
            start_ = dt::Time::time();
        }
        segment_ = best;
        const float v = car_->speed() / 3.6f;
        // The point lookAhead metres on along the line.
        float left = lookAhead + 0.25f * v;
        std::size_t s = static_cast<std::size_t>(segment_);
        dt::Vec3 at = line[s] + (line[(s + 1) % n] - line[s]) * bestT;
        for (int guard = 0; guard < static_cast<int>(n); ++guard) {
            const dt::Vec3 next = line[(s + 1) % n];
            const float d = glm::length(next - at);
            if (d >= left) {
                at += (next - at) * (left / d);
                break;
            }
            left -= d;
            at = next;
            s = (s + 1) % n;
        }
        const dt::Vec3 local = transform()->InverseTransformPoint(at);
        const float distance = std::max(1.0f, glm::length(dt::Vec3(local.x, 0.0f, local.z)));
        float maxSteer = 1.0f;
        float front = -1e9f, rear = 1e9f;
        for (const dt::WheelSettings& w : car_->settings().wheels) {
            maxSteer = std::max(maxSteer, w.maxSteerAngle);
            front = std::max(front, w.position.z);
            rear = std::min(rear, w.position.z);
        }
        const float wheelBase = std::max(1.0f, front - rear);
        const float angle = std::atan(2.0f * wheelBase * local.x / (distance * distance));
        dt::VehicleInput in = car_->input();
        in.steer = std::clamp(glm::degrees(angle) / maxSteer, -1.0f, 1.0f);
        const std::size_t here = static_cast<std::size_t>(segment_);
        const float target = std::min(speed_[here], speed_[(here + 1) % n]);
        in.gas = std::clamp((target - v) * 0.6f, 0.0f, 1.0f);
        // Not at a stand: there the brake pedal would back the car up.
        in.brake = v > 1.0f ? std::clamp((v - target) * 0.4f, 0.0f, 1.0f) : 0.0f;
        car_->SetInput(in);
    }

private:
    dt::VehicleController* car_ = nullptr;
    std::vector<float> speed_;  // m/s at each point
    int segment_ = 0;
    double start_ = 0.0;
};

struct CarFigures {
    std::string model;
    std::vector<double> lapTimes;
    double longestStuck = 0.0;  // s
    float farthestOff = 0.0f;   // m of its centre outside the circuit's paving
    dt::Vec3 offAt{0.0f};       // where
    dt::Vec3 stuckAt{0.0f};     // where its longest stand began
    bool finished = false;
};

struct RunFigures {
    std::vector<CarFigures> cars;
    double seconds = 0.0;
    double BestLap(std::size_t* car = nullptr) const {
        double best = 1e9;
        for (std::size_t i = 0; i < cars.size(); ++i)
            for (double t : cars[i].lapTimes)
                if (t < best) {
                    best = t;
                    if (car) *car = i;
                }
        return best;
    }
};

class CircuitRace {
public:
    explicit CircuitRace(std::filesystem::path cacheFolder) : folder_(std::move(cacheFolder)) {
        layout_ = CityGenerator::Generate(CitySettings{});
    }
    const CityLayout& layout() const { return layout_; }
    // The obstacle rays' lengths given to every driver, metres.
    int sideRay = 10;
    int forwardRay = 20;
    // Seconds between the releases of two cars on the grid, in grid order, as a race lets them go.
    float startStagger = BaseRace::START_STAGGER;

    // Seven AI cars of models drawn by `seed` on the grid (one slot, drawn too, left empty), `laps` laps.
    RunFigures Race(const CityCircuit& circuit, std::uint64_t seed, int laps, int cars = 7) {
        Build(circuit);
        dt::Random random(seed);
        const int empty = random.Int(0, static_cast<int>(circuit.grid.size()));
        std::vector<Entry> entries;
        for (int slot = 0;
             slot < static_cast<int>(circuit.grid.size()) && static_cast<int>(entries.size()) < cars;
             ++slot) {
            if (slot == empty && cars < static_cast<int>(circuit.grid.size())) continue;
            const auto& models = CarModels::All();
            const CarModelTraits& traits =
                models[static_cast<std::size_t>(random.Int(0, static_cast<int>(models.size())))];
            // A little off the slot, so every seed starts a different race.
            const dt::Vec3 jitter(random.Float(-0.2f, 0.2f), 0.0f, random.Float(-0.3f, 0.3f));
            dt::VehicleController* car = Place(traits, circuit.grid[static_cast<std::size_t>(slot)], jitter);
            AICarController* driver = Driver(*car);
            driver->startDelay = startStagger * static_cast<float>(entries.size());
            entries.push_back(
                {car, driver, nullptr, CarFigures{traits.name, {}, 0.0, 0.0f, {}, {}, false}, 0, 0.0, 0.0});
        }
        return Run(circuit, entries, laps);
    }

    // One AI car of model `name` from the pole.
    RunFigures Alone(const CityCircuit& circuit, const std::string& name, int laps) {
        Build(circuit);
        const CarModelTraits* traits = CarModels::Find(name);
        dt::VehicleController* car = Place(*traits, circuit.grid.front(), dt::Vec3(0.0f));
        AICarController* driver = Driver(*car);
        std::vector<Entry> entries{
            {car, driver, nullptr, CarFigures{name, {}, 0.0, 0.0f, {}, {}, false}, 0, 0.0, 0.0}};
        return Run(circuit, entries, laps);
    }

    // The car of model `name` alone on the ideal line.
    RunFigures Ideal(const CityCircuit& circuit, const std::string& name, int laps) {
        Build(circuit);
        const CarModelTraits* traits = CarModels::Find(name);
        dt::VehicleController* car = Place(*traits, circuit.grid.front(), dt::Vec3(0.0f));
        auto* ideal = car->gameObject()->AddComponent<IdealLineDriver>();
        ideal->line = circuit.waypoints;
        std::vector<Entry> entries{
            {car, nullptr, ideal, CarFigures{name, {}, 0.0, 0.0f, {}, {}, false}, 0, 0.0, 0.0}};
        return Run(circuit, entries, laps);
    }

    // One AI car from the pole, with a car of the catalogue parked in the racing lane halfway along the first
    // straight after the start.
    RunFigures Parked(const CityCircuit& circuit, int laps) {
        Build(circuit);
        const CarModelTraits& traits = CarModels::All().front();
        dt::VehicleController* car = Place(traits, circuit.grid.front(), dt::Vec3(0.0f));
        AICarController* driver = Driver(*car);
        // Between waypoints 2 and 3 at the kerb, sticking out over the middle of the lane so the
        // way past is on the other side, as a car stands: carving the mesh.
        const dt::Vec3 a = circuit.waypoints[2], b = circuit.waypoints[3];
        const dt::Vec3 along = glm::normalize(b - a);
        CitySpawnPoint spot;
        spot.position = (a + b) * 0.5f + dt::Vec3(along.z, 0.0f, -along.x) * 1.2f;
        spot.yawDegrees = glm::degrees(std::atan2(b.x - a.x, b.z - a.z));
        dt::VehicleController* parked = Place(CarModels::All()[1], spot, dt::Vec3(0.0f));
        parked->canControl = false;
        auto* obstacle = parked->gameObject()->AddComponent<dt::NavMeshObstacle>();
        obstacle->size = CarModels::All()[1].size;
        obstacle->center = dt::Vec3(0.0f, obstacle->size.y * 0.5f, 0.0f);
        obstacle->SetCarving(true);
        std::vector<Entry> entries{
            {car, driver, nullptr, CarFigures{traits.name, {}, 0.0, 0.0f, {}, {}, false}, 0, 0.0, 0.0}};
        return Run(circuit, entries, laps);
    }

    static void Print(const char* what, const RunFigures& run) {
        for (const CarFigures& car : run.cars) {
            std::printf("  %-8s %-16s laps", what, car.model.c_str());
            for (double t : car.lapTimes) std::printf(" %6.2f", t);
            std::printf("  stuck %.2f s (at %.0f %.0f)  off %.2f m (at %.0f %.0f)  %s\n", car.longestStuck,
                        car.stuckAt.x, car.stuckAt.z, car.farthestOff, car.offAt.x, car.offAt.z,
                        car.finished ? "finished" : "NOT FINISHED");
        }
    }

private:
    struct Entry {
        dt::VehicleController* car;
        AICarController* driver;
        IdealLineDriver* ideal;
        CarFigures figures;
        int laps;
        double lapStart;
        double stuckFor;
    };

    // The driver as a race sets it up: the path, the road's areas, cars and barriers for its rays.
    AICarController* Driver(dt::VehicleController& car) {
        auto* driver = car.gameObject()->AddComponent<AICarController>();
        driver->waypointsContainer = dt::Ref<dt::WaypointsContainer>(path_);
        driver->obstacleLayers = (1u << CarModels::kCarLayer) | (1u << kBarrierLayer);
        driver->navigator()->SetAreaMask(kCarAreas);
        driver->sideRayWidth = sideRay;
        driver->forwardRayWidth = forwardRay;
        return driver;
    }

    void Build(const CityCircuit& circuit) {
        dt::Engine& engine = dt::Engine::Instance();
        engine.ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Navigation::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kStep);
        CityBuilder::Build(layout_);
        CityNavMesh::enabled = true;
        CityNavMesh::Load(layout_, folder_);
        for (const CityBox& box : circuit.barriers) {
            dt::GameObject* g = dt::GameObject::Create("barrier");
            g->SetLayer(kBarrierLayer);
            g->transform()->SetPosition(box.center());
            g->AddComponent<dt::BoxCollider>()->SetSize(box.size());
        }
        for (const CityBrakeZone& zone : circuit.brakeZones) {
            dt::GameObject* g = dt::GameObject::Create("brake zone");
            g->transform()->SetPosition(zone.area.center());
            auto* box = g->AddComponent<dt::BoxCollider>();
            box->SetSize(zone.area.size());
            box->SetTrigger(true);
            g->AddComponent<dt::BrakeZone>()->targetSpeed = zone.targetSpeed;
        }
        path_ = dt::GameObject::Create("waypoints")->AddComponent<dt::WaypointsContainer>();
        path_->waypoints = circuit.waypoints;
        path_->passDistance = circuit.passDistance;
    }

    static dt::VehicleController* Place(const CarModelTraits& traits, const CitySpawnPoint& slot,
                                        const dt::Vec3& jitter) {
        dt::GameObject* g = CarModels::Build(traits, nullptr);
        const dt::Quat yaw = glm::angleAxis(glm::radians(slot.yawDegrees), dt::Vec3(0.0f, 1.0f, 0.0f));
        g->transform()->SetPosition(slot.position + yaw * jitter + dt::Vec3(0.0f, 0.3f, 0.0f));
        g->transform()->SetRotation(yaw);
        auto* car = g->GetComponent<dt::VehicleController>();
        car->canControl = true;
        car->StartEngine();
        car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});
        return car;
    }

    RunFigures Run(const CityCircuit& circuit, std::vector<Entry>& entries, int laps) {
        dt::Engine& engine = dt::Engine::Instance();
        engine.RunFrames(static_cast<int>(1.0f / kStep), kStep);  // settle on the handbrakes
        for (Entry& e : entries) {
            dt::VehicleInput in = e.car->input();
            in.handbrake = 0.0f;
            e.car->SetInput(in);
            e.lapStart = dt::Time::time();
        }
        const double start = dt::Time::time();
        const double limit = laps * (circuit.Length() / 4.0) + 60.0;
        bool running = true;
        while (running && dt::Time::time() - start < limit) {
            engine.RunFrames(1, kStep);
            running = false;
            for (Entry& e : entries) {
                if (e.figures.finished) continue;
                const int lap = e.driver ? e.driver->lap : e.ideal->laps;
                if (lap > e.laps) {
                    if (e.driver)
                        e.figures.lapTimes.push_back(dt::Time::time() - e.lapStart);
                    else
                        e.figures.lapTimes.push_back(e.ideal->lapTimes.back());
                    e.lapStart = dt::Time::time();
                    e.laps = lap;
                }
                if (e.laps >= laps) {
                    // Out of the way of those still racing.
                    e.figures.finished = true;
                    e.car->gameObject()->SetActive(false);
                    continue;
                }
                running = true;
                // Waiting for its turn at a staggered start is not being stuck.
                const bool waiting = e.driver && !e.driver->started();
                e.stuckFor = e.car->speed() < 3.0f && !waiting ? e.stuckFor + kStep : 0.0;
                if (e.stuckFor > e.figures.longestStuck) {
                    e.figures.longestStuck = e.stuckFor;
                    e.figures.stuckAt = e.car->transform()->position();
                }
                const float off = OffBy(circuit, e.car->transform()->position());
                if (off > e.figures.farthestOff) {
                    e.figures.farthestOff = off;
                    e.figures.offAt = e.car->transform()->position();
                }
            }
        }
        RunFigures run;
        run.seconds = dt::Time::time() - start;
        for (Entry& e : entries) run.cars.push_back(e.figures);
        return run;
    }

    // How far `p` lies outside the circuit's paving, in X and Z (0 on it).
    static float OffBy(const CityCircuit& circuit, const dt::Vec3& p) {
        float nearest = 1e9f;
        for (const CityBox& box : circuit.area) {
            const float dx = std::max({box.min.x - p.x, 0.0f, p.x - box.max.x});
            const float dz = std::max({box.min.z - p.z, 0.0f, p.z - box.max.z});
            nearest = std::min(nearest, std::sqrt(dx * dx + dz * dz));
        }
        return nearest;
    }

    static constexpr float kStep = 0.02f;
    std::filesystem::path folder_;
    CityLayout layout_;
    dt::WaypointsContainer* path_ = nullptr;
};

}  // namespace drivetown::ai_test
