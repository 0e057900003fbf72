// The city's robberies and the trailer job on their lots (see CityRobbery.h).
#include "scenes/CityRobbery.h"

#include <algorithm>
#include <memory>
#include <string>

#include "content/sounds/SynthesizedSounds.h"
#include "core/player/PlayerCar.h"
#include "interaction/touch/ButtonThumbs.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "missions/robbery/AlarmSystem.h"
#include "missions/robbery/Bankomat.h"
#include "missions/robbery/JewelryStoreRobbery.h"
#include "missions/robbery/StealingATM.h"
#include "missions/robbery/StealingWheelsMission.h"
#include "missions/robbery/TrailerTransportation.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/WheelCollider.h"
#include "scenes/CityLayers.h"
#include "scenes/CityMissions.h"
#include "scenes/SceneUi.h"
#include "ui/TimedPopup.h"
#include "ui/UIPopup.h"
#include "vehicle/trailer/Trailer.h"
#include "vehicle/trailer/TrailerConnection.h"
#include "vehicle/trailer/TrailerInteractiveThumb.h"
#include "vehicle/weapons/Breakable.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_robbery {

// Lot-local places (x right towards the kerb, z forward along the lane).
constexpr float kKerb = 3.0f;          // the lane lot's centre to the kerb
// The y of everything stood on the pavement here. It is a fixed number, while the car service in
// the city scene reads the layout's own kerbHeight, so the two have to agree or the machines would
// float or sink.
constexpr float kSidewalkTop = 0.15f;  // the kerb's height
// Where a car braking to a stop in the start volume's middle comes to rest. The
// driver's scan sits on the chase camera, some 6 m behind the car, and reaches
// 9 m: what the driver works from there stands on the sidewalk within a couple
// of metres of this, ahead of the camera and so on screen, wherever the lot is.
constexpr float kCarRestsAt = 1.0f;
// The trailer's coupling eye beside the car, its bed on the sidewalk behind.
constexpr float kTrailerEyeAt = kCarRestsAt - 0.5f;
// Six metres wide, so centred on a lane lot it reaches x = 3, exactly kKerb, and 12 m long, so z
// runs from -6 to 6. A car at rest at kCarRestsAt is well inside it.
const dt::Vec3 kTriggerSize{6.0f, 4.0f, 12.0f};
// Goes into the speedTreshold of start and finish triggers alike, so a drop asks for the same stop
// as an offer.
constexpr float kStoppedBelow = 1.0f;  // km/h
constexpr float kThumbRadius = 0.3f;
// The settings canvas of the city scene sorts at 3, so a popup at 4 is drawn over that as well.
constexpr int kPopupOrder = 4;  // over the mission panels
constexpr float kTrailerMass = 400.0f;

// ---- small builders

// An alarm's looping voice under `alarm`, heard in the street around it;
// the AlarmSystem plays it while it is on.
void AddAlarmSound(dt::GameObject* alarm, const dt::AudioClipPtr& clip) {
    // The source sits on a child of the alarm. Both callers run this before they add the
    // AlarmSystem, so the voice is already in place when that component is created; keep that
    // order.
    dt::GameObject* speaker = dt::GameObject::Create("Alarm sound", alarm->transform());
    auto* source = speaker->AddComponent<dt::AudioSource>();
    source->SetClip(clip);
    source->loop = true;
    source->spatialBlend = 1.0f;
    source->minDistance = 3.0f;
    source->maxDistance = 60.0f;
    source->linearRolloff = true;
}

// Makes a new material on each call. Parts that should share one keep the returned pointer, as the
// trailer's bed and drawbar do with their steel. An alpha below 1 is paired with the "Transparent"
// shader by the callers here.
std::shared_ptr<dt::Material> Paint(const std::string& name, const dt::Vec4& color,
                                    const char* shader = "Standard") {
    auto material = std::make_shared<dt::Material>(shader, name);
    material->SetColor(color);
    return material;
}

// A box to look at under `parent` at a local place; a collider when `solid`.
dt::GameObject* Block(const std::string& name, dt::Transform* parent, const dt::Vec3& at,
                      const dt::Vec3& size, const std::shared_ptr<dt::Material>& material,
                      bool solid = true) {
    // Mesh and collider are both centred on the object, so a box that stands on its parent's floor
    // needs half its height as y: the 1.8 m cash machine is placed at 0.9. Pass solid = false for
    // parts that are carried or that another collider already covers.
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    object->transform()->SetLocalPosition(at);
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(size));
    renderer->SetSharedMaterial(material);
    if (solid) object->AddComponent<dt::BoxCollider>()->SetSize(size);
    return object;
}

