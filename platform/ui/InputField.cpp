/*
 * Holds the typed text as one UTF-8 string and passes edits through Set, which cuts to the
 * character limit, stores, refreshes the linked text and placeholder through Show, and notifies
 * last. Text from outside is sanitized first, so the per-character helpers work on valid UTF-8.
 * Focus is a flag here paired with a registration in UiSystem, and the two change together.
 */
#include "platform/ui/InputField.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/engine/Utf8.h"

namespace dt {

namespace {

// `text` as valid UTF-8, with a warning naming the field when bytes were dropped.
std::string Valid(std::string_view text, const InputField& field) {
    bool dropped = false;
    std::string valid = utf8::Sanitize(text, &dropped);
    if (dropped)
        Log::Warning("InputField " + field.gameObject()->name() + ": invalid UTF-8 in its text dropped");
    return valid;
}

}  // namespace

void InputField::SetText(std::string text) {
    Set(Valid(text, *this), true);
}

void InputField::SetTextWithoutNotify(std::string text) {
    Set(Valid(text, *this), false);
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    // Setting the field's own text again applies the new limit by the usual path, so listeners
    // hear of it only if something was cut.
    Set(text_, true);
}

void InputField::Set(std::string text, bool notify) {
    if (characterLimit_ > 0)
        text = std::string(utf8::Prefix(text, static_cast<std::size_t>(characterLimit_)));
    // Compared after the cut: with limit 3 and "abc" stored, setting "abcd" counts as no change.
    const bool changed = text != text_;
    text_ = std::move(text);
    Show();
    if (changed && notify) onValueChanged.Invoke(text_);
}

Text* InputField::textComponent() const {
    return static_cast<Text*>(textComponent_.get());
}

void InputField::SetTextComponent(Text* text) {
    textComponent_ = text;
    Show();
}

Graphic* InputField::placeholder() const {
    return static_cast<Graphic*>(placeholder_.get());
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    placeholder_ = placeholder;
    Show();
}

void InputField::Show() {
    if (Text* t = textComponent()) {
        t->richText = false;
        if (t->text() != text_) t->SetText(text_);
    }
    if (Graphic* p = placeholder()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable() || !isActiveAndEnabled()) return;
    focused_ = true;
    UiSystem::Instance().SetFocus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before onEndEdit runs, so a listener that calls this again returns at the guard and
    // the edit ends once.
    focused_ = false;
    UiSystem::Instance().ClearFocus(this);
    onEndEdit.Invoke(text_);
}

void InputField::Append(std::string_view utf8Text) {
    if (!focused_) return;
    std::string typed;
    const std::string valid = Valid(utf8Text, *this);
    for (std::size_t pos = 0; pos < valid.size();) {
        const char32_t cp = utf8::Next(valid, pos);
        if (cp >= 0x20 && cp != 0x7F) utf8::Append(typed, cp);
    }
    if (typed.empty()) return;
    if (characterLimit_ > 0) {
        const std::size_t used = utf8::Length(text_);
        const auto limit = static_cast<std::size_t>(characterLimit_);
        // Limit 5 with 3 characters stored leaves room for 2, so typing "xyz" adds "xy". The test
        // keeps the unsigned subtraction from wrapping.
        const std::size_t room = used < limit ? limit - used : 0;
        typed = std::string(utf8::Prefix(typed, room));
        if (typed.empty()) return;
    }
    Set(text_ + typed, true);
}

void InputField::DeleteBackward() {
    if (!focused_ || text_.empty()) return;
    Set(std::string(utf8::DropLast(text_)), true);
}

void InputField::OnEnable() {
    Show();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    if (!focused_) return;
    focused_ = false;
    UiSystem::Instance().ClearFocus(this);
}

}  // namespace dt
