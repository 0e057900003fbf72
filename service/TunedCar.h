#pragma once
// TunedCar: what a service needs of the car it serves besides the tuning
// commands. The commands go to `commands` (the car's tuning controller,
// through TuningBehaviour::PassBehaviour); the rest are reads of the car's
// catalogue entry and chosen states, and the two operations that make the
// previewed state the car's own (save) or throw it away (revert).
//
// The scene fills it from the car's tuning controller (`TunedCarOf` of a
// service), so that the services never depend on the car's own classes.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "tuning/TuningBehaviour.h"
#include "tuning/TuningConfig.h"
#include "tuning/TuningState.h"

namespace drivetown {

struct TunedCar {
    std::string id;                               // the catalogue id (tier keys are per car)
    dt::Ref<dt::Component> commands;              // a TuningBehaviour
    std::function<const TuningConfig*()> config;  // the car's tuning catalogue; null when it has none
    std::function<TuningState()> currentState;    // shown now
    std::function<TuningState()> savedState;      // owned and stored
    std::function<void()> save;
    std::function<void()> revert;

    TuningBehaviour* Commands() const { return static_cast<TuningBehaviour*>(commands.get()); }
    // Every part present and the car still there.
    bool Usable() const { return Commands() && config && currentState && savedState && save && revert; }
};

// Finds the tuned car on a car object (the current car, or the model under a
// menu garage's place); none when the object has no tuning controller.
using TunedCarLookup = std::function<std::optional<TunedCar>(dt::GameObject& car)>;

}  // namespace drivetown
