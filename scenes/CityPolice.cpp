// The city's police: the panel and the posts, each on its lot of the city
// layout (CityLayout::FindLot), with a police car (light bar and horn) parked
// on the kerb and a policeman standing beside the lane.
#include "scenes/CityPolice.h"

#include <memory>
#include <string>

#include "content/sounds/SynthesizedSounds.h"
#include "interaction/devices/Horn.h"
#include "localization/LocalizableEntity.h"
#include "missions/police/PoliceBlinker.h"
#include "missions/police/PolicePost.h"
#include "missions/police/PoliceUI.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Clips.h"
#include "platform/animation/Figure.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/CityLayers.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_police {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Place;

// Builds the police side of the city: one screen panel, then a watched stretch of lane for each
// police lot that is found. BuildCityPolice makes the panel first, then walks the post numbers and
// hands each lot with its own settings to BuildPost. A post gets the limit, the fines and two
// spots, while the car and the policeman are given to it as build functions, so the models are not
// made while the post is put together. The panel's buttons call back into PoliceUI. The models'
// materials live in function statics and are shared between posts.
constexpr int kPanelOrder = 3;           // over the overlays, beside the mission panel
constexpr float kControlLength = 12.0f;  // the control zone along the lane, at the post's middle
// Height of both boxes of a post; the lot's own height is not used. The post object sits half of
// it, 2, above the lot, so whatever must stand on the ground goes at a local height of -2.
constexpr float kZoneHeight = 4.0f;
const dt::Vec4 kWarning{0.95f, 0.35f, 0.25f, 1.0f};

// Gives the text its localization id and returns the same text, so a call can wrap AddText inside
// an assignment. Call it once per text, since each call adds another component.
dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

GUIGroup* Group(dt::GameObject* object) {
    return object->AddComponent<GUIGroup>();
}

// ---- the panel

PoliceUI* BuildPanel() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Police panel", kPanelOrder);
    dt::Transform* root = canvas->transform();
    auto* panel = canvas->gameObject()->AddComponent<PoliceUI>();

    // At the left under the bonus button, clear of the switch row and the mission timer.
    dt::GameObject* approach = Place("Police approach", root, 20.0f, 380.0f, 280.0f, 110.0f);
    approach->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    // This group and stopUI below are separate parts under one canvas, so the approach panel and
    // the stop panel can be shown independently of each other.
    panel->ui = Group(approach);
    // Positions from here on are relative to the 280 by 110 panel. The indicator takes 12 to 48
    // across, which is why the texts begin at 60.
    dt::Transform* a = approach->transform();
    Localized(AddText(Place("Limit label", a, 60.0f, 70.0f, 210.0f, 32.0f), "", 20.0f), "police_speed_limit");
    panel->speedText = AddText(Place("Police limit", a, 60.0f, 40.0f, 100.0f, 34.0f), "", 30.0f);
    Localized(AddText(Place("Fine label", a, 160.0f, 70.0f, 110.0f, 32.0f), "", 20.0f), "police_fine");
    panel->priceText = AddText(Place("Police approach fine", a, 160.0f, 40.0f, 110.0f, 34.0f), "", 30.0f);
    panel->speedLimitText =
        Localized(AddText(Place("Police too fast", a, 60.0f, 6.0f, 210.0f, 30.0f), "", 22.0f, kWarning),
                  "police_too_fast");
    dt::GameObject* indicator = Place("Police speed indicator", a, 12.0f, 12.0f, 36.0f, 86.0f);
    panel->image = indicator->AddComponent<dt::Image>();
    // Green to yellow is spread over the first 85% of the range and yellow to red over the last
    // 15%, so the colour turns quickly close to the top. Both alpha keys are 1, which keeps the
    // indicator opaque throughout.
    panel->speedColorGradient.SetKeys({{dt::Vec3(0.3f, 0.9f, 0.4f), 0.0f},
                                       {dt::Vec3(0.95f, 0.85f, 0.2f), 0.85f},
                                       {dt::Vec3(0.95f, 0.25f, 0.2f), 1.0f}},
                                      {{1.0f, 0.0f}, {1.0f, 1.0f}});

    dt::GameObject* stop = Place("Police stop", root, 390.0f, 250.0f, 500.0f, 250.0f);
    stop->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    panel->stopUI = Group(stop);
    dt::Transform* s = stop->transform();
    Localized(AddText(Place("Title", s, 10.0f, 195.0f, 480.0f, 44.0f), "", 32.0f, kWarning, true),
              "police_stopped");
    panel->reasonText =
        AddText(Place("Police reason", s, 10.0f, 150.0f, 480.0f, 36.0f), "", 24.0f, scene_ui::kLight, true);
    Localized(AddText(Place("Fine label", s, 80.0f, 100.0f, 160.0f, 40.0f), "", 24.0f), "police_fine");
    panel->priceText = AddText(Place("Police fine", s, 250.0f, 100.0f, 170.0f, 40.0f), "", 32.0f,
                               dt::Vec4(1.0f, 0.85f, 0.3f, 1.0f));
    // The approach panel's fine follows its own text: the stop panel's is the one it sets.
    panel->speedLimitReasonTextId = "police_reason_speed";
    panel->hitPolicemanReasonTextId = "police_reason_hit";

    // The two buttons divide the 500 wide panel evenly: 20 to 240 for paying and 260 to 480 for
    // surrendering, with 20 left at each edge and between them.
    dt::GameObject* pay = Place("Pay fine", s, 20.0f, 16.0f, 220.0f, 64.0f);
    AddButton(pay, " ", 24.0f, dt::Vec4(0.25f, 0.55f, 0.3f, 0.9f));
    // The caption comes from the id, not from the string passed to AddButton. This relies on
    // AddButton making a child named "Label" that carries a Text.
    Localized(pay->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "police_pay");
    dt::GameObject* surrender = Place("Surrender", s, 260.0f, 16.0f, 220.0f, 64.0f);
    AddButton(surrender, " ", 24.0f, dt::Vec4(0.7f, 0.25f, 0.2f, 0.85f));
    Localized(surrender->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(),
              "police_surrender");

    // The listeners hold a Ref and look the panel up on each press, so a press after the panel is
    // gone does nothing instead of using a stale pointer.
    const dt::Ref<PoliceUI> ref(panel);
    pay->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (PoliceUI* p = ref.get()) p->OnPayButtonPressed();
    });
    surrender->GetComponent<dt::Button>()->onClick.AddListener([ref] {
        if (PoliceUI* p = ref.get()) p->OnSurrenderButtonPressed();
    });
    return panel;
}

