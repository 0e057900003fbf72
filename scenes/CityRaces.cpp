// The city's races: a single-player race on each circuit of the layout, its
// checkpoints, grid, brake zones and barriers (up only while it runs), and
// the race panel they share.
#include "scenes/CityRaces.h"

#include <memory>
#include <string>

#include "localization/LocalizableEntity.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleAI.h"
#include "races/RaceUI.h"
#include "races/SinglePlayerRace.h"
#include "races/ai/AICarController.h"
#include "scenes/CityLayers.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_races {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Fill;
using scene_ui::Place;

// Turns each usable circuit of the city layout into a race, with one panel serving them all.
// BuildCityRaces makes the panel and passes it to BuildRace, which fills a race object with the
// path, the starting grid, the checkpoints, the brake zones and the start trigger. The barriers
// stand outside that object and are tied to it by their owner field. The race object stays
// inactive while it is filled and is switched on at the end, so whatever it needs is set before
// then. Button presses reach the race side through RaceUI, and the race's finish event writes the
// reward and hides the result.
constexpr int kPanelOrder = 3;  // with the mission panel, over the overlays
// Number of standings rows made up front; a race with more drivers than this has no further rows
// to show them in.
constexpr int kRows = 8;
const dt::Vec2 kTopRight{1.0f, 1.0f};
const dt::Vec3 kStartSize{10.0f, 4.0f, 24.0f};
constexpr float kStoppedBelow = 1.0f;  // km/h: the start trigger offers the race to a stopped car

// Gives a fixed label its localization id and returns the same text. Texts whose content changes,
// such as the lap, the place and the reward, are made without it.
dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

// Fading is the default; the countdown and the race display are the two parts that turn it off.
GUIGroup* Group(dt::GameObject* object, bool fade = true) {
    auto* group = object->AddComponent<GUIGroup>();
    group->fade = fade;
    return group;
}

dt::Button* LocalizedButton(dt::GameObject* object, const char* id,
                            const dt::Vec4& color = scene_ui::kButton) {
    dt::Button* button = AddButton(object, " ", 24.0f, color);
    // The caption comes from the id, so the string given to AddButton is not what the player
    // should read. AddButton must have made a child named "Label" with a Text on it.
    Localized(object->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), id);
    return button;
}

// ---- the panel

