#pragma once
// TuningConfig: the tuning catalogue of one car (catalogue data inside the
// car's catalogue entry), and the option records it lists.
//
// A category is offered and applied only when its switch is set; a category
// whose switch is set has at least one entry in its list (the catalogue's
// promise, not checked here). Pictures and materials are named by their
// resource names; the interface and the painter look them up.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "tuning/LockType.h"

namespace drivetown {

class BaseConfig {
public:
    virtual ~BaseConfig() = default;

    std::string ID;          // key of the unlocked flag in the preferences store
    bool localized = false;  // `name` is a localization identifier
    std::string name;
    LockType lockType = LockType::NONE;
    std::int32_t price = 1000;
    std::string icon;  // resource name of the option's picture
    dt::Vec4 iconColor{1.0f, 1.0f, 1.0f, 1.0f};

    // Free options are always unlocked; others when the integer stored under
    // `ID` itself (not hashed) is 1.
    bool Unlocked() const;
    // Stores 1 or 0 under `ID`.
    void SetUnlocked(bool unlocked) const;

protected:
    BaseConfig() = default;
};

class ColorConfig : public BaseConfig {
public:
    dt::Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

class ChassisColorConfig : public ColorConfig {
public:
    std::string material;  // the body material to paint
};

class GlassTintConfig : public BaseConfig {
public:
    std::string material;  // the glass material
    float min = 0.1f;      // glass opacity range
    float max = 1.0f;
};

class ClearanceConfig : public BaseConfig {
public:
    float min = 0.05f;  // range of the wheels' suspension distance
    float max = 0.5f;
};

class WheelCamberConfig : public BaseConfig {
public:
    float min = 0.05f;  // camber range of the vehicle controller's wheels
    float max = 0.5f;
};

class NumberConfig : public BaseConfig {};

class ModelConfig : public BaseConfig {
public:
    dt::Template model;     // an empty builder means no model: then `modelName` is looked up
    std::string modelName;  // a template registered with the car templates (catalogue data)
    dt::Vec3 positionOffset{0.0f};
    dt::Vec3 rotationOffset{0.0f};  // Euler degrees
    float scale = 1.0f;
    bool colorable = true;  // takes the chosen colour
};

class EngineConfig : public BaseConfig {
public:
    std::int32_t power = 0;     // the vehicle controller's engine torque
    std::int32_t maxSpeed = 0;  // its maximum speed
};

class SuspensionConfig : public BaseConfig {
public:
    float front = 7000.0f;  // horizontal anti-roll stiffness, front and rear
    float rear = 7000.0f;
    float forward = 1000.0f;      // vertical anti-roll stiffness
    std::int32_t spring = 40000;  // every wheel's suspension spring and damper
    std::int32_t damping = 1500;
};

class BrakesConfig : public BaseConfig {
public:
    std::int32_t power = 0;  // the vehicle controller's brake torque
};

class NitroConfig : public BaseConfig {
public:
    std::int32_t power = 0;  // offered and bought as a tier, not applied to the car
};

class DoorsConfig : public BaseConfig {
public:
    std::int32_t partsMask = 1;
    bool rotate = false;
    bool move = false;
    dt::Vec3 position{0.0f};  // offset
    dt::Vec3 rotation{0.0f};  // offset, Euler degrees
};

class TuningConfig {
public:
    // Category switches.
    bool chassisColor = false;
    bool clearance = false;
    bool wheels = false;
    bool wheelColor = false;
    bool engine = false;
    bool suspension = false;
    bool brakes = false;
    bool nitro = false;
    bool glassTint = false;
    bool number = false;
    bool spoilers = false;
    bool hoods = false;
    bool doors = false;
    bool wheelCamber = false;

    std::int32_t maxRepairCost = 1000;  // the price of a full repair
    GlassTintConfig glassTintConfig;
    std::vector<ChassisColorConfig> chassisColors;
    std::vector<ColorConfig> wheelColors;
    std::vector<ModelConfig> wheelConfigs;
    ClearanceConfig clearanceConfig;
    // One entry per tier, cheapest first.
    std::vector<EngineConfig> engineConfigs;
    std::vector<SuspensionConfig> suspensionConfigs;
    std::vector<BrakesConfig> brakesConfigs;
    std::vector<NitroConfig> nitroConfigs;
    NumberConfig numberConfig;
    std::vector<ModelConfig> spoilersConfig;
    std::vector<ModelConfig> hoodsConfig;
    WheelCamberConfig wheelCamberConfig;
    std::vector<DoorsConfig> doorConfigs;
};

}  // namespace drivetown
