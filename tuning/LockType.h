#pragma once
// LockType: how a tuning option (or a car of the catalogue) is obtained.
// Stored only in catalogue data; the numbers are those of the data files.
#include <cstdint>

namespace drivetown {

enum class LockType : std::int32_t {
    NONE = 0,   // free
    MONEY = 1,  // bought with in-game money for its price
    AD = 3,     // unlocked by watching a rewarded advert
};

}  // namespace drivetown
