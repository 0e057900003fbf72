#pragma once
// MissionObject: an object shown and hidden with a mission. An owned object
// (`any` false) follows its `owner`: ENABLE_OWNED is active exactly while the
// mission runs, DISABLE_OWNED exactly while it is offered. A global object
// (`any` true) is switched off by the MissionManager while a main mission runs;
// `supportOnline` keeps it on during an online main mission.
#include <cstdint>

#include "missions/Mission.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class MissionObject : public dt::Component {
public:
    enum class MissionObjectType : std::int32_t { ENABLE_OWNED = 0, DISABLE_OWNED = 1 };

    bool any = false;
    dt::Ref<Mission> owner;
    MissionObjectType type = MissionObjectType::ENABLE_OWNED;
    bool supportOnline = false;
};

}  // namespace drivetown
