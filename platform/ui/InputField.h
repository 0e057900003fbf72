#pragma once
// InputField: a single line of text the player types.
//
// A click focuses the field; while focused, typed text (Input::typedText, any
// script: Cyrillic counts one character a letter) is added at the end,
// Backspace deletes the last character, and Enter, the back key or a press
// elsewhere ends the edit (onEndEdit; disabling the field ends it silently). characterLimit (0: none) counts
// characters, not bytes; text beyond it is dropped, also from SetText. Line
// breaks and other control characters are dropped from typed text.
//
// textComponent shows the text (with its rich text turned off, so typed tags
// stay as typed); placeholder is shown only while the text is empty.
//
// Limits: no caret, selection or cursor movement; editing happens at the end.
#include <string>
#include <string_view>

#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"

namespace dt {

class Graphic;
class Text;

class InputField : public Selectable {
public:
    const std::string& text() const { return text_; }
    // Notifies onValueChanged when the (limited) text differs.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);

    int characterLimit() const { return characterLimit_; }
    // Negative counts as 0; the text is cut to the new limit.
    void SetCharacterLimit(int limit);

    Text* textComponent() const;
    void SetTextComponent(Text* text);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* placeholder);

    bool isFocused() const { return focused_; }
    // Focuses the field (only while interactable and enabled on an active object).
    void ActivateInputField();
    // Ends the edit: onEndEdit with the text, when focused.
    void DeactivateInputField();

    // The editing operations the interface calls for the focused field.
    void Append(std::string_view utf8);
    void DeleteBackward();

    Notification<std::string> onValueChanged;
    Notification<std::string> onEndEdit;

    void OnPointerClick(const PointerEventData&) override { ActivateInputField(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(std::string text, bool notify);
    void Show();

    std::string text_;
    int characterLimit_ = 0;
    Ref<Component> textComponent_;
    Ref<Component> placeholder_;
    bool focused_ = false;
};

}  // namespace dt