// ---- the models

std::shared_ptr<dt::Material> Paint(const std::string& name, const dt::Vec4& color) {
    // Each call makes a new material, which is why the models below keep theirs in statics instead
    // of calling this for every car or man.
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    return material;
}

// Adds a drawn box and nothing more: there is no collider, so a part made here does not block or
// detect anything. The position is local to the parent, so a box hung on a joint moves with it.
void Box(const std::string& name, dt::Transform* parent, const dt::Vec3& at, const dt::Vec3& size,
         const std::shared_ptr<dt::Material>& material) {
    dt::GameObject* object = dt::GameObject::Create(name, parent);
    object->transform()->SetLocalPosition(at);
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(size));
    renderer->SetSharedMaterial(material);
}

// A parked police car: body, cabin, a light bar of a red and a blue flare,
// and the horn that sounds while the post holds a car.
dt::GameObject* BuildPoliceCar(dt::Transform* parent) {
    // Made on the first call and shared by every later car, so a change to either material shows
    // on all of them.
    static const auto white = Paint("Police white", dt::Vec4(0.93f, 0.94f, 0.96f, 1.0f));
    static const auto dark = Paint("Police dark", dt::Vec4(0.1f, 0.12f, 0.2f, 1.0f));
    dt::GameObject* car = dt::GameObject::Create("Police car", parent);
    dt::Transform* t = car->transform();
    // The parts stack by height: the body spans 0.25 to 0.95, the cabin 0.925 to 1.475, and the
    // bar, centred at 1.55 and 0.15 high, starts at 1.475, right on the roof. A taller cabin means
    // moving the bar too.
    Box("Body", t, dt::Vec3(0.0f, 0.6f, 0.0f), dt::Vec3(1.9f, 0.7f, 4.8f), white);
    Box("Cabin", t, dt::Vec3(0.0f, 1.2f, -0.2f), dt::Vec3(1.7f, 0.55f, 2.4f), dark);
    dt::GameObject* bar = dt::GameObject::Create("Light bar", t);
    bar->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.55f, -0.2f));
    Box("Bar", bar->transform(), dt::Vec3(0.0f), dt::Vec3(1.2f, 0.15f, 0.3f), dark);
    const dt::Vec4 colors[] = {dt::Vec4(1.0f, 0.15f, 0.1f, 1.0f), dt::Vec4(0.15f, 0.35f, 1.0f, 1.0f)};
    // Index 0 is the red flare at -0.4 and index 1 the blue one at 0.4, so the order of colors
    // matters. At 0.12 above the bar's centre both clear its top, which is at 0.075.
    for (int i = 0; i < 2; ++i) {
        dt::GameObject* flare = dt::GameObject::Create(i == 0 ? "Red flare" : "Blue flare", bar->transform());
        flare->transform()->SetLocalPosition(dt::Vec3(i == 0 ? -0.4f : 0.4f, 0.12f, 0.0f));
        auto* lens = flare->AddComponent<dt::LensFlare>();
        lens->color = colors[i];
        lens->brightness = 0.8f;
    }
    bar->AddComponent<PoliceBlinker>()->interval = 0.35f;
    dt::GameObject* horn = dt::GameObject::Create("Police horn", t);
    auto* source = horn->AddComponent<dt::AudioSource>();
    source->SetClip(SynthesizedSounds::Siren());
    // The siren must not start as the car is spawned; sounding it is left to the Horn, which sits
    // on the same object as the source.
    source->playOnCreation = false;
    source->spatialBlend = 1.0f;
    horn->AddComponent<Horn>();
    return car;
}

