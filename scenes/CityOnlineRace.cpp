// The online race at the waterfront circuit (see CityOnlineRace.h).
#include "scenes/CityOnlineRace.h"

#include <memory>
#include <string>

#include "core/scenes/LevelSelection.h"
#include "core/scenes/SceneTransaction.h"
#include "missions/MissionObject.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/nav/Navigation.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicle/VehicleAI.h"
#include "races/RaceUI.h"
#include "races/SinglePlayerRace.h"
#include "races/online/MultiplayerRace.h"
#include "scenes/CityLayers.h"

namespace drivetown {
// A named namespace: the unity build puts this file beside the other city builders.
namespace city_online_race {

// The scene view of the race (ids from scene data, 1..999).
constexpr std::int32_t kRaceViewId = 24;

// An alpha below 1 picks the transparent material, anything else the standard one: the arrow at
// 0.8 and the flag at 0.85 are see-through, the barrier at 1.0 is solid.
std::shared_ptr<dt::Material> Paint(const std::string& name, const dt::Vec4& color) {
    auto material = std::make_shared<dt::Material>(color.w < 1.0f ? "Transparent" : "Standard", name);
    material->SetColor(color);
    return material;
}

// Hangs a bar over a checkpoint. The offset is local to the checkpoint, which sits at the centre
// of its box, so half the height reaches the top and 1.5 more clears it: a box 4 high puts the bar
// 3.5 above its centre.
dt::GameObject* Marker(const std::string& name, dt::Transform* checkpoint, const dt::Vec3& size,
                       const std::shared_ptr<dt::Material>& look) {
    dt::GameObject* marker = dt::GameObject::Create(name, checkpoint);
    marker->transform()->SetLocalPosition(dt::Vec3(0.0f, size.y * 0.5f + 1.5f, 0.0f));
    auto* renderer = marker->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(std::max(size.x, size.z), 0.6f, 0.6f)));
    renderer->SetSharedMaterial(look);
    return marker;
}

// Starts the race on the first frame, attached to the race panel.
class OnlineRaceAutostart : public dt::Component {
public:
    // Set by Build while the race object is still inactive, so it is in place before OnStart reads
    // it.
    dt::Ref<MultiplayerRace> race;
    void OnStart() override {
        MultiplayerRace* r = race.get();
        // Nothing to do when the race is gone or something else has started it already; a second
        // start is never made from here.
        if (!r || r->Started()) return;
        // The single-player races and their offers stay out of the online race.
        for (SinglePlayerRace* other : dt::GameObject::FindAll<SinglePlayerRace>(true))
            other->gameObject()->SetActive(false);
        // The panel is attached before the start, so it is already connected when the mission
        // begins. The city may have no race panel; the race then starts without one.
        if (MissionUI* panel = r->ui.get()) panel->AttachMission(r);
        r->StartMission();
    }
};

