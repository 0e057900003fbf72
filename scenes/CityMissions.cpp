// The city's missions: the manager, the panel, the markers and the delivery
// job, each on its lot of the city layout (CityLayout::FindLot).
#include "scenes/CityMissions.h"

#include <memory>
#include <string>

#include "localization/LocalizableEntity.h"
#include "map/CameraTarget.h"
#include "missions/DeliveryMission.h"
#include "missions/MissionManager.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/CityLayers.h"
#include "scenes/SceneUi.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_missions {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Place;

constexpr int kMarkerOrder = 1;  // markers over the world, under the overlays' controls
constexpr int kPanelOrder = 3;   // the mission panel over the overlays, under the bonus panel
// The trigger volumes, long along the street: room for a car to stop in.
const dt::Vec3 kTriggerSize{8.0f, 4.0f, 30.0f};
// A car counts as stopped below this speed (km/h).
constexpr float kStoppedBelow = 1.0f;

// Hands back the text it was given, so the call can wrap AddText directly. The component sits on
// the text's own object, and callers pass an empty or blank string because the wording is looked
// up from the id.
dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

GUIGroup* Group(dt::GameObject* object) {
    auto* group = object->AddComponent<GUIGroup>();
    return group;
}

// ---- the markers

void BuildMarkers() {
    // Only the canvas and the manager are made here. The template holds a callback that builds one
    // marker under whatever parent it is called with. It captures nothing, so it can run long
    // after this function has returned.
    dt::Canvas* canvas = scene_ui::CreateCanvas("Mission markers", kMarkerOrder);
    auto* manager = canvas->gameObject()->AddComponent<CameraTargetManager>();
    manager->targetTemplate = dt::Template{
        "Target marker", [](dt::Transform* parent) {
            dt::GameObject* marker = Place("Target marker", parent, 0.0f, 0.0f, 180.0f, 64.0f);
            marker->AddComponent<dt::Image>()->color = scene_ui::kPanel;
            // The controller is given both text objects as they are created; a new line on the
            // marker needs its own field there as well as a place inside the 180 by 64 box.
            auto* controller = marker->AddComponent<CameraTargetController>();
            controller->titleText = AddText(Place("Title", marker->transform(), 0.0f, 30.0f, 180.0f, 32.0f),
                                            "", 22.0f, scene_ui::kLight, true);
            controller->distanceText =
                AddText(Place("Distance", marker->transform(), 0.0f, 2.0f, 180.0f, 28.0f), "", 20.0f,
                        dt::Vec4(1.0f, 0.85f, 0.3f, 1.0f), true);
            return marker;
        }};
}

// ---- the panel