// An object standing on `lot` at lot-local `local`, turned with the lot.
dt::GameObject* OnLot(const std::string& name, const CityLot& lot, const dt::Vec3& local,
                      dt::Transform* parent = nullptr) {
    // The position comes from the lot and is set in world space after parenting, so the parent may
    // stand somewhere else. The drop triggers depend on this: they hang under a mission object
    // placed at its start lot, yet stand on the drop lot.
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    object->transform()->SetPosition(lot.At(local));
    object->transform()->SetEulerAngles(dt::Vec3(0.0f, lot.yawDegrees, 0.0f));
    return object;
}

// Raises the box by half its height, 2 m, so that it spans from the lot's ground to 4 m above it.
// The mask holds just the car layer, so a walker is not what it looks for. START callers ignore
// the result; FINISH callers hand its object to the job as endTrigger.
MissionTrigger* AddTrigger(const std::string& name, dt::Transform* mission, const CityLot& lot,
                           MissionTrigger::Type type) {
    dt::GameObject* object = OnLot(name, lot, dt::Vec3(0.0f, kTriggerSize.y * 0.5f, 0.0f), mission);
    object->SetLayer(city_layers::kPickups);
    object->AddComponent<dt::BoxCollider>()->SetSize(kTriggerSize);
    auto* trigger = object->AddComponent<MissionTrigger>();
    trigger->type = type;
    trigger->mask = city_layers::Mask(city_layers::kCar);
    trigger->speedTreshold = kStoppedBelow;
    return trigger;
}

// A see-through column over a lot, shown while its mission runs.
void AddBeacon(const std::string& name, const CityLot& lot, Mission& mission, const dt::Vec4& color) {
    // Stands outside the mission's hierarchy, so switching the mission object does not switch the
    // beacon; the owner pointer set below is what ties them. The unit box is scaled to 8 m and its
    // centre raised by 4 m, which puts its foot at the lot's centre height.
    dt::GameObject* object = dt::GameObject::Create(name);
    object->transform()->SetPosition(lot.center + dt::Vec3(0.0f, 4.0f, 0.0f));
    object->transform()->SetLocalScale(dt::Vec3(1.2f, 8.0f, 1.2f));
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
    renderer->SetSharedMaterial(Paint(name, color, "Transparent"));
    auto* owned = object->AddComponent<MissionObject>();
    owned->owner = &mission;
    owned->type = MissionObject::MissionObjectType::ENABLE_OWNED;
}

// A touch control on its own child object of `parent`, at a local place.
template <class T>
T* AddThumb(const std::string& name, dt::Transform* parent, const dt::Vec3& at) {
    // The layer is what makes the control reachable: the scans of both the driver and the walking
    // player include kThumbs in their masks. The sphere is a trigger, so cars and people pass
    // through it, and it is added before T so that T finds its collider present.
    dt::GameObject* place = dt::GameObject::Create(name, parent);
    place->transform()->SetLocalPosition(at);
    place->SetLayer(city_layers::kThumbs);
    auto* sphere = place->AddComponent<dt::SphereCollider>();
    sphere->SetTrigger(true);
    sphere->SetRadius(kThumbRadius);
    return place->AddComponent<T>();
}

// The mission's common set-up, on an inactive object switched on by the caller.
template <class T>
T* NewMission(const std::string& name, const CityLot& at, const char* id, const char* titleId,
              const char* offerId, const char* doneId = "missions_success") {
    // The object is inactive while it is set up, so the mission is not enabled with half its
    // fields empty. The caller fills in the rest, adds the triggers and props, and calls
    // SetActive(true) as its last step; without that call the job stays off.
    dt::GameObject* object = dt::GameObject::Create(name);
    object->SetActive(false);
    object->transform()->SetPosition(at.center);
    auto* mission = object->AddComponent<T>();
    mission->missionID = id;
    // A default for the jobs with a start and an end. BuildAtms replaces it with INSTANT after
    // this returns, which works because the object is still inactive.
    mission->type = Mission::Type::SIDE;
    mission->lockMinutesAfterComplete = kCityRobberyLockMinutes;
    // Every mission gets a panel of its own, so its texts and its result display do not disturb
    // those of another job.
    MissionUI* panel = BuildCityMissionPanel({.titleId = titleId, .offerId = offerId, .doneId = doneId});
    mission->ui = panel;
    HideCityMissionResultLater(*mission, *panel);
    return mission;
}

// ---- the popup the jobs and trailers speak through