// A policeman: a jointed figure in uniform, standing (stage 0) or waving the
// car down (stage 1).
dt::GameObject* BuildPoliceman(dt::Transform* parent) {
    static const auto uniform = Paint("Police uniform", dt::Vec4(0.12f, 0.16f, 0.32f, 1.0f));
    static const auto skin = Paint("Police skin", dt::Vec4(0.85f, 0.68f, 0.55f, 1.0f));
    dt::GameObject* man = dt::GameObject::Create("Policeman", parent);
    auto* figure = man->AddComponent<dt::JointedFigure>();
    // The figure has to be built before the loop below asks it for joints. Its height matches the
    // body collider further down, so change the two together.
    figure->Build(1.8f);
    struct Part {
        dt::Joint joint;
        dt::Vec3 at, size;
        bool skin;
    };
    const Part parts[] = {
        {dt::Joint::Spine, dt::Vec3(0.0f, 0.25f, 0.0f), dt::Vec3(0.42f, 0.55f, 0.24f), false},
        {dt::Joint::Head, dt::Vec3(0.0f, 0.12f, 0.0f), dt::Vec3(0.22f, 0.24f, 0.22f), true},
        {dt::Joint::UpperArmLeft, dt::Vec3(0.0f, -0.15f, 0.0f), dt::Vec3(0.1f, 0.3f, 0.1f), false},
        {dt::Joint::ForearmLeft, dt::Vec3(0.0f, -0.13f, 0.0f), dt::Vec3(0.09f, 0.28f, 0.09f), false},
        {dt::Joint::UpperArmRight, dt::Vec3(0.0f, -0.15f, 0.0f), dt::Vec3(0.1f, 0.3f, 0.1f), false},
        {dt::Joint::ForearmRight, dt::Vec3(0.0f, -0.13f, 0.0f), dt::Vec3(0.09f, 0.28f, 0.09f), false},
        {dt::Joint::ThighLeft, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.14f, 0.44f, 0.14f), false},
        {dt::Joint::ShinLeft, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.12f, 0.44f, 0.12f), false},
        {dt::Joint::ThighRight, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.14f, 0.44f, 0.14f), false},
        {dt::Joint::ShinRight, dt::Vec3(0.0f, -0.22f, 0.0f), dt::Vec3(0.12f, 0.44f, 0.12f), false},
    };
    // A joint the figure lacks only costs its own box. Limb boxes are offset downwards by about
    // half their length: a thigh 0.44 long at -0.22 runs from the joint to -0.44.
    for (const Part& part : parts)
        if (dt::Transform* joint = figure->joint(part.joint))
            Box("Look", joint, part.at, part.size, part.skin ? skin : uniform);
    auto* animator = man->AddComponent<dt::Animator>();
    animator->AddInt(Policeman::kStageParameter);
    // The transitions refer to states by these returned indices, so the states are added first.
    const int standing = animator->AddState("standing", dt::clips::Idle());
    const int waving = animator->AddState("waving down", dt::clips::Strike());
    using Op = dt::Animator::Condition::Op;
    const std::uint32_t stage = dt::Animator::Hash(Policeman::kStageParameter);
    // Both transitions start from any state, so the stage number alone decides the pose. A stage
    // other than 0 or 1 matches neither condition and leaves the current pose running.
    animator->AddTransition({dt::Animator::kAnyState, waving, {{stage, Op::Equals, 1.0f}}, 0.2f});
    animator->AddTransition({dt::Animator::kAnyState, standing, {{stage, Op::Equals, 0.0f}}, 0.3f});
    animator->SetFigure(figure);
    // A body the walking player's weapons can reach.
    dt::GameObject* body = dt::GameObject::Create("Policeman body", man->transform());
    // With a height of 1.8, a centre at 0.9 makes the box reach from the feet to the top of the
    // head.
    body->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.9f, 0.0f));
    body->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.5f, 1.8f, 0.4f));
    man->AddComponent<Policeman>();
    return man;
}

