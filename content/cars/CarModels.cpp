#include "content/cars/CarModels.h"

#include <cmath>
#include <memory>
#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "tuning/MaterialPainter.h"
#include "tuning/TuningMarkers.h"

namespace drivetown {

namespace {

using dt::Vec3;
using dt::Vec4;
using Names = CarModelNames;

// Where the road is below the chassis origin of a car at rest.
constexpr float kGroundY = -0.155f;
const char* const kWheelNames[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};

std::shared_ptr<dt::Material> Paint(const std::string& name, const Vec4& color) {
    auto material = std::make_shared<dt::Material>("Standard", name);
    material->SetColor(color);
    return material;
}

dt::GameObject* Child(const char* name, dt::GameObject* parent, const Vec3& localPosition = Vec3(0.0f)) {
    dt::GameObject* child = dt::GameObject::Create(name, parent->transform());
    child->transform()->SetLocalPosition(localPosition);
    return child;
}

// A box mesh of `size` centred at `center` of `object`, in `material`.
void Box(dt::GameObject* object, const Vec3& size, const std::shared_ptr<dt::Material>& material,
         const Vec3& center = Vec3(0.0f)) {
    dt::GameObject* shape = object;
    if (center != Vec3(0.0f)) shape = Child("Mesh", object, center);
    auto* renderer = shape->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(size));
    renderer->SetSharedMaterial(material);
}

void Collide(dt::GameObject* object, const Vec3& size, bool withPhysics) {
    object->SetLayer(CarModels::kCarLayer);
    if (!withPhysics) return;
    object->AddComponent<dt::BoxCollider>()->SetSize(size);
}

// The heights and spans of a car's body, from its traits.
struct Frame {
    float width, length;
    float bodyBottom, bodyTop, roof;
    float cabinFront, cabinRear;
};

Frame FrameOf(const CarModelTraits& traits) {
    Frame f{};
    f.width = traits.size.x;
    f.length = traits.size.z;
    const float clearance =
        traits.pickupBed || traits.size.y > 1.7f ? 0.38f : (traits.size.y < 1.3f ? 0.2f : 0.27f);
    f.bodyBottom = kGroundY + clearance;
    f.roof = kGroundY + traits.size.y;
    f.bodyTop = f.bodyBottom + (f.roof - f.bodyBottom) * 0.5f;
    const float cabinLength = traits.size.z * (traits.fourDoors ? 0.5f : 0.4f);
    const float cabinCenter = traits.pickupBed ? f.length * 0.1f : -f.length * 0.05f;
    f.cabinFront = cabinCenter + cabinLength * 0.5f;
    f.cabinRear = cabinCenter - cabinLength * 0.5f;
    return f;
}

// A hinge pivot under Parts at `pivot`, its panel of `size` at `panelOffset` from it.
dt::GameObject* Hinged(const char* name, dt::GameObject* parts, const Vec3& pivot, const Vec3& size,
                       const Vec3& panelOffset, const std::shared_ptr<dt::Material>& material) {
    dt::GameObject* hinge = Child(name, parts, pivot);
    dt::GameObject* panel = Child(Names::kPanel, hinge, panelOffset);
    Box(panel, size, material);
    panel->SetLayer(CarModels::kCarLayer);
    return hinge;
}

void Door(const char* door, const char* window, float side, float front, float back, const Frame& f,
          dt::GameObject* parts, const std::shared_ptr<dt::Material>& body,
          const std::shared_ptr<dt::Material>& glass) {
    const float length = front - back;
    const float height = f.bodyTop - f.bodyBottom;
    dt::GameObject* hinge = Hinged(door, parts, Vec3(side * f.width * 0.5f, f.bodyBottom, front),
                                   Vec3(0.05f, height * 0.92f, length * 0.97f),
                                   Vec3(side * 0.025f, height * 0.5f, -length * 0.5f), body);
    // The window slides down into the door from its pivot at the door's top edge.
    const float glassHeight = (f.roof - f.bodyTop) * 0.8f;
    dt::GameObject* pane = Child(window, hinge, Vec3(side * 0.02f, height, -length * 0.5f));
    dt::GameObject* panel = Child(Names::kPanel, pane, Vec3(0.0f, glassHeight * 0.5f, 0.0f));
    Box(panel, Vec3(0.03f, glassHeight, length * 0.85f), glass);
}

void Lamp(dt::GameObject* lights, const char* name, float xFromSide, float y, float z, const Frame& f,
          const std::shared_ptr<dt::Material>& material) {
    for (int side : {-1, 1}) {
        const std::string lampName = std::string(name) + (side < 0 ? " L" : " R");
        dt::GameObject* lamp = dt::GameObject::Create(lampName, lights->transform());
        lamp->transform()->SetLocalPosition(Vec3(side * (f.width * 0.5f - xFromSide), y, z));
        Box(lamp, Vec3(0.18f, 0.08f, 0.04f), material);
    }
}

void BuildHierarchy(const CarModelTraits& traits, dt::GameObject* root, bool withPhysics) {
    const Frame f = FrameOf(traits);
    const auto body = Paint(traits.name + " Body", traits.bodyColor);
    const auto trim = Paint(traits.name + " Trim", traits.trimColor);
    // See-through, so that the glass tint shows.
    auto glass = std::make_shared<dt::Material>("Transparent", traits.name + " Glass");
    glass->SetColor(Vec4(0.35f, 0.45f, 0.55f, 0.75f));
    const auto tyre = Paint("Tyre", Vec4(0.06f, 0.06f, 0.06f, 1.0f));

    // Body and cabin (the pickup's body is its nose and bed walls, the cabin its cab).
    const float bodyHeight = f.bodyTop - f.bodyBottom;
    dt::GameObject* bodyObject =
        Child(Names::kBody, root, Vec3(0.0f, f.bodyBottom + bodyHeight * 0.5f, 0.0f));
    const Vec3 bodySize(f.width, bodyHeight, f.length);
    Box(bodyObject, bodySize, body);
    Collide(bodyObject, bodySize, withPhysics);
    const float cabinHeight = f.roof - f.bodyTop - (traits.sirenBar ? 0.12f : 0.0f);
    const Vec3 cabinSize(f.width * 0.9f, cabinHeight, f.cabinFront - f.cabinRear);
    dt::GameObject* cabin = Child(
        Names::kCabin, root, Vec3(0.0f, f.bodyTop + cabinHeight * 0.5f, (f.cabinFront + f.cabinRear) * 0.5f));
    Box(cabin, cabinSize, glass);
    Collide(cabin, cabinSize, withPhysics);
    if (traits.pickupBed) {
        // The bed's floor, darker, a little below the body's top.
        Box(bodyObject, Vec3(f.width * 0.86f, 0.02f, f.cabinRear + f.length * 0.5f - 0.15f), trim,
            Vec3(0.0f, bodyHeight * 0.5f + 0.011f, (f.cabinRear - f.length * 0.5f) * 0.5f));
    }

    // Wheels, at rest until the controller moves them.
    dt::GameObject* wheels = Child(Names::kWheels, root);
    for (int i = 0; i < 4; ++i) {
        const dt::WheelSettings& settings = traits.vehicle.wheels[static_cast<std::size_t>(i)];
        dt::GameObject* wheel =
            Child(kWheelNames[i], wheels,
                  Vec3(settings.position.x, kGroundY + settings.radius, settings.position.z));
        // A mount: the tuning replaces its children by the chosen wheel model.
        wheel->AddComponent<CarWheel>();
        dt::GameObject* rim = Child("Tyre", wheel);
        rim->transform()->SetLocalRotation(dt::QuatFromEuler(Vec3(0.0f, 0.0f, 90.0f)));
        auto* renderer = rim->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Cylinder(settings.radius, settings.width, 16));
        renderer->SetSharedMaterial(tyre);
    }

