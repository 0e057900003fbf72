/*
 * Pays one stage of the daily bonus in money and writes the amount and the day into the stage's
 * texts. The base class decides when the stage can be taken and calls OnEarn; the money then goes
 * through PlayerMoney, which stores and announces it. Both texts are refilled together, and each
 * frame the amount's colour is faded by the base class.
 */
#include "economy/MoneyTimedBonus.h"

#include <optional>

#include "economy/PlayerMoney.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

namespace {

// The localized format text of `formatId` filled with `value`, or the value
// itself when there is none.
std::string Localized(const std::string& formatId, int value) {
    if (!formatId.empty())
        if (auto* manager = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
            if (std::optional<std::string> format = manager->GetValue(formatId))
                return dt::FormatText(*format, value);
    return std::to_string(value);
}

void Show(dt::Text* text, std::string shown) {
    if (text && text->text() != shown) text->SetText(std::move(shown));
}

}  // namespace

void MoneyTimedBonus::OnEarn() {
    PlayerMoney* account = dt::GameObject::FindFirst<PlayerMoney>();
    if (!account) {
        dt::Log::Error("No PlayerMoney in the scene: the daily bonus of " + std::to_string(money) +
                       " is not paid");
        return;
    }
    account->AddMoney(money, true);
}

void MoneyTimedBonus::OnCreate() {
    TimedBonusStage::OnCreate();
    // Starts the text at its state colour, so the first frames show no fade from the colour set in
    // the scene.
    if (moneyText) moneyText->color = TargetColor();
}

void MoneyTimedBonus::OnEnable() {
    ShowTexts();
}

void MoneyTimedBonus::SetDay(int value) {
    // The base SetDay is not called, because it would write the bare number over the formatted
    // day.
    day = value;
    ShowTexts();
}

void MoneyTimedBonus::OnFrame() {
    TimedBonusStage::OnFrame();
    FadeColor(moneyText.get());
}

void MoneyTimedBonus::ShowTexts() {
    Show(moneyText.get(), Localized(moneyTextFormatID, money));
    Show(dayText.get(), Localized(dayTextFormatID, day));
}

}  // namespace drivetown