void BuildPopup() {
    if (dt::GameObject::FindFirst<UIPopup>(true)) return;  // the scene has one already
    dt::Canvas* canvas = scene_ui::CreateCanvas("Robbery popup", kPopupOrder);
    dt::GameObject* holder = scene_ui::Fill("Popup", canvas->transform());
    auto* popup = holder->AddComponent<UIPopup>();
    // Centred across the 1280-wide reference screen: 340 to the left, 600 of panel and 340 to the
    // right.
    dt::GameObject* panel =
        scene_ui::Place("Popup panel", holder->transform(), 340.0f, 250.0f, 600.0f, 160.0f);
    // Just the panel is hidden. UIPopup itself sits on the holder above it, which stays active, so
    // the component keeps living while nothing is shown.
    panel->SetActive(false);
    panel->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    popup->popupTransform = panel;
    popup->timedPopup = panel->AddComponent<TimedPopup>();
    popup->title =
        scene_ui::AddText(scene_ui::Place("Title", panel->transform(), 10.0f, 110.0f, 580.0f, 40.0f), "",
                          28.0f, scene_ui::kLight, true);
    popup->message =
        scene_ui::AddText(scene_ui::Place("Message", panel->transform(), 10.0f, 10.0f, 580.0f, 90.0f), "",
                          22.0f, scene_ui::kLight, true);
}

// ---- tow hitches on the player's cars

// A hitch behind the rear bumper of every car that becomes the current one.
class HitchFitter : public dt::Component {
public:
    // Subscribes first and fits in OnStart afterwards, so a car that becomes current between the
    // two steps is not missed. Fit may then run twice for one car, which its check for an existing
    // TrailerConnection makes harmless.
    void OnCreate() override { listener_ = PlayerCar::Follow<&HitchFitter::Fit>(this); }
    void OnStart() override { Fit(); }  // a car made current before this was created
    // The callback is bound to this object, so it has to be withdrawn before the object goes, or
    // the next change of car would call into a destroyed component.
    void OnDestroy() override { PlayerCar::Unfollow(listener_); }
    void Fit() {
        dt::GameObject* car = PlayerCar::Car();
        const dt::VehicleController* controller = PlayerCar::Controller();
        // Leaves quietly when the player has no car yet, and when this car already carries a
        // hitch, inactive ones included. That keeps it to one hitch per car however often the
        // player switches back and forth.
        if (!car || !controller || car->GetComponentInChildren<TrailerConnection>(true)) return;
        float rear = 0.0f, axle = 0.3f;
        // Looks for the wheel farthest back. With wheels at z = 1.3 and -1.3 and y = 0.33 it ends
        // with rear = -1.3 and axle = 0.33, and the hitch goes to y = 0.43, z = -2.55. If no wheel
        // lies behind the origin the starting values stay, giving y = 0.4, z = -1.25.
        for (const dt::WheelSettings& wheel : controller->settings().wheels)
            if (wheel.position.z < rear) {
                rear = wheel.position.z;
                axle = wheel.position.y;
            }
        dt::GameObject* hitch = dt::GameObject::Create("Tow hitch", car->transform());
        // Has to be the car layer, since the trailer's coupling button is given that same layer as
        // its carLayer.
        hitch->SetLayer(city_layers::kCar);
        hitch->transform()->SetLocalPosition(dt::Vec3(0.0f, axle + 0.1f, rear - 1.25f));
        // What a trailer's button finds: a small solid part of the car.
        hitch->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.1f));
        // Also serves as the mark that Fit checks for, so a hitch made without it would be added
        // again at the next change of car.
        hitch->AddComponent<TrailerConnection>();
    }

private:
    // What Follow returned, kept because Unfollow needs it to remove this very subscription.
    dt::Notification<>::ListenerId listener_ = 0;
};

// ---- a trailer

