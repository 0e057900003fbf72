// The city's passenger job, the homeless man and the victim job, each on its
// lots of the city layout (CityLayout::FindLot), the people standing on the
// sidewalk at the lot's right.
#include "scenes/CityPassengers.h"

#include <memory>
#include <string>

#include "interaction/objects/InteractiveObject.h"
#include "interaction/touch/ButtonThumbs.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "missions/MissionUI.h"
#include "missions/passengers/GirlMission.h"
#include "missions/passengers/HomelessGuyMission.h"
#include "missions/passengers/MissionHuman.h"
#include "missions/passengers/VictimMission.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Clips.h"
#include "platform/animation/Figure.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "scenes/CityLayers.h"
#include "scenes/CityMissions.h"
#include "ui/GUIGroup.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_passengers {

const dt::Vec3 kTriggerSize{6.0f, 4.0f, 24.0f};  // long along the lane: room to stop in
// From the lane's centre to a spot on the sidewalk.
constexpr float kToSidewalk = 4.5f;
// Radius of the touch sphere that AddButton gives each world control.
constexpr float kThumbRadius = 0.3f;

// The passenger panels sit lower than the delivery's offer: the switch row with
// the horn stays free. No timer: these jobs run without one.
template <class Panel>
Panel* BuildPanel(const char* canvasName, const char* titleId, const char* offerId, const char* startId) {
    // `Panel` picks the panel's class, so a job with its own UI type, like the homeless man's,
    // gets it back without a cast. `startId` is null for the passenger job, whose start button is
    // hidden.
    return BuildCityMissionPanel<Panel>({.canvasName = canvasName,
                                         .titleId = titleId,
                                         .offerId = offerId,
                                         .startId = startId,
                                         .doneId = "passengers_done",
                                         .offerY = 300.0f,
                                         .timer = false});
}

// ---- the places

MissionTrigger* AddTrigger(const std::string& name, dt::Transform* mission, const CityLot& lot,
                           MissionTrigger::Type type) {
    // Gives every trigger of these jobs the same size. Callers that keep a trigger in a mission
    // field store its game object, not the component.
    return AddCityMissionTrigger(name, mission, lot, type, kTriggerSize);
}

// A spot on the sidewalk at the lot's right, facing the lane.
dt::Transform* Sidewalk(const std::string& name, dt::Transform* parent, const CityLot& lot) {
    // The offset is in the lot's own axes, x to the right. A quarter turn back from the lot's
    // heading faces the lane: on a lot with yaw 0 the spot lies at +4.5 on x and looks along -x
    // with yaw -90.
    dt::GameObject* spot = dt::GameObject::Create(name, parent);
    spot->transform()->SetPosition(lot.At(dt::Vec3(kToSidewalk, 0.0f, 0.0f)));
    spot->transform()->SetEulerAngles(dt::Vec3(0.0f, lot.yawDegrees - 90.0f, 0.0f));
    return spot->transform();
}

// ---- the people

std::shared_ptr<dt::Material> Paint(const std::string& name, const dt::Vec4& color) {
    // Unlike the online race's function of the same name, this one uses the standard material
    // whatever the alpha.
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    return material;
}