    // Openable parts on their hinges.
    dt::GameObject* parts = Child(Names::kParts, root);
    const float doorSplit = traits.fourDoors ? (f.cabinFront + f.cabinRear) * 0.5f
                                             : f.cabinFront - (f.cabinFront - f.cabinRear) * 0.75f;
    Door(Names::kDoorFL, "Window FL", -1.0f, f.cabinFront, doorSplit, f, parts, body, glass);
    Door(Names::kDoorFR, "Window FR", 1.0f, f.cabinFront, doorSplit, f, parts, body, glass);
    if (traits.fourDoors) {
        Door(Names::kDoorRL, "Window RL", -1.0f, doorSplit, f.cabinRear + 0.1f, f, parts, body, glass);
        Door(Names::kDoorRR, "Window RR", 1.0f, doorSplit, f.cabinRear + 0.1f, f, parts, body, glass);
    }
    const float hoodLength = f.length * 0.5f - f.cabinFront - 0.05f;
    Hinged(Names::kHood, parts, Vec3(0.0f, f.bodyTop, f.cabinFront), Vec3(f.width * 0.92f, 0.04f, hoodLength),
           Vec3(0.0f, 0.02f, hoodLength * 0.5f), body);
    if (traits.pickupBed) {
        // The tailgate, hinged at its bottom edge.
        Hinged(Names::kTrunk, parts, Vec3(0.0f, f.bodyBottom + 0.05f, -f.length * 0.5f),
               Vec3(f.width * 0.9f, bodyHeight * 0.9f, 0.05f), Vec3(0.0f, bodyHeight * 0.45f, -0.025f), body);
    } else {
        const float lidLength = f.cabinRear + f.length * 0.5f - 0.05f;
        Hinged(Names::kTrunk, parts, Vec3(0.0f, f.bodyTop, f.cabinRear),
               Vec3(f.width * 0.92f, 0.04f, lidLength), Vec3(0.0f, 0.02f, -lidLength * 0.5f), body);
    }
    Hinged(Names::kGasCap, parts, Vec3(f.width * 0.5f, f.bodyTop - 0.15f, -f.length * 0.5f + 0.8f),
           Vec3(0.02f, 0.14f, 0.14f), Vec3(0.01f, 0.0f, -0.07f), trim);

