#pragma once
// Tier progression of engine, suspension and brakes: the tiers of a car open
// in order. For each car and kind the highest tier index the player may choose
// is stored as an integer under the hashed key of "{car id}_engine_tear" (and
// "_suspension_tear", "_brakes_tear"); 1 when nothing is stored. Buying the
// highest open tier opens the next one.
#include <string>

#include "tuning/TuningState.h"

namespace drivetown {

enum class TierKind { Engine, Suspension, Brakes };

namespace tier_progress {

// The stored name before hashing, e.g. "sedan_engine_tear".
std::string TierName(const std::string& carId, TierKind kind);
// The highest open tier (1 when nothing is stored).
int OpenTier(const std::string& carId, TierKind kind);
void SetOpenTier(const std::string& carId, TierKind kind, int tier);
// The chosen tier of that kind in a state.
int StateTier(const TuningState& state, TierKind kind);

}  // namespace tier_progress

}  // namespace drivetown