// A jointed figure dressed in `clothes`, its animator posed by "stage"
// (-1 lying dead, 0 standing, 2 seated, 3 angry, 5 greeting) and walking by "speed".
dt::GameObject* BuildPerson(const std::string& name, dt::Transform* parent, const dt::Vec4& clothes) {
    // Builds a person in three layers: a jointed figure, a box hung on each joint as its look, and
    // an animator that poses the joints. It adds no behaviour; callers add MissionHuman or
    // Homeless to the object returned. The skin material is static and shared by everyone, while
    // the clothes are made anew for each person.
    static const auto skin = Paint("Person skin", dt::Vec4(0.85f, 0.68f, 0.55f, 1.0f));
    const auto cloth = Paint(name + " clothes", clothes);
    dt::GameObject* person = dt::GameObject::Create(name, parent);
    auto* figure = person->AddComponent<dt::JointedFigure>();
    figure->Build(1.75f);
    struct Part {
        dt::Joint joint;
        dt::Vec3 at, size;
        bool skin;
    };
    // Each box is placed relative to its joint. Limbs hang down from it, so the offset is about
    // half the length: a thigh 0.44 long sits at -0.22 and reaches from the joint to 0.44 below
    // it. Forearms and head show skin, the rest cloth.
    const Part parts[] = {
        {dt::Joint::Spine, dt::Vec3(0.0f, 0.25f, 0.0f), dt::Vec3(0.4f, 0.55f, 0.22f), false},
        {dt::Joint::Head, dt::Vec3(0.0f, 0.12f, 0.0f), dt::Vec3(0.21f, 0.24f, 0.21f), true},
        {dt::Joint::UpperArmLeft, dt::Vec3(0.0f, -0.15f, 0.0f), dt::Vec3(0.09f, 0.3f, 0.09f), false},
        {dt::Joint::ForearmLeft, dt::Vec3(0.0f, -0.13f, 0.0f), dt::Vec3(0.08f, 0.28f, 0.08f), true},
        {dt::Joint::UpperArmRight, dt::Vec3(0.0f, -0.15f, 0.0f), dt::Vec3(0.09f, 0.3f, 0.09f), false},
        {dt::Joint::ForearmRight, dt::Vec3(0.0f, -0.13f, 0.0f), dt::Vec3(0.08f, 0.28f, 0.08f), true},
        {dt::Joint::ThighLeft, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.13f, 0.44f, 0.13f), false},
        {dt::Joint::ShinLeft, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.11f, 0.44f, 0.11f), false},
        {dt::Joint::ThighRight, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.13f, 0.44f, 0.13f), false},
        {dt::Joint::ShinRight, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.11f, 0.44f, 0.11f), false},
    };
    // A joint the figure does not have is skipped, and the person just lacks that box.
    for (const Part& part : parts)
        if (dt::Transform* joint = figure->joint(part.joint)) {
            dt::GameObject* look = dt::GameObject::Create("Look", joint);
            look->transform()->SetLocalPosition(part.at);
            auto* renderer = look->AddComponent<dt::MeshRenderer>();
            renderer->SetMesh(dt::Mesh::Box(part.size));
            renderer->SetSharedMaterial(part.skin ? skin : cloth);
        }
    auto* animator = person->AddComponent<dt::Animator>();
    // The transitions below reach these two parameters through MissionHuman's hashes, so the names
    // here must stay in step with StageHash and SpeedHash.
    animator->AddInt("stage");
    animator->AddFloat("speed");
    const int idle = animator->AddState("idle", dt::clips::Idle());
    const int walk = animator->AddState("walk", dt::clips::Walk(), 1.0f, MissionHuman::SpeedHash);
    const int dead = animator->AddState("dead", dt::clips::Fall());
    // Anger and greeting share this one state, both played with the strike clip.
    const int waving = animator->AddState("waving", dt::clips::Strike());
    using Op = dt::Animator::Condition::Op;
    const std::uint32_t stage = MissionHuman::StageHash;
    const std::uint32_t speed = MissionHuman::SpeedHash;
    // Death can cut in from any state, so it needs no transition of its own from walking or
    // waving.
    animator->AddTransition({dt::Animator::kAnyState, dead, {{stage, Op::Equals, -1.0f}}, 0.1f});
    // Two transitions, since a condition tests one value: stage 3 and stage 5 both lead to the
    // same state.
    for (float s : {3.0f, 5.0f})
        animator->AddTransition({dt::Animator::kAnyState, waving, {{stage, Op::Equals, s}}, 0.2f});
    // Both comparisons are strict, so a speed of exactly 0.1 changes nothing. A passenger walking
    // at 1.6 switches to the walk, and at 0 goes back to idle.
    animator->AddTransition({idle, walk, {{speed, Op::Greater, 0.1f}}, 0.2f});
    animator->AddTransition({walk, idle, {{speed, Op::Less, 0.1f}}, 0.2f});
    // Four transitions: from dead and from waving, each on stage 0 and on stage 2. Speed alone
    // does not lead out of these two states; the stage has to be set back first. Seated has no
    // clip of its own and shows as idle.
    for (int from : {dead, waving})
        for (float s : {0.0f, 2.0f}) animator->AddTransition({from, idle, {{stage, Op::Equals, s}}, 0.3f});
    animator->SetFigure(figure);
    // The collider sits on a child so that it can have its own layer and centre. At 0.9 up with a
    // height of 1.75 it spans 0.025 to 1.775, which covers the figure from feet to head.
    dt::GameObject* body = dt::GameObject::Create(name + " body", person->transform());
    body->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.9f, 0.0f));
    // A trigger on the pedestrians' layer: a car passes through, a blow of the
    // bat finds him. Wider than the figure, as far as his arms reach: the bat
    // is held a little to the right of where the player looks.
    body->SetLayer(city_layers::kPedestrians);
    auto* collider = body->AddComponent<dt::BoxCollider>();
    collider->SetSize(dt::Vec3(0.9f, 1.75f, 0.8f));
    collider->SetTrigger(true);
    return person;
}