    // Lamps at their real sides.
    const auto headLamp = Paint("Head Lamp", Vec4(0.95f, 0.95f, 0.85f, 1.0f));
    const auto brakeLamp = Paint("Brake Lamp", Vec4(0.55f, 0.02f, 0.02f, 1.0f));
    const auto reverseLamp = Paint("Reverse Lamp", Vec4(0.85f, 0.85f, 0.85f, 1.0f));
    const auto runningLamp = Paint("Running Lamp", Vec4(0.9f, 0.9f, 0.8f, 1.0f));
    const auto indicatorLamp = Paint("Indicator Lamp", Vec4(0.9f, 0.5f, 0.05f, 1.0f));
    dt::GameObject* lights = Child(Names::kLights, root);
    const float front = f.length * 0.5f + 0.01f;
    const float rear = -f.length * 0.5f - 0.01f;
    const float lampY = f.bodyTop - 0.12f;
    Lamp(lights, Names::kHeadLight, 0.3f, lampY, front, f, headLamp);
    Lamp(lights, Names::kRunningLight, 0.3f, lampY - 0.14f, front, f, runningLamp);
    Lamp(lights, Names::kIndicatorFront, 0.1f, lampY, front, f, indicatorLamp);
    Lamp(lights, Names::kBrakeLight, 0.22f, lampY, rear, f, brakeLamp);
    Lamp(lights, Names::kReverseLight, 0.45f, lampY - 0.1f, rear, f, reverseLamp);
    Lamp(lights, Names::kIndicatorRear, 0.06f, lampY, rear, f, indicatorLamp);

