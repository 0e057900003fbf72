/*
 * Builds small canvases and asks UiSystem which graphic a screen point hits. The answers depend on
 * drawing order, canvas kind and sorting order, masks, canvas groups and rotation. Each test
 * changes one setting at a time on the same scene and asks again, so later expectations rest on
 * the earlier changes.
 */
#include <gtest/gtest.h>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiFixture.h"

namespace dt::test {
namespace {

class HitTestTest : public UiTest {
protected:
    Graphic* At(const Vec2& p) { return UiSystem::Instance().Raycast(p); }
};

TEST_F(HitTestTest, TheLastDrawnTargetUnderThePointWins) {
    Canvas* canvas = MakeCanvas();
    // On the 800 x 600 screen Back covers x 300 to 500, Front 400 to 500 and the label 425 to 475,
    // so 410 misses only the label and 320 meets Back alone.
    Image* back = Box(canvas->transform(), "Back", {0, 0}, {200, 200});
    Image* front = Box(canvas->transform(), "Front", {50, 0}, {100, 100});
    auto* label =
        Place(front->transform(), "Label", {0, 0}, {50, 20})->gameObject()->AddComponent<Text>("Hi");

    EXPECT_EQ(At({450, 300}), label);
    EXPECT_EQ(At({410, 300}), front);
    EXPECT_EQ(At({320, 300}), back);
    EXPECT_EQ(At({100, 100}), nullptr);

    label->raycastTarget = false;
    EXPECT_EQ(At({450, 300}), front);
    front->SetEnabled(false);
    EXPECT_EQ(At({450, 300}), back);
    front->SetEnabled(true);
    label->raycastTarget = true;
    // Deactivating Front takes its child label out too, although the label is a raycast target
    // again.
    front->gameObject()->SetActive(false);
    EXPECT_EQ(At({450, 300}), back);
}

TEST_F(HitTestTest, CanvasesAnswerByKindThenSortOrder) {
    Canvas* high = MakeCanvas("High", 5);
    Canvas* low = MakeCanvas("Low", 1);
    Canvas* camera = MakeCanvas("Camera", 100);
    camera->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    Image* onHigh = Box(high->transform(), "A", {0, 0}, {100, 100});
    Image* onLow = Box(low->transform(), "B", {0, 0}, {100, 100});
    Image* onCamera = Box(camera->transform(), "C", {0, 0}, {100, 100});

    // Overlays lie above camera canvases, whatever their order.
    EXPECT_EQ(At({400, 300}), onHigh);
    // High drops from 5 to 0, below Low's 1, so the next query must use the new order.
    high->sortingOrder = 0;
    EXPECT_EQ(At({400, 300}), onLow);
    low->gameObject()->SetActive(false);
    high->SetEnabled(false);
    EXPECT_EQ(At({400, 300}), onCamera);

    // A camera canvas shows only while its camera is enabled.
    auto* cam = GameObject::Create("Cam")->AddComponent<Probe>();
    camera->camera = cam;
    cam->SetEnabled(false);
    EXPECT_EQ(At({400, 300}), nullptr);
}

TEST_F(HitTestTest, CanvasGroupsAndMasksLetPointersThrough) {
    Canvas* canvas = MakeCanvas();
    Image* back = Box(canvas->transform(), "Back", {0, 0}, {300, 300});
    Image* panel = Box(canvas->transform(), "Panel", {0, 0}, {200, 200});
    Image* inner = Box(panel->transform(), "Inner", {0, 0}, {50, 50});
    // It spans x 505 to 545, outside the panel (300 to 500) but over Back (250 to 550), so a
    // clipped hit falls through to Back.
    Image* outside = Box(panel->transform(), "Outside", {125, 0}, {40, 40});  // beyond the panel's right edge

    EXPECT_EQ(At({400, 300}), inner);
    EXPECT_EQ(At({525, 300}), outside);
    panel->gameObject()->AddComponent<RectMask>();
    EXPECT_EQ(At({525, 300}), back);

    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(At({400, 300}), back);
    // A group below that ignores its parents blocks again.
    auto* own = inner->gameObject()->AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;
    EXPECT_EQ(At({400, 300}), inner);
    group->SetEnabled(false);
    own->SetEnabled(false);
    // With both groups disabled the panel blocks again; x 350 is left of Inner, which starts at
    // 375.
    EXPECT_EQ(At({350, 300}), panel);
}

TEST_F(HitTestTest, RotatedElementsAreHitInsideTheirTurnedRect) {
    Canvas* canvas = MakeCanvas();
    Image* bar = Box(canvas->transform(), "Bar", {0, 0}, {200, 20});
    EXPECT_EQ(At({480, 300}), bar);
    // The turn about the centre leaves the bar covering x 390 to 410 and y 200 to 400, so 480 now
    // misses and (400, 380) hits.
    bar->transform()->SetLocalEulerAngles({0, 0, 90});
    EXPECT_EQ(At({480, 300}), nullptr);
    EXPECT_EQ(At({400, 380}), bar);
}

}  // namespace
}  // namespace dt::test
