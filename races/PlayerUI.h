#pragma once
// PlayerUI: one row of the race panel's leaderboard: place, picture, name,
// a disconnected marker and the distance to the player's car. The caches
// keep what the row shows, so that a text is rewritten only when it changes.
#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace drivetown {

class PlayerUI : public dt::Component {
public:
    static constexpr std::int32_t DISTANCE_KEY_NONE = -2147483646;

    dt::Ref<dt::Image> avatar;
    dt::Ref<dt::Text> name;
    dt::Ref<dt::GameObject> disconnected;
    dt::Ref<dt::CanvasGroup> group;
    dt::Ref<dt::Text> number;
    dt::Ref<dt::Text> distance;

    bool nameShown = false;
    std::string shownRawName;
    int shownNumber = -1;
    std::int32_t shownDistanceKey = DISTANCE_KEY_NONE;
    // The picture last given to the avatar image (none: not yet).
    const dt::Sprite* shownAvatar = nullptr;
};

}  // namespace drivetown
