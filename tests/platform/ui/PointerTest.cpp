#include <gtest/gtest.h>

#include "platform/engine/LogCapture.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerArea.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "tests/platform/ui/UiFixture.h"

namespace dt::test {
namespace {

class PointerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
    }
    Button* MakeButton(const std::string& name, const Vec2& center, const Vec2& size = {100, 40}) {
        Image* image = Box(canvas->transform(), name, center, size);
        auto* button = image->gameObject()->AddComponent<Button>();
        button->onClick.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }
    Canvas* canvas = nullptr;
    Strings clicks;
};

TEST_F(PointerTest, AClickIsADownAndAnUpOverTheSameButton) {
    Button* ok = MakeButton("ok", {0, 0});
    MakeButton("cancel", {0, -100});
    // A label on the button passes the press to it.
    Place(ok->transform(), "Label", {0, 0}, {60, 20})->gameObject()->AddComponent<Text>("OK");

    Tap({400, 300});
    EXPECT_EQ(clicks, (Strings{"ok"}));

    // Down on one, up on the other: no click.
    Down({400, 300});
    Up({400, 200});
    Down({400, 200});
    Up({400, 300});
    // Down, a slide off and back, up: still a click (buttons do not drag).
    Down({400, 300});
    MoveTo({600, 300});
    MoveTo({410, 300});
    Up({410, 300});
    EXPECT_EQ(clicks, (Strings{"ok", "ok"}));

    // Nothing under the pointer: nothing happens.
    Tap({50, 50});
    EXPECT_EQ(clicks.size(), 2u);
}

// Records, at its first call of each kind in a frame, the clicks heard so far.
struct ClickWitness : Component {
    const Strings* clicks = nullptr;
    Strings atStep, atFrame;
    void OnFixedStep() override { atStep = *clicks; }
    void OnFrame() override { atFrame = *clicks; }
};

// Headless, no renderer: the tap reaches the button in the input step at the
// frame's start, before that frame's physics steps and frame calls.
TEST_F(PointerTest, ATouchReachesItsButtonInTheInputStepOfItsFrame) {
    MakeButton("ok", {0, 0});
    auto* witness = GameObject::Create("Witness")->AddComponent<ClickWitness>();
    witness->clicks = &clicks;
    Down({400, 300});
    EXPECT_TRUE(clicks.empty());
    Input::InjectTouchUp(0, Pixels({400, 300}));
    Frames(1, 0.02f);
    EXPECT_EQ(witness->atStep, (Strings{"ok"}));
    EXPECT_EQ(witness->atFrame, (Strings{"ok"}));
}

// Headless frames keep no hit-test lists of their own: a touch tests against
// the layout of its own frame, here after the canvas scale changed between frames.
TEST_F(PointerTest, ATouchHitsWhereTheButtonIsLaidOutInItsFrame) {
    MakeButton("ok", {100, 0});  // x 450..550 at scale 1
    Tap({470, 300});
    EXPECT_EQ(clicks, (Strings{"ok"}));
    canvas->scaleFactor = 2.0f;  // x 500..700
    Frames(3);
    Tap({680, 300});
    Tap({470, 300});
    EXPECT_EQ(clicks, (Strings{"ok", "ok"}));
}

// A button hidden under a held finger and shown again before it lifts: the
// press ended with the hiding, so the lift is no click.
TEST_F(PointerTest, APressEndsWhenItsButtonIsHidden) {
    Button* ok = MakeButton("ok", {0, 0});
    Down({400, 300});
    ok->gameObject()->SetActive(false);
    Frames(1);
    ok->gameObject()->SetActive(true);
    Frames(1);
    Up({400, 300});
    EXPECT_TRUE(clicks.empty());
    Tap({400, 300});
    EXPECT_EQ(clicks, (Strings{"ok"}));
}

TEST_F(PointerTest, CoveredOrUnusableButtonsDoNotClick) {
    Button* ok = MakeButton("ok", {0, 0});
    Image* cover = Box(canvas->transform(), "Cover", {0, 0}, {300, 300}, Vec4(0.0f));
    Tap({400, 300});
    cover->raycastTarget = false;
    ok->interactable = false;
    Tap({400, 300});
    ok->interactable = true;
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({400, 300});
    EXPECT_TRUE(clicks.empty());
    group->interactable = true;
    Tap({400, 300});
    EXPECT_EQ(clicks, (Strings{"ok"}));
}

