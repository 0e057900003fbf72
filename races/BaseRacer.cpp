/*
 * Names racers on construction; AIRacer passes the array size as the draw's upper bound, which Int
 * must exclude.
 */
#include "races/BaseRacer.h"

#include "core/state/GameState.h"

namespace drivetown {

PlayerRacer::PlayerRacer(std::optional<dt::Sprite> picture)
    : nickname(GameState::Nickname()), avatar(std::move(picture)) {}

AIRacer::AIRacer(dt::Random& random)
    : nickname(RANDOM_NAMES[static_cast<std::size_t>(random.Int(0, static_cast<int>(RANDOM_NAMES.size())))]) {
}

}  // namespace drivetown
