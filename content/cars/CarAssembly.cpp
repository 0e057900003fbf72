/*
 * Builds complete cars from a bare model and registers a named template for each kind of car,
 * wheel and spoiler. BuildGameCar starts from the model's object tree and hangs behaviour on it in
 * stages: opening parts, seat, fuel, lights, devices, sounds, tuning, then the online pieces if
 * asked for. The stages meet through the tree itself, finding pivots, lamps and control places by
 * name and earlier components by GetComponent, so both the names and the order of the stages
 * matter. Garage cars take a shorter path, with opening parts and tuning only. All cars draw on
 * one shared set of sound clips.
 */
#include "content/cars/CarAssembly.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/sounds/SynthesizedSounds.h"
#include "interaction/devices/CarLights.h"
#include "interaction/devices/Horn.h"
#include "interaction/devices/MusicPlayer.h"
#include "interaction/devices/Siren.h"
#include "interaction/devices/Trunk.h"
#include "interaction/objects/CarPartType.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/objects/InteractiveSound.h"
#include "interaction/touch/ButtonThumbs.h"
#include "interaction/touch/Dashboard.h"
#include "interaction/touch/ToggleThumbs.h"
#include "online/ProfileHolder.h"
#include "online/car/NetworkCarController.h"
#include "online/car/NetworkConditionManager.h"
#include "online/car/NetworkWheels.h"
#include "platform/audio/AudioSource.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Gradient.h"
#include "platform/vehicle/VehicleBodySounds.h"
#include "platform/vehicle/VehicleEngineSound.h"
#include "platform/vehicle/VehiclePlayerInput.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "platform/vehicle/cameras/VehicleCameraSettings.h"
#include "platform/vehicle/cameras/WheelCamera.h"
#include "tuning/controller/CarDoorHolder.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/fuel/Gasoline.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/parts/CarPart.h"
#include "vehicle/player/EnterExitCar.h"

