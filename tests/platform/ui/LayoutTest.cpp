/*
 * Checks where RectTransforms land on an 800 x 600 screen, given their anchors, pivot, size and
 * canvas scale, and how screen points map back into them. Rects follow from the parent's rect, so
 * the tests change a parent, canvas or Transform and read the children again. Some values are read
 * at once after a change, others after Frames has run the layout pass.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/ui/UiFixture.h"

namespace dt::test {
namespace {

void ExpectRect(const UiRect& actual, const UiRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

using LayoutTest = UiTest;

// Size is the anchors' span of the canvas plus sizeDelta, and the pivot sits at the anchor point
// plus the position, all times the scale. For the top-right corner the pivot lands at (795, 595),
// and taking off 40 x 30 gives (755, 565). Stretched at scale 2, the canvas is 400 x 300 units, so
// the rect is 380 x 280 units, or 760 x 560 pixels.
TEST_F(LayoutTest, AnchorsPivotSizeAndCanvasScalePlaceTheRectOnScreen) {
    struct Case {
        const char* name;
        float scale;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        UiRect screen;
    };
    // The screen is 800 x 600 pixels.
    const Case cases[] = {
        {"centred", 1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275, 100, 50}},
        {"bottom-left corner", 1, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"top-right corner", 1, {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 30}, {755, 565, 40, 30}},
        {"stretched with a margin", 1, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 780, 580}},
        {"stretched across the top", 1, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 540, 800, 60}},
        {"centred at scale 2",
         2,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {300, 250, 200, 100}},
        {"corner at scale 2", 2, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {20, 40, 200, 100}},
        {"stretched at scale 2", 2, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {20, 20, 760, 560}},
    };
    Canvas* canvas = MakeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one canvas, so the scale has to be set anew each time round.
        canvas->scaleFactor = c.scale;
        auto* rt = CreateUiObject(c.name, canvas->transform())->GetComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.position);
        ExpectRect(rt->screenRect(), c.screen);
    }
}

TEST_F(LayoutTest, ReferenceResolutionScalesWithTheScreen) {
    Canvas* canvas = MakeCanvas();
    canvas->referenceResolution = {400.0f, 400.0f};
    canvas->matchWidthOrHeight = 0.0f;
    EXPECT_FLOAT_EQ(canvas->scale(), 2.0f);  // 800 / 400
    canvas->matchWidthOrHeight = 1.0f;
    EXPECT_FLOAT_EQ(canvas->scale(), 1.5f);  // 600 / 400
    canvas->matchWidthOrHeight = 0.5f;
    // Halfway, the two ratios blend as a geometric mean, the square root of 2 x 1.5, and not as
    // the plain average 1.75.
    EXPECT_NEAR(canvas->scale(), std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(canvas->size().x, 800.0f / std::sqrt(3.0f), 1e-3f);

    // With the reference resolution cleared, the scale comes from scaleFactor instead.
    canvas->referenceResolution = {};
    canvas->scaleFactor = -3.0f;  // a bad setting counts as 1
    EXPECT_FLOAT_EQ(canvas->scale(), 1.0f);
}

TEST_F(LayoutTest, ChildrenFollowTheirParentsRectWhenItChanges) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Place(canvas->transform(), "Panel", {0, 0}, {200, 100});
    auto* fill = CreateUiObject("Fill", panel->transform())->GetComponent<RectTransform>();
    fill->SetAnchors({0, 0}, {1, 1});
    fill->SetSizeDelta({-10, -10});
    auto* badge = CreateUiObject("Badge", panel->transform())->GetComponent<RectTransform>();
    badge->SetAnchors({1, 1}, {1, 1});
    badge->SetPivot({1, 1});
    badge->SetSizeDelta({20, 20});
    badge->SetAnchoredPosition({0, 0});
    // The panel covers x 300 to 500 and y 250 to 350. The fill is inset by 5 on each side, since
    // sizeDelta is split about its centre, and the badge's top-right corner sits on the panel's.
    // No frame has run yet, so screenRect has to be right straight after the setters.
    ExpectRect(fill->screenRect(), {305, 255, 190, 90});
    ExpectRect(badge->screenRect(), {480, 330, 20, 20});

    panel->SetSizeDelta({400, 200});
    Frames();  // the frame's layout pass moves the badge's Transform too
    ExpectRect(fill->screenRect(), {205, 205, 390, 190});
    ExpectRect(badge->screenRect(), {580, 380, 20, 20});
    // The local position runs from the panel's centre to its corner, half of 400 x 200, while the
    // anchored position is measured from the anchor and stays zero.
    EXPECT_EQ(badge->transform()->localPosition(), Vec3(200, 100, 0));
    EXPECT_EQ(badge->anchoredPosition(), Vec2(0, 0));
}

TEST_F(LayoutTest, ElementsMadeFromATemplateLayOutUnderEachContainer) {
    const Template row{"Row", [](Transform* parent) {
                           GameObject* root = CreateUiObject("Row", parent);
                           auto* rt = root->GetComponent<RectTransform>();
                           rt->SetAnchors({0, 1}, {1, 1});
                           rt->SetPivot({0.5f, 1});
                           rt->SetSizeDelta({-20, 30});
                           rt->SetAnchoredPosition({0, -10});
                           return root;
                       }};
    Canvas* canvas = MakeCanvas();
    RectTransform* narrow = Place(canvas->transform(), "Narrow", {-200, 0}, {100, 300});
    RectTransform* wide = Place(canvas->transform(), "Wide", {100, 0}, {400, 200});

    auto* inNarrow = GameObject::Instantiate(row, narrow->transform())->GetComponent<RectTransform>();
    auto* inWide = GameObject::Instantiate(row, wide->transform())->GetComponent<RectTransform>();
    Frames();
    // The narrow panel spans x 150 to 250 with its top at 450, so the row is 100 - 20 = 80 wide
    // and its top is at 440, giving y 410. The wide panel gives 400 - 20 = 380 and a top at 390.
    ExpectRect(inNarrow->screenRect(), {160, 410, 80, 30});
    ExpectRect(inWide->screenRect(), {310, 360, 380, 30});
    EXPECT_EQ(inWide->transform()->parent(), wide->transform());
}

TEST_F(LayoutTest, MovingTheTransformDirectlyIsPickedUp) {
    Canvas* canvas = MakeCanvas();
    canvas->scaleFactor = 2.0f;
    RectTransform* box = Place(canvas->transform(), "Box", {0, 0}, {20, 10});
    Frames();
    // World positions of a root canvas's elements are screen points.
    EXPECT_EQ(box->transform()->position(), Vec3(400, 300, 0));

    box->transform()->SetPosition({100, 80, 0});
    EXPECT_EQ(CenterOf(box), Vec2(100, 80));
    // Anchored positions are in canvas units: (100 - 400) / 2 = -150 and (80 - 300) / 2 = -110.
    EXPECT_EQ(box->anchoredPosition(), Vec2(-150, -110));

    // Reparenting without keeping the world pose keeps the anchored position.
    RectTransform* panel = Place(canvas->transform(), "Panel", {50, 0}, {100, 100});
    box->transform()->SetParent(panel->transform(), false);
    Frames();
    EXPECT_EQ(box->anchoredPosition(), Vec2(-150, -110));
    // The panel's centre is at 400 + 50 x 2 = 500 on screen, so the box lies at 500 - 300 = 200
    // across and 300 - 220 = 80 up.
    EXPECT_EQ(CenterOf(box), Vec2(200, 80));

    box->SetScreenPosition({700, 500});
    EXPECT_EQ(CenterOf(box), Vec2(700, 500));
}

TEST_F(LayoutTest, ScreenPointsMapIntoRotatedAndScaledRects) {
    Canvas* canvas = MakeCanvas();
    RectTransform* box = Place(canvas->transform(), "Box", {100, 0}, {40, 20});
    box->SetLocalScale({2, 2, 1});
    box->transform()->SetLocalEulerAngles({0, 0, 90});
    // Turned a quarter about the view axis: the rect's +x runs along the screen's ±y.
    const auto corners = box->screenCorners();
    const UiRect bounds = box->screenRect();
    // The 40 x 20 box is 80 x 40 after scaling, and the quarter turn swaps the sides of its
    // bounds.
    EXPECT_NEAR(bounds.width, 40.0f, 1e-3f);
    EXPECT_NEAR(bounds.height, 80.0f, 1e-3f);
    EXPECT_NEAR(bounds.center().x, 500.0f, 1e-3f);

    Vec2 local;
    // Mapping a corner back undoes both turn and scale, which gives half of the unscaled 40 x 20,
    // measured from the centre.
    ASSERT_TRUE(box->ScreenPointToLocalPoint(corners[2], local));
    EXPECT_NEAR(local.x, 20.0f, 1e-3f);
    EXPECT_NEAR(local.y, 10.0f, 1e-3f);

    // A zero scale squashes the rect to a point, so no local point can be worked out and the call
    // returns false.
    box->SetLocalScale({0, 0, 1});
    EXPECT_FALSE(box->ScreenPointToLocalPoint({500, 300}, local));
    // A rect outside any canvas has no screen mapping either, and the call reports that by
    // returning false.
    GameObject* loose = CreateUiObject("Loose", nullptr);
    EXPECT_FALSE(loose->GetComponent<RectTransform>()->ScreenPointToLocalPoint({0, 0}, local));
}

}  // namespace
}  // namespace dt::test
