#pragma once
// MoneyReadout: the money on an overlay. The scene binds PlayerMoney's
// onMoneyUpdate to OnMoneyUpdate (the amount as text) and onMoneyChanged to
// OnMoneyChanged, which shows the change ("+250", "-100") for CHANGE_SECONDS
// while the overlay shows. Texts are touched only when what they show changes.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"

namespace drivetown {

class MoneyReadout : public dt::Component {
public:
    static constexpr float CHANGE_SECONDS = 2.0f;

    dt::Ref<dt::Text> amountText;
    dt::Ref<dt::Text> changeText;  // its object is shown only for a while after a change

    void OnMoneyUpdate(const std::string& amount);
    void OnMoneyChanged(int change);
    void OnFrame() override;

private:
    double hideAt_ = 0.0;
};

}  // namespace drivetown