RaceUI* BuildPanel() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Race panel", kPanelOrder);
    dt::Transform* root = canvas->transform();
    auto* panel = canvas->gameObject()->AddComponent<RaceUI>();

    dt::GameObject* offer = Place("Race offer", root, 390.0f, 440.0f, 500.0f, 230.0f);
    offer->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    // The offer is a group that holds two more: enterUI with the start button and enterTimerUI
    // with the lock time. They can change places while the title, the description and the reward
    // stay up.
    panel->enterDialog = Group(offer);
    dt::Transform* o = offer->transform();
    Localized(AddText(Place("Title", o, 10.0f, 180.0f, 480.0f, 44.0f), "", 32.0f, scene_ui::kLight, true),
              "races_title");
    Localized(AddText(Place("About", o, 10.0f, 110.0f, 480.0f, 64.0f), "", 22.0f, scene_ui::kLight, true),
              "races_offer");
    panel->reward = AddText(Place("Reward", o, 10.0f, 76.0f, 480.0f, 32.0f), "", 24.0f,
                            dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f), true);
    dt::GameObject* start = Place("Race start", o, 150.0f, 10.0f, 200.0f, 60.0f);
    panel->enterUI = Group(start);
    dt::GameObject* startButton = Place("Start race", start->transform(), 0.0f, 0.0f, 200.0f, 60.0f);
    LocalizedButton(startButton, "races_start");
    // This strip covers the same part of the dialog as the start button, 10 to 70 in height, so
    // only one of the two should be visible at a time.
    dt::GameObject* locked = Place("Race locked", o, 10.0f, 10.0f, 480.0f, 60.0f);
    panel->enterTimerUI = Group(locked);
    Localized(AddText(Place("Label", locked->transform(), 0.0f, 0.0f, 300.0f, 60.0f), "", 24.0f),
              "races_locked");
    panel->lockTimerText =
        AddText(Place("Race lock timer", locked->transform(), 310.0f, 0.0f, 170.0f, 60.0f), "", 28.0f);

    // The race's own controls keep clear of the overlay's: the switches along the top, the car's
    // buttons at the top left, the fuel gauge, settings, hints and pause at the right, the map at
    // the left and the pedals at the bottom.
    dt::GameObject* running = Place("Race running", root, 240.0f, 290.0f, 200.0f, 60.0f);
    panel->mainUI = Group(running);
    dt::GameObject* giveUp = Place("Give up race", running->transform(), 0.0f, 0.0f, 200.0f, 60.0f);
    LocalizedButton(giveUp, "races_give_up", dt::Vec4(0.7f, 0.25f, 0.2f, 0.85f));

    // The middle parts are all centred on 640 across: the offer at 390 + 250, the countdown at 540
    // + 100 and the result boxes at 440 + 200. Keep that sum when changing a width.
    dt::GameObject* countdown = Place("Race countdown", root, 540.0f, 300.0f, 200.0f, 160.0f);
    panel->countdownUI = Group(countdown, false);
    panel->countdownText =
        AddText(Place("Race countdown text", countdown->transform(), 0.0f, 0.0f, 200.0f, 160.0f), "", 120.0f,
                dt::Vec4(1.0f, 0.85f, 0.3f, 1.0f), true);
    countdown->SetActive(false);

    // The race display fills the whole canvas, so the clock can be placed from the top middle and
    // the rows from the top right corner.
    dt::GameObject* game = Fill("Race game", root);
    panel->gameUI = Group(game, false);
    dt::Transform* g = game->transform();
    // Placed from the top middle: -150 with a width of 300 centres it, and -220 with a height of
    // 140 leaves 80 free above it.
    dt::GameObject* clock = Place("Race clock", g, -150.0f, -220.0f, 300.0f, 140.0f, dt::Vec2(0.5f, 1.0f));
    clock->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    dt::Transform* c = clock->transform();
    // Each time is split over two texts so that the fraction can be smaller: "0:00" at size 44 and
    // ".000" at size 32 read together as 0:00.000. Update both together.
    panel->timer = AddText(Place("Race lap time", c, 10.0f, 76.0f, 150.0f, 56.0f), "0:00", 44.0f);
    panel->timerMillsText =
        AddText(Place("Race lap time ms", c, 160.0f, 76.0f, 120.0f, 56.0f), ".000", 32.0f);
    Localized(AddText(Place("Best label", c, 10.0f, 40.0f, 120.0f, 32.0f), "", 20.0f), "races_best_lap");
    panel->bestLapText = AddText(Place("Race best lap", c, 130.0f, 40.0f, 80.0f, 32.0f), "-:-", 24.0f);
    panel->bestLapMillsText = AddText(Place("Race best lap ms", c, 210.0f, 40.0f, 80.0f, 32.0f), "", 20.0f);
    Localized(AddText(Place("Lap label", c, 10.0f, 4.0f, 80.0f, 32.0f), "", 20.0f), "races_lap");
    panel->lapText = AddText(Place("Race lap", c, 90.0f, 4.0f, 100.0f, 32.0f), "", 24.0f);
    panel->placeText = AddText(Place("Race place", c, 190.0f, 4.0f, 100.0f, 32.0f), "", 24.0f);
    for (int i = 0; i < kRows; ++i) {
        // Rows step down by 31 with a height of 30, which leaves a gap of 1. The first is at -220,
        // level with the bottom of the clock, and the eighth at -220 - 217 = -437.
        dt::GameObject* row = Place("Race row " + std::to_string(i + 1), g, -400.0f, -220.0f - 31.0f * i,
                                    260.0f, 30.0f, kTopRight);
        row->AddComponent<dt::Image>()->color = scene_ui::kPanel;
        auto* ui = row->AddComponent<PlayerUI>();
        ui->group = row->AddComponent<dt::CanvasGroup>();
        dt::Transform* r = row->transform();
        ui->number = AddText(Place("Place", r, 4.0f, 0.0f, 28.0f, 30.0f), "", 20.0f);
        ui->avatar = Place("Avatar", r, 32.0f, 2.0f, 26.0f, 26.0f)->AddComponent<dt::Image>();
        ui->name = AddText(Place("Name", r, 64.0f, 0.0f, 110.0f, 30.0f), "", 20.0f);
        // Names are shown as typed, so characters that look like markup in a name do not change
        // how the row is drawn.
        ui->name->richText = false;
        ui->distance = AddText(Place("Distance", r, 176.0f, 0.0f, 80.0f, 30.0f), "", 18.0f);
        ui->disconnected = Place("Disconnected", r, 236.0f, 5.0f, 20.0f, 20.0f);
        ui->disconnected->AddComponent<dt::Image>()->color = dt::Vec4(0.9f, 0.3f, 0.2f, 1.0f);
        // The mark starts hidden, so a row shows a driver as present until something switches it
        // on. It lies over the right end of the distance text.
        ui->disconnected->SetActive(false);
    }
    dt::GameObject* leave = Place("Leave race", g, 20.0f, 290.0f, 200.0f, 60.0f);
    LocalizedButton(leave, "races_leave");
    game->SetActive(false);

    dt::GameObject* won = Place("Race won", root, 440.0f, 420.0f, 400.0f, 80.0f);
    won->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    panel->finishUI = Group(won);
    Localized(AddText(Place("Text", won->transform(), 0.0f, 0.0f, 400.0f, 80.0f), "", 36.0f,
                      dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f), true),
              "races_finished");
    // Sits 40 below the box, outside its background, but is still its child and so shows and hides
    // with it.
    panel->finalReward = AddText(Place("Race reward", won->transform(), 0.0f, -40.0f, 400.0f, 40.0f), "",
                                 28.0f, dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f), true);
    // Occupies exactly the same rectangle as the won box, so the two results must not be shown
    // together.
    dt::GameObject* lost = Place("Race lost", root, 440.0f, 420.0f, 400.0f, 80.0f);
    lost->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    panel->failUI = Group(lost);
    Localized(AddText(Place("Text", lost->transform(), 0.0f, 0.0f, 400.0f, 80.0f), "", 36.0f,
                      dt::Vec4(0.95f, 0.4f, 0.3f, 1.0f), true),
              "races_failed");

    // The buttons hold a Ref to the panel and check it on each press, so they do nothing once the
    // panel is gone.
    const dt::Ref<RaceUI> ref(panel);
    startButton->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (RaceUI* p = ref.get()) p->OnStartMission();
    });
    giveUp->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (RaceUI* p = ref.get()) p->OnExitMission();
    });
    leave->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (RaceUI* p = ref.get()) p->OnLeaveRace();
    });
    return panel;
}