    // The places of the car's devices and of the player.
    dt::GameObject* getOut =
        Child(Names::kGetOut, root, Vec3(-(f.width * 0.5f + 0.9f), kGroundY + 0.05f, f.cabinFront - 0.4f));
    getOut->transform()->SetLocalRotation(dt::IdentityQuat());
    Child(Names::kHorn, root, Vec3(0.0f, f.bodyTop - 0.2f, f.length * 0.5f - 0.3f));
    Child(Names::kRadio, root, Vec3(0.0f, f.bodyTop + 0.1f, f.cabinFront - 0.35f));
    dt::GameObject* slots = Child(Names::kTrunkSlots, root);
    const float trunkZ = (f.cabinRear - f.length * 0.5f) * 0.5f;
    const float floorY = traits.pickupBed ? f.bodyTop + 0.05f : f.bodyBottom + 0.15f;
    for (int i = 0; i < 3; ++i)
        Child(("Slot " + std::to_string(i + 1)).c_str(), slots,
              Vec3((static_cast<float>(i) - 1.0f) * f.width * 0.28f, floorY, trunkZ));

    // Touch controls: beside each part outside, on the dashboard inside.
    dt::GameObject* thumbs = Child(Names::kThumbs, root);
    const float handleY = f.bodyTop - 0.05f;
    const float outside = f.width * 0.5f + 0.15f;
    Child("Thumb Door FL", thumbs, Vec3(-outside, handleY, doorSplit + 0.15f));
    Child("Thumb Door FR", thumbs, Vec3(outside, handleY, doorSplit + 0.15f));
    if (traits.fourDoors) {
        // Lower than the front ones, so the two stand apart on screen seen from behind.
        Child("Thumb Door RL", thumbs, Vec3(-outside, handleY - 0.3f, f.cabinRear + 0.25f));
        Child("Thumb Door RR", thumbs, Vec3(outside, handleY - 0.3f, f.cabinRear + 0.25f));
    }
    Child("Thumb Hood", thumbs, Vec3(0.0f, f.bodyTop + 0.3f, f.length * 0.5f - 0.2f));
    Child("Thumb Trunk", thumbs, Vec3(0.0f, f.bodyTop + 0.3f, -f.length * 0.5f + 0.2f));
    Child("Thumb Gas Cap", thumbs, Vec3(outside, f.bodyTop - 0.15f, -f.length * 0.5f + 0.8f));
    const float dashY = f.bodyTop + 0.15f;
    const float dashZ = f.cabinFront - 0.45f;
    // Far enough apart that their controls do not cover each other on screen.
    Child("Thumb Horn", thumbs, Vec3(-0.3f, dashY, dashZ));
    Child("Thumb Emergency", thumbs, Vec3(0.15f, dashY, dashZ));
    Child("Thumb Radio", thumbs, Vec3(0.5f, dashY, dashZ));

    // Camera mounts: the driver's eyes, and low beside the front-left wheel looking ahead.
    dt::GameObject* mounts = Child(Names::kCameraMounts, root);
    Child(Names::kHoodCamera, mounts,
          Vec3(-0.35f, f.bodyTop + (f.roof - f.bodyTop) * 0.55f, f.cabinFront - 0.55f));
    Child(Names::kWheelCamera, mounts,
          Vec3(-(f.width * 0.5f + 0.12f), kGroundY + 0.35f, traits.wheelBase * 0.5f - 0.7f));

