/*
 * Follows load requests from SceneLoader::LoadScene to the scenes that finish loading, by way of
 * the preloader or directly. Through the preloader, a request waits in the static Storage until
 * the loader in that scene takes it, starts the target in the background and reports state and
 * progress. The fixture's recorder gives the order of finished scenes, while the vectors here
 * collect the notifications. Since loads finish over several frames, the tests step the engine
 * until a condition holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scenes/SceneLoader.h"
#include "platform/engine/LogCapture.h"
#include "tests/core/scenes/ScenesFixture.h"

using namespace drivetown;

namespace scenes_test {
namespace {

using dt::LoadMode;
using QX::SceneLoader;

class SceneLoaderTest : public ScenesTest {
protected:
    // Subscribed after the base SetUp, because that one resets SceneLoader's static state.
    void SetUp() override {
        ScenesTest::SetUp();
        SceneLoader::SubscribeOnSceneLoadingProgressChanged([this](float p) { progress.push_back(p); });
        SceneLoader::SubscribeOnSceneLoadingStateChanged([this](bool s) { states.push_back(s); });
    }
    std::vector<float> progress;
    std::vector<bool> states;
};

TEST_F(SceneLoaderTest, ThePreloaderIsAlwaysLoadedInTheBackgroundAndThenLoadsTheTarget) {
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "not async");
        // Loading the menu finishes within the call and is recorded too, so the record is cleared
        // after it and holds only what the request causes.
        engine.LoadScene(0);
        recorder.loaded.clear();
        SceneLoader::LoadScene(3, true, async, LoadMode::Single);
        EXPECT_TRUE(recorder.loaded.empty());  // not at once, whatever async says
        EXPECT_TRUE(SceneLoader::Storage::Instance().loadScene);
        EXPECT_EQ(SceneLoader::Storage::Instance().sceneIndex, 3);

        // Two loads happen here, first the preloader and then the target it was asked for. The
        // Single mode then removes the preloader again.
        ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(3); }));
        EXPECT_EQ(recorder.loaded, (Strings{"Preloader", "Level3"}));
        EXPECT_EQ(engine.activeScene()->buildIndex(), 3);
        EXPECT_FALSE(engine.IsLoaded(preloaderIndex()));
        // The request was consumed: a fresh storage.
        EXPECT_FALSE(SceneLoader::Storage::Instance().loadScene);
        EXPECT_EQ(SceneLoader::Storage::Instance().sceneIndex, 0);
    }
}

TEST_F(SceneLoaderTest, WithoutThePreloaderAsyncChoosesBetweenAtOnceAndTheBackground) {
    engine.LoadScene(0);
    recorder.loaded.clear();
    // With async off the level is already recorded when the call returns, with no frame run.
    SceneLoader::LoadScene(2, false, false, LoadMode::Single);
    EXPECT_EQ(recorder.loaded, (Strings{"Level2"}));

    // With async on nothing has finished when the call returns; the returned handle tells when it
    // has.
    const dt::SceneLoad load = SceneLoader::LoadScene(1, false, true, LoadMode::Additive);
    EXPECT_EQ(recorder.loaded, (Strings{"Level2"}));
    ASSERT_TRUE(FramesUntil([&] { return load.isDone(); }));
    EXPECT_EQ(recorder.loaded, (Strings{"Level2", "Level1"}));
    EXPECT_TRUE(engine.IsLoaded(2));  // additive: the level stays
    EXPECT_FALSE(SceneLoader::Storage::Instance().loadScene);
}

TEST_F(SceneLoaderTest, APreloaderWithoutARequestLoadsNothing) {
    engine.LoadScene(preloaderIndex());
    // Ten frames leave time for a wrongly started load to show up in the record.
    Frames(10);
    EXPECT_EQ(recorder.loaded, (Strings{"Preloader"}));
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(SceneLoaderTest, TheRoutineReportsProgressFromTheFrameItStarts) {
    SceneLoader::LoadScene(2, true, true, LoadMode::Single);
    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(preloaderIndex()); }));
    // The preloader started at the end of that frame and checked its load at once.
    EXPECT_EQ(states, (std::vector<bool>{true}));
    // Exactly one report of 0.0 so far: the first check of the load happens in the frame the
    // preloader starts, not one frame later.
    EXPECT_EQ(progress, (std::vector<float>{0.0f}));

    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(2); }));
    ASSERT_GE(progress.size(), 3u);
    // Reports may repeat but never fall back. The last one stays below 1.0, as the target replaces
    // the preloader without a full value being sent.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_LT(progress.back(), 1.0f);
}

TEST_F(SceneLoaderTest, AKeptPreloaderSeesTheEndOfTheLoadAndStops) {
    // A preloader scene whose loader outlives the scene change, so the end of the load reaches it.
    engine.SetBuildList({{"Menu", {}}, {"Level1", {}}, {"Preloader", [](dt::Scene&) {
                                                            dt::GameObject* loader =
                                                                dt::GameObject::Create("SceneLoader");
                                                            // The list now has three scenes, so preloaderIndex()
                                                            // gives 2, the last entry. Being persistent, the
                                                            // loader's object is not destroyed when the Single
                                                            // load swaps the scenes.
                                                            loader->AddComponent<SceneLoader>();
                                                            dt::GameObject::MakePersistent(loader);
                                                        }}});
    SceneLoader::LoadScene(1, true, true, LoadMode::Single);
    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(1); }));
    EXPECT_EQ(states, (std::vector<bool>{true}));
    // When the target is loaded the loader has not yet announced the end; that takes one more
    // frame. The five frames after it show that the routine has stopped and reports nothing
    // further.
    const std::size_t reports = progress.size();
    Frames();
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    Frames(5);
    EXPECT_EQ(progress.size(), reports);
    EXPECT_EQ(states.size(), 2u);
    ASSERT_NE(dt::GameObject::FindFirst<SceneLoader>(), nullptr);
    // The component keeps the request it took in its own storage, so the index can still be read
    // there after the load.
    EXPECT_EQ(dt::GameObject::FindFirst<SceneLoader>()->storage.sceneIndex, 1);
}

TEST_F(SceneLoaderTest, UnknownScenesAreRefusedAndTheCurrentSceneStays) {
    engine.LoadScene(0);
    recorder.loaded.clear();
    dt::LogCapture log;
    // The valid indices are 0 to 4, so these are the nearest values outside either end. Both
    // routes must refuse them alike.
    for (int index : {-1, 5}) {
        for (bool preloader : {false, true}) {
            SCOPED_TRACE(std::to_string(index) + (preloader ? " through the preloader" : " directly"));
            const dt::SceneLoad load = SceneLoader::LoadScene(index, preloader, true, LoadMode::Single);
            EXPECT_FALSE(load.valid());
            EXPECT_TRUE(log.Contains(dt::LogLevel::Error, "SceneLoader: scene " + std::to_string(index) +
                                                              " is not in the build list (5 scenes); staying "
                                                              "in the current scene"));
        }
    }
    // A refused request must not linger either: no load comes in later frames, and Storage holds
    // nothing that a later preloader would pick up.
    Frames(10);
    EXPECT_TRUE(recorder.loaded.empty());
    EXPECT_EQ(engine.activeScene()->buildIndex(), 0);
    EXPECT_FALSE(SceneLoader::Storage::Instance().loadScene);
}

TEST_F(SceneLoaderTest, TheComponentOperationsForButtons) {
    engine.LoadScene(0);
    recorder.loaded.clear();
    auto* loader = dt::GameObject::Create("Buttons")->AddComponent<SceneLoader>();
    loader->LoadSceneBehaviourSync(1);
    EXPECT_EQ(recorder.loaded, (Strings{"Level1"}));

    // A new loader is made in the scene now current, instead of using the pointer from before the
    // load.
    loader = dt::GameObject::Create("Buttons")->AddComponent<SceneLoader>();
    Frames();  // started, with nothing pending: a button's loader does nothing on its own
    loader->LoadSceneBehaviour(2);
    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(2); }));
    EXPECT_EQ(recorder.loaded, (Strings{"Level1", "Preloader", "Level2"}));
}

}  // namespace
}  // namespace scenes_test