// A touch control named `name` at `at` under `parent`, over an object of its
// own whose interaction calls `act`.
template <class Act>
void AddButton(const std::string& name, dt::GameObject* parent, const dt::Vec3& at, Act act) {
    // The interaction goes on `parent` and the touch sphere on a child of it, so switching
    // `parent` off takes away both at once. Give each button a parent object of its own; otherwise
    // hiding the button would hide whatever else is on it.
    auto* interactive = parent->AddComponent<InteractiveObject>();
    interactive->time = 0.2f;
    interactive->onInteract.AddListener(act);
    dt::GameObject* place = dt::GameObject::Create(name, parent->transform());
    place->transform()->SetLocalPosition(at);
    place->SetLayer(city_layers::kThumbs);
    auto* sphere = place->AddComponent<dt::SphereCollider>();
    sphere->SetTrigger(true);
    sphere->SetRadius(kThumbRadius);
    // Links the touched sphere to the interaction that runs `act`.
    place->AddComponent<InteractiveButtonThumb>()->attachedObject = interactive;
}

// ---- the jobs

void BuildPassengerJob(const CityLayout& city) {
    // Both lots are looked up before anything is created, so a city without them gets a warning
    // and no half-built job or stray panel.
    const CityLot* from = city.FindLot("passenger_start");
    const CityLot* to = city.FindLot("passenger_end");
    if (!from || !to) {
        dt::Log::Warning("City: no lots for the passenger job");
        return;
    }
    auto* panel = BuildPanel<MissionUI>("Passenger panel", "passengers_title", "passengers_offer", nullptr);
    // The lookup goes by name and its result is used directly: the panel's button must keep the
    // name "Start mission".
    panel->enterUI->transform()->Find("Start mission")->gameObject()->SetActive(false);  // the horn starts it
    dt::GameObject* object = dt::GameObject::Create("Passenger job");
    // Inactive until the end of the function, so the mission goes live only with its panel,
    // triggers and spots set. The other two jobs are built the same way.
    object->SetActive(false);
    object->transform()->SetPosition(from->center);
    auto* job = object->AddComponent<GirlMission>();
    job->missionID = "passenger";
    job->type = Mission::Type::SIDE;
    // The homeless man's job shares this lock time; the victim job sets none.
    job->lockMinutesAfterComplete = kCityPassengerLockMinutes;
    job->ui = panel;
    job->rewardTextId = "passengers_reward_fuel";
    job->destinationTargetTextId = "passengers_target";
    job->startTrigger =
        AddTrigger("Passenger start", object->transform(), *from, MissionTrigger::START)->gameObject();
    job->endTrigger =
        AddTrigger("Passenger finish", object->transform(), *to, MissionTrigger::FINISH)->gameObject();
    // Both spots are children of the job object, which stands on the start lot, yet the second
    // belongs to the finish lot. That works because Sidewalk sets world positions, not local ones.
    job->girlStart = Sidewalk("Passenger waits", object->transform(), *from);
    job->girlEnd = Sidewalk("Passenger stop", object->transform(), *to);
    // A recipe, not a person: no passenger exists until the template is run, and each run builds a
    // new one under the parent it is given.
    job->girlTemplates.push_back(dt::Template{
        "Passenger", [](dt::Transform* parent) {
            dt::GameObject* p = BuildPerson("Passenger", parent, dt::Vec4(0.8f, 0.25f, 0.45f, 1.0f));
            auto* human = p->AddComponent<MissionHuman>();
            human->walkSpeed = 1.6f;
            return p;
        }});
    HideCityMissionResultLater(*job, *panel);
    object->SetActive(true);
}

