/*
 * Puts single interface widgets on bare objects, changes the slider, toggle, fill or clock they
 * follow, runs frames and compares the text, colour, scale or picture that results. Frames are
 * 1/64 s, which a float holds exactly, so elapsed times and many expected values can be worked out
 * by hand. Several widgets act when they are enabled; their tests deactivate the object, set the
 * widget up and only then activate it. The localized format tests extend the setup with a stored
 * language and a localization reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "tests/ui/UiFixture.h"
#include "ui/FillWidgets.h"
#include "ui/LocalizedFormatText.h"
#include "ui/ScrollAndImageWidgets.h"
#include "ui/SliderTimer.h"
#include "ui/TimerText.h"
#include "ui/ToggleWidgets.h"

using namespace drivetown;

namespace ui_test {
namespace {

// The two ends of the test gradient: position 0 is red and position 1 blue, so a colour tells
// which position a widget evaluated.
const dt::Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const dt::Vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const dt::Gradient kRedToBlue = dt::Gradient::Between(kRed, kBlue);

// Compares channel by channel with a small tolerance, because blended colours are rounded; the
// text names the case in a failure.
void ExpectColor(const dt::Vec4& actual, const dt::Vec4& expected, const std::string& what = {}) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " channel " << i;
}

class WidgetsTest : public UiTest {};

// --- gradients on images and sliders

TEST_F(WidgetsTest, ImageFillGradientRecoloursOnlyWhenTheFillChanges) {
    dt::GameObject* object = dt::CreateUiObject("Gauge", nullptr);
    auto* image = object->AddComponent<dt::Image>();
    auto* widget = object->AddComponent<ImageFillGradient>();
    widget->gradient = kRedToBlue;
    image->SetFillAmount(1.0f);
    Frames();
    ExpectColor(image->color, kBlue, "the first frame always applies");

    // Green does not occur between red and blue, so the marker survives only if the widget did not
    // write the colour at all.
    const dt::Vec4 marker{0.0f, 1.0f, 0.0f, 1.0f};
    image->color = marker;
    // As a float this is about 0.99999988, not equal to 1. An exact comparison would recolour the
    // image here; the widget has to treat it as unchanged.
    image->SetFillAmount(1.0f - 1e-7f);
    Frames();
    ExpectColor(image->color, marker, "a change within float rounding");

    image->SetFillAmount(0.5f);
    Frames();
    ExpectColor(image->color, kRedToBlue.Evaluate(0.5f));
    EXPECT_EQ(widget->lastFillAmount, 0.5f);

    // NaN is close to nothing, so a NaN can never pass for an unchanged fill. A step of 0.00001 is
    // a real change, while the 0.0000001 above was not.
    EXPECT_FALSE(ImageFillGradient::Approximately(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_TRUE(ImageFillGradient::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(ImageFillGradient::Approximately(1.0f, 1.00001f));
}

// A slider with a child holding the widget's image or text.
dt::GameObject* MakeSlider(float max, float value, dt::Slider** slider) {
    // The widgets under test go on the returned child and find the slider on the object above
    // them. The maximum is set before the value, so the value is placed in its final range.
    dt::GameObject* object = dt::CreateUiObject("Slider", nullptr);
    *slider = object->AddComponent<dt::Slider>();
    (*slider)->SetMaxValue(max);
    (*slider)->SetValue(value);
    return dt::CreateUiObject("Child", object->transform());
}

// The colour position is the value divided by the maximum: 1 of 4 gives 0.25, and 4 of 4 reaches
// the blue end.
TEST_F(WidgetsTest, SliderFillGradientFollowsValueOverMaximum) {
    dt::Slider* slider = nullptr;
    dt::GameObject* fill = MakeSlider(4.0f, 1.0f, &slider);
    auto* image = fill->AddComponent<dt::Image>();
    fill->AddComponent<SliderFillGradient>()->gradient = kRedToBlue;
    Frames();
    ExpectColor(image->color, kRedToBlue.Evaluate(0.25f));
    slider->SetValue(4.0f);
    Frames();
    ExpectColor(image->color, kBlue);
}

TEST_F(WidgetsTest, SliderTextShowsTheValueInEachWay) {
    using Type = SliderText::SliderTextType;
    struct Case {
        Type type;
        bool integerOnly;
        const char* format;
        float max, value;
        const char* expected;
    };
    // Whole numbers are cut, not rounded: 50.5 percent shows 50, and 2.75 of 10.5 shows 2.0 of 10.
    // In the kilometre row the float nearest 12.345 lies slightly above it, so two decimals give
    // 12.35. NONE leaves the text alone, yet the colour is still checked for that row.
    const Case cases[] = {
        {Type::PERCENT, true, "{0}", 1.0f, 0.505f, "50"},
        {Type::PERCENT, false, "{0}%", 2.0f, 0.5f, "25%"},
        {Type::PERCENT, false, "{0:0.0}", 3.0f, 1.0f, "33.3"},
        // An empty range (nothing to fill yet) reads as nothing done, not NaN.
        {Type::PERCENT, false, "{0}%", 0.0f, 0.0f, "0%"},
        {Type::SHOW_WITH_MAX, false, "{0}/{1}", 10.0f, 3.0f, "3/10"},
        {Type::SHOW_WITH_MAX, true, "{0:0.0} of {1}", 10.5f, 2.75f, "2.0 of 10"},
        {Type::SHOW_VALUE_ONLY, false, "{0:0.00}km", 100.0f, 12.345f, "12.35km"},
        {Type::SHOW_VALUE_ONLY, true, "{0}", 10.0f, 2.75f, "2"},
        {Type::NONE, false, "{0}", 10.0f, 5.0f, "untouched"},
    };
    for (const Case& c : cases) {
        dt::Slider* slider = nullptr;
        dt::GameObject* label = MakeSlider(c.max, c.value, &slider);
        auto* text = label->AddComponent<dt::Text>("untouched");
        auto* widget = label->AddComponent<SliderText>();
        widget->type = c.type;
        widget->integerOnly = c.integerOnly;
        widget->format = c.format;
        widget->gradient = kRedToBlue;
        Frames();
        EXPECT_EQ(text->text(), c.expected) << c.format;
        // The same guard as in the widget's empty range: with a maximum of 0 the expected position
        // is 0, where a plain division would give NaN.
        ExpectColor(text->color, kRedToBlue.Evaluate(c.max > 0.0f ? c.value / c.max : 0.0f), c.format);
    }
}

TEST_F(WidgetsTest, SliderTextTouchesTheTextOnlyOnChangeAndAgainAfterEnable) {
    dt::Slider* slider = nullptr;
    dt::GameObject* label = MakeSlider(1.0f, 0.5f, &slider);
    auto* text = label->AddComponent<dt::Text>();
    auto* widget = label->AddComponent<SliderText>();
    Frames();
    // The revision moves when the text is written, so an equal number after three idle frames
    // means the widget did not touch it.
    const auto revision = text->revision();
    Frames(3);
    EXPECT_EQ(text->revision(), revision);
    // Only the maximum changes here, the value stays 0.5. The widget has to watch both, and 0.5 of
    // 2 reads 25.
    slider->SetMaxValue(2.0f);
    Frames();
    EXPECT_EQ(text->text(), "25");
    widget->SetEnabled(false);
    widget->SetEnabled(true);
    // The slider has not changed since the last write. Only the disable and enable make the widget
    // write again; without that the label would stay empty.
    text->SetText("");
    Frames();
    EXPECT_EQ(text->text(), "25");
}

// --- timers

TEST_F(WidgetsTest, SliderTimerCountsDownAndFinishesOnce) {
    dt::GameObject* object = dt::CreateUiObject("Timer", nullptr);
    // The timer is added to an inactive object so that its text and bar can be attached first;
    // StartTimer is what activates it.
    object->SetActive(false);
    auto* timer = object->AddComponent<SliderTimer>();
    auto* slider = dt::CreateUiObject("Bar", object->transform())->AddComponent<dt::Slider>();
    timer->timerText = dt::CreateUiObject("Time", object->transform())->AddComponent<dt::Text>();
    // Together these two settings make the text and the bar run down from full instead of up from
    // empty.
    timer->inverseTimer = true;
    timer->inverse = true;
    int finished = 0;
    timer->onFinished.AddListener([&] { ++finished; });

    timer->StartTimer(75.0f);
    EXPECT_TRUE(object->activeSelf());
    Frames();
    // 75 s less one frame leaves 74.98 s, and the seconds are cut, hence 01:14 and not 01:15.
    EXPECT_EQ(timer->timerText->text(), "01:14") << "the frame's time counts before the first display";
    EXPECT_NEAR(slider->value(), 1.0f - kFrame / 75.0f, 1e-6f);
    // One frame has passed already, so this brings the total to exactly 37.5 s: the bar stands at
    // half and the remaining 37.5 s read 00:37.
    Seconds(37.5 - kFrame);
    EXPECT_NEAR(slider->value(), 0.5f, 1e-4f);
    EXPECT_EQ(timer->timerText->text(), "00:37");
    // Reaches exactly 75 s, which is 4800 frames. Time that is just used up does not finish the
    // timer yet; the frame after it does, and then hides the object.
    Seconds(37.5);
    EXPECT_EQ(finished, 0);
    Frames();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_EQ(timer->timer, 0.0f);
    // Further frames must not raise the event again.
    Frames(10);
    EXPECT_EQ(finished, 1);

    // Counting up, and started again with the stored duration.
    timer->inverseTimer = false;
    timer->StartTimer();
    Seconds(61.0);
    EXPECT_EQ(timer->timerText->text(), "01:01");
}

// Up to 60 whole seconds the text is a plain number, then it becomes minutes and seconds: 60.5 s
// reads 60, about 61.2 s reads 1:01. The minutes have no leading zero, unlike those of the slider
// timer.
TEST_F(WidgetsTest, TimerTextShowsSecondsThenMinutes) {
    dt::GameObject* object = dt::CreateUiObject("Clock", nullptr);
    auto* text = object->AddComponent<dt::Text>();
    object->SetActive(false);
    object->AddComponent<TimerText>();
    object->SetActive(true);
    Seconds(59.5);
    EXPECT_EQ(text->text(), "59");
    Seconds(1.0);
    EXPECT_EQ(text->text(), "60");
    Seconds(0.7);
    EXPECT_EQ(text->text(), "1:01");
    Seconds(600.0);
    EXPECT_EQ(text->text(), "11:01");
}

// --- toggles

TEST_F(WidgetsTest, ToggleScalerAndTextEaseTowardsTheToggle) {
    dt::GameObject* object = dt::CreateUiObject("Tab", nullptr);
    auto* toggle = object->AddComponent<dt::Toggle>();
    auto* scaler = object->AddComponent<ToggleScaler>();
    // At a speed of 2 per second the whole way takes half a second. After 0.25 s the widget is at
    // 0.5, which gives a scale of 1.05 between 1 and 1.1.
    scaler->fadeSpeed = 2.0f;
    dt::GameObject* label = dt::CreateUiObject("Label", object->transform());
    auto* text = label->AddComponent<dt::Text>();
    auto* toggleText = label->AddComponent<ToggleText>();
    toggleText->fadeSpeed = 2.0f;
    toggleText->gradient = kRedToBlue;

    toggle->SetIsOn(true);
    Seconds(0.25);
    EXPECT_FLOAT_EQ(scaler->dot, 0.5f);
    EXPECT_FLOAT_EQ(object->transform()->localScale().x, 1.05f);
    ExpectColor(text->color, kRedToBlue.Evaluate(0.5f));
    // Far longer than the rest of the way needs, so this also checks that the easing stops at 1
    // and does not grow past it.
    Seconds(1.0);
    EXPECT_FLOAT_EQ(object->transform()->localScale().y, 1.1f);
    ExpectColor(text->color, kBlue);

    toggle->SetIsOn(false);
    Seconds(1.0);
    EXPECT_FLOAT_EQ(object->transform()->localScale().x, 1.0f);
    // Exact equality is intended: on the way back the value has to stop at 0 itself, not near it.
    EXPECT_EQ(toggleText->dot, 0.0f);
}

// --- scrolling

TEST_F(WidgetsTest, AutoScrollRectSweepsBackAndForth) {
    dt::GameObject* canvas = dt::CreateUiObject("Canvas", nullptr);
    canvas->AddComponent<dt::Canvas>();
    dt::GameObject* view = dt::CreateUiObject("View", canvas->transform());
    view->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(100.0f, 100.0f));
    auto* scroll = view->AddComponent<dt::ScrollRect>();
    dt::GameObject* content = dt::CreateUiObject("Content", view->transform());
    // The content is three times as wide as the view, so there is a horizontal range to sweep.
    content->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(300.0f, 100.0f));
    scroll->content = content->GetComponent<dt::RectTransform>();
    scroll->SetHorizontalNormalizedPosition(0.0f);
    auto* sweep = view->AddComponent<AutoScrollRect>();
    sweep->speed = 2.0f;

    // Two units per second: up to 1 in half a second, back to 0, up again.
    float previous = scroll->horizontalNormalizedPosition(), lowest = previous, highest = previous;
    std::vector<double> turns;
    bool rising = true;
    // 80 frames are 1.25 s, enough for the turns near 0.5 s and 1.0 s but not for a third near 1.5
    // s.
    for (int frame = 0; frame < 80; ++frame) {
        Frames();
        const float now = scroll->horizontalNormalizedPosition();
        // A turn shows only in the first frame that moves the other way, so the recorded times lag
        // slightly behind the extremes, and the tolerances allow for it.
        if ((now > previous) != rising) {
            rising = now > previous;
            turns.push_back(dt::Time::time());
        }
        lowest = std::min(lowest, now);
        highest = std::max(highest, now);
        previous = now;
    }
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_NEAR(turns[0], 0.5, 0.05);
    EXPECT_NEAR(turns[1], 1.0, 0.1);
    // The sweep turns only after it has passed an end. One frame moves 2/64, about 0.031, so it
    // overshoots but stays within 0.05 of the range.
    EXPECT_GT(highest, 1.0f);
    EXPECT_LT(lowest, 0.0f);
    EXPECT_LT(highest, 1.05f);
    EXPECT_GT(lowest, -0.05f);
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

// --- pictures

TEST_F(WidgetsTest, RandomImageNeverRepeatsTheLastPicture) {
    dt::GameObject* object = dt::CreateUiObject("Banner", nullptr);
    auto* image = object->AddComponent<dt::Image>();
    // RandomImage picks when its object is enabled, so it is kept inactive until it has its
    // pictures.
    object->SetActive(false);
    auto* random = object->AddComponent<RandomImage>();
    random->images = {dt::Sprite{"a", nullptr, {}, {}, {}}, dt::Sprite{"b", nullptr, {}, {}, {}}};
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i) {
        object->SetActive(true);
        shown.push_back(image->sprite.name);
        object->SetActive(false);
    }
    // With two pictures the rule leaves one choice each time. The row begins with "b", so the
    // starting index 0 counts as the last picture even though nothing was shown yet.
    EXPECT_EQ(shown, (std::vector<std::string>{"b", "a", "b", "a", "b", "a"}));

    // A single picture has no alternative, so here a repeat is allowed and the choice must still
    // end.
    random->images.resize(1);
    object->SetActive(true);
    EXPECT_EQ(random->currentIndex, 0);
    EXPECT_EQ(image->sprite.name, "a");

    // Three pictures: every one comes up, never twice in a row.
    object->SetActive(false);
    random->images = {dt::Sprite{"a", nullptr, {}, {}, {}}, dt::Sprite{"b", nullptr, {}, {}, {}},
                      dt::Sprite{"c", nullptr, {}, {}, {}}};
    int counts[3] = {0, 0, 0};
    int last = random->currentIndex;
    for (int i = 0; i < 300; ++i) {
        object->SetActive(true);
        EXPECT_NE(random->currentIndex, last);
        last = random->currentIndex;
        ++counts[last];
        object->SetActive(false);
    }
    // About 100 of the 300 draws are expected for each picture; 50 is low enough that chance alone
    // will hardly miss it, but it catches a picture that is rarely chosen.
    for (int count : counts) EXPECT_GT(count, 50);
}

// --- localized formats

class LocalizedFormatTextTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        Lexicor::LocalizationSettings::ResetForTests();
        BuiltInResources::SetFolder({});
        // Has to follow the base SetUp, which clears the preferences. German is stored so that a
        // localized text can be told from an English one.
        dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "German");
    }
    void TearDown() override {
        WidgetsTest::TearDown();
        // Localization state is static and the base fixture does not reset it, so it is cleared
        // here as well to keep the language out of other tests.
        Lexicor::LocalizationSettings::ResetForTests();
    }
    // Returns what a new label shows right after it is enabled. The id and the argument are set
    // while it is inactive, because the widget fills the text on enabling; no frame is needed.
    static std::string Show(const std::string& formatId, const std::string& arg) {
        dt::GameObject* object = dt::CreateUiObject("Label", nullptr);
        auto* text = object->AddComponent<dt::Text>();
        object->SetActive(false);
        auto* widget = object->AddComponent<LocalizedFormatText>();
        widget->formatId = formatId;
        widget->arg = arg;
        object->SetActive(true);
        return text->text();
    }
};

TEST_F(LocalizedFormatTextTest, FillsTheLocalizedFormatOrShowsTheArgument) {
    EXPECT_EQ(Show("demo_version_format", "0.1.0"), "0.1.0") << "no manager yet";
    // The same id now resolves to a format. Labels made before the manager existed had to fall
    // back to their argument.
    dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
    EXPECT_EQ(Show("demo_version_format", "0.1.0"), "Version 0.1.0");
    EXPECT_EQ(Show("no_such_format", "0.1.0"), "0.1.0");
    // The argument has no place to go in this text and is dropped.
    EXPECT_EQ(Show("demo_fuel_label", "x"), "Kraftstoff") << "a text without placeholders";
}

}  // namespace
}  // namespace ui_test