    // Tuning: the spoiler mount on the trunk lid, the number plate below it.
    Child(Names::kSpoiler, root, Vec3(0.0f, f.bodyTop, -f.length * 0.5f + 0.2f))
        ->AddComponent<StylingEntity>()
        ->type = StylingEntity::Type::SPOILER;
    dt::GameObject* plate =
        Child(Names::kNumberPlate, root, Vec3(0.0f, f.bodyBottom + 0.12f, -f.length * 0.5f - 0.012f));
    Box(plate, Vec3(0.52f, 0.11f, 0.01f), Paint("Number Plate", Vec4(0.95f, 0.95f, 0.92f, 1.0f)));
    plate->AddComponent<CarNumber>();

    dt::GameObject* audio = Child(Names::kAudioSources, root);
    auto* indicatorSound = Child(Names::kIndicatorSound, audio)->AddComponent<dt::AudioSource>();
    indicatorSound->playOnCreation = false;
    indicatorSound->spatialBlend = 1.0f;

    // Every piece in the body paint takes the chassis colour, every glass the tint.
    for (dt::MeshRenderer* renderer : root->GetComponentsInChildren<dt::MeshRenderer>(true)) {
        if (renderer->sharedMaterial() == body) renderer->gameObject()->AddComponent<CarChasisRenderer>();
        if (renderer->sharedMaterial() == glass) renderer->gameObject()->AddComponent<CarToneRenderer>();
    }

    if (traits.sirenBar) {
        dt::GameObject* siren =
            Child(Names::kSiren, root, Vec3(0.0f, f.roof - 0.06f, (f.cabinFront + f.cabinRear) * 0.5f));
        Box(Child("Siren Light L", siren, Vec3(-0.3f, 0.0f, 0.0f)), Vec3(0.55f, 0.1f, 0.22f),
            Paint("Siren Red", Vec4(0.8f, 0.05f, 0.05f, 1.0f)));
        Box(Child("Siren Light R", siren, Vec3(0.3f, 0.0f, 0.0f)), Vec3(0.55f, 0.1f, 0.22f),
            Paint("Siren Blue", Vec4(0.05f, 0.15f, 0.85f, 1.0f)));
    }
}

// A model's driving character, from which its vehicle record is made: a
// four-wheeled car with these wheels and this drive.
struct Character {
    enum Drive { Front, Rear, All };

    float mass = 0.0f;           // kg
    float power = 0.0f;          // kW, the engine's peak
    float maxSpeed = 0.0f;       // km/h, no drive above it
    float grip = 1.0f;           // factor on the tyres' friction (1: the package's own)
    float wheelRadius = 0.0f;    // m
    float wheelBase = 0.0f;      // m between the front and rear axles
    float track = 0.0f;          // m between the left and right wheels
    float travel = 0.0f;         // m of suspension travel
    std::vector<float> gears;    // forward gear ratios, first gear first
    float finalDrive = 0.0f;     // ratio of the differential
    Drive drive = Front;         // the driven axles
    float centerOfMassY = 0.0f;  // m above the chassis origin
};

dt::VehicleSettingsRecord Record(const Character& c) {
    dt::VehicleSettingsRecord car = dt::VehicleSettingsRecord::FourWheelCar();
    car.mass = c.mass;
    car.centerOfMass = Vec3(0.0f, c.centerOfMassY, 0.05f);
    car.maxSpeed = c.maxSpeed;
    car.brakeTorque = 2200.0f * c.mass / 1300.0f;
    car.handbrakeTorque = 3500.0f * c.mass / 1300.0f;
    car.engine.maxPower = c.power;
    car.gearbox.forwardRatios = c.gears;
    car.gearbox.finalDrive = c.finalDrive;
    const float load = c.mass / 1300.0f;
    for (std::size_t i = 0; i < car.wheels.size(); ++i) {
        dt::WheelSettings& wheel = car.wheels[i];
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * c.track * 0.5f;
        const float z = (i < 2 ? 1.0f : -1.0f) * c.wheelBase * 0.5f;
        wheel.radius = c.wheelRadius;
        wheel.suspensionDistance = c.travel;
        // Fully extended where the spring at its target leaves the origin 0.155 m above the road.
        wheel.position = Vec3(x, c.wheelRadius + kGroundY + wheel.targetPosition * c.travel, z);
        wheel.spring = 35000.0f * load;
        wheel.damper = 4500.0f * std::sqrt(load);
        wheel.longitudinalFriction = 1.1f * c.grip;
        wheel.lateralFriction = 1.0f * c.grip;
    }
    car.differentials.clear();
    if (c.drive == Character::Front || c.drive == Character::All)
        car.differentials.push_back({0, 1, c.drive == Character::All ? 0.45f : 1.0f});
    if (c.drive == Character::Rear || c.drive == Character::All)
        car.differentials.push_back({2, 3, c.drive == Character::All ? 0.55f : 1.0f});
    car.antiRollBars = {{0, 1, 9000.0f * load}, {2, 3, 6000.0f * load}};
    dt::RecomputeTorqueCurve(car.engine);
    return car;
}

