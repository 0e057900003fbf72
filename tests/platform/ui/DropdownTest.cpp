/*
 * Drives a drop-down of three options both by direct calls and by taps at screen positions, and
 * checks the value, the caption, the open list and the notifications. The fixture's listener
 * appends each announced value to a shared record, so a test can tell a change that was announced
 * from a silent one. Positions have y growing upwards, with the canvas centre at (400, 300).
 */
#include <gtest/gtest.h>

#include "platform/ui/Dropdown.h"
#include "tests/platform/ui/UiFixture.h"

namespace dt::test {
namespace {

class DropdownTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        Image* frame = Box(canvas->transform(), "Language", {0, 100}, {200, 40});
        dropdown = frame->gameObject()->AddComponent<Dropdown>();
        caption = Place(frame->transform(), "Caption", {0, 0}, {180, 30})->gameObject()->AddComponent<Text>();
        icon = Place(frame->transform(), "Flag", {-80, 0}, {30, 30})->gameObject()->AddComponent<Image>();
        dropdown->captionText = caption;
        dropdown->captionImage = icon;
        flag = Sprite::FromTexture("flag_ru", UiTexture::Create(1, 1, {255, 0, 0, 255}));
        dropdown->AddOptions({{"English", {}}, {"Русский", flag}, {"Deutsch", {}}});
        dropdown->onValueChanged.AddListener([this](int v) { heard.push_back(v); });
        Box(canvas->transform(), "Button", {0, -250}, {100, 40});
    }
    // The open list's item i, or nullptr.
    RectTransform* Item(int i) {
        // The open list is looked up under the canvas, not under the drop-down itself. A list that
        // is gone and an item that is inactive both give nullptr, so closing may do either.
        Transform* list = canvas->transform()->FindChild("Dropdown List");
        Transform* item = list ? list->GetChild(i) : nullptr;
        return item && item->gameObject()->activeSelf() ? item->gameObject()->GetComponent<RectTransform>()
                                                        : nullptr;
    }
    static constexpr Vec2 kDropdown{400, 400};

    Canvas* canvas = nullptr;
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    Image* icon = nullptr;
    Sprite flag;
    std::vector<int> heard;
};

TEST_F(DropdownTest, ValueStaysWithinTheOptionsAndTheCaptionFollows) {
    EXPECT_EQ(caption->text(), "English");
    EXPECT_FALSE(icon->enabled());
    dropdown->SetValue(1);
    EXPECT_EQ(caption->text(), "Русский");
    EXPECT_TRUE(icon->enabled());
    EXPECT_EQ(icon->sprite.texture, flag.texture);
    dropdown->SetValue(7);
    EXPECT_EQ(dropdown->value(), 2);
    dropdown->SetValue(-1);
    dropdown->SetValueWithoutNotify(1);
    // 7 is clamped to the last option, 2, and -1 to the first, 0. The silent set to 1 leaves no
    // entry, yet the caption still follows it.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(caption->text(), "Русский");

    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text(), "");
    dropdown->SetValue(1);
    // With no options left the value has nowhere to move, so neither the clearing nor this set is
    // announced.
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(DropdownTest, ClickingOpensTheListAndAnOptionChoosesIt) {
    Tap(kDropdown);
    ASSERT_TRUE(dropdown->IsExpanded());
    ASSERT_NE(Item(2), nullptr);
    // The list hangs below the drop-down, one row of its height per option.
    EXPECT_NEAR(Item(0)->screenRect().max().y, 380.0f, 1e-3f);
    EXPECT_NEAR(Item(2)->screenRect().height, 40.0f, 1e-3f);

    Tap(CenterOf(Item(2)));
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "Deutsch");
    EXPECT_EQ(heard, (std::vector<int>{2}));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(Item(0), nullptr);
}

TEST_F(DropdownTest, AClickOutsideOrTheBackKeyOnlyCloses) {
    Tap(kDropdown);
    // Taken while the list is open, since Item gives nullptr once it has closed.
    const Vec2 under = CenterOf(Item(1));
    Tap({700, 50});
    EXPECT_FALSE(dropdown->IsExpanded());
    Tap(under);  // the list is gone: nothing there now
    EXPECT_FALSE(dropdown->IsExpanded());

    Tap(kDropdown);
    Input::InjectKeyDown(Key::Escape);
    Input::InjectKeyUp(Key::Escape);
    Frames();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(heard.empty());

    // Near the bottom of the screen the list opens upwards.
    dropdown->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({0, -275});
    Tap({400, 15});
    ASSERT_NE(Item(0), nullptr);
    // The drop-down now spans y 5 to 45, too low for three rows of 40 beneath it. The list stands
    // on its top edge instead, with the first option still uppermost, at 45 + 120 = 165.
    EXPECT_NEAR(Item(0)->screenRect().max().y, 45.0f + 120.0f, 1e-3f);
}

}  // namespace
}  // namespace dt::test
