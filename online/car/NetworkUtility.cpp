/*
 * Hands out the placeholder avatar and keeps track of the current enabled instance, which OnEnable
 * sets and OnDisable clears.
 */
#include "online/car/NetworkUtility.h"

#include "platform/engine/Ref.h"

namespace drivetown {
namespace {

dt::Ref<NetworkUtility>& Current() {
    static dt::Ref<NetworkUtility> current;
    return current;
}

}  // namespace

NetworkUtility* NetworkUtility::Instance() {
    NetworkUtility* utility = Current().get();
    return utility && utility->isActiveAndEnabled() ? utility : nullptr;
}

void NetworkUtility::GetAvatar(const dt::NetPlayer*,
                               const std::function<void(const dt::Sprite&)>& onImageLoaded) const {
    if (onImageLoaded) onImageLoaded(imagePlaceholder);
}

void NetworkUtility::OnEnable() {
    Current() = dt::Ref<NetworkUtility>(this);
}

void NetworkUtility::OnDisable() {
    // The comparison matters when a second instance was enabled later: disabling the first must
    // not clear the second.
    if (Current().get() == this) Current() = dt::Ref<NetworkUtility>();
}

}  // namespace drivetown