CarModelTraits MakeTraits(std::string name, std::string carId, const Vec3& size, const Character& character,
                          const Vec4& color) {
    CarModelTraits traits;
    traits.name = std::move(name);
    traits.carId = std::move(carId);
    traits.size = size;
    traits.wheelBase = character.wheelBase;
    traits.bodyColor = color;
    traits.vehicle = Record(character);
    traits.cameraDistance = 4.5f + size.z * 0.4f;
    traits.cameraHeight = 0.6f + size.y * 0.65f;
    return traits;
}

std::vector<CarModelTraits> MakeAll() {
    using C = Character;
    std::vector<CarModelTraits> all;
    all.push_back(MakeTraits("Hatchback", "hatchback", Vec3(1.72f, 1.47f, 3.95f),
                             C{.mass = 1050.0f,
                               .power = 70.0f,
                               .maxSpeed = 165.0f,
                               .grip = 1.0f,
                               .wheelRadius = 0.3f,
                               .wheelBase = 2.45f,
                               .track = 1.48f,
                               .travel = 0.22f,
                               .gears = {3.5f, 2.0f, 1.35f, 1.0f, 0.8f},
                               .finalDrive = 4.1f,
                               .drive = C::Front,
                               .centerOfMassY = 0.3f},
                             Vec4(0.75f, 0.1f, 0.08f, 1.0f)));
    all.push_back(MakeTraits("Sedan", "sedan", Vec3(1.82f, 1.45f, 4.7f),
                             C{.mass = 1400.0f,
                               .power = 110.0f,
                               .maxSpeed = 200.0f,
                               .grip = 1.05f,
                               .wheelRadius = 0.32f,
                               .wheelBase = 2.8f,
                               .track = 1.56f,
                               .travel = 0.24f,
                               .gears = {3.6f, 2.1f, 1.45f, 1.1f, 0.9f, 0.75f},
                               .finalDrive = 3.8f,
                               .drive = C::Front,
                               .centerOfMassY = 0.32f},
                             Vec4(0.1f, 0.16f, 0.38f, 1.0f)));
    CarModelTraits sports = MakeTraits("Sports Coupe", "sports", Vec3(1.9f, 1.25f, 4.4f),
                                       C{.mass = 1350.0f,
                                         .power = 270.0f,
                                         .maxSpeed = 260.0f,
                                         .grip = 1.25f,
                                         .wheelRadius = 0.33f,
                                         .wheelBase = 2.6f,
                                         .track = 1.62f,
                                         .travel = 0.16f,
                                         .gears = {3.2f, 2.2f, 1.6f, 1.25f, 1.0f, 0.82f},
                                         .finalDrive = 3.5f,
                                         .drive = C::Rear,
                                         .centerOfMassY = 0.2f},
                                       Vec4(0.95f, 0.75f, 0.05f, 1.0f));
    sports.fourDoors = false;
    all.push_back(sports);
    CarModelTraits pickup = MakeTraits("Pickup", "pickup", Vec3(1.95f, 1.8f, 5.3f),
                                       C{.mass = 1900.0f,
                                         .power = 140.0f,
                                         .maxSpeed = 175.0f,
                                         .grip = 0.95f,
                                         .wheelRadius = 0.38f,
                                         .wheelBase = 3.2f,
                                         .track = 1.66f,
                                         .travel = 0.3f,
                                         .gears = {4.0f, 2.3f, 1.5f, 1.05f, 0.8f},
                                         .finalDrive = 3.9f,
                                         .drive = C::Rear,
                                         .centerOfMassY = 0.45f},
                                       Vec4(0.2f, 0.35f, 0.22f, 1.0f));
    pickup.fourDoors = false;
    pickup.pickupBed = true;
    all.push_back(pickup);
    all.push_back(MakeTraits("SUV", "suv", Vec3(1.95f, 1.75f, 4.8f),
                             C{.mass = 2100.0f,
                               .power = 180.0f,
                               .maxSpeed = 205.0f,
                               .grip = 1.0f,
                               .wheelRadius = 0.37f,
                               .wheelBase = 2.9f,
                               .track = 1.66f,
                               .travel = 0.28f,
                               .gears = {3.8f, 2.2f, 1.5f, 1.15f, 0.9f, 0.75f},
                               .finalDrive = 3.7f,
                               .drive = C::All,
                               .centerOfMassY = 0.45f},
                             Vec4(0.25f, 0.26f, 0.28f, 1.0f)));
    CarModelTraits police = MakeTraits("Police Cruiser", "police", Vec3(1.9f, 1.55f, 5.0f),
                                       C{.mass = 1700.0f,
                                         .power = 200.0f,
                                         .maxSpeed = 230.0f,
                                         .grip = 1.1f,
                                         .wheelRadius = 0.33f,
                                         .wheelBase = 2.95f,
                                         .track = 1.6f,
                                         .travel = 0.22f,
                                         .gears = {3.4f, 2.1f, 1.5f, 1.15f, 0.92f, 0.76f},
                                         .finalDrive = 3.6f,
                                         .drive = C::Rear,
                                         .centerOfMassY = 0.3f},
                                       Vec4(0.95f, 0.95f, 0.97f, 1.0f));
    police.sirenBar = true;
    all.push_back(police);
    return all;
}

}  // namespace