// A two-wheeled trailer whose origin is its coupling eye, its bed behind it.
Trailer* BuildTrailer(const std::string& name, dt::Transform* parent, const dt::Vec3& position, float yaw) {
    // The position given is that of the coupling eye, not of the bed, so callers place the eye
    // beside the car and the rest stretches out behind it. The object stays inactive until body,
    // joint, wheels and Trailer are all in place.
    dt::GameObject* root = dt::GameObject::Create(name, parent);
    root->SetActive(false);
    root->transform()->SetPosition(position);
    root->transform()->SetEulerAngles(dt::Vec3(0.0f, yaw, 0.0f));
    auto* bed = root->AddComponent<dt::BoxCollider>();
    bed->SetSize(dt::Vec3(1.7f, 0.5f, 2.8f));
    // The trailer's one solid shape, on the same object as the Rigidbody. The visible bed below
    // repeats its size and centre without a collider, so the two must be changed together. It runs
    // from z = -0.8 to -3.6.
    bed->SetCenter(dt::Vec3(0.0f, 0.25f, -2.2f));
    const auto steel = Paint(name + " steel", dt::Vec4(0.35f, 0.38f, 0.42f, 1.0f));
    Block("Bed", root->transform(), dt::Vec3(0.0f, 0.25f, -2.2f), dt::Vec3(1.7f, 0.5f, 2.8f), steel, false);
    // Bridges the gap between eye and bed: centred at -0.4 and 0.8 long, it runs from z = 0 to
    // -0.8, where the bed begins.
    Block("Drawbar", root->transform(), dt::Vec3(0.0f, 0.1f, -0.4f), dt::Vec3(0.12f, 0.1f, 0.8f), steel,
          false);
    root->AddComponent<dt::Rigidbody>()->SetMass(kTrailerMass);
    root->AddComponent<dt::ConfigurableJoint>();
    dt::GameObject* com = dt::GameObject::Create("COM", root->transform());
    // Below the middle of the bed and 0.2 m ahead of the wheels at z = -2.4. Moving the bed or the
    // axle means looking at this point again.
    com->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.0f, -2.2f));
    const auto rubber = Paint(name + " tyres", dt::Vec4(0.08f, 0.08f, 0.08f, 1.0f));
    for (float x : {-0.95f, 0.95f}) {
        dt::GameObject* w = dt::GameObject::Create(x < 0.0f ? "Wheel L" : "Wheel R", root->transform());
        w->transform()->SetLocalPosition(dt::Vec3(x, -0.1f, -2.4f));
        auto* wheel = w->AddComponent<dt::WheelCollider>();
        // Half of the 0.7 m height given to the tyre's box below; change both or the tyre will
        // seem to sink or hover.
        wheel->radius = 0.35f;
        wheel->suspensionDistance = 0.25f;
        wheel->spring = 25000.0f;
        wheel->damper = 2500.0f;
        // The wheels look for ground on the world layer alone, so they do not try to stand on a
        // car, including the one that tows them.
        wheel->groundMask = city_layers::Mask(city_layers::kWorld);
        // Turned as the wheel rolls.
        wheel->model =
            Block("Tyre", w->transform(), dt::Vec3(0.0f), dt::Vec3(0.25f, 0.7f, 0.7f), rubber, false)
                ->transform();
    }
    auto* trailer = root->AddComponent<Trailer>();
    trailer->COM = com->transform();
    // On the trailer's left, the lane side. With the eye at x = 4.5 on the lot the button comes to
    // x = 3.3, just past the kerb and close to the stopped car.
    auto* thumb = AddThumb<TrailerInteractiveThumb>("Trailer coupling", root->transform(),
                                                    dt::Vec3(-1.2f, 0.6f, -0.3f));
    thumb->carLayer = city_layers::Mask(city_layers::kCar);
    thumb->popupTitleTextId = "robbery_trailer_title";
    thumb->noCarsNearMessageTextId = "robbery_trailer_no_car";
    root->SetActive(true);
    return trailer;
}

// ---- the ATMs that pay at once

void BuildAtms(const CityLayout& city) {
    // Made once outside the loop so that the machines share one material.
    const auto body = Paint("ATM", dt::Vec4(0.2f, 0.45f, 0.3f, 1.0f));
    for (std::string_view name : CityLayout::kRobberyAtmLots) {
        const CityLot* lot = city.FindLot(name);
        // A layout without this lot just lacks this machine; the loop goes on with the other
        // names.
        if (!lot) continue;
        // The lot's name doubles as the mission id, which gives each machine an id of its own. The
        // string behind c_str() lives only until this statement ends, so anything kept from the id
        // has to be a copy.
        auto* atm = NewMission<Bankomat>("ATM " + std::string(name), *lot, std::string(name).c_str(),
                                         "robbery_atm_title", "robbery_atm_offer", "jobs_done_atm");
        atm->type = Mission::Type::INSTANT;
        atm->baseReward = kCityAtmBaseReward;
        atm->rewardFormatId = "missions_reward_format";
        dt::Transform* root = atm->transform();
        dt::GameObject* machine =
            OnLot("Cash machine", *lot, dt::Vec3(kKerb + 1.0f, kSidewalkTop, 0.0f), root);
        Block("Box", machine->transform(), dt::Vec3(0.0f, 0.9f, 0.0f), dt::Vec3(0.7f, 1.8f, 0.6f), body);
        AddTrigger("ATM start", root, *lot, MissionTrigger::START);
        atm->gameObject()->SetActive(true);
    }
}