namespace drivetown {

namespace {

using dt::Vec3;
using dt::Vec4;
using Names = CarModelNames;

// The radius is the same for outside and cabin controls; CabinThumb changes only the layer and the
// scale.
constexpr float kThumbRadius = 0.3f;
// On screen the controls are hints over the car: small enough that the front
// and rear door controls, one behind the other seen from the chase view, leave
// each other's centre free.
constexpr float kThumbScale = 0.7f;
// Replaces the scale of 0.7 that Thumb has already set, for controls on the cabin layer.
constexpr float kCabinThumbScale = 0.55f;

// Each clip is made by its member initialiser, so constructing one Sounds object makes the whole
// set.
struct Sounds {
    dt::AudioClipPtr doorOpen = SynthesizedSounds::DoorOpen();
    dt::AudioClipPtr doorClose = SynthesizedSounds::DoorClose();
    dt::AudioClipPtr horn = SynthesizedSounds::Horn();
    dt::AudioClipPtr siren = SynthesizedSounds::Siren();
    dt::AudioClipPtr indicatorTick = SynthesizedSounds::IndicatorTick();
    dt::AudioClipPtr engine = SynthesizedSounds::EngineLoop();
    dt::AudioClipPtr engineLow = SynthesizedSounds::EngineLowLoop();
    dt::AudioClipPtr engineHigh = SynthesizedSounds::EngineHighLoop();
    dt::AudioClipPtr wind = SynthesizedSounds::WindLoop();
    dt::AudioClipPtr impact = SynthesizedSounds::Impact();
    dt::AudioClipPtr squeal = SynthesizedSounds::TyreSqueal();
    std::vector<dt::AudioClipPtr> music = SynthesizedSounds::MusicLoops();
};

// The set is made on the first call and kept for the rest of the run, so later cars reuse the same
// clips instead of synthesizing them again. The reference stays valid, which lets callers hold it
// while they build.
const Sounds& SharedSounds() {
    static const Sounds sounds;
    return sounds;
}

// Goes down one level of children per name and gives null as soon as a step is missing; later
// names are then skipped. An empty path gives the root, which must not be null. Callers that test
// the result treat the piece as optional; those that use it at once require the model to have it.
dt::GameObject* Find(dt::GameObject* root, std::initializer_list<const char*> path) {
    dt::Transform* t = root->transform();
    for (const char* name : path) {
        t = t ? t->FindChild(name) : nullptr;
    }
    return t ? t->gameObject() : nullptr;
}

// How each openable part opens: its type, its pivot, its opened pose relative
// to the closed one, and its touch control.
struct Opening {
    CarPartType type;
    const char* pivot;
    Vec3 rotation;  // Euler degrees of the opened pivot
    // Name of the control's place under the thumbs node; a model without that place keeps the part
    // but gets no touch control for it.
    const char* thumb;
};

// Left doors swing their rear edge out to -x, right ones to +x; the hood
// lifts its front, the trunk lid its rear, the pickup's tailgate drops back.
const Opening kOpenings[] = {
    {CarPartType::DOOR_FL, Names::kDoorFL, Vec3(0.0f, 62.0f, 0.0f), "Thumb Door FL"},
    {CarPartType::DOOR_FR, Names::kDoorFR, Vec3(0.0f, -62.0f, 0.0f), "Thumb Door FR"},
    {CarPartType::DOOR_RL, Names::kDoorRL, Vec3(0.0f, 62.0f, 0.0f), "Thumb Door RL"},
    {CarPartType::DOOR_RR, Names::kDoorRR, Vec3(0.0f, -62.0f, 0.0f), "Thumb Door RR"},
    {CarPartType::HOOD, Names::kHood, Vec3(-50.0f, 0.0f, 0.0f), "Thumb Hood"},
    {CarPartType::TRUNK, Names::kTrunk, Vec3(60.0f, 0.0f, 0.0f), "Thumb Trunk"},
    {CarPartType::GAS_TANK, Names::kGasCap, Vec3(0.0f, -80.0f, 0.0f), "Thumb Gas Cap"},
};

// The door name serves twice: as a step in the path to the window, and to find the door part that
// the window is linked to.
struct WindowOf {
    const char* door;
    const char* window;
    CarPartType type;
};
const WindowOf kWindows[] = {
    {Names::kDoorFL, "Window FL", CarPartType::WINDOW_FL},
    {Names::kDoorFR, "Window FR", CarPartType::WINDOW_FR},
    {Names::kDoorRL, "Window RL", CarPartType::WINDOW_RL},
    {Names::kDoorRR, "Window RR", CarPartType::WINDOW_RR},
};

// A touch control's place: on a thumb layer, with the trigger sphere's radius.
template <class T>
T* Thumb(dt::GameObject* place, int layer = CarAssembly::kThumbLayer) {
    place->SetLayer(layer);
    auto* sphere = place->AddComponent<dt::SphereCollider>();
    // A trigger reports overlaps without pushing bodies, so the control's sphere does not act as a
    // solid lump on the car.
    sphere->SetTrigger(true);
    sphere->SetRadius(kThumbRadius);
    T* thumb = place->AddComponent<T>();
    thumb->scale = kThumbScale;
    return thumb;
}

// Goes through Thumb first and overwrites the scale afterwards; in the other order Thumb would put
// 0.7 back.
template <class T>
T* CabinThumb(dt::GameObject* place) {
    T* thumb = Thumb<T>(place, CarAssembly::kCabinThumbLayer);
    thumb->scale = kCabinThumbScale;
    return thumb;
}

// Makes the object an openable part of the given type but gives it no movement yet. The caller has
// to choose rotation (pivots) or sliding (windows) and set the target. Doors and windows get the
// same time value here, so a linked pair is set up alike.
InteractiveCarPart* Openable(dt::GameObject* pivot, CarPartType type) {
    auto* interactive = pivot->AddComponent<InteractiveCarPart>();
    interactive->time = 0.6f;
    pivot->AddComponent<CarPart>()->type = type;
    return interactive;
}

// Works in two passes, and the order counts: the first puts an InteractiveCarPart on each door,
// the second looks that component up to link the window to it. Parts missing from the model are
// skipped in both passes.
void AddParts(dt::GameObject* car, bool isGarage) {
    const Sounds& sounds = SharedSounds();
    for (const Opening& opening : kOpenings) {
        dt::GameObject* pivot = Find(car, {Names::kParts, opening.pivot});
        if (!pivot) continue;  // a two-door car has no rear doors
        InteractiveCarPart* interactive = Openable(pivot, opening.type);
        interactive->rotateOnInteract = true;
        interactive->targetLocalRotation = opening.rotation;
        if (opening.type == CarPartType::DOOR_FL || opening.type == CarPartType::DOOR_FR ||
            opening.type == CarPartType::DOOR_RL || opening.type == CarPartType::DOOR_RR)
            pivot->AddComponent<CarDoorHolder>();
        // The gas cap turns like the other pivots but gets no door sounds.
        if (opening.type != CarPartType::GAS_TANK) {
            auto* sound = pivot->AddComponent<InteractiveSound>();
            sound->open = sounds.doorOpen;
            sound->close = sounds.doorClose;
        }
        // Skipped only after the movement, door holder and sounds are set up, so a garage car's
        // parts can still be opened by code but have no touch controls.
        if (isGarage) continue;
        if (dt::GameObject* place = Find(car, {Names::kThumbs, opening.thumb}))
            Thumb<CarPartThumb>(place)->attachedObject = interactive;
    }
    // Each window slides down into its door by its own height and opens with the door.
    for (const WindowOf& w : kWindows) {
        // Null covers both a car without this door and a door without a window, since the search
        // stops at the first missing step.
        dt::GameObject* window = Find(car, {Names::kParts, w.door, w.window});
        if (!window) continue;
        InteractiveCarPart* interactive = Openable(window, w.type);
        interactive->moveOnInteract = true;
        // The panel's local y is taken as half the window's height, so it is doubled: a panel at
        // 0.2 means a window 0.4 high. Each window must have a panel child, as it is used without
        // a test.
        const float height = 2.0f * window->transform()->FindChild(Names::kPanel)->localPosition().y;
        // The target is a position in the door's space, measured from where the window stands now,
        // so the window must still be closed here. Only nine tenths of the height are used: a 0.4
        // window at y 0.5 ends at 0.14.
        interactive->targetLocalPosition =
            window->transform()->localPosition() - Vec3(0.0f, height * 0.9f, 0.0f);
        // No test for null is needed: the window was found beneath this door, and the first pass
        // gave each of the four doors listed in both tables its InteractiveCarPart.
        Find(car, {Names::kParts, w.door})
            ->GetComponent<InteractiveCarPart>()
            ->linkParts.push_back(interactive);
    }
}

// Sorts a lamp by the start of its name; rfind with position 0 can match only at the beginning, so
// whatever follows, such as a side, does not matter. A name with none of the four prefixes counts
// as an indicator, so a new kind of lamp needs its own line here.
CarLightType LampType(const std::string& name) {
    if (name.rfind(Names::kHeadLight, 0) == 0) return CarLightType::HeadLight;
    if (name.rfind(Names::kBrakeLight, 0) == 0) return CarLightType::BrakeLight;
    if (name.rfind(Names::kReverseLight, 0) == 0) return CarLightType::ReverseLight;
    if (name.rfind(Names::kRunningLight, 0) == 0) return CarLightType::RunningLight;
    return CarLightType::Indicator;
}

// The colour at the lit end of the lamp's gradient, also used for the headlight beam. The return
// after the switch is reached only by a value outside the listed types and gives white.
Vec4 LampColor(CarLightType type) {
    switch (type) {
        case CarLightType::HeadLight:
            return Vec4(1.0f, 0.97f, 0.85f, 1.0f);
        case CarLightType::BrakeLight:
            return Vec4(1.0f, 0.05f, 0.03f, 1.0f);
        case CarLightType::ReverseLight:
            return Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        case CarLightType::RunningLight:
            return Vec4(0.9f, 0.9f, 0.85f, 1.0f);
        case CarLightType::Indicator:
            return Vec4(1.0f, 0.55f, 0.0f, 1.0f);
    }
    return Vec4(1.0f);
}

// Gives each lamp its light component, then builds the two tail strips from the brake and rear
// indicator lamps collected on the way. The model must have at least two of each, because the
// strips take entries 0 and 1 without checking the size.
void AddLights(dt::GameObject* car, const CarModelTraits& traits) {
    dt::GameObject* lights = Find(car, {Names::kLights});
    std::vector<CarLightGeneric*> brakes, rearIndicators;
    // Copied first: the tail clusters below are added to the same parent.
    std::vector<dt::GameObject*> lamps;
    for (int i = 0; i < lights->transform()->childCount(); ++i)
        lamps.push_back(lights->transform()->GetChild(i)->gameObject());
    for (dt::GameObject* lamp : lamps) {
        const CarLightType type = LampType(lamp->name());
        auto* light = lamp->AddComponent<CarLightGeneric>();
        light->lightType = type;
        EmissiveRenderer emission;
        emission.renderer = lamp->GetComponent<dt::MeshRenderer>();
        // Runs from opaque black to the lamp's colour, so the unlit end adds no glow and alpha
        // stays at 1 throughout.
        emission.color = dt::Gradient::Between(Vec4(0.0f, 0.0f, 0.0f, 1.0f), LampColor(type));
        light->emitRenderers.push_back(emission);
        if (type == CarLightType::HeadLight) {
            auto* beam = dt::GameObject::Create("Beam", lamp->transform())->AddComponent<dt::Light>();
            beam->type = dt::LightType::Spot;
            beam->range = 40.0f;
            beam->spotAngle = 60.0f;
            beam->color = LampColor(type);
            // The beam starts dark; it lights nothing until its intensity is raised.
            beam->intensity = 0.0f;
        }
        if (type == CarLightType::BrakeLight) brakes.push_back(light);
        // Picked by name rather than by type, because the Indicator type does not say whether a
        // lamp is at the front or the rear.
        if (lamp->name().rfind(Names::kIndicatorRear, 0) == 0) rearIndicators.push_back(light);
    }
    // One tail strip per side shares the brake and rear indicator lamps of its
    // side (the model makes the left lamp of each pair first: index 0 is left).
    const auto strip = std::make_shared<dt::Material>("Standard", traits.name + " Tail Strip");
    // Made once per car, outside the loop, so the left and right strips share this dark red
    // material.
    strip->SetColor(Vec4(0.3f, 0.02f, 0.02f, 1.0f));
    for (int side = 0; side < 2; ++side) {
        dt::GameObject* cluster =
            dt::GameObject::Create(side == 0 ? "Tail Cluster L" : "Tail Cluster R", lights->transform());
        const Vec3 brake = brakes[static_cast<std::size_t>(side)]->transform()->localPosition();
        // Left is -x, so the signs move each strip towards the middle of the car and a little
        // below its lamp: a left lamp at x -0.7 puts the strip at -0.58, a right one at 0.7 puts
        // it at 0.58.
        cluster->transform()->SetLocalPosition(brake + Vec3(side == 0 ? 0.12f : -0.12f, -0.06f, 0.0f));
        auto* renderer = cluster->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Box(Vec3(0.3f, 0.03f, 0.03f)));
        renderer->SetSharedMaterial(strip);
        auto* mix = cluster->AddComponent<CarLightEmission>();
        // Each entry ties one lamp to its own gradient, so the same strip can show red for braking
        // and orange for indicating. The entries point at the lamps' light components, which must
        // stay alive as long as the strip uses them.
        mix->lightConfigs.push_back(
            {brakes[static_cast<std::size_t>(side)],
             dt::Gradient::Between(Vec4(0.0f, 0.0f, 0.0f, 1.0f), LampColor(CarLightType::BrakeLight))});
        mix->lightConfigs.push_back(
            {rearIndicators[static_cast<std::size_t>(side)],
             dt::Gradient::Between(Vec4(0.0f, 0.0f, 0.0f, 1.0f), LampColor(CarLightType::Indicator))});
    }
    // The model already carries this source; only the clip is filled in here.
    auto* tick = Find(car, {Names::kAudioSources, Names::kIndicatorSound})->GetComponent<dt::AudioSource>();
    tick->SetClip(SharedSounds().indicatorTick);
}

// Adds a fully spatial source that stays silent until something plays it. The clip may be null, as
// for the radio, whose tracks come from its playlist.
dt::AudioSource* Source(dt::GameObject* object, const dt::AudioClipPtr& clip, bool loop) {
    auto* source = object->AddComponent<dt::AudioSource>();
    source->SetClip(clip);
    source->loop = loop;
    source->playOnCreation = false;
    source->spatialBlend = 1.0f;
    return source;
}

// Horn, radio and siren each follow one pattern: an AudioSource is put on an object, then the
// device that goes with it is added to that same object or its parent. The dashboard is placed
// last, relative to the radio.
void AddDevices(dt::GameObject* car, const CarModelTraits& traits) {
    const Sounds& sounds = SharedSounds();
    dt::GameObject* hornObject = Find(car, {Names::kHorn});
    Source(hornObject, sounds.horn, false);
    hornObject->AddComponent<Horn>();
    // The dashboard's controls are for the driver: on their own layer, which the
    // walking player's scan does not see through the glass, and smaller, so
    // they do not cover the driver's door control seen from the chase view.
    CabinThumb<HornThumb>(Find(car, {Names::kThumbs, "Thumb Horn"}));

    dt::GameObject* radio = Find(car, {Names::kRadio});
    Source(radio, nullptr, false);
    auto* music = radio->AddComponent<MusicPlayer>();
    music->playlist = sounds.music;
    music->time = 0.1f;
    CabinThumb<InteractiveMusicThumb>(Find(car, {Names::kThumbs, "Thumb Radio"}))->attachedObject = music;
    CabinThumb<EmergencyThumb>(Find(car, {Names::kThumbs, "Thumb Emergency"}));

    dt::GameObject* slots = Find(car, {Names::kTrunkSlots});
    slots->AddComponent<TrunkController>();
    // The model decides how many slots there are; each child becomes one TrunkItem. Only
    // components are added, so the child count stays fixed during the loop.
    for (int i = 0; i < slots->transform()->childCount(); ++i)
        slots->transform()->GetChild(i)->gameObject()->AddComponent<TrunkItem>();

    // Only models with this trait need a siren node. The looping source and its Horn sit on a
    // child object, while the Siren sits on the node itself and is handed the same clip.
    if (traits.sirenBar) {
        dt::GameObject* sirenObject = Find(car, {Names::kSiren});
        dt::GameObject* sound = dt::GameObject::Create("Siren Sound", sirenObject->transform());
        Source(sound, sounds.siren, true);
        sound->AddComponent<Horn>();
        sirenObject->AddComponent<Siren>()->hornClip = sounds.siren;
    }

    // Needles on the dashboard, turned by the car's rpm and speed.
    dt::GameObject* radioPlace = Find(car, {Names::kRadio});
    dt::GameObject* panel = dt::GameObject::Create("Dashboard", car->transform());
    // The radio and the panel are both direct children of the car, so the radio's local position
    // can be used for the panel unchanged: the panel lands 0.35 to the left and 0.05 above it.
    panel->transform()->SetLocalPosition(radioPlace->transform()->localPosition() +
                                         Vec3(-0.35f, 0.05f, 0.0f));
    const auto needleMaterial = std::make_shared<dt::Material>("Standard", "Needle");
    needleMaterial->SetColor(Vec4(0.9f, 0.2f, 0.1f, 1.0f));
    auto* dashboard = panel->AddComponent<Dashboard>();
    // The tuples carry pointers to the dashboard's own gauges, so the copies made by the loop
    // still write into the real rpm and speed fields.
    for (auto [name, x, gauge] : {std::tuple{"Rpm Needle", -0.08f, &dashboard->rpm},
                                  std::tuple{"Speed Needle", 0.08f, &dashboard->speed}}) {
        dt::GameObject* needle = dt::GameObject::Create(name, panel->transform());
        needle->transform()->SetLocalPosition(Vec3(x, 0.0f, 0.0f));
        auto* renderer = needle->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Box(Vec3(0.005f, 0.05f, 0.003f)));
        renderer->SetSharedMaterial(needleMaterial);
        gauge->transform = needle->transform();
        // The minimum is larger than the maximum on purpose of direction: the angle falls as the
        // reading rises, over a sweep of 240 degrees whose middle, 0, is the needle as built.
        gauge->minAngle = 120.0f;
        gauge->maxAngle = -120.0f;
    }
}