dt::GameObject* CarModels::BuildWheel(const WheelModel& model, dt::Transform* parent) {
    dt::GameObject* root = dt::GameObject::Create(model.name, parent);
    static const auto tyre = Paint("Tyre", Vec4(0.06f, 0.06f, 0.06f, 1.0f));
    // Built at the reference size; the catalogue scales it to each car's wheel.
    dt::GameObject* tyreObject = dt::GameObject::Create("Tyre", root->transform());
    tyreObject->transform()->SetLocalRotation(dt::QuatFromEuler(Vec3(0.0f, 0.0f, 90.0f)));
    auto* renderer = tyreObject->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Cylinder(kWheelModelRadius, kWheelModelWidth, 16));
    renderer->SetSharedMaterial(tyre);
    // Rims on both faces, painted with the wheel colour.
    const auto rimPaint = Paint(model.name + " Rim", model.rimColor);
    for (float side : {-1.0f, 1.0f}) {
        dt::GameObject* rim = dt::GameObject::Create(side < 0.0f ? "Rim L" : "Rim R", root->transform());
        rim->transform()->SetLocalPosition(Vec3(side * (kWheelModelWidth * 0.5f + 0.004f), 0.0f, 0.0f));
        rim->transform()->SetLocalRotation(dt::QuatFromEuler(Vec3(0.0f, 0.0f, 90.0f)));
        auto* disc = rim->AddComponent<dt::MeshRenderer>();
        disc->SetMesh(dt::Mesh::Cylinder(kWheelModelRadius * model.rimShare, 0.008f, model.spokes));
        disc->SetSharedMaterial(rimPaint);
        rim->AddComponent<CarWheelRenderer>();
    }
    return root;
}