// ---- the ATM torn out onto a trailer

void BuildAtmTheft(const CityLayout& city) {
    const CityLot* lot = city.FindLot(CityLayout::kAtmTheftLot);
    const CityLot* drop = city.FindLot(CityLayout::kAtmTheftDropLot);
    // Both lots are checked before anything is created, so a layout lacking one leaves no
    // half-built job in the scene.
    if (!lot || !drop) {
        dt::Log::Warning("City: no lots for the ATM theft");
        return;
    }
    auto* job =
        NewMission<StealingATM>("ATM theft mission", *lot, "robbery_atm_theft", "robbery_atm_theft_title",
                                "robbery_atm_theft_offer", "jobs_done_atm_theft");
    job->reward = kCityAtmTheftReward;
    job->missionTime = kCityAtmTheftSeconds;
    // The theft, the jewellery store and the wheels switch this off, the jobs where something has
    // to be collected first. The plain trailer delivery leaves it at its default.
    job->startTimerAtStart = false;
    job->rewardFormatId = "missions_reward_format";
    job->atmTargetTextId = "robbery_target_atm";
    job->trailerTargetTextId = "robbery_target_trailer";
    job->destinationTargetTextId = "robbery_target_drop";
    dt::Transform* root = job->transform();
    // The trailer waits on the sidewalk behind the machine, both beside a car
    // stopped in the start volume and so in reach of the driver's scan.
    job->trailer =
        BuildTrailer("ATM trailer", root,
                     lot->At(dt::Vec3(kKerb + 1.5f, kSidewalkTop + 0.05f, kTrailerEyeAt)), lot->yawDegrees);
    // A child of the trailer, so whatever is put here travels with it. The bed's box is centred at
    // y = 0.25 and 0.5 high, so y = 0.5 is its top face, and z = -2.2 is its middle.
    dt::GameObject* spot = dt::GameObject::Create("ATM on the trailer", job->trailer->transform());
    spot->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.5f, -2.2f));
    job->stealedAtmContainer = spot->transform();
    // One metre ahead of the coupling eye, at z = 1.5. The machine is 0.6 deep and so begins at
    // 1.2, clear of the drawbar, which ends at the eye's 0.5.
    dt::GameObject* machine =
        OnLot("ATM", *lot, dt::Vec3(kKerb + 1.0f, kSidewalkTop, kTrailerEyeAt + 1.0f), root);
    Block("Box", machine->transform(), dt::Vec3(0.0f, 0.9f, 0.0f), dt::Vec3(0.7f, 1.8f, 0.6f),
          Paint("Stolen ATM", dt::Vec4(0.25f, 0.3f, 0.55f, 1.0f)), false);
    AddThumb<InteractiveButtonThumb>("ATM tear out", machine->transform(), dt::Vec3(-0.5f, 1.0f, 0.0f));
    auto* interactive = machine->AddComponent<InteractiveObject>();
    interactive->time = 0.3f;
    job->atm = interactive;
    // The button was made before the InteractiveObject it works, so the link is made here by
    // looking it up. AddThumb must therefore come first, and the machine should keep to a single
    // such button or the wrong one might be linked.
    machine->GetComponentInChildren<InteractiveButtonThumb>(true)->attachedObject = interactive;
    AddTrigger("ATM theft start", root, *lot, MissionTrigger::START);
    job->endTrigger = AddTrigger("ATM theft drop", root, *drop, MissionTrigger::FINISH)->gameObject();
    AddBeacon("ATM drop beacon", *drop, *job, dt::Vec4(0.3f, 0.6f, 0.95f, 0.35f));
    job->gameObject()->SetActive(true);
}

// ---- the jewellery store

// A pane that a strike breaks: it is gone while broken. Without fragments for
// now: with them the city's frames were no longer free of heap allocations.
template <class T>
T* Pane(const std::string& name, dt::Transform* parent, const dt::Vec3& at, const dt::Vec3& size) {
    // Block makes the pane solid by default, which gives a strike a collider to hit. The type
    // parameter picks what breaking means: Breakable for the entrance, BreakableGlassGroup for a
    // display that guards jewels.
    const auto glass = Paint(name, dt::Vec4(0.7f, 0.85f, 0.95f, 0.35f), "Transparent");
    return Block(name, parent, at, size, glass)->AddComponent<T>();
}