TEST_F(PointerTest, SelectableStateFollowsThePointerAndTintsItsGraphic) {
    Button* ok = MakeButton("ok", {0, 0});
    ok->colors.pressed = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    Graphic* graphic = ok->targetGraphic();
    ASSERT_EQ(graphic, ok->gameObject()->GetComponent<Image>());
    EXPECT_EQ(ok->state(), SelectionState::Normal);
    Down({400, 300});
    EXPECT_EQ(ok->state(), SelectionState::Pressed);
    EXPECT_EQ(graphic->tint(), Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    MoveTo({700, 300});
    EXPECT_EQ(ok->state(), SelectionState::Normal);
    Up({700, 300});
    // A finger pressed elsewhere that slides over the button highlights it.
    Down({700, 300});
    MoveTo({400, 300});
    EXPECT_EQ(ok->state(), SelectionState::Highlighted);
    Up({400, 300});
    EXPECT_TRUE(clicks.empty());
    ok->interactable = false;
    EXPECT_EQ(graphic->tint(), ok->colors.disabled);
}

TEST_F(PointerTest, TogglesFlipOnClicksAndGroupsKeepOneOn) {
    auto* group = canvas->gameObject()->AddComponent<ToggleGroup>();
    Toggle* a = Box(canvas->transform(), "a", {-100, 0}, {50, 50})->gameObject()->AddComponent<Toggle>();
    Toggle* b = Box(canvas->transform(), "b", {100, 0}, {50, 50})->gameObject()->AddComponent<Toggle>();
    a->SetGroup(group);
    b->SetGroup(group);
    Tap({300, 300});
    EXPECT_TRUE(a->isOn());
    Tap({500, 300});
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    Tap({500, 300});  // the group does not allow switching off
    EXPECT_TRUE(b->isOn());
}

TEST_F(PointerTest, SlidersFollowPressesAndDrags) {
    auto* slider =
        Box(canvas->transform(), "Slider", {0, 0}, {200, 20})->gameObject()->AddComponent<Slider>();
    slider->SetMinValue(1.0f);
    slider->SetMaxValue(10.0f);
    slider->SetWholeNumbers(true);
    auto* fill = CreateUiObject("Fill", slider->transform())->GetComponent<RectTransform>();
    slider->SetFillRect(fill);
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&heard](float v) { heard.push_back(v); });

    Down({300 + 200 * (4.0f / 9.0f), 300});  // 4/9 along the range 1..10
    EXPECT_EQ(slider->value(), 5.0f);
    MoveTo({600, 300});  // past the end
    MoveTo({650, 310});
    EXPECT_EQ(slider->value(), 10.0f);
    Up({650, 310});
    EXPECT_EQ(heard, (std::vector<float>{5.0f, 10.0f}));
    EXPECT_EQ(fill->anchorMax(), Vec2(1.0f, 1.0f));

    slider->SetNormalizedValue(0.5f);  // 5.5 rounds away from zero
    EXPECT_EQ(slider->value(), 6.0f);
    EXPECT_NEAR(fill->anchorMax().x, 5.0f / 9.0f, 1e-6f);
    slider->SetValueWithoutNotify(2.0f);
    {
        LogCapture log;
        slider->SetValue(std::nanf(""));
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_EQ(slider->value(), 2.0f);
    EXPECT_EQ(heard.size(), 3u);
    // A new range moves the value inside, to a whole number within it.
    slider->SetMaxValue(1.5f);
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(heard.size(), 4u);
}

class ScrollTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        // A 200 x 200 view onto a 200 x 600 column, its top at the view's top.
        Image* view = Box(canvas->transform(), "View", {0, 0}, {200, 200});
        view->gameObject()->AddComponent<RectMask>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = CreateUiObject("Content", view->transform())->GetComponent<RectTransform>();
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 600});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        row = MakeButton("row", {0, 0}, {200, 50});
        row->transform()->SetParent(content->transform(), false);
        auto* rt = row->gameObject()->GetComponent<RectTransform>();
        rt->SetAnchors({0.5f, 1}, {0.5f, 1});
        rt->SetAnchoredPosition({0, -25});
        scroll->onValueChanged.AddListener([this](Vec2 p) { heard.push_back(p.y); });
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* row = nullptr;
    std::vector<float> heard;
};

TEST_F(ScrollTest, DraggingMovesTheContentWithinItsBounds) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);  // top shown
    // Drag up by 100 from on the first row: the content moves, the row does not click.
    Drag({400, 375}, {400, 475});
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 100.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.75f);
    EXPECT_TRUE(clicks.empty());
    ASSERT_FALSE(heard.empty());
    EXPECT_FLOAT_EQ(heard.back(), 0.75f);

    // Far past the end: held at the bottom.
    Drag({400, 250}, {400, 950});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400.0f);
    // Sideways drags do nothing on a vertical view.
    Drag({400, 300}, {500, 300});
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0.0f);
}

TEST_F(ScrollTest, SettingThePositionMovesTheContentWithoutClamping) {
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200.0f);
    scroll->SetVerticalNormalizedPosition(1.25f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.25f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.25f}));
    // Content that fits the view cannot move.
    content->SetSizeDelta({0, 100});
    scroll->SetVerticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(PointerTest, PointerAreasHearDragsWithTheirDeltas) {
    auto* area =
        Box(canvas->transform(), "Pad", {0, 0}, {400, 400})->gameObject()->AddComponent<PointerArea>();
    Strings events;
    Vec2 moved(0.0f);
    area->onBeginDrag.AddListener([&](PointerEventData) { events.push_back("begin"); });
    area->onDrag.AddListener([&](PointerEventData e) {
        events.push_back("drag");
        moved += e.delta;
    });
    area->onEndDrag.AddListener([&](PointerEventData) { events.push_back("end"); });
    area->onClick.AddListener([&](PointerEventData) { events.push_back("click"); });

    Down({400, 300});
    MoveTo({404, 300});  // within the drag threshold
    EXPECT_TRUE(events.empty());
    MoveTo({430, 290});
    MoveTo({450, 280});
    Up({450, 280});
    EXPECT_EQ(events, (Strings{"begin", "drag", "drag", "end"}));
    EXPECT_EQ(moved, Vec2(46, -20));  // the moves from the threshold on

    events.clear();
    Tap({400, 300});
    EXPECT_EQ(events, (Strings{"click"}));
}

}  // namespace
}  // namespace dt::test