// The networked copy's own parts: its record of lights and sounds, its body
// and wheels across the room, and its owner's name. The owner's copy drives
// (controller, input, wheel visuals, the seat); every copy leaves the fuel
// alone, since nobody refuels during online play.
void AddNetworkParts(dt::GameObject* car) {
    auto* condition = car->AddComponent<NetworkConditionManager>();
    // A replica squeals while its owner brakes (the owner's own tyres squeal by their slip).
    dt::GameObject* squeal =
        dt::GameObject::Create(CarAssembly::kBrakeSqueal, Find(car, {Names::kAudioSources})->transform());
    // Set to loop but not started, so the squeal is silent until the condition manager's side
    // plays it.
    condition->brakeSource = Source(squeal, SharedSounds().squeal, true);
    auto* body = car->AddComponent<NetworkCarController>();
    // GetComponent sees only what is already on the car, and a missing component is left out
    // without any error. A driving component added to the car after this point would therefore not
    // be on the owner-only list.
    for (dt::Component* c : std::initializer_list<dt::Component*>{
             car->GetComponent<dt::VehicleController>(), car->GetComponent<dt::VehiclePlayerInput>(),
             car->GetComponent<CarWheelVisuals>(), car->GetComponent<EnterExitCar>()})
        if (c) body->ownerOnly.emplace_back(c);
    if (auto* tank = car->GetComponent<Gasoline>()) body->offlineOnly.emplace_back(tank);
    auto* wheels = car->AddComponent<NetworkWheels>();
    if (dt::Transform* holder = car->transform()->FindChild(Names::kWheels))
        for (std::size_t i = 0; const char* name : {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"}) {
            // The index moves on even when a wheel is missing, so slots keep their meaning: 0
            // front left, 1 front right, 2 rear left, 3 rear right. Without "Wheel FR", slot 1 is
            // not written and the rear left wheel still goes to slot 2.
            if (dt::Transform* w = holder->FindChild(name)) wheels->wheels[i] = w->gameObject();
            ++i;
        }
    car->AddComponent<ProfileHolder>();
}

}  // namespace

