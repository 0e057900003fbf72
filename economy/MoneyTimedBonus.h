#pragma once
// MoneyTimedBonus: a daily bonus stage that pays `money` into the scene's
// PlayerMoney (with sound). Its texts show the amount and the day through the
// localized format texts `moneyTextFormatID` and `dayTextFormatID` ("{0}"),
// or as plain numbers without a text localization manager or a text for the
// id; they are filled when enabled and whenever the controller sets the day.
// The money text's colour follows the stage's state as the day text's does.
//
// Limits: a scene without a PlayerMoney pays nothing (logged as an error).
#include <string>

#include "economy/TimedBonus.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"

namespace drivetown {

class MoneyTimedBonus : public TimedBonusStage {
public:
    int money = 500;
    std::string moneyTextFormatID;
    std::string dayTextFormatID;
    dt::Ref<dt::Text> moneyText;

    void OnEarn() override;
    void OnCreate() override;
    void OnEnable() override;
    void SetDay(int value) override;
    void OnFrame() override;

private:
    void ShowTexts();
};

}  // namespace drivetown