// ---- a race on a circuit

std::shared_ptr<dt::Material> Paint(const std::string& name, const dt::Vec4& color) {
    // The alpha picks the shader: the arrow at 0.8 gets the transparent one, the barriers at 1.0
    // the standard one. A colour changed to be see-through needs no other edit.
    auto material = std::make_shared<dt::Material>(color.w < 1.0f ? "Transparent" : "Standard", name);
    material->SetColor(color);
    return material;
}

// A box of the layout as an object under `parent`, with a collider and, when
// `look` is given, drawn in it.
dt::GameObject* Box(const std::string& name, dt::Transform* parent, const CityBox& box,
                    const std::shared_ptr<dt::Material>& look) {
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    // Layout boxes are in world coordinates, so the world position is set, whichever parent is
    // given.
    object->transform()->SetPosition(box.center());
    object->AddComponent<dt::BoxCollider>()->SetSize(box.size());
    if (look) {
        auto* renderer = object->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Box(box.size()));
        renderer->SetSharedMaterial(look);
    }
    return object;
}

// A flat marker floating over a checkpoint: the arrow or the finish flag.
dt::GameObject* Marker(const std::string& name, dt::Transform* checkpoint, const CityBox& box,
                       const std::shared_ptr<dt::Material>& look) {
    dt::GameObject* marker = dt::GameObject::Create(name, checkpoint);
    marker->transform()->SetPosition(box.center() + dt::Vec3(0.0f, box.size().y * 0.5f + 1.5f, 0.0f));
    auto* renderer = marker->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(std::max(box.size().x, box.size().z), 0.6f, 0.6f)));
    renderer->SetSharedMaterial(look);
    return marker;
}

