#pragma once
// NetworkUtility: the scene's source of players' avatar pictures. One
// instance is current while it is enabled (Instance()); every player's
// avatar is the placeholder picture, handed to the caller at once. The cache
// of loaded pictures is kept for when avatars come from a service; nothing
// fills it yet.
//
// Limits: main thread only; the last instance enabled is the current one.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/engine/Component.h"
#include "platform/net/NetClient.h"
#include "platform/ui/Sprite.h"

namespace drivetown {

class NetworkUtility : public dt::Component {
public:
    dt::Sprite imagePlaceholder;
    // Pictures by the player's actor number.
    std::map<std::int32_t, dt::Sprite> imageCache;

    // The enabled instance; nullptr when none.
    static NetworkUtility* Instance();

    // Calls `onImageLoaded` at once with the picture of `player` (the placeholder).
    void GetAvatar(const dt::NetPlayer* player,
                   const std::function<void(const dt::Sprite&)>& onImageLoaded) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace drivetown
