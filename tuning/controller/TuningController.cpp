/*
 * Carries a car's tuning choices onto its model and physics. Initialize finds the catalogue entry
 * and gathers the car's pieces, so it has to run before anything is applied. Load, Revert and
 * ApplyState then send a whole state through the Set commands; a command checks its switch, brings
 * its value into range, writes it into currentState and changes the car. Save goes the other way
 * and makes currentState the stored one. Paint goes through MaterialPainter, models through Mount,
 * and changes to the vehicle's settings record through ChangeVehicle.
 */
#include "tuning/controller/TuningController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "tuning/MaterialPainter.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"
#include "vehicle/catalogue/CarTemplates.h"

namespace drivetown {

namespace {

// The wheels of the settings record in the order front-left, front-right,
// rear-left, rear-right: the first two are the front axle.
constexpr std::size_t kFrontWheels = 2;
// Bounds the rear clearance and suspension loops, so wheels after the fourth keep their own values
// there.
constexpr std::size_t kMainWheels = 4;

template <class T>
std::vector<dt::Ref<T>> Gather(dt::GameObject* root, bool includeInactive) {
    // The lists hold Refs, and their users test get() for null before touching a piece.
    std::vector<dt::Ref<T>> found;
    for (T* component : root->GetComponentsInChildren<T>(includeInactive)) found.emplace_back(component);
    return found;
}

// A normalised value carried into a range.
float InRange(float value, float min, float max) {
    // Does not clamp: 0 gives min and 1 gives max, so 0.5 in a range of 0.1 to 0.3 gives 0.2. A
    // range with min above max runs backwards.
    return min + value * (max - min);
}

// A float command's value clamped to 0..1; false for a value that is not a number.
bool Normalised(float& value) {
    // Has to come before the clamp, which would hand a NaN back unchanged. Infinities do pass and
    // end as 0 or 1.
    if (std::isnan(value)) return false;
    value = std::clamp(value, 0.0f, 1.0f);
    return true;
}

// The wheel, spoiler or hood model of an option: its own template, or the one
// registered under its name.
const dt::Template* ModelOf(const ModelConfig& entry) {
    if (entry.model.build) return &entry.model;
    return CarTemplates::Find(entry.modelName);
}

// Replaces the children of `mount` by the option's model at its offsets.
void Mount(dt::Transform* mount, const ModelConfig& entry) {
    // Counts down so that the indices still to be visited stay valid even if a child leaves the
    // mount during the loop.
    for (int i = mount->childCount() - 1; i >= 0; --i) {
        dt::GameObject* old = mount->GetChild(i)->gameObject();
        // Inactive at once, so that the new model's pieces are the only active ones.
        old->SetActive(false);
        dt::GameObject::Destroy(old);
    }
    const dt::Template* model = ModelOf(entry);
    // The old children are already gone here, so an option with neither a template nor a name is a
    // silent way to leave the mount bare. A name that finds nothing is logged.
    if (!model) {
        if (!entry.modelName.empty())
            dt::Log::Warning("TuningController: the model " + dt::Log::Quote(entry.modelName) +
                             " is not registered; the mount stays empty");
        return;
    }
    // A zero, negative, infinite or NaN scale falls back to 1.
    const float scale = std::isfinite(entry.scale) && entry.scale > 0.0f ? entry.scale : 1.0f;
    dt::GameObject::InstantiateLocal(*model, mount, entry.positionOffset,
                                     dt::QuatFromEuler(entry.rotationOffset), scale);
}

const TuningConfig& EmptyConfig() {
    // A static object, because config() hands out a reference that must outlive the call.
    static const TuningConfig empty;
    return empty;
}

}  // namespace

const TuningConfig& TuningController::config() const {
    return carState ? carState->tuning : EmptyConfig();
}

int TuningController::CarTear() const {
    const TuningState& s = currentState;
    // In 64 bits: four large stored tiers must not overflow.
    const std::int64_t sum = std::int64_t{s.EngineTear} + s.SuspensionTear + s.BrakesTear + s.NitroTear;
    // Division drops the fraction: tiers 3, 2, 2 and 2 sum to 9 and give 2. The average of four
    // 32-bit values fits in 32 bits again, so the cast loses nothing.
    return static_cast<int>(sum / 4);
}

void TuningController::OnCreate() {
    Initialize();
}

void TuningController::Initialize() {
    // An id set beforehand wins over the holder's, and once filled it stays for later calls.
    if (carId.empty())
        if (const auto* holder = gameObject()->GetComponent<CarStateHolder>(); holder && holder->state)
            carId = holder->state->id;
    CarSettings* settings = CarSettings::Instance();
    carState = settings ? settings->FindCarById(carId) : nullptr;
    dt::GameObject* car = gameObject();
    wheels_ = Gather<CarWheel>(car, false);
    // This list is filled by appending, so without the clear a second Initialize would enter each
    // mount twice.
    spoilerMounts_.clear();
    for (StylingEntity* entity : car->GetComponentsInChildren<StylingEntity>(false))
        if (entity->type == StylingEntity::Type::SPOILER) spoilerMounts_.emplace_back(entity);
    // Chassis, glass and door pieces are gathered from inactive objects too, while wheels, spoiler
    // mounts and parts must be active at this moment to be found.
    chassisRenderers_ = Gather<CarChassisRenderer>(car, true);
    toneRenderers_ = Gather<CarToneRenderer>(car, true);
    carParts_ = Gather<CarPart>(car, false);
    doors_ = Gather<CarDoorHolder>(car, true);
    carNumber_ = car->GetComponentInChildren<CarNumber>(true);
    carController_ = car->GetComponent<dt::VehicleController>();
    // Unsaved edits are lost here, and the car itself is not repainted or changed until a state is
    // applied.
    savedState = TuningState();
    currentState = TuningState();
}

std::string TuningController::StorageKey(std::string_view id) {
    return TuningState::StorageKey(id);
}

TuningState TuningController::GetTuningState(std::string_view id) {
    return TuningState::Stored(id);
}

TuningState TuningController::GetTuningState(const CarState& car) {
    return GetTuningState(car.id);
}

void TuningController::Load() {
    if (carId.empty()) {
        dt::Log::Warning("TuningController: " + dt::Log::Quote(gameObject()->name()) +
                         " has no car id; its tuning is neither loaded nor stored");
        savedState = TuningState();
    } else if (TuningState::IsStored(carId)) {
        savedState = TuningState::Stored(carId);
    } else {
        // The default is stored straight away, so the next Load of this car takes the branch
        // above.
        savedState = TuningState();
        savedState.Store(carId);
    }
    // Clone goes through the text form, so the copy is cleaned like a stored state, and later
    // edits leave savedState alone.
    currentState = savedState.Clone();
    ApplyCurrentState();
}

void TuningController::Save() {
    if (carId.empty()) {
        dt::Log::Warning("TuningController: " + dt::Log::Quote(gameObject()->name()) +
                         " has no car id; its tuning is not stored");
    } else {
        currentState.Store(carId);
    }
    // Runs without an id as well, so Revert comes back to this state even though nothing was
    // stored.
    savedState = currentState.Clone();
}

void TuningController::Revert() {
    currentState = savedState.Clone();
    ApplyCurrentState();
}

void TuningController::ApplyCurrentState() {
    ApplyState(currentState);
}

void TuningController::ApplyState(const TuningState& state) {
    // Takes over all fields first, so values of switched-off categories, the nitro tier and the
    // hood are kept although no command below handles them. From ApplyCurrentState, `state` is
    // currentState itself, so the commands overwrite it while they run.
    currentState = state;
    // The commands write into currentState; they read from this copy.
    const TuningState s = state;
    const TuningConfig& c = config();
    if (c.chassisColor) SetChassisColor(s.ChassisColor);
    // SetWheel and SetWheelColor both end in PaintWheels, which reads wheel and colour from
    // currentState; both were filled above, so the new wheels get the right paint at once.
    if (c.wheels) SetWheel(s.Wheel);
    if (c.wheelColor) SetWheelColor(s.WheelColor);
    if (c.clearance) {
        SetFrontClearance(s.ClearanceFront);
        SetRearClearance(s.ClearanceRear);
    }
    if (c.glassTint) SetGlassTint(s.GlassTint);
    if (c.engine) SetEngine(s.EngineTear);
    if (c.suspension) SetSuspension(s.SuspensionTear);
    if (c.brakes) SetBrakes(s.BrakesTear);
    if (c.number) SetCarNumber(s.Number);
    if (c.doors) SetDoors(s.Door);
    // A bought camber and spoiler must show again after a reload.
    if (c.wheelCamber) SetWheelCamber(s.WheelCamber);
    if (c.spoilers) SetSpoiler(s.Spoiler);
}

int TuningController::Pick(int index, std::size_t count, const char* category) const {
    // An empty list must be caught here, because the clamp below would get an upper bound of -1
    // under its lower bound of 0, which std::clamp does not allow.
    if (count == 0) {
        dt::Log::Warning(std::string("TuningController: car ") + dt::Log::Quote(carId) + " offers " +
                         category + " but lists no option for it; nothing is applied");
        return -1;
    }
    // With 4 options, -2 becomes 0 and 9 becomes 3, so an index stored for a longer list still
    // selects an entry.
    return std::clamp(index, 0, static_cast<int>(count) - 1);
}

// Copies the whole settings record, lets `change` edit the copy and hands it back, so fields a
// command does not touch keep their values. Without a vehicle controller nothing happens, but the
// calling command has already recorded its choice in currentState.
template <class Change>
void TuningController::ChangeVehicle(Change change) {
    dt::VehicleController* car = carController_.get();
    if (!car) return;
    dt::VehicleSettingsRecord settings = car->settings();
    change(settings);
    car->SetSettings(std::move(settings));
}

// --- paint

void TuningController::SetChassisColor(int index) {
    const TuningConfig& c = config();
    if (!c.chassisColor) return;
    const int i = Pick(index, c.chassisColors.size(), "body colours");
    // Leaving before the assignment keeps the earlier choice in currentState.
    if (i < 0) return;
    currentState.ChassisColor = i;
    const ChassisColorConfig& entry = c.chassisColors[static_cast<std::size_t>(i)];
    // One temporary copy of the finish, copied into each renderer's own material.
    const std::shared_ptr<dt::Material> paint =
        MaterialPainter::ApplyColor(MaterialPainter::FindMaterial(entry.material), entry.color, true);
    for (const auto& ref : chassisRenderers_) {
        CarChassisRenderer* holder = ref.get();
        if (!holder) continue;
        // When no paint came back for the finish, the renderer's own material is recoloured in
        // place instead.
        if (paint) {
            MaterialPainter::ApplyMaterial(paint, holder->materialIndex, holder->renderer(), false);
        } else if (auto own = MaterialPainter::GetInstance(holder->renderer(), holder->materialIndex)) {
            MaterialPainter::ApplyColor(own, entry.color, false);
        }
    }
}

void TuningController::SetGlassTint(float value) {
    const TuningConfig& c = config();
    // Normalised changes `value` in place, so the number recorded and the number applied are the
    // same clamped one.
    if (!c.glassTint || !Normalised(value)) return;
    currentState.GlassTint = value;
    const GlassTintConfig& glass = c.glassTintConfig;
    // The state keeps the 0..1 position, not the alpha. A range of 0.2 to 0.6 turns 0.5 into 0.4;
    // the outer clamp matters when the catalogue's range itself reaches outside 0..1.
    const float alpha = std::clamp(InRange(value, glass.min, glass.max), 0.0f, 1.0f);
    // One temporary copy of the glass with the new alpha, copied into each renderer's own material.
    std::shared_ptr<dt::Material> tint;
    if (const std::shared_ptr<dt::Material> base = MaterialPainter::FindMaterial(glass.material)) {
        // Starts from the base colour so that the glass keeps its hue and just the alpha changes.
        dt::Vec4 color = base->color();
        color.a = alpha;
        tint = MaterialPainter::ApplyColor(base, color, true);
    }
    for (const auto& ref : toneRenderers_) {
        CarToneRenderer* holder = ref.get();
        if (!holder) continue;
        dt::MeshRenderer* renderer = holder->renderer();
        if (tint) {
            MaterialPainter::ApplyMaterial(tint, holder->materialIndex, renderer, false);
        } else if (auto own = MaterialPainter::GetInstance(renderer, holder->materialIndex)) {
            dt::Vec4 color = own->color();
            // The alpha is replaced, not multiplied, so repeated calls do not build up.
            color.a = alpha;
            MaterialPainter::ApplyColor(own, color, false);
        }
    }
}

void TuningController::SetWheelColor(int index) {
    const TuningConfig& c = config();
    if (!c.wheelColor) return;
    const int i = Pick(index, c.wheelColors.size(), "wheel colours");
    if (i < 0) return;
    currentState.WheelColor = i;
    // Must follow the assignment, since PaintWheels takes the index from currentState.
    PaintWheels();
}

void TuningController::PaintWheels() {
    const TuningConfig& c = config();
    if (!c.wheelColor || c.wheelColors.empty()) return;
    // Clamped again because, during ApplyState, SetWheel paints before SetWheelColor has brought
    // the colour index into range.
    const int colorIndex = std::clamp(currentState.WheelColor, 0, static_cast<int>(c.wheelColors.size()) - 1);
    dt::Vec4 color = c.wheelColors[static_cast<std::size_t>(colorIndex)].color;
    // The wheel list is read only while its category is on.
    if (c.wheels && !c.wheelConfigs.empty()) {
        const int wheel = std::clamp(currentState.Wheel, 0, static_cast<int>(c.wheelConfigs.size()) - 1);
        // A model that cannot be coloured gets white. WheelColor itself is left as chosen, so the
        // colour returns with the next colourable wheel.
        if (!c.wheelConfigs[static_cast<std::size_t>(wheel)].colorable) color = dt::Vec4(1.0f);
    }
    // Searched afresh on each call, because Mount replaces the wheel models and a list made in
    // Initialize would go stale. Inactive objects are left out, which skips models that Mount has
    // just switched off.
    for (CarWheelRenderer* holder : gameObject()->GetComponentsInChildren<CarWheelRenderer>(false))
        if (auto own = MaterialPainter::GetInstance(holder->renderer(), holder->materialIndex))
            MaterialPainter::ApplyColor(own, color, false);
}

// --- models

void TuningController::SetWheel(int index) {
    const TuningConfig& c = config();
    if (!c.wheels) return;
    const int i = Pick(index, c.wheelConfigs.size(), "wheels");
    if (i < 0) return;
    currentState.Wheel = i;
    const ModelConfig& entry = c.wheelConfigs[static_cast<std::size_t>(i)];
    for (const auto& ref : wheels_)
        if (CarWheel* mount = ref.get()) Mount(mount->transform(), entry);
    // The models were just created from their templates, so the chosen colour has to be put on
    // again.
    PaintWheels();
}

void TuningController::SetSpoiler(int index) {
    const TuningConfig& c = config();
    if (!c.spoilers) return;
    const int i = Pick(index, c.spoilersConfig.size(), "spoilers");
    if (i < 0) return;
    currentState.Spoiler = i;
    // No index is special here: an entry without a model simply empties the mounts.
    const ModelConfig& entry = c.spoilersConfig[static_cast<std::size_t>(i)];
    for (const auto& ref : spoilerMounts_)
        if (StylingEntity* mount = ref.get()) Mount(mount->transform(), entry);
}

void TuningController::SetHood(int index) {
    const TuningConfig& c = config();
    if (!c.hoods) return;
    const int i = Pick(index, c.hoodsConfig.size(), "hoods");
    if (i < 0) return;
    // Stops at recording the index. ApplyState does not call this command, so a Hood value from a
    // state is kept as it came.
    currentState.Hood = i;
}

// --- wheels and physics

void TuningController::SetFrontClearance(float value) {
    const TuningConfig& c = config();
    if (!c.clearance || !Normalised(value)) return;
    currentState.ClearanceFront = value;
    const float distance = InRange(value, c.clearanceConfig.min, c.clearanceConfig.max);
    ChangeVehicle([&](dt::VehicleSettingsRecord& s) {
        // The smaller bound keeps the loop inside a record with fewer than two wheels.
        for (std::size_t w = 0; w < std::min(kFrontWheels, s.wheels.size()); ++w)
            s.wheels[w].suspensionDistance = distance;
    });
}

void TuningController::SetRearClearance(float value) {
    const TuningConfig& c = config();
    if (!c.clearance || !Normalised(value)) return;
    currentState.ClearanceRear = value;
    const float distance = InRange(value, c.clearanceConfig.min, c.clearanceConfig.max);
    ChangeVehicle([&](dt::VehicleSettingsRecord& s) {
        // Starts at the third wheel. A record of three wheels changes that one alone, and a record
        // of two or fewer changes nothing.
        for (std::size_t w = kFrontWheels; w < std::min(kMainWheels, s.wheels.size()); ++w)
            s.wheels[w].suspensionDistance = distance;
    });
}

void TuningController::SetClearance(float value) {
    // Both halves check the switch and normalise their own copy of the value, so no test is needed
    // here.
    SetFrontClearance(value);
    SetRearClearance(value);
}

void TuningController::SetWheelCamber(float value) {
    const TuningConfig& c = config();
    if (!c.wheelCamber || !Normalised(value)) return;
    currentState.WheelCamber = value;
    const float camber = InRange(value, c.wheelCamberConfig.min, c.wheelCamberConfig.max);
    ChangeVehicle([&](dt::VehicleSettingsRecord& s) {
        // Unlike the clearance, the camber goes to all wheels in the record, including those after
        // the fourth.
        for (dt::WheelSettings& wheel : s.wheels) wheel.camber = camber;
    });
}

void TuningController::SetEngine(int tier) {
    const TuningConfig& c = config();
    if (!c.engine) return;
    const int i = Pick(tier, c.engineConfigs.size(), "engine tiers");
    if (i < 0) return;
    currentState.EngineTear = i;
    const EngineConfig& entry = c.engineConfigs[static_cast<std::size_t>(i)];
    dt::VehicleController* car = carController_.get();
    // The tier is already recorded, so a model without a vehicle controller still remembers the
    // choice.
    if (!car) return;
    // A tier without a power or a top speed leaves the car's own.
    if (entry.maxSpeed > 0)
        ChangeVehicle([&](dt::VehicleSettingsRecord& s) { s.maxSpeed = static_cast<float>(entry.maxSpeed); });
    // Comes after the top speed, so handing back the whole record cannot overwrite the power set
    // here.
    if (entry.power > 0) car->SetMaxPower(static_cast<float>(entry.power));
}

void TuningController::SetBrakes(int tier) {
    const TuningConfig& c = config();
    if (!c.brakes) return;
    const int i = Pick(tier, c.brakesConfigs.size(), "brake tiers");
    if (i < 0) return;
    currentState.BrakesTear = i;
    const std::int32_t power = c.brakesConfigs[static_cast<std::size_t>(i)].power;
    // A tier without a positive power still becomes the current one but leaves the vehicle's
    // present torque as it is.
    if (power > 0)
        ChangeVehicle([&](dt::VehicleSettingsRecord& s) { s.brakeTorque = static_cast<float>(power); });
}

void TuningController::SetSuspension(int tier) {
    const TuningConfig& c = config();
    if (!c.suspension) return;
    const int i = Pick(tier, c.suspensionConfigs.size(), "suspension tiers");
    if (i < 0) return;
    currentState.SuspensionTear = i;
    const SuspensionConfig& entry = c.suspensionConfigs[static_cast<std::size_t>(i)];
    ChangeVehicle([&](dt::VehicleSettingsRecord& s) {
        for (std::size_t w = 0; w < std::min(kMainWheels, s.wheels.size()); ++w) {
            // Spring and damping are judged separately: an entry with spring 30000 and damping 0
            // changes the springs and keeps the dampers.
            if (entry.spring > 0) s.wheels[w].spring = static_cast<float>(entry.spring);
            if (entry.damping > 0) s.wheels[w].damper = static_cast<float>(entry.damping);
        }
    });
}

// --- plate and doors

void TuningController::SetCarNumber(const std::string& number) {
    if (!config().number) return;
    // Cleaned before it is kept, so the plate on the car and the recorded text are the same.
    currentState.Number = TuningState::CleanNumber(number);
    if (CarNumber* plate = carNumber_.get()) plate->UpdateNumber(currentState.Number);
}

void TuningController::SetDoors(int index) {
    const TuningConfig& c = config();
    if (!c.doors) return;
    const int i = Pick(index, c.doorConfigs.size(), "door styles");
    if (i < 0) return;
    currentState.Door = i;
    const DoorsConfig& entry = c.doorConfigs[static_cast<std::size_t>(i)];
    // Every part closes at once, so the new opening starts from the closed pose.
    for (const auto& ref : carParts_)
        if (CarPart* part = ref.get()) part->ResetClosed();
    for (const auto& ref : doors_) {
        CarDoorHolder* door = ref.get();
        InteractiveCarPart* interactive = door ? door->InteractivePart() : nullptr;
        if (!interactive) continue;
        // A holder without a CarPart reports DOOR_FL and is therefore treated as the left front
        // door. Types other than the two front doors are passed over.
        const CarPartType type = door->PartType();
        if (type != CarPartType::DOOR_FL && type != CarPartType::DOOR_FR) continue;
        if (const CarPart* part = door->Part(); part && !part->gameObject()->activeInHierarchy()) continue;
        // Comes before the pose is read, because the targets below are offsets from that pose; an
        // already opened door would otherwise add one opening to another.
        interactive->Reset();
        const dt::Vec3 p = interactive->transform()->localPosition();
        dt::Vec3 e = dt::EulerFromQuat(interactive->transform()->localRotation());
        // Brings each angle into the range from 0 up to 360: -30 becomes 330, and 725 becomes 5.
        // The inner fmod keeps the sign of its input, so 360 is added, and the outer one takes off
        // a full turn that this made too many.
        for (int axis = 0; axis < 3; ++axis) e[axis] = std::fmod(std::fmod(e[axis], 360.0f) + 360.0f, 360.0f);
        interactive->moveOnInteract = entry.move;
        interactive->rotateOnInteract = entry.rotate;
        if (type == CarPartType::DOOR_FL) {
            interactive->targetLocalPosition = p + entry.position;
            interactive->targetLocalRotation = e + entry.rotation;
        } else {
            // The right door is the left one's mirror image across the car's length axis.
            interactive->targetLocalPosition =
                dt::Vec3(p.x - entry.position.x, p.y + entry.position.y, p.z + entry.position.z);
            // Mirroring negates the turns about y and z and keeps the one about x, so an offset of
            // (10, 60, 5) becomes (10, -60, -5).
            interactive->targetLocalRotation =
                dt::Vec3(e.x + entry.rotation.x, e.y - entry.rotation.y, e.z - entry.rotation.z);
        }
    }
}

// --- random states

TuningState TuningController::CreateRandomState(int tier) const {
    // One generator shared by all controllers and seeded on the first call. Pass a generator to
    // the other overload for repeatable states.
    static std::mt19937 random{std::random_device{}()};
    return CreateRandomState(tier, random);
}

TuningState TuningController::CreateRandomState(int tier, std::mt19937& random) const {
    // The category switches are not consulted; ApplyState skips what is off. Fields not drawn
    // below, such as the plate, camber and spoiler, keep their defaults.
    const TuningConfig& c = config();
    TuningState s;
    const auto tierOf = [tier](std::size_t count) {
        return count == 0 ? 0 : std::clamp(tier, 0, static_cast<int>(count) - 1);
    };
    s.BrakesTear = tierOf(c.brakesConfigs.size());
    s.EngineTear = tierOf(c.engineConfigs.size());
    s.NitroTear = tierOf(c.nitroConfigs.size());
    s.SuspensionTear = tierOf(c.suspensionConfigs.size());
    // Every option can be drawn, the last one included.
    const auto anyOf = [&random](std::size_t count) {
        // No number is drawn for a list of zero or one option, so the same seed gives the same
        // state only with the same catalogue.
        if (count < 2) return 0;
        // Both ends of this distribution are included, hence the count less one: 4 options give 0
        // to 3.
        return std::uniform_int_distribution<int>(0, static_cast<int>(count) - 1)(random);
    };
    s.ChassisColor = anyOf(c.chassisColors.size());
    s.WheelColor = anyOf(c.wheelColors.size());
    s.Wheel = anyOf(c.wheelConfigs.size());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    s.GlassTint = unit(random);
    // The distribution needs its lower bound first, so the ends are put in order.
    const float low = std::min(c.clearanceConfig.min, c.clearanceConfig.max);
    const float high = std::max(c.clearanceConfig.min, c.clearanceConfig.max);
    std::uniform_real_distribution<float> clearance(low, high);
    // Decides between a level car and two separate heights: below 0.5 both axles share `first`,
    // otherwise the front gets a draw of its own. Reordering the draws would change what a given
    // seed produces.
    const float r = unit(random);
    const float first = clearance(random);
    s.ClearanceRear = first;
    s.ClearanceFront = r >= 0.5f ? clearance(random) : first;
    return s;
}

}  // namespace drivetown
