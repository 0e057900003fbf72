#pragma once
// The online race's progress as the server checks it: a player's
// "passed_distance" (the metres its car has covered along the circuit) is a
// float that is finite and not negative. A float that is not is refused, so
// honest clients never see it.
#include <string>

#include "platform/net/NetValue.h"

namespace dt::server {

inline constexpr const char* kPassedDistanceKey = "passed_distance";

// Empty when `changes` may be applied; else why not.
std::string CheckRaceProgress(const NetProperties& changes);

}  // namespace dt::server