// Takes the bandits' lot as a reference because the caller has already checked that it exists. The
// store's own lot may be missing, and then the job is left out without a warning.
void BuildJewelry(const CityLayout& city, const CityLot& bandits) {
    const CityLot* lot = city.FindLot(CityLayout::kJewelryStoreLot);
    if (!lot) return;
    auto* job =
        NewMission<JewelryStoreRobbery>("Jewelry mission", *lot, "robbery_jewelry", "robbery_jewelry_title",
                                        "robbery_jewelry_offer", "jobs_done_loot");
    job->rewardPerObject = kCityJewelReward;
    job->missionTime = kCityJewelrySeconds;
    job->startTimerAtStart = false;
    job->rewardFormatId = "missions_reward_format";
    job->titleTextId = "robbery_jewelry_title";
    job->messageTrunkClosedId = "robbery_trunk_closed";
    job->messageTrunkFullId = "robbery_trunk_full";
    job->objectTargetTextId = "robbery_target_jewel";
    job->destinationTargetTextId = "robbery_target_bandits";
    job->helpMessageTextId = "robbery_jewelry_help";
    job->smashTargetTextId = "robbery_target_glass";
    job->applyTargetsAtStart = false;
    dt::Transform* root = job->transform();
    // The shop front on the sidewalk, facing the lane.
    dt::GameObject* store = OnLot("Jewelry store", *lot, dt::Vec3(kKerb + 2.2f, kSidewalkTop, 0.0f), root);
    job->jewelryStore = store;
    const auto wall = Paint("Store wall", dt::Vec4(0.55f, 0.45f, 0.35f, 1.0f));
    Block("Back wall", store->transform(), dt::Vec3(0.6f, 1.5f, 0.0f), dt::Vec3(0.2f, 3.0f, 8.0f), wall);
    job->mainGlass = Pane<Breakable>("Entrance glass", store->transform(), dt::Vec3(-0.6f, 1.2f, 0.0f),
                                     dt::Vec3(0.05f, 2.4f, 1.6f));
    const auto gold = Paint("Gold", dt::Vec4(0.95f, 0.8f, 0.3f, 1.0f));
    // Two displays with two jewels each make four pieces of loot; at kCityJewelReward apiece a
    // full haul comes to 2000.
    for (int d = 0; d < 2; ++d) {
        const float z = d == 0 ? -2.5f : 2.5f;
        dt::GameObject* display =
            dt::GameObject::Create("Display " + std::to_string(d + 1), store->transform());
        display->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.0f, z));
        Block("Counter", display->transform(), dt::Vec3(0.0f, 0.45f, 0.0f), dt::Vec3(0.6f, 0.9f, 1.8f), wall);
        // One group per display, so that its pane is linked to its own two jewels and not to those
        // of the other display.
        auto* group = display->AddComponent<TransportableObjectsGroup>();
        for (int j = 0; j < 2; ++j) {
            dt::GameObject* spot = dt::GameObject::Create("Jewel", display->transform());
            // The counter is 0.9 high and the ring 0.15 across, so a centre at y = 1.0 leaves the
            // ring just above the counter top, its underside at 0.925.
            spot->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.0f, j == 0 ? -0.4f : 0.4f));
            dt::GameObject* ring =
                Block("Ring", spot->transform(), dt::Vec3(0.0f), dt::Vec3(0.15f), gold, false);
            auto* thumb = AddThumb<InteractiveButtonThumb>("Take jewel", spot->transform(),
                                                           dt::Vec3(-0.4f, 0.2f, 0.0f));
            thumb->gameObject()->SetActive(false);  // shown once its glass is broken
            auto* jewel = spot->AddComponent<TransportableObject>();
            jewel->model = ring;
            jewel->time = 0.2f;
            thumb->attachedObject = jewel;
            group->objects.emplace_back(jewel);
        }
        // Made after the jewels are in the group, then given that group. The pane covers y = 0.95
        // to 1.45 and is as long as the counter, so both jewels lie behind it.
        Pane<BreakableGlassGroup>("Display glass", display->transform(), dt::Vec3(0.0f, 1.2f, 0.0f),
                                  dt::Vec3(0.6f, 0.5f, 1.8f))
            ->group = group;
    }
    dt::GameObject* bag =
        Block("Loot bag", store->transform(), dt::Vec3(0.3f, 0.2f, 0.0f), dt::Vec3(0.5f, 0.4f, 0.4f),
              Paint("Bag", dt::Vec4(0.15f, 0.15f, 0.12f, 1.0f)), false);
    // Hidden from the start; the job gets its transform on the next line, which is its handle to
    // the bag.
    bag->SetActive(false);
    job->bagTransform = bag->transform();
    dt::GameObject* alarm = dt::GameObject::Create("Store alarm", store->transform());
    AddAlarmSound(alarm, SynthesizedSounds::AlarmBell());
    alarm->AddComponent<AlarmSystem>();
    // The lamp goes under the alarm object, as the speaker does, so that AlarmSystem and
    // AlarmRenderer share one hierarchy. The parked car's indicators are moved to keep the same
    // arrangement.
    dt::GameObject* lamp =
        Block("Alarm lamp", alarm->transform(), dt::Vec3(-0.5f, 3.1f, 0.0f), dt::Vec3(0.3f),
              Paint("Alarm lamp", dt::Vec4(0.3f, 0.05f, 0.05f, 1.0f)), false);
    auto* flash = lamp->AddComponent<AlarmRenderer>();
    // The dark end repeats the lamp's painted colour, so an unlit lamp and the bottom of the flash
    // look the same. Change the two together.
    flash->emissionGradient =
        dt::Gradient::Between(dt::Vec4(0.3f, 0.05f, 0.05f, 1.0f), dt::Vec4(1.0f, 0.1f, 0.1f, 1.0f));
    AddTrigger("Jewelry start", root, *lot, MissionTrigger::START);
    job->endTrigger = AddTrigger("Jewelry drop", root, bandits, MissionTrigger::FINISH)->gameObject();
    AddBeacon("Jewelry drop beacon", bandits, *job, dt::Vec4(0.95f, 0.3f, 0.3f, 0.35f));
    job->gameObject()->SetActive(true);
}

