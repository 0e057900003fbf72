#pragma once
// Two small display components of the advertising code.
// AdsVariantLabel: shows "<prefix> <the manager's variant label>" (or
//   "<prefix> Unknown" without a manager) when enabled and on every
//   resolution of the stack.
// MarketObject: when enabled, deactivates its object unless the configured
//   store is one of availableMarkets.
#include <string>
#include <vector>

#include "ads/AdsSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"

namespace drivetown {

class AdsVariantLabel : public dt::Component {
public:
    dt::Ref<dt::Text> uiText;  // the one on this object, found on creation when not set
    std::string prefix = "Ads:";
    bool verbose = true;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Refresh();
    dt::Notification<AdsVariant, const std::string&>::ListenerId listener_ = 0;
};

class MarketObject : public dt::Component {
public:
    std::vector<Market> availableMarkets;
    void OnEnable() override;
};

}  // namespace drivetown