// ---- the posts

dt::Transform* Spot(const std::string& name, dt::Transform* post, const dt::Vec3& local, float yaw) {
    dt::GameObject* spot = dt::GameObject::Create(name, post);
    // Position and yaw are both local to the post, so the spots turn with the lane when a lot has
    // another heading.
    spot->transform()->SetLocalPosition(local);
    spot->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, yaw, 0.0f));
    return spot->transform();
}

// Builds one post on its lot: the whole lot is the watched zone, and a shorter control zone lies
// in its middle. The object's local z runs along the lane and its local x across it, towards the
// kerb.
void BuildPost(const CityLot& lot, const CityPolicePostSettings& settings, float streetWidth) {
    dt::GameObject* object = dt::GameObject::Create("Police post " + lot.name);
    // Kept inactive until the limit, the fines, the spots, the templates and the control zone are
    // all in place; switching it on is the last step.
    object->SetActive(false);
    object->SetLayer(city_layers::kPickups);
    object->transform()->SetPosition(lot.center + dt::Vec3(0.0f, kZoneHeight * 0.5f, 0.0f));
    object->transform()->SetEulerAngles(dt::Vec3(0.0f, lot.yawDegrees, 0.0f));
    // The lane the post watches, along its length.
    object->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(lot.size.x, kZoneHeight, lot.size.z));
    auto* post = object->AddComponent<PolicePost>();
    post->limitSpeed = settings.limitKmh;
    post->speedLimitTicket = settings.speedingFine;
    post->hitPolicemanTicket = settings.hitFine;
    // Only the car layer is in the mask; traffic has a layer of its own and is left out.
    post->mask = city_layers::Mask(city_layers::kCar);
    // From the lane's centre (a quarter of the street right of its middle) to the kerb.
    const float toKerb = streetWidth * 0.25f;
    // With a street 12 wide, toKerb is 3, so the car stands 4.6 from the lane's centre and the
    // policeman 3.8. Lengthwise the car is at 12, beyond the control zone, which ends at 6.
    post->carSpawn = Spot("Police car spot", object->transform(),
                          dt::Vec3(toKerb + 1.6f, -kZoneHeight * 0.5f, kControlLength), 0.0f);
    post->cars.push_back(dt::Template{"Police car", BuildPoliceCar});
    post->policemanSpawn = Spot("Policeman spot", object->transform(),
                                dt::Vec3(toKerb + 0.8f, -kZoneHeight * 0.5f, 2.0f), -90.0f);
    post->policemans.push_back(dt::Template{"Policeman", BuildPoliceman});
    // As a child with no offset, the control zone shares the post's centre and heading. It is as
    // wide as the lot but only 12 long, 6 to each side of the middle.
    dt::GameObject* control = dt::GameObject::Create("Police control " + lot.name, object->transform());
    control->SetLayer(city_layers::kPickups);
    control->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(lot.size.x, kZoneHeight, kControlLength));
    control->AddComponent<PolicePostTrigger>();
    object->SetActive(true);
}

}  // namespace city_police

void BuildCityPolice(const CityLayout& city) {
    city_police::BuildPanel();
    for (int i = 0; i < CityLayout::kPolicePostCount; ++i) {
        // Lot names count from 1 and the settings from 0: the lot numbered 1 takes entry 0, a
        // limit of 20 km/h with fines of 100 and 500.
        const std::string name = std::string(CityLayout::kPolicePostPrefix) + std::to_string(i + 1);
        const CityLot* lot = city.FindLot(name);
        if (!lot) {
            // A missing lot drops just this post. The others keep their own settings, because the
            // index follows the post number and not the number of lots found.
            dt::Log::Warning("City: no lot " + name + " for a police post");
            continue;
        }
        city_police::BuildPost(*lot, kCityPolicePosts[i], city.settings.streetWidth);
    }
}

}  // namespace drivetown