// Assembles a drivable car under the given parent; plain, AI and online templates all come through
// here, so a change affects all three. The network flag adds the view right after the model and
// the remaining online parts near the end.
dt::GameObject* CarAssembly::BuildGameCar(const CarModelTraits& traits, dt::Transform* parent,
                                          bool networked) {
    dt::GameObject* car = CarModels::Build(traits, parent, true);
    if (networked) car->AddComponent<dt::NetworkView>();
    AddParts(car, false);
    // The car's box in the pedestrians' navigation mesh, cut out while it stands (CarBehaviour).
    auto* obstacle = car->AddComponent<dt::NavMeshObstacle>();
    obstacle->size = traits.size;
    // The car's origin is at ground level, so the box is raised by half its height: a car 1.4 high
    // gets its centre at 0.7 and a box from 0 to 1.4.
    obstacle->center = Vec3(0.0f, traits.size.y * 0.5f, 0.0f);
    car->AddComponent<CarBehaviour>();
    auto* seat = car->AddComponent<EnterExitCar>();
    seat->getOutPosition = Find(car, {Names::kGetOut})->transform();

    auto* tank = car->AddComponent<Gasoline>();
    // The tank, the odometer and the tuning controller all receive the same id, so what they keep
    // refers to the same car.
    tank->carId = traits.carId;
    tank->pistolPosition = Find(car, {Names::kParts, Names::kGasCap})->transform();
    car->AddComponent<Odometer>()->carId = traits.carId;

    AddLights(car, traits);
    AddDevices(car, traits);
    // The driver's input (keys, game controller, on-screen pedals) and the
    // engine's voice; both stay quiet while nobody drives.
    car->AddComponent<dt::VehiclePlayerInput>();
    // The clips are given by position: the plain loop first, then the low one, then the high one.
    car->AddComponent<dt::VehicleEngineSound>()->clips = {SharedSounds().engine, SharedSounds().engineLow,
                                                          SharedSounds().engineHigh};
    auto* body = car->AddComponent<dt::VehicleBodySounds>();
    body->windClip = SharedSounds().wind;
    body->impactClip = SharedSounds().impact;
    body->squealClip = SharedSounds().squeal;

    // Last, so that it finds every piece it tunes.
    car->AddComponent<TuningController>()->carId = traits.carId;

    // Has to follow the seat, the fuel tank and the player input, because it collects those
    // components from the car.
    if (networked) AddNetworkParts(car);

    Find(car, {Names::kCameraMounts, Names::kHoodCamera})->AddComponent<dt::HoodCamera>();
    Find(car, {Names::kCameraMounts, Names::kWheelCamera})->AddComponent<dt::WheelCamera>();
    auto* framing = car->AddComponent<dt::VehicleCameraSettings>();
    framing->distance = traits.cameraDistance;
    framing->height = traits.cameraHeight;
    return car;
}