// ---- the parked car whose wheels are taken

void BuildWheelTheft(const CityLayout& city, const CityLot& bandits) {
    const CityLot* lot = city.FindLot(CityLayout::kWheelTheftLot);
    if (!lot) return;
    auto* job =
        NewMission<StealingWheelsMission>("Wheel theft mission", *lot, "robbery_wheels",
                                          "robbery_wheels_title", "robbery_wheels_offer", "jobs_done_loot");
    job->rewardPerObject = kCityWheelReward;
    job->missionTime = kCityWheelSeconds;
    job->startTimerAtStart = false;
    job->rewardFormatId = "missions_reward_format";
    job->titleTextId = "robbery_wheels_title";
    job->messageTrunkClosedId = "robbery_trunk_closed";
    job->messageTrunkFullId = "robbery_trunk_full";
    job->objectTargetTextId = "robbery_target_wheel";
    job->destinationTargetTextId = "robbery_target_bandits";
    dt::Transform* root = job->transform();
    // Parked on the pavement beside where a car stopping in the start volume
    // comes to rest, its near wheels in reach of the driver's scan.
    dt::GameObject* car =
        OnLot("Parked car", *lot, dt::Vec3(kKerb + 1.1f, kSidewalkTop, kCarRestsAt - 0.5f), root);
    job->car = car;
    Block("Body", car->transform(), dt::Vec3(0.0f, 0.8f, 0.0f), dt::Vec3(1.7f, 0.9f, 4.1f),
          Paint("Parked car", dt::Vec4(0.6f, 0.1f, 0.12f, 1.0f)));
    const auto rubber = Paint("Parked car tyres", dt::Vec4(0.08f, 0.08f, 0.08f, 1.0f));
    const char* names[] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
    for (int i = 0; i < 4; ++i) {
        // Matches the order of names: an even i is left and an odd one right, the first two are
        // front and the last two rear. So i = 1 is "Wheel FR" at x = 0.9, z = 1.3, and i = 2 is
        // "Wheel RL" at x = -0.9, z = -1.3.
        const float x = i % 2 == 0 ? -0.9f : 0.9f;
        const float z = i < 2 ? 1.3f : -1.3f;
        dt::GameObject* hub = dt::GameObject::Create(names[i], car->transform());
        hub->transform()->SetLocalPosition(dt::Vec3(x, 0.33f, z));
        dt::GameObject* tyre =
            Block("Tyre", hub->transform(), dt::Vec3(0.0f), dt::Vec3(0.25f, 0.66f, 0.66f), rubber, false);
        // Every control on the lane's side of its wheel, where the player is.
        auto* thumb =
            AddThumb<InteractiveButtonThumb>(names[i], hub->transform(), dt::Vec3(-0.5f, 0.4f, 0.0f));
        auto* wheel = hub->AddComponent<TransportableObject>();
        // The model is the tyre alone and not the hub, because the hub also carries this component
        // and the button.
        wheel->model = tyre;
        wheel->time = 0.3f;
        thumb->attachedObject = wheel;
    }
    dt::GameObject* alarm = dt::GameObject::Create("Car alarm", root);
    AddAlarmSound(alarm, SynthesizedSounds::CarAlarm());
    alarm->AddComponent<AlarmSystem>();
    for (float x : {-0.6f, 0.6f}) {
        // Placed in the car's own coordinates first: the body ends at z = 2.05, and a lamp 0.05
        // deep centred at 2.07 just shows in front of it.
        dt::GameObject* lamp =
            Block("Indicator", car->transform(), dt::Vec3(x, 0.8f, 2.07f), dt::Vec3(0.3f, 0.15f, 0.05f),
                  Paint("Car alarm lamp", dt::Vec4(0.4f, 0.25f, 0.05f, 1.0f)), false);
        // Moves the lamp under the alarm while keeping its place in the world. Without the true,
        // its car-local offset would be read from the alarm object, and the lamp would leave the
        // car's nose.
        lamp->transform()->SetParent(alarm->transform(), true);
        lamp->AddComponent<AlarmRenderer>()->emissionGradient =
            dt::Gradient::Between(dt::Vec4(0.4f, 0.25f, 0.05f, 1.0f), dt::Vec4(1.0f, 0.7f, 0.1f, 1.0f));
    }
    AddTrigger("Wheel theft start", root, *lot, MissionTrigger::START);
    // The same bandits' lot takes the jewels and the wheels, so two finish triggers stand on one
    // spot, each under its own mission.
    job->endTrigger = AddTrigger("Wheel theft drop", root, bandits, MissionTrigger::FINISH)->gameObject();
    AddBeacon("Wheel drop beacon", bandits, *job, dt::Vec4(0.95f, 0.6f, 0.2f, 0.35f));
    job->gameObject()->SetActive(true);
}