// Builds the man, his hat and two triggers on a single lot. The job can end in two ways, by giving
// him money or by taking the hat's money after he is beaten, so two sums are set below.
void BuildHomeless(const CityLayout& city) {
    const CityLot* lot = city.FindLot("homeless");
    if (!lot) {
        dt::Log::Warning("City: no lot for the homeless man");
        return;
    }
    // The start button carries the "give" text here: pressing it accepts the offer.
    auto* panel = BuildPanel<HomelessGuyUI>("Homeless panel", "passengers_homeless_title",
                                            "passengers_homeless_offer", "passengers_give");
    dt::GameObject* object = dt::GameObject::Create("Homeless job");
    object->SetActive(false);
    object->transform()->SetPosition(lot->center);
    auto* job = object->AddComponent<HomelessGuyMission>();
    job->missionID = "homeless";
    job->type = Mission::Type::SIDE;
    job->lockMinutesAfterComplete = kCityPassengerLockMinutes;
    job->ui = panel;
    // `charity` is the gift of 100, while `reward` is the 500 in the hat. Swapping them would turn
    // the two outcomes around.
    job->charity = kCityCharity;
    job->reward = kCityHatMoney;
    job->rewardFormatId = "passengers_charity_format";
    job->hatTargetTextId = "passengers_hat";
    AddTrigger("Homeless start", object->transform(), *lot, MissionTrigger::START);
    // Given, the job is done at once: the car is still in the same place.
    AddTrigger("Homeless thanks", object->transform(), *lot, MissionTrigger::FINISH);
    // Man and hat share this spot. The hat lies 0.6 in front of him, on the lane side, which is
    // 4.5 - 0.6 = 3.9 from the lane's centre.
    dt::Transform* spot = Sidewalk("Homeless spot", object->transform(), *lot);
    dt::GameObject* man = BuildPerson("Homeless man", spot, dt::Vec4(0.45f, 0.38f, 0.28f, 1.0f));
    man->AddComponent<Homeless>();
    dt::GameObject* hat = dt::GameObject::Create("Hat", spot);
    hat->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.05f, 0.6f));
    auto* renderer = hat->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Cylinder(0.16f, 0.1f, 12));
    renderer->SetSharedMaterial(Paint("Hat", dt::Vec4(0.15f, 0.13f, 0.12f, 1.0f)));
    job->hat = hat;
    // The hat's button, shown once the man is beaten: the money in it is taken.
    dt::GameObject* take = dt::GameObject::Create("Hat money", hat->transform());
    // The button holds a reference instead of a plain pointer, so a press after the mission is
    // gone finds null and does nothing.
    const dt::Ref<HomelessGuyMission> jobRef(job);
    AddButton("Take hat money", take, dt::Vec3(0.0f, 0.6f, 0.0f), [jobRef] {
        if (HomelessGuyMission* mission = jobRef.get()) mission->OnHatInteracted();
    });
    job->hatInteractive = take;
    HideCityMissionResultLater(*job, *panel);
    object->SetActive(true);
}

