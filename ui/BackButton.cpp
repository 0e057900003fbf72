/*
 * Keeps the enabled back buttons in one shared list, in the order they were enabled, and lets the
 * last one answer the back key, at most once per frame.
 */
#include "ui/BackButton.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"
#include "platform/ui/Button.h"

namespace drivetown {

void BackButton::OnEnable() {
    if (std::find(backButtons.begin(), backButtons.end(), this) == backButtons.end())
        backButtons.emplace_back(this);
}

void BackButton::OnDisable() {
    // Drops dead references along with this button.
    std::erase_if(backButtons, [this](const dt::Ref<BackButton>& b) { return !b || b == this; });
}

void BackButton::OnBackPressed() {
    if (!IsActive || backButtons.empty() || answeredFrame_ == dt::Time::frameCount()) return;
    // Set before the click runs, because a listener may enable another button whose call comes
    // later in the same frame.
    answeredFrame_ = dt::Time::frameCount();
    BackButton* last = backButtons.back().get();
    if (!last) return;
    if (auto* button = last->gameObject()->GetComponent<dt::Button>()) button->onClick.Invoke();
}

void BackButton::ResetForTests() {
    backButtons.clear();
    IsActive = true;
    answeredFrame_ = -1;
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool backButtonResetRegistered = dt::TestResets::Add(&BackButton::ResetForTests);

}  // namespace drivetown
