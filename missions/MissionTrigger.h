#pragma once
// MissionTrigger: a mission's trigger volume, found among the mission's
// children. A START trigger tells its mission when a collider of `mask`
// enters or leaves (the panel offers the mission). A FINISH trigger finishes
// the running mission with `missionSuccess` once a car of `mask` inside it is
// slower than speedTreshold (km/h, either way: a car backing through it fast
// does not finish).
#include <cstdint>

#include "core/behaviours/ColliderTrigger.h"
#include "missions/Mission.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class MissionTrigger : public ColliderTrigger {
public:
    using Type = MissionTriggerType;
    static constexpr Type START = Type::START;
    static constexpr Type FINISH = Type::FINISH;

    Type type = START;
    std::uint32_t mask = 0;
    bool missionSuccess = true;
    float speedTreshold = 0.1f;
    dt::Ref<Mission> mission;

    void OnCreate() override;
    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerStay(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;
};

}  // namespace drivetown
