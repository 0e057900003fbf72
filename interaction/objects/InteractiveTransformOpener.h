#pragma once
// InteractiveTransformOpener: an automatic door. A collider of a layer in
// `mask` entering the trigger volume opens every closed transform of the list;
// one leaving closes every opened one. It keeps no count of what is inside:
// the first matching object to leave closes the doors.
#include <cstdint>
#include <vector>

#include "core/behaviours/ColliderTrigger.h"
#include "interaction/objects/InteractiveTransform.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class InteractiveTransformOpener : public ColliderTrigger {
public:
    std::vector<dt::Ref<InteractiveTransform>> transforms;
    // Bit i: objects on layer i operate the opener. Empty: nothing does.
    std::uint32_t mask = 0;

    void OnTriggerEnter(dt::Collider& other) override;
    void OnTriggerExit(dt::Collider& other) override;

private:
    bool Matches(const dt::Collider& other) const;
};

}  // namespace drivetown
