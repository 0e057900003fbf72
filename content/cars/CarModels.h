#pragma once
// CarModels: the catalogue's cars, made in code. Each model is a chassis with
// a Rigidbody, box colliders on the car layer, body and cabin meshes, four
// wheels drawn where the VehicleController puts them, and a named hierarchy
// of the places the game hangs its parts on (CarModelNames below).
//
// Axes: +X right, +Y up, +Z forward, from the chassis origin, which rests
// about 0.15 m above the road. "Left" places are at negative x.
//
// Tuning marks: the body panels carry CarChassisRenderer, the glass
// CarToneRenderer, the wheel places CarWheel, a "Spoiler" mount a
// StylingEntity and the "Number Plate" a CarNumber.
//
// Shapes: a lofted body with wheel openings, a raked glasshouse with pillars
// and roof, bumpers, grille, arches and mirrors (content/shapes), flat-shaded;
// the body style sets the glasshouse and the tail (a steep hatch, a boot, a
// fastback, an open bed, a tall estate roof). Hood, trunk lid and door
// windows follow the body's lines; the hinges stay where the frame puts them.
//
// Limits: colliders stay boxes (the body and the cabin) whatever the shape.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleRecords.h"

namespace drivetown {

// The shape family of a body: where the glasshouse sits and how the tail ends.
enum class CarBodyStyle { Hatchback, Sedan, Coupe, Pickup, Suv };

// The character of one car model.
struct CarModelTraits {
    std::string name;   // the game template's name; "<name> Garage", "<name> AI", "<name> Online" follow
    std::string carId;  // the catalogue id (keys of the tank and the odometer)
    dt::Vec3 size{1.75f, 1.45f, 4.1f};  // overall width, height, length, m
    float wheelBase = 2.5f;             // m between the axles
    bool fourDoors = true;
    bool pickupBed = false;  // an open bed behind the cabin; the trunk is its tailgate
    bool sirenBar = false;   // a light bar on the roof and a siren
    CarBodyStyle style = CarBodyStyle::Sedan;
    dt::Vec4 bodyColor{0.7f, 0.1f, 0.1f, 1.0f};
    dt::Vec4 trimColor{0.1f, 0.1f, 0.12f, 1.0f};
    float cameraDistance = 6.0f;  // the chase camera's framing
    float cameraHeight = 1.5f;
    dt::VehicleSettingsRecord vehicle;  // wheels at the places the size gives
};

// Names of the model's objects, for finding them (Transform::FindChild walks
// one level, so each name says where it sits).
struct CarModelNames {
    // Children of the root.
    static constexpr const char* kBody = "Body";
    static constexpr const char* kCabin = "Cabin";
    static constexpr const char* kWheels = "Wheels";  // Wheel FL, Wheel FR, Wheel RL, Wheel RR
    static constexpr const char* kParts = "Parts";    // the hinge pivots below
    static constexpr const char* kLights = "Lights";  // the lamp places below
    static constexpr const char* kGetOut = "Get Out Position";
    static constexpr const char* kHorn = "Horn";
    static constexpr const char* kRadio = "Radio";
    static constexpr const char* kTrunkSlots = "Trunk Slots";  // Slot 1, Slot 2, Slot 3
    static constexpr const char* kThumbs = "Thumbs";           // one place per touch control
    static constexpr const char* kCameraMounts = "Camera Mounts";
    static constexpr const char* kHoodCamera = "Hood Camera";
    static constexpr const char* kWheelCamera = "Wheel Camera";
    static constexpr const char* kAudioSources = "All Audio Sources";
    static constexpr const char* kIndicatorSound = "Indicator Sound AudioSource";
    static constexpr const char* kSiren = "Siren";               // the police car's light bar
    static constexpr const char* kSpoiler = "Spoiler";           // the tuning's spoiler mount
    static constexpr const char* kNumberPlate = "Number Plate";  // the plate (CarNumber)
    // Hinge pivots under Parts; each holds its panel, doors also their window
    // pivot ("Window FL" under "Door FL").
    static constexpr const char* kDoorFL = "Door FL";
    static constexpr const char* kDoorFR = "Door FR";
    static constexpr const char* kDoorRL = "Door RL";
    static constexpr const char* kDoorRR = "Door RR";
    static constexpr const char* kHood = "Hood";
    static constexpr const char* kTrunk = "Trunk";
    static constexpr const char* kGasCap = "Gas Cap";
    static constexpr const char* kPanel = "Panel";
    // Lamps under Lights, each with " L" and " R" at its own side.
    static constexpr const char* kHeadLight = "Head Light";
    static constexpr const char* kBrakeLight = "Brake Light";
    static constexpr const char* kReverseLight = "Reverse Light";
    static constexpr const char* kRunningLight = "Running Light";
    static constexpr const char* kIndicatorFront = "Indicator Front";
    static constexpr const char* kIndicatorRear = "Indicator Rear";
};

// Puts the visual wheels (Wheel FL .. RR, in the controller's wheel order)
// where the car's VehicleController says they are, after each frame's updates.
class CarWheelVisuals : public dt::Component {
public:
    dt::Ref<dt::VehicleController> controller;  // the one on this object, found on creation when not set
    std::vector<dt::Ref<dt::Transform>> wheels;

    void OnCreate() override;
    void OnLateFrame() override;
};

class CarModels {
public:
    // The layer of every car collider (the scenes' car layer).
    static constexpr int kCarLayer = 9;

    // The six models, one per catalogue car: hatchback, sedan, sports coupe,
    // pickup, SUV, police cruiser.
    static const std::vector<CarModelTraits>& All();
    static const CarModelTraits* Find(std::string_view name);

    // The wheel models the tuning swaps in: a tyre of the reference size with a
    // rim on each face (CarWheelRenderer), scaled to a car by the catalogue.
    static constexpr float kWheelModelRadius = 0.33f;
    static constexpr float kWheelModelWidth = 0.22f;
    struct WheelModel {
        std::string name;  // the template's name, as the catalogue names it
        float rimShare;    // rim radius over tyre radius
        int spokes;        // sides of the rim disc
        dt::Vec4 rimColor;
    };
    static const std::vector<WheelModel>& Wheels();
    static dt::GameObject* BuildWheel(const WheelModel& model, dt::Transform* parent);
    // The tuning's spoiler ("Spoiler Wing").
    static dt::GameObject* BuildSpoilerWing(dt::Transform* parent);
    // The named materials the catalogue's paints start from ("Body", "Glass").
    static void RegisterMaterials();

    // A drivable model under `parent`, engine off and not controllable until a
    // driver takes it. `withPhysics` false leaves out the body, the colliders
    // and the controller (a showroom model).
    static dt::GameObject* Build(const CarModelTraits& traits, dt::Transform* parent,
                                 bool withPhysics = true);
};

}  // namespace drivetown