// Registers functions, not finished cars: each builder runs only when its template is asked for.
// Every car model yields four names, the plain one and the same name with " AI", " Garage" or "
// Online" added, so code that spawns a car by name depends on these exact endings.
void CarAssembly::RegisterTemplates() {
    CarModels::RegisterMaterials();
    for (const CarModels::WheelModel& wheel : CarModels::Wheels()) {
        const CarModels::WheelModel* model = &wheel;  // the list lives for the whole run
        CarTemplates::Register(
            {wheel.name, [model](dt::Transform* parent) { return CarModels::BuildWheel(*model, parent); }});
    }
    CarTemplates::Register(
        {"Spoiler Wing", [](dt::Transform* parent) { return CarModels::BuildSpoilerWing(parent); }});
    for (const CarModelTraits& traits : CarModels::All()) {
        const CarModelTraits* model = &traits;  // the list lives for the whole run
        CarTemplates::Register(
            {traits.name, [model](dt::Transform* parent) { return BuildGameCar(*model, parent); }});
        // Built exactly like the plain car; only the registered name differs.
        CarTemplates::Register(
            {traits.name + " AI", [model](dt::Transform* parent) { return BuildGameCar(*model, parent); }});
        // The garage car skips BuildGameCar, so it has no seat, fuel, lights, devices or cameras
        // added. The opening parts still come before the tuning controller, as in the full car.
        CarTemplates::Register({traits.name + " Garage", [model](dt::Transform* parent) {
                                    dt::GameObject* car = CarModels::Build(*model, parent, false);
                                    AddParts(car, true);
                                    car->AddComponent<TuningController>()->carId = model->carId;
                                    return car;
                                }});
        // Goes to the network client's own list instead of CarTemplates, and passes true so that
        // the car gets its network view and online parts.
        dt::NetClient::Shared().RegisterTemplate({traits.name + " Online", [model](dt::Transform* parent) {
                                                      return BuildGameCar(*model, parent, true);
                                                  }});
    }
}

}  // namespace drivetown