void FillPanel(MissionUI& panel, const CityMissionPanelOptions& options) {
    // The panel component sits on the canvas, so its transform is the root of every object below.
    // The boxes in the middle share the centre x = 640: the offer is 390 + 500 / 2, the timer 560
    // + 160 / 2, the results 440 + 400 / 2.
    dt::Transform* root = panel.transform();
    dt::GameObject* offer = Place("Mission offer", root, 390.0f, options.offerY, 500.0f, 230.0f);
    offer->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    panel.enterDialog = Group(offer);
    dt::Transform* o = offer->transform();
    // Closing the offer (or the back key while it shows) leaves it until the trigger is entered again.
    dt::Button* close = AddButton(Place("Close offer", o, 392.0f, 188.0f, 100.0f, 36.0f), " ", 18.0f);
    // The child named "Label" comes from AddButton, and the result of Find is used without a
    // check. The button must therefore be made first, and the name must stay the same in both
    // places.
    Localized(close->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "services_close");
    close->gameObject()->AddComponent<BackButton>();
    // The listener keeps a dt::Ref and tests it at each click, so a click does nothing when the
    // reference yields null. It hides only the offer and tells the mission nothing.
    const dt::Ref<GUIGroup> offerGroup(panel.enterDialog.get());
    close->onClick.AddListener([offerGroup] {
        if (GUIGroup* g = offerGroup.get()) g->Hide();
    });
    Localized(AddText(Place("Title", o, 10.0f, 180.0f, 480.0f, 44.0f), "", 32.0f, scene_ui::kLight, true),
              options.titleId);
    Localized(AddText(Place("About", o, 10.0f, 110.0f, 480.0f, 64.0f), "", 22.0f, scene_ui::kLight, true),
              options.offerId);
    panel.reward = AddText(Place("Reward", o, 10.0f, 76.0f, 480.0f, 32.0f), "", 24.0f,
                           dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f), true);
    dt::GameObject* start = Place("Mission start", o, 150.0f, 10.0f, 200.0f, 60.0f);
    // The start button and the locked line both use the strip from 10 to 70 at the bottom of the
    // offer. They are separate groups so that the panel can show one in place of the other.
    panel.enterUI = Group(start);
    dt::GameObject* button = Place("Start mission", start->transform(), 0.0f, 0.0f, 200.0f, 60.0f);
    AddButton(button, " ", 26.0f);
    // A null id keeps the blank label made just above, for a job that writes the button's text
    // itself.
    if (options.startId)
        Localized(button->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(),
                  options.startId);
    dt::GameObject* locked = Place("Mission locked", o, 10.0f, 10.0f, 480.0f, 60.0f);
    panel.enterTimerUI = Group(locked);
    Localized(AddText(Place("Label", locked->transform(), 0.0f, 0.0f, 300.0f, 60.0f), "", 24.0f),
              "missions_locked");
    panel.lockTimerText =
        AddText(Place("Mission lock timer", locked->transform(), 310.0f, 0.0f, 170.0f, 60.0f), "", 28.0f);

    dt::GameObject* running = Place("Mission running", root, 1060.0f, 560.0f, 200.0f, 60.0f);
    panel.mainUI = Group(running);
    dt::GameObject* giveUp = Place("Give up mission", running->transform(), 0.0f, 0.0f, 200.0f, 60.0f);
    AddButton(giveUp, " ", 24.0f, dt::Vec4(0.7f, 0.25f, 0.2f, 0.85f));
    Localized(giveUp->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "missions_give_up");

    // Without a timer, timerUI and timer get no value here, so whatever reads them has to cope
    // with their absence.
    if (options.timer) {
        dt::GameObject* timer = Place("Mission timer", root, 560.0f, 640.0f, 160.0f, 60.0f);
        timer->AddComponent<dt::Image>()->color = scene_ui::kPanel;
        panel.timerUI = Group(timer);
        panel.timer = AddText(Place("Time", timer->transform(), 0.0f, 0.0f, 160.0f, 60.0f), "", 40.0f,
                              scene_ui::kLight, true);
        // The first list pairs colours with positions: red at 0 and off-white from 0.3 on. The
        // second list holds the opacity, 1 at both ends, so the text never fades.
        panel.timerGradient.SetKeys(
            {{dt::Vec3(0.95f, 0.3f, 0.25f), 0.0f}, {dt::Vec3(0.95f, 0.95f, 0.92f), 0.3f}},
            {{1.0f, 0.0f}, {1.0f, 1.0f}});
        // Switched off last, once the group, the text and the gradient are in place.
        timer->SetActive(false);
    }

    dt::GameObject* done = Place("Mission done", root, 440.0f, 500.0f, 400.0f, 80.0f);
    done->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    panel.finishUI = Group(done);
    Localized(AddText(Place("Text", done->transform(), 0.0f, 0.0f, 400.0f, 80.0f), "", 36.0f,
                      dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f), true),
              options.doneId);
    // This box has the same rectangle as "Mission done", and both lie across the offer at its
    // default height (440 to 670). They stay readable only while one of them shows at a time.
    dt::GameObject* failed = Place("Mission failed", root, 440.0f, 500.0f, 400.0f, 80.0f);
    failed->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    panel.failUI = Group(failed);
    Localized(AddText(Place("Text", failed->transform(), 0.0f, 0.0f, 400.0f, 80.0f), "", 36.0f,
                      dt::Vec4(0.95f, 0.4f, 0.3f, 1.0f), true),
              "missions_failed");

    // Both listeners copy this reference and go through the panel, not a mission. The panel can
    // thus be wired before any mission exists.
    const dt::Ref<MissionUI> ref(&panel);
    button->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (MissionUI* p = ref.get()) p->OnStartMission();
    });
    giveUp->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (MissionUI* p = ref.get()) p->OnExitMission();
    });
}

// ---- the delivery job

MissionTrigger* AddTrigger(const std::string& name, dt::Transform* mission, const CityLot& lot,
                           MissionTrigger::Type type) {
    // Gives both ends of the delivery the same volume; other jobs call AddCityMissionTrigger with
    // a size of their own.
    return AddCityMissionTrigger(name, mission, lot, type, kTriggerSize);
}

// A see-through column over a lot, shown with the mission's state.
void AddBeacon(const std::string& name, const CityLot& lot, Mission& mission,
               MissionObject::MissionObjectType type, const dt::Vec4& color) {
    dt::GameObject* object = dt::GameObject::Create(name);
    // The unit box is scaled to 8 high around its middle, so lifting it by 4 puts its foot at the
    // height of the lot's centre. Change the two numbers together.
    object->transform()->SetPosition(lot.center + dt::Vec3(0.0f, 4.0f, 0.0f));
    object->transform()->SetLocalScale(dt::Vec3(1.2f, 8.0f, 1.2f));
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
    // Each beacon gets its own material because the colour is set on the material; a shared one
    // would give both columns the last colour.
    auto material = std::make_shared<dt::Material>("Transparent", name);
    material->SetColor(color);
    renderer->SetSharedMaterial(material);
    auto* owned = object->AddComponent<MissionObject>();
    // The beacon is not a child of the mission's object, so this pointer is its only link to the
    // mission.
    owned->owner = &mission;
    owned->type = type;
}

