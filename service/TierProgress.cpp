/*
 * Keeps the highest open tier of each car and kind in the preferences store, and reads a state's
 * tier by kind.
 */
#include "service/TierProgress.h"

#include "core/prefs/HashedKey.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown::tier_progress {

namespace {
// With nothing stored, tiers 0 and 1 are both open.
constexpr int kFirstOpenTier = 1;

// These endings are part of the stored keys: changing a letter would lose players' progress.
const char* Suffix(TierKind kind) {
    switch (kind) {
        case TierKind::Engine:
            return "_engine_tear";
        case TierKind::Suspension:
            return "_suspension_tear";
        case TierKind::Brakes:
            return "_brakes_tear";
    }
    return "";
}
}  // namespace

std::string TierName(const std::string& carId, TierKind kind) {
    return carId + Suffix(kind);
}

int OpenTier(const std::string& carId, TierKind kind) {
    return dt::Prefs::GetInt(HashedKey(TierName(carId, kind)), kFirstOpenTier);
}

// Writes the value as given, even a lower one; the caller checks first.
void SetOpenTier(const std::string& carId, TierKind kind, int tier) {
    dt::Prefs::SetInt(HashedKey(TierName(carId, kind)), tier);
}

int StateTier(const TuningState& state, TierKind kind) {
    switch (kind) {
        case TierKind::Engine:
            return state.EngineTear;
        case TierKind::Suspension:
            return state.SuspensionTear;
        case TierKind::Brakes:
            return state.BrakesTear;
    }
    return 0;
}

}  // namespace drivetown::tier_progress