// Needs all three lots: the bandits' place, where it starts, and the two places where it can end.
// If one is missing, the whole job is left out, even if the other end could be reached.
void BuildVictimJob(const CityLayout& city) {
    const CityLot* bandits = city.FindLot("victim_bandits");
    const CityLot* airport = city.FindLot("airport");
    const CityLot* huckster = city.FindLot("huckster");
    if (!bandits || !airport || !huckster) {
        dt::Log::Warning("City: no lots for the victim job");
        return;
    }
    auto* panel = BuildPanel<MissionUI>("Victim panel", "passengers_victim_title", "passengers_victim_offer",
                                        "missions_start");
    dt::GameObject* object = dt::GameObject::Create("Victim job");
    object->SetActive(false);
    object->transform()->SetPosition(bandits->center);
    auto* job = object->AddComponent<VictimMission>();
    job->missionID = "victim";
    // The only main mission of the three; the other two are side jobs.
    job->type = Mission::Type::MAIN;
    job->ui = panel;
    job->titleTextId = "passengers_victim_title";
    job->messageTrunkClosedId = "passengers_trunk_closed";
    job->messageTrunkFullId = "passengers_trunk_full";
    job->objectTargetTextId = "passengers_body";
    job->destinationTargetTextId = "passengers_victim_target";
    AddTrigger("Victim start", object->transform(), *bandits, MissionTrigger::START);
    // Both ends are finish triggers. They go into separate fields so that the mission can tell the
    // airport from the huckster.
    job->airportEndTrigger =
        AddTrigger("Airport", object->transform(), *airport, MissionTrigger::FINISH)->gameObject();
    job->hucksterEndTrigger =
        AddTrigger("Huckster", object->transform(), *huckster, MissionTrigger::FINISH)->gameObject();
    dt::Transform* spot = Sidewalk("Victim spot", object->transform(), *bandits);
    dt::GameObject* victim = BuildPerson("Victim", spot, dt::Vec4(0.9f, 0.85f, 0.3f, 1.0f));
    // The mission keeps her MissionHuman, not just her object, and so can reach the settings and
    // movement of that component directly.
    job->victim = victim->AddComponent<MissionHuman>();
    job->victim->walkSpeed = 2.5f;
    // Her button, shown while she lies dead: the body goes into the trunk.
    dt::GameObject* load = dt::GameObject::Create("Victim button", victim->transform());
    // A checked reference again, for the same reason as the hat's button.
    const dt::Ref<VictimMission> jobRef(job);
    AddButton("Load victim", load, dt::Vec3(0.0f, 0.6f, 0.0f), [jobRef] {
        if (VictimMission* mission = jobRef.get()) mission->OnVictimCaptured();
    });
    // Switches off the interaction and its touch sphere together, as both hang on this object. The
    // mission gets it through `victimThumb` to bring it back.
    load->SetActive(false);
    job->victimThumb = load;
    for (int i = 0; i < 2; ++i) {
        dt::GameObject* bandit =
            BuildPerson("Bandit " + std::to_string(i + 1), spot, dt::Vec4(0.12f, 0.12f, 0.12f, 1.0f));
        // Places are local to the victim's spot: one bandit 1.2 to each side of her and both 0.4
        // behind, away from the lane she faces.
        bandit->transform()->SetLocalPosition(dt::Vec3(i == 0 ? -1.2f : 1.2f, 0.0f, -0.4f));
        auto* human = bandit->AddComponent<MissionHuman>();
        // Keeps the bandits from walking, unlike the victim and the passenger, who are given
        // walking speeds.
        human->walkable = false;
        job->bandits.emplace_back(human);
    }
    // A second object for the same woman: a plain box with no collider or animator, given to the
    // mission as `deadVictim` beside the living figure.
    dt::GameObject* body = dt::GameObject::Create("Victim body", object->transform());
    auto* look = body->AddComponent<dt::MeshRenderer>();
    look->SetMesh(dt::Mesh::Box(dt::Vec3(0.5f, 0.3f, 1.6f)));
    look->SetSharedMaterial(Paint("Body bag", dt::Vec4(0.1f, 0.1f, 0.1f, 1.0f)));
    job->deadVictim = body;
    HideCityMissionResultLater(*job, *panel);
    object->SetActive(true);
}

}  // namespace city_passengers

// The three jobs do not depend on each other. Each checks its own lots, so a missing one drops
// that job and leaves the rest.
void BuildCityPassengers(const CityLayout& city) {
    city_passengers::BuildPassengerJob(city);
    city_passengers::BuildHomeless(city);
    city_passengers::BuildVictimJob(city);
}

}  // namespace drivetown