void BuildDelivery(const CityLayout& city, MissionUI& panel) {
    // Both lots are looked up before anything is created, so a layout that lacks either one leaves
    // no half-built job. The markers and the panel exist by then, and the manager is still added
    // afterwards.
    const CityLot* from = city.FindLot(CityLayout::kDeliveryStartLot);
    const CityLot* to = city.FindLot(CityLayout::kDeliveryFinishLot);
    if (!from || !to) {
        dt::Log::Warning("City: no lots for the delivery job");
        return;
    }
    dt::GameObject* object = dt::GameObject::Create("Delivery mission");
    object->transform()->SetPosition(from->center);
    auto* mission = object->AddComponent<DeliveryMission>();
    mission->missionID = "delivery";
    mission->type = Mission::Type::SIDE;
    mission->reward = kCityDeliveryReward;
    // The running time is in seconds (240 is four minutes), while the lock below is in minutes.
    mission->missionTime = kCityDeliverySeconds;
    mission->lockMinutesAfterComplete = kCityDeliveryLockMinutes;
    mission->targetTitle = "missions_delivery_target";
    mission->rewardFormatId = "missions_reward_format";
    mission->ui = &panel;
    AddTrigger("Delivery start", object->transform(), *from, MissionTrigger::START);
    // The finish trigger's object doubles as the mission's destination, so the place the player is
    // sent to and the place that ends the job cannot drift apart.
    mission->destination =
        AddTrigger("Delivery finish", object->transform(), *to, MissionTrigger::FINISH)->gameObject();
    // The two beacons get opposite types, so the mission's state acts on the pickup column and the
    // drop column in opposite ways.
    AddBeacon("Delivery pickup beacon", *from, *mission, MissionObject::MissionObjectType::DISABLE_OWNED,
              dt::Vec4(1.0f, 0.8f, 0.2f, 0.35f));
    AddBeacon("Delivery drop beacon", *to, *mission, MissionObject::MissionObjectType::ENABLE_OWNED,
              dt::Vec4(0.3f, 0.9f, 0.4f, 0.35f));
    HideCityMissionResultLater(*mission, panel);
}

}  // namespace city_missions

// A plain function outside the inner namespace, because the header's BuildCityMissionPanel
// template calls it from other sources and cannot see the sorting order.
dt::GameObject* CreateCityMissionCanvas(const char* name) {
    return scene_ui::CreateCanvas(name, city_missions::kPanelOrder)->gameObject();
}

void FillCityMissionPanel(MissionUI& panel, const CityMissionPanelOptions& options) {
    city_missions::FillPanel(panel, options);
}

MissionTrigger* AddCityMissionTrigger(const std::string& name, dt::Transform* mission, const CityLot& lot,
                                      MissionTrigger::Type type, const dt::Vec3& size) {
    dt::GameObject* object = dt::GameObject::Create(name, mission);
    // The layer says what the volume itself is; the mask further down says what may set it off,
    // which is the car layer only.
    object->SetLayer(city_layers::kPickups);
    // The box is centred on its object, so it is raised by half its height to stand on the lot: a
    // height of 4 gives 2. The position is set after parenting, and the finish volume lands on its
    // own lot although its parent stands on the start lot.
    object->transform()->SetPosition(lot.center + dt::Vec3(0.0f, size.y * 0.5f, 0.0f));
    object->transform()->SetEulerAngles(dt::Vec3(0.0f, lot.yawDegrees, 0.0f));
    object->AddComponent<dt::BoxCollider>()->SetSize(size);
    auto* trigger = object->AddComponent<MissionTrigger>();
    trigger->type = type;
    trigger->mask = city_layers::Mask(city_layers::kCar);
    trigger->speedTreshold = city_missions::kStoppedBelow;
    return trigger;
}

void HideCityMissionResultLater(Mission& mission, MissionUI& panel) {
    const dt::Ref<MissionUI> ref(&panel);
    // The listener ignores which mission ended and how: it hides both result groups, so it needs
    // no test for success or failure. A panel without one of them is skipped by the null check.
    mission.onFinished.AddListener([ref](Mission*) {
        if (MissionUI* p = ref.get())
            for (GUIGroup* group : {p->finishUI.get(), p->failUI.get()})
                if (group) group->Hide(3.0f);
    });
}

void BuildCityMissions(const CityLayout& city) {
    city_missions::BuildMarkers();
    // The options not named here keep their defaults: the canvas name, the start and done texts,
    // the height of 440 and the timer. The panel comes before the job because the mission stores a
    // pointer to it.
    MissionUI* panel =
        BuildCityMissionPanel({.titleId = "missions_delivery_title", .offerId = "missions_delivery_offer"});
    city_missions::BuildDelivery(city, *panel);
    // The manager is created last, when the delivery mission is already in the scene.
    dt::GameObject::Create("Missions")->AddComponent<MissionManager>();
}

}  // namespace drivetown
