#pragma once
// TuningController: the tuning of one car model (the player's car, the menu
// and garage models, later AI racers and remote cars). It keeps the stored
// (saved) and the edited (current) TuningState and applies options to the car
// at once: body paint, glass tint and wheel paint on the car's marker
// renderers, wheel and spoiler models on their mounts, clearance, camber,
// engine, brake and suspension tiers through the VehicleController's settings
// (a copy changed and handed back), the number plate and the front doors'
// opening.
//
// Storage: the state's text under the hashed key of the car's id itself
// (StorageKey), written by Save() and by the first Load() of a car that has
// none stored yet.
//
// Commands (the TuningBehaviour operations) act only when the category's
// switch in the car's TuningConfig is on; otherwise, or when its option list
// is empty (a catalogue error, logged), they change nothing. Indices are
// clamped into the list. Floats are clamped to 0..1 and a value that is not a
// number is ignored, so nothing out of range reaches the physics; option
// values that would (a negative spring, an engine of no power) are ignored
// too. Engine tiers give the engine's peak power in kW (the torque follows
// from it) and the top speed in km/h. Applying a state also applies the
// camber and the spoiler, so that bought ones show again after a reload.
//
// Limits: main thread only. The hood is stored but has no model to show; the
// nitro tier is stored and not applied; a suspension tier sets the springs and
// dampers, not the anti-roll stiffness. A door style closes the car's parts
// at once; one caught in the middle of its animation still ends it. A car without a catalogue entry keeps
// default states and applies nothing.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"
#include "tuning/TuningBehaviour.h"
#include "tuning/TuningConfig.h"
#include "tuning/TuningMarkers.h"
#include "tuning/TuningState.h"
#include "tuning/controller/CarDoorHolder.h"

namespace drivetown {

class CarState;

class TuningController : public TuningBehaviour {
public:
    // The car's catalogue id; when empty, taken from the car's CarStateHolder.
    std::string carId;
    TuningState savedState;
    TuningState currentState;
    // The car's catalogue entry, found by carId; nullptr when not in the catalogue.
    CarState* carState = nullptr;

    // The entry's tuning catalogue, or an empty one (every category off).
    const TuningConfig& config() const;
    // (EngineTear + SuspensionTear + BrakesTear + NitroTear) / 4 of currentState.
    int CarTear() const;

    // Finds the entry and the car's pieces, and sets both states to the
    // default. Runs on creation; spawners call it again before Load().
    void Initialize();
    // The stored state (or the default, stored now) becomes the saved and the
    // current state and is applied.
    void Load();
    // Stores currentState and makes it the saved state.
    void Save();
    // Throws the edits away: the saved state is applied again.
    void Revert();
    void ApplyCurrentState();
    // currentState := state, then every category that is on is applied (the
    // commands normalise what they apply, so currentState ends as applied).
    void ApplyState(const TuningState& state);

    void SetEngine(int tier) override;
    void SetSuspension(int tier) override;
    void SetBrakes(int tier) override;
    void SetChassisColor(int index) override;
    void SetGlassTint(float value) override;
    void SetWheel(int index) override;
    void SetWheelColor(int index) override;
    void SetFrontClearance(float value) override;
    void SetRearClearance(float value) override;
    void SetCarNumber(const std::string& number) override;
    void SetSpoiler(int index) override;
    void SetHood(int index) override;
    void SetWheelCamber(float value) override;
    void SetDoors(int index) override;
    void SetClearance(float value);

    // A state for an AI car: tiers min(tier, n - 1), colours, wheel and tint at
    // random over every option, the clearance drawn in the car's range.
    TuningState CreateRandomState(int tier) const;
    TuningState CreateRandomState(int tier, std::mt19937& random) const;

    // The stored state of any car (the default when none is stored).
    static TuningState GetTuningState(std::string_view carId);
    static TuningState GetTuningState(const CarState& car);
    // Where a car's state is stored: the hashed key of its id.
    static std::string StorageKey(std::string_view carId);

    void OnCreate() override;

private:
    // The clamped index into a list of `count` options, or -1 (logged) when
    // the list is empty.
    int Pick(int index, std::size_t count, const char* category) const;
    template <class Change>
    void ChangeVehicle(Change change);
    void PaintWheels();

    std::vector<dt::Ref<CarWheel>> wheels_;
    std::vector<dt::Ref<StylingEntity>> spoilerMounts_;
    std::vector<dt::Ref<CarChassisRenderer>> chassisRenderers_;
    std::vector<dt::Ref<CarToneRenderer>> toneRenderers_;
    std::vector<dt::Ref<CarPart>> carParts_;
    std::vector<dt::Ref<CarDoorHolder>> doors_;
    dt::Ref<CarNumber> carNumber_;
    dt::Ref<dt::VehicleController> carController_;
};

}  // namespace drivetown