const std::vector<CarModels::WheelModel>& CarModels::Wheels() {
    static const std::vector<WheelModel> wheels = {
        {"Wheel Steel", 0.6f, 16, Vec4(0.55f, 0.56f, 0.58f, 1.0f)},
        {"Wheel Sport", 0.75f, 6, Vec4(0.8f, 0.8f, 0.82f, 1.0f)},
        {"Wheel Deep Dish", 0.82f, 24, Vec4(0.9f, 0.9f, 0.92f, 1.0f)},
    };
    return wheels;
}

dt::GameObject* CarModels::BuildSpoilerWing(dt::Transform* parent) {
    dt::GameObject* root = dt::GameObject::Create("Spoiler Wing", parent);
    static const auto paint = Paint("Spoiler", Vec4(0.08f, 0.08f, 0.09f, 1.0f));
    for (float x : {-0.5f, 0.5f})
        Box(Child("Post", root, Vec3(x, 0.08f, 0.0f)), Vec3(0.04f, 0.16f, 0.06f), paint);
    Box(Child("Wing", root, Vec3(0.0f, 0.17f, -0.02f)), Vec3(1.3f, 0.025f, 0.22f), paint);
    return root;
}

void CarModels::RegisterMaterials() {
    // What the catalogue's paints start from: a glossy body, a tinted glass.
    auto body = std::make_shared<dt::Material>("Standard", "Body");
    body->SetFloat("_Glossiness", 0.8f);
    MaterialPainter::RegisterMaterial("Body", body);
    auto glass = std::make_shared<dt::Material>("Transparent", "Glass");
    glass->SetColor(Vec4(0.2f, 0.25f, 0.3f, 0.75f));
    MaterialPainter::RegisterMaterial("Glass", glass);
}

void CarWheelVisuals::OnCreate() {
    if (!controller) controller = gameObject()->GetComponent<dt::VehicleController>();
    if (!wheels.empty()) return;
    dt::Transform* holder = transform()->FindChild(Names::kWheels);
    for (const char* name : kWheelNames) wheels.push_back(holder ? holder->FindChild(name) : nullptr);
}

void CarWheelVisuals::OnLateFrame() {
    const dt::VehicleController* car = controller.get();
    if (!car) return;
    const int count = static_cast<int>(std::min(wheels.size(), car->wheels().size()));
    for (int i = 0; i < count; ++i) {
        dt::Transform* wheel = wheels[static_cast<std::size_t>(i)].get();
        if (!wheel) continue;
        Vec3 position;
        dt::Quat rotation;
        car->VisualWheelPose(i, position, rotation);
        wheel->SetLocalPosition(position);
        wheel->SetLocalRotation(rotation);
    }
}

const std::vector<CarModelTraits>& CarModels::All() {
    static const std::vector<CarModelTraits> all = MakeAll();
    return all;
}

const CarModelTraits* CarModels::Find(std::string_view name) {
    for (const CarModelTraits& traits : All())
        if (traits.name == name) return &traits;
    return nullptr;
}

dt::GameObject* CarModels::Build(const CarModelTraits& traits, dt::Transform* parent, bool withPhysics) {
    dt::GameObject* root = dt::GameObject::Create(traits.name, parent);
    root->SetLayer(kCarLayer);
    BuildHierarchy(traits, root, withPhysics);
    if (!withPhysics) return root;
    root->AddComponent<dt::Rigidbody>();
    auto* controller = root->AddComponent<dt::VehicleController>();
    controller->SetSettings(traits.vehicle);
    // Parked: a driver switches it on.
    controller->StopEngine();
    controller->canControl = false;
    root->AddComponent<CarWheelVisuals>();
    return root;
}

}  // namespace drivetown
