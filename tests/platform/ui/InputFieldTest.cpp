/*
 * Drives a text field through injected taps, text and keys, and checks its contents, focus,
 * placeholder and events. The fixture builds one field with a text and a hint, and its listeners
 * record change and end-of-edit events in order. Injected input takes effect when a frame runs, so
 * the helpers for typing and keys inject first and then run frames.
 */
#include <gtest/gtest.h>

#include "platform/engine/LogCapture.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiFixture.h"

namespace dt::test {
namespace {

class InputFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* canvas = MakeCanvas();
        Image* frame = Box(canvas->transform(), "Name", {0, 100}, {300, 40});
        field = frame->gameObject()->AddComponent<InputField>();
        text = Place(frame->transform(), "Text", {0, 0}, {280, 30})->gameObject()->AddComponent<Text>();
        // Neither text is a raycast target, so a tap at the field's centre lands on the frame that
        // carries the InputField.
        text->raycastTarget = false;
        hint = Place(frame->transform(), "Hint", {0, 0}, {280, 30})
                   ->gameObject()
                   ->AddComponent<Text>("Your name");
        hint->raycastTarget = false;
        field->SetTextComponent(text);
        field->SetPlaceholder(hint);
        field->onValueChanged.AddListener([this](std::string t) { changes.push_back(t); });
        field->onEndEdit.AddListener([this](std::string t) { ends.push_back(t); });
        Box(canvas->transform(), "Elsewhere", {0, -100}, {100, 40});
    }
    void Type(const std::string& utf8) {
        Input::InjectText(utf8);
        Frames();
    }
    // The parameter is written dt::Key because inside the class the plain name means this method.
    // Calls such as Key(Key::Enter) still work, since the lookup before :: ignores functions.
    void Key(dt::Key key) {
        Input::InjectKeyDown(key);
        Input::InjectKeyUp(key);
        Frames();
    }
    // Screen points at the centres of the two boxes: an offset of +100 or -100 from the screen's
    // centre (400, 300).
    static constexpr Vec2 kField{400, 400};
    static constexpr Vec2 kElsewhere{400, 200};

    InputField* field = nullptr;
    Text* text = nullptr;
    Text* hint = nullptr;
    Strings changes, ends;
};

TEST_F(InputFieldTest, TypingGoesToTheFocusedFieldOnly) {
    Type("ignored");
    EXPECT_EQ(field->text(), "");
    Tap(kField);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(UiSystem::Instance().focusedInputField(), field);
    Type("Ваня");
    Type(" 7");
    EXPECT_EQ(field->text(), "Ваня 7");
    EXPECT_EQ(text->text(), "Ваня 7");
    EXPECT_FALSE(hint->enabled());
    // Each Type call gives one change event, carrying the whole text rather than the added part.
    EXPECT_EQ(changes, (Strings{"Ваня", "Ваня 7"}));

    Key(Key::Backspace);
    Key(Key::Backspace);
    Key(Key::Backspace);
    EXPECT_EQ(field->text(), "Ван");  // one letter (two bytes) at a time
    Key(Key::Enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (Strings{"Ван"}));
    Type("x");
    EXPECT_EQ(field->text(), "Ван");
}

TEST_F(InputFieldTest, TheLimitCountsCharactersNotBytes) {
    field->SetCharacterLimit(5);
    Tap(kField);
    // Six letters in twelve bytes: a limit of five keeps five whole letters, and the later "!"
    // adds no change event because nothing changes.
    Type("Жёлтый");
    EXPECT_EQ(field->text(), "Жёлты");
    Type("!");
    EXPECT_EQ(field->text(), "Жёлты");
    EXPECT_EQ(changes, (Strings{"Жёлты"}));

    field->SetText("abcdefgh");
    EXPECT_EQ(field->text(), "abcde");
    // Lowering the limit cuts the text already there and reports it as a change, hence "ab" in the
    // list below.
    field->SetCharacterLimit(2);
    EXPECT_EQ(field->text(), "ab");
    field->SetTextWithoutNotify("");
    EXPECT_TRUE(hint->enabled());
    EXPECT_EQ(changes, (Strings{"Жёлты", "abcde", "ab"}));
}

TEST_F(InputFieldTest, TheEditEndsOnAPressElsewhereOrTheBackKey) {
    Tap(kField);
    Type("a");
    Tap(kElsewhere);
    EXPECT_FALSE(field->isFocused());
    Tap(kField);
    Type("b");
    Key(Key::Escape);
    EXPECT_FALSE(field->isFocused());
    // The second edit went on from the kept "a", so it ended with "ab".
    EXPECT_EQ(ends, (Strings{"a", "ab"}));

    // A field that cannot be used takes no focus.
    field->interactable = false;
    Tap(kField);
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, ControlCharactersAndBrokenBytesAreDropped) {
    Tap(kField);
    Type("a\tb\nc");
    EXPECT_EQ(field->text(), "abc");
    LogCapture log;
    // Only the stray byte is dropped; the parenthesis after it stays. The parenthesis also ends
    // the hex escape, which would otherwise take in the "e" as another digit.
    field->Append("d\xC3(e");  // a lead byte without its continuation
    EXPECT_EQ(field->text(), "abcd(e");
    EXPECT_EQ(log.Lines().size(), 1u);
    // Typed tags stay as typed.
    field->Append("<b>");
    EXPECT_FALSE(text->richText);
}

}  // namespace
}  // namespace dt::test
