/*
 * Shows the money amount and, for a short time, the latest change: OnMoneyChanged fills the text
 * and sets hideAt_, and OnFrame hides it when that time comes.
 */
#include "scenes/MoneyReadout.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace drivetown {

void MoneyReadout::OnMoneyUpdate(const std::string& amount) {
    if (dt::Text* text = amountText.get(); text && text->text() != amount) text->SetText(amount);
}

void MoneyReadout::OnMoneyChanged(int change) {
    dt::Text* text = changeText.get();
    // A hidden overlay shows no change; the amount still follows.
    if (!text || !isActiveAndEnabled() || change == 0) return;
    // Negative numbers bring their own sign: 500 gives "+500", -200 gives "-200".
    text->SetText((change > 0 ? "+" : "") + std::to_string(change));
    text->gameObject()->SetActive(true);
    // A further change replaces the text and restarts the wait.
    hideAt_ = dt::Time::time() + CHANGE_SECONDS;
}

void MoneyReadout::OnFrame() {
    dt::Text* text = changeText.get();
    if (text && text->gameObject()->activeSelf() && dt::Time::time() >= hideAt_)
        text->gameObject()->SetActive(false);
}

}  // namespace drivetown