// ---- the trailer delivery

void BuildTrailerJob(const CityLayout& city) {
    const CityLot* depot = city.FindLot(CityLayout::kTrailerDepotLot);
    const CityLot* drop = city.FindLot(CityLayout::kTrailerDropLot);
    if (!depot || !drop) {
        dt::Log::Warning("City: no lots for the trailer job");
        return;
    }
    // No doneId is passed, so the done panel falls back to the general "missions_success" text.
    auto* job = NewMission<TrailerTransportation>("Trailer mission", *depot, "trailer_delivery",
                                                  "robbery_trailer_title", "robbery_trailer_offer");
    job->reward = kCityTrailerReward;
    job->missionTime = kCityTrailerSeconds;
    job->rewardFormatId = "missions_reward_format";
    job->trailerTargetTextId = "robbery_target_trailer";
    job->destinationTargetTextId = "robbery_target_depot";
    dt::Transform* root = job->transform();
    // The same offset from the lot as the stolen machine's trailer, so the coupling button is
    // again within reach of a car stopped at the start.
    job->trailer = BuildTrailer("Depot trailer", root,
                                depot->At(dt::Vec3(kKerb + 1.5f, kSidewalkTop + 0.05f, kTrailerEyeAt)),
                                depot->yawDegrees);
    AddTrigger("Trailer start", root, *depot, MissionTrigger::START);
    job->endTrigger = AddTrigger("Trailer drop", root, *drop, MissionTrigger::FINISH)->gameObject();
    AddBeacon("Trailer drop beacon", *drop, *job, dt::Vec4(0.3f, 0.9f, 0.4f, 0.35f));
    job->gameObject()->SetActive(true);
}

}  // namespace city_robbery

// The popup comes first because the jobs and trailers speak through it, and the hitch fitter
// before the trailers that need a hitch to couple to. The cash machines, the theft and the
// delivery do not use the bandits' lot, so they are built ahead of that check and survive its
// failure.
void BuildCityRobbery(const CityLayout& city) {
    city_robbery::BuildPopup();
    dt::GameObject::Create("Tow hitches")->AddComponent<city_robbery::HitchFitter>();
    city_robbery::BuildAtms(city);
    city_robbery::BuildAtmTheft(city);
    city_robbery::BuildTrailerJob(city);
    const CityLot* bandits = city.FindLot(CityLayout::kBanditsLot);
    if (!bandits) {
        dt::Log::Warning("City: no bandits' spot; the store and the wheel theft are left out");
        return;
    }
    city_robbery::BuildJewelry(city, *bandits);
    city_robbery::BuildWheelTheft(city, *bandits);
}

}  // namespace drivetown