// Builds one circuit's race and connects it to the shared panel. Brake zones and barriers may be
// empty, in which case their loops add nothing.
void BuildRace(const CityLayout& city, const CityCircuit& circuit, RaceUI& panel) {
    const CityLot* lot = city.FindLot(circuit.lot);
    // The check comes before any object is created, so an incomplete circuit leaves nothing half
    // built behind, and the other circuits are still tried.
    if (!lot || circuit.waypoints.empty() || circuit.checkpoints.empty() || circuit.grid.empty()) {
        dt::Log::Warning("City: the " + circuit.name + " circuit is incomplete; no race there");
        return;
    }
    dt::GameObject* object = dt::GameObject::Create("Race " + circuit.name);
    object->SetActive(false);
    auto* race = object->AddComponent<SinglePlayerRace>();
    // The id is made from the circuit's name alone, "north" giving "race_north", so two circuits
    // must not share a name.
    race->missionID = "race_" + circuit.name;
    race->type = Mission::Type::MAIN;
    race->laps = kCityRaceLaps;
    race->reward = kCityRaceReward;
    race->lockMinutesAfterComplete = kCityRaceLockMinutes;
    race->navigationAreaMask = dt::NavAreaBit(dt::NavArea::Road) | dt::NavAreaBit(dt::NavArea::Crossing);
    // The masks are combined bit by bit, so other cars, city traffic and the world itself all
    // count as obstacles.
    race->obstacle = city_layers::Mask(city_layers::kCar) | city_layers::Mask(city_layers::kTraffic) |
                     city_layers::Mask(city_layers::kWorld);
    race->ui = &panel;
    // The race is given a way to add a driver to a car and gets it back as the base type, so
    // another kind of opponent can be used by changing this function alone.
    race->opponentDriver = [](dt::GameObject& car) -> dt::VehicleAIController* {
        return car.AddComponent<AICarController>();
    };
    dt::Transform* root = object->transform();

    auto* path = dt::GameObject::Create("Waypoints", root)->AddComponent<dt::WaypointsContainer>();
    path->waypoints = circuit.waypoints;
    // Zero or less means the circuit sets no distance of its own, and the container keeps its
    // default.
    if (circuit.passDistance > 0.0f) path->passDistance = circuit.passDistance;

    auto* grid = dt::GameObject::Create("Grid", root)->AddComponent<SpawnPoints>();
    for (std::size_t i = 0; i < circuit.grid.size(); ++i) {
        dt::GameObject* slot =
            dt::GameObject::Create("Grid slot " + std::to_string(i + 1), grid->transform());
        slot->transform()->SetPosition(circuit.grid[i].position);
        slot->transform()->SetEulerAngles(dt::Vec3(0.0f, circuit.grid[i].yawDegrees, 0.0f));
        // Points are added in the layout's order, so the first grid entry is slot 1. Reordering
        // the layout's grid reorders the slots.
        grid->points.emplace_back(slot->transform());
    }

    const auto arrow = Paint("Race arrow", dt::Vec4(1.0f, 0.8f, 0.2f, 0.8f));
    const auto flag = Paint("Race flag", dt::Vec4(0.95f, 0.95f, 0.95f, 0.85f));
    for (std::size_t i = 0; i < circuit.checkpoints.size(); ++i) {
        const CityBox& box = circuit.checkpoints[i];
        dt::GameObject* checkpoint = dt::GameObject::Create("Checkpoint " + std::to_string(i + 1), root);
        checkpoint->SetLayer(city_layers::kPickups);
        checkpoint->AddComponent<dt::BoxCollider>()->SetSize(box.size());
        checkpoint->transform()->SetPosition(box.center());
        auto* waypoint = checkpoint->AddComponent<RaceWaypoint>();
        waypoint->collisionMask = city_layers::Mask(city_layers::kCar);
        CityBox local{box.min - box.center(), box.max - box.center()};
        waypoint->arrow = Marker("Arrow", checkpoint->transform(), local, arrow);
        waypoint->finish = Marker("Finish flag", checkpoint->transform(), local, flag);
        // Each checkpoint is switched off on its own, separately from the race object that goes
        // active at the end.
        checkpoint->SetActive(false);
    }

    for (std::size_t i = 0; i < circuit.brakeZones.size(); ++i) {
        // No material is passed, so the zone is a collider with nothing drawn. It is then made a
        // trigger so that cars drive through it instead of hitting it.
        dt::GameObject* zone =
            Box("Brake zone " + std::to_string(i + 1), root, circuit.brakeZones[i].area, nullptr);
        zone->SetLayer(city_layers::kPickups);
        zone->GetComponent<dt::BoxCollider>()->SetTrigger(true);
        zone->AddComponent<dt::BrakeZone>()->targetSpeed = circuit.brakeZones[i].targetSpeed;
    }

    // The barriers close the side streets only while the race runs.
    const auto barrier = Paint("Race barrier", dt::Vec4(0.85f, 0.2f, 0.15f, 1.0f));
    for (std::size_t i = 0; i < circuit.barriers.size(); ++i) {
        // Barriers get no parent, so they do not follow the race object's active state. The
        // MissionObject on each, with its owner and type, is what links them to the race.
        dt::GameObject* wall = Box("Barrier " + std::to_string(i + 1), nullptr, circuit.barriers[i], barrier);
        auto* owned = wall->AddComponent<MissionObject>();
        owned->owner = race;
        owned->type = MissionObject::MissionObjectType::ENABLE_OWNED;
    }

    dt::GameObject* start = dt::GameObject::Create("Race start " + circuit.name, root);
    start->SetLayer(city_layers::kPickups);
    // The box is 4 high and raised by 2, so its underside rests at the height of the lot's centre.
    // Its size is fixed and does not follow the lot's.
    start->transform()->SetPosition(lot->center + dt::Vec3(0.0f, kStartSize.y * 0.5f, 0.0f));
    start->transform()->SetEulerAngles(dt::Vec3(0.0f, lot->yawDegrees, 0.0f));
    start->AddComponent<dt::BoxCollider>()->SetSize(kStartSize);
    auto* trigger = start->AddComponent<MissionTrigger>();
    trigger->type = MissionTrigger::START;
    trigger->mask = city_layers::Mask(city_layers::kCar);
    trigger->speedTreshold = kStoppedBelow;

    // The reward on offer, the reward won, and the result for a moment.
    const dt::Ref<RaceUI> ref(&panel);
    const dt::Ref<SinglePlayerRace> self(race);
    // Runs at the end of the race whether it was won or lost. CurrentReward is read at that
    // moment, not when the race is built, and both result groups are told to hide, so the handler
    // need not know which one is showing.
    race->onFinished.AddListener([ref, self](Mission*) {
        RaceUI* p = ref.get();
        SinglePlayerRace* r = self.get();
        if (!p || !r) return;
        if (dt::Text* text = p->finalReward.get()) text->SetText(std::to_string(r->CurrentReward()));
        for (GUIGroup* group : {p->finishUI.get(), p->failUI.get()})
            if (group) group->Hide(4.0f);
    });
    race->rewardFormatId = "missions_reward_format";
    // Has to remain the last step: the fields, the children and the finish listener above are all
    // in place before the race goes active.
    object->SetActive(true);
}

}  // namespace city_races

void BuildCityRaces(const CityLayout& city) {
    // Without circuits not even the panel is made.
    if (city.circuits.empty()) return;
    RaceUI* panel = city_races::BuildPanel();
    // Every race gets the same panel by reference, so it is built once, ahead of the loop.
    for (const CityCircuit& circuit : city.circuits) city_races::BuildRace(city, circuit, *panel);
}

}  // namespace drivetown