// Assembles the whole race under one object that stays inactive until the last line, so that no
// part goes live before the waypoints, spawn points, checkpoints and autostart are in place.
// `panel` may be null; the circuit must already have been checked by the caller.
void Build(const CityCircuit& circuit, RaceUI* panel) {
    dt::GameObject* object = dt::GameObject::Create("Online race");
    object->SetActive(false);
    object->AddComponent<dt::NetworkView>(kRaceViewId);
    auto* race = object->AddComponent<MultiplayerRace>();
    race->missionID = "online_race_" + circuit.name;
    race->showAlways = true;
    race->logs = true;
    race->startTimerAtStart = false;
    race->laps = kOnlineRaceLaps;
    race->reward = kOnlineRaceReward;
    // Both bits are needed: with the road alone, the route could not pass the crossings that cut
    // through it.
    race->navigationAreaMask = dt::NavAreaBit(dt::NavArea::Road) | dt::NavAreaBit(dt::NavArea::Crossing);
    race->obstacle = city_layers::Mask(city_layers::kCar) | city_layers::Mask(city_layers::kWorld);
    race->ui = panel;
    dt::Transform* root = object->transform();

    auto* path = dt::GameObject::Create("Waypoints", root)->AddComponent<dt::WaypointsContainer>();
    path->waypoints = circuit.waypoints;
    // A distance of zero or less in the circuit means it sets none, and the container keeps its
    // own value.
    if (circuit.passDistance > 0.0f) path->passDistance = circuit.passDistance;

    // The first grid slots, one a player: their count is the room size.
    for (std::size_t i = 0; i < circuit.grid.size() && i < static_cast<std::size_t>(kOnlineRacePlayers);
         ++i) {
        // With five grid slots and kOnlineRacePlayers at 3, slots 1 to 3 are made; a circuit with
        // only two slots gives two spawn points. The names count from 1, the grid from 0.
        dt::GameObject* slot = dt::GameObject::Create("Online grid slot " + std::to_string(i + 1), root);
        slot->transform()->SetPosition(circuit.grid[i].position);
        slot->transform()->SetEulerAngles(dt::Vec3(0.0f, circuit.grid[i].yawDegrees, 0.0f));
        race->spawn.emplace_back(slot);
    }

    // Made once and shared by the markers of all the checkpoints, so changing the colour of one
    // changes the rest too.
    const auto arrow = Paint("Online race arrow", dt::Vec4(1.0f, 0.8f, 0.2f, 0.8f));
    const auto flag = Paint("Online race flag", dt::Vec4(0.95f, 0.95f, 0.95f, 0.85f));
    for (std::size_t i = 0; i < circuit.checkpoints.size(); ++i) {
        const CityBox& box = circuit.checkpoints[i];
        dt::GameObject* checkpoint =
            dt::GameObject::Create("Online checkpoint " + std::to_string(i + 1), root);
        // The checkpoint lies on the pickups layer, while its waypoint's mask names the car layer:
        // the mask says what it reacts to, not where it is.
        checkpoint->SetLayer(city_layers::kPickups);
        checkpoint->AddComponent<dt::BoxCollider>()->SetSize(box.size());
        checkpoint->transform()->SetPosition(box.center());
        auto* waypoint = checkpoint->AddComponent<RaceWaypoint>();
        waypoint->collisionMask = city_layers::Mask(city_layers::kCar);
        // Arrow and flag get the same size and so the same place over the checkpoint; only their
        // colour tells them apart.
        waypoint->arrow = Marker("Arrow", checkpoint->transform(), box.size(), arrow);
        waypoint->finish = Marker("Finish flag", checkpoint->transform(), box.size(), flag);
        // Checkpoints are left inactive and stay so when the race object is activated below,
        // unlike the brake zones, which go live with it.
        checkpoint->SetActive(false);
    }

    for (std::size_t i = 0; i < circuit.brakeZones.size(); ++i) {
        const CityBox& area = circuit.brakeZones[i].area;
        dt::GameObject* zone = dt::GameObject::Create("Online brake zone " + std::to_string(i + 1), root);
        zone->SetLayer(city_layers::kPickups);
        zone->transform()->SetPosition(area.center());
        auto* box = zone->AddComponent<dt::BoxCollider>();
        box->SetSize(area.size());
        // A trigger, so cars drive through the zone instead of hitting it.
        box->SetTrigger(true);
        zone->AddComponent<dt::BrakeZone>()->targetSpeed = circuit.brakeZones[i].targetSpeed;
    }

    // The barriers close the side streets while the race runs.
    const auto barrier = Paint("Online race barrier", dt::Vec4(0.85f, 0.2f, 0.15f, 1.0f));
    for (std::size_t i = 0; i < circuit.barriers.size(); ++i) {
        const CityBox& box = circuit.barriers[i];
        dt::GameObject* wall = dt::GameObject::Create("Online barrier " + std::to_string(i + 1));
        wall->transform()->SetPosition(box.center());
        wall->AddComponent<dt::BoxCollider>()->SetSize(box.size());
        auto* renderer = wall->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Box(box.size()));
        renderer->SetSharedMaterial(barrier);
        // The walls have no parent, so activating the race object does not touch them. The owner
        // set here is what ties them to the race.
        auto* owned = wall->AddComponent<MissionObject>();
        owned->owner = race;
        owned->type = MissionObject::MissionObjectType::ENABLE_OWNED;
    }

    object->AddComponent<OnlineRaceAutostart>()->race = race;
    object->SetActive(true);
}

}  // namespace city_online_race

// Called for every city load; returns without building anything unless the race was asked for. The
// mode is taken before the circuit is checked, so it is used up even when the circuit turns out to
// be unusable.
void BuildCityOnlineRace(const CityLayout& city) {
    // Taken, not read: leaving the race reloads the city, which is then the plain city.
    if (SceneTransaction::Instance().Pop<std::string>(LevelSelection::MODE_TAG, {}) != kOnlineRaceMode)
        return;
    const CityCircuit* circuit = city.FindCircuit(CityLayout::kWaterfrontCircuit);
    // Waypoints, checkpoints and a grid are required. Brake zones and barriers may be empty: their
    // loops in Build then simply do nothing.
    if (!circuit || circuit->waypoints.empty() || circuit->checkpoints.empty() || circuit->grid.empty()) {
        dt::Log::Warning("City: no waterfront circuit; no online race");
        return;
    }
    RaceUI* panel = dt::GameObject::FindFirst<RaceUI>(true);
    if (!panel) dt::Log::Warning("City: no race panel; the online race runs without one");
    city_online_race::Build(*circuit, panel);
}

}  // namespace drivetown
