/*
 * Raises SceneLoader's progress and state notifications by hand and checks what a
 * SceneLoaderCanvas makes of them: a whole percentage in a Text, a finer fill in an Image, and a
 * forwarded state event. The fixture wires one canvas to its text and bar, and the notifications
 * are static, so the canvas hears them without any scene being loaded. Only the last test runs a
 * real load through the preloader scene and compares the canvas there with the reported progress.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneLoaderCanvas.h"
#include "platform/ui/Text.h"
#include "tests/core/scenes/ScenesFixture.h"

using namespace drivetown;

namespace scenes_test {
namespace {

using QX::SceneLoader;

class SceneLoaderCanvasTest : public ScenesTest {
protected:
    // The text and bar are assigned before any test raises progress, so the first notification
    // already finds both. The listener on the canvas's own event records the states it passes on,
    // not those SceneLoader raised.
    void SetUp() override {
        ScenesTest::SetUp();
        dt::GameObject* object = dt::GameObject::Create("Canvas");
        text = object->AddComponent<dt::Text>("Loading");
        canvas = object->AddComponent<SceneLoaderCanvas>();
        canvas->progressText = text;
        bar = object->AddComponent<dt::Image>();
        bar->type = dt::ImageType::Filled;
        canvas->progressBar = bar;
        canvas->onSceneLoadingStateChanged.AddListener([this](bool s) { states.push_back(s); });
    }
    dt::Text* text = nullptr;
    dt::Image* bar = nullptr;
    SceneLoaderCanvas* canvas = nullptr;
    std::vector<bool> states;
};

TEST_F(SceneLoaderCanvasTest, ShowsTheTruncatedPercentOnlyWhenItChanges) {
    EXPECT_EQ(canvas->shownProgress, INT32_MIN);
    SceneLoader::OnSceneLoadingProgressChanged(0.9f);
    EXPECT_EQ(text->text(), "90%");
    EXPECT_EQ(canvas->shownProgress, 90);
    // Both 0.905 and 0.9 come to 90 after truncation, which is already shown, so the text must not
    // be set again. The revision would reveal a rewrite even with equal content.
    const auto revision = text->revision();
    SceneLoader::OnSceneLoadingProgressChanged(0.905f);
    SceneLoader::OnSceneLoadingProgressChanged(0.9f);
    EXPECT_EQ(text->revision(), revision);
    // 99.9 is cut to 99, not rounded, so "100%" cannot appear before the progress is full.
    SceneLoader::OnSceneLoadingProgressChanged(0.999f);
    EXPECT_EQ(text->text(), "99%");
    SceneLoader::OnSceneLoadingProgressChanged(0.0f);
    EXPECT_EQ(text->text(), "0%");
}

// The bar follows the progress finer than the percentage and starts empty.
TEST_F(SceneLoaderCanvasTest, TheBarFillsWithTheProgress) {
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    // 0.25 and 0.255 both read 25% as text but must give different fills. The last two values are
    // held to 1 and 0.
    for (const float p : {0.25f, 0.255f, 0.9f, 3.0f, -1.0f}) {
        SceneLoader::OnSceneLoadingProgressChanged(p);
        EXPECT_FLOAT_EQ(bar->fillAmount(), std::clamp(p, 0.0f, 1.0f)) << p;
    }
    SceneLoader::OnSceneLoadingProgressChanged(0.6f);
    // NaN compares false with everything, so clamping alone would let it through; the bar has to
    // keep its last valid fill.
    SceneLoader::OnSceneLoadingProgressChanged(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.6f);
}

TEST_F(SceneLoaderCanvasTest, ListensOnlyWhileEnabledAndStartsAfreshWhenEnabledAgain) {
    SceneLoader::OnSceneLoadingProgressChanged(0.5f);
    canvas->SetEnabled(false);
    SceneLoader::OnSceneLoadingProgressChanged(0.7f);
    SceneLoader::OnSceneLoadingStateChanged(true);
    EXPECT_EQ(text->text(), "50%");
    EXPECT_TRUE(states.empty());

    canvas->SetEnabled(true);
    EXPECT_EQ(canvas->shownProgress, INT32_MIN);
    // INT32_MIN equals no percentage from 0 to 100, so after enabling even an unchanged 50% counts
    // as new and is written once more.
    const auto revision = text->revision();
    SceneLoader::OnSceneLoadingProgressChanged(0.5f);  // the same value is shown again
    EXPECT_NE(text->revision(), revision);
    SceneLoader::OnSceneLoadingStateChanged(true);
    SceneLoader::OnSceneLoadingStateChanged(false);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(SceneLoaderCanvasTest, ValuesOutsideTheRangeAreHeldToIt) {
    SceneLoader::OnSceneLoadingProgressChanged(3.0f);
    EXPECT_EQ(text->text(), "100%");
    SceneLoader::OnSceneLoadingProgressChanged(-1.0f);
    EXPECT_EQ(text->text(), "0%");
    SceneLoader::OnSceneLoadingProgressChanged(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(text->text(), "0%");
}

TEST_F(SceneLoaderCanvasTest, ThePreloaderSceneShowsItsProgress) {
    // The fixture's canvas has to go first, or FindFirst could return it instead of the one the
    // preloader scene builds.
    dt::GameObject::Destroy(canvas->gameObject());
    float last = -1.0f;
    SceneLoader::SubscribeOnSceneLoadingProgressChanged([&last](float p) { last = p; });
    SceneLoader::LoadScene(1, true, true, dt::LoadMode::Single);
    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(preloaderIndex()); }));
    auto* shown = dt::GameObject::FindFirst<SceneLoaderCanvas>();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->progressText.get(), nullptr);
    EXPECT_EQ(shown->progressText->text(), "0%");
    // Stops at the first report above zero. If the target were already loaded, the Single load
    // would have replaced the preloader and its canvas, so the next assertion guards the uses of
    // the pointer below.
    ASSERT_TRUE(FramesUntil([&] { return last > 0.0f || engine.IsLoaded(1); }));
    ASSERT_FALSE(engine.IsLoaded(1));
    EXPECT_EQ(shown->progressText->text(), std::to_string(static_cast<int>(last * 100.0f)) + "%");
    EXPECT_NE(shown->progressText->text(), "0%");
    ASSERT_NE(shown->progressBar.get(), nullptr);
    EXPECT_FLOAT_EQ(shown->progressBar->fillAmount(), last);
    EXPECT_EQ(shown->progressBar->type, dt::ImageType::Filled);
}

}  // namespace
}  // namespace scenes_test
