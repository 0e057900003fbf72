/*
 * Captures a player's holder, name and actor number; a null player gets number 0.
 */
#include "races/online/NetworkRacer.h"

namespace drivetown {

NetworkRacer::NetworkRacer(const dt::NetPlayer* p, dt::NetClient& client)
    : player(PlayerHolder::With(p, client)),
      userName(player.Nickname()),
      actorNumber(p ? p->actorNumber : 0) {}

}  // namespace drivetown
