/*
 * Keeps an option's unlocked flag in the preferences store, so options with equal IDs share it.
 */
#include "tuning/TuningConfig.h"

#include "platform/prefs/PrefsStore.h"

namespace drivetown {

bool BaseConfig::Unlocked() const {
    return lockType == LockType::NONE || dt::Prefs::GetInt(ID, 0) == 1;
}

void BaseConfig::SetUnlocked(bool unlocked) const {
    dt::Prefs::SetInt(ID, unlocked ? 1 : 0);
}

}  // namespace drivetown
