// Scene loading: single and additive, at once and in the background, unloads,
// persistent objects, loads asked for during a frame.
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// Asks for a scene load from inside its frame call.
struct Loader : Component {
    int index = 0;
    // Limits the object to one request; without it, each further frame call would ask for the load
    // again.
    bool asked = false;
    void OnFrame() override {
        if (asked) return;
        asked = true;
        // Called from within a frame, so it returns before the scenes are swapped and this object
        // is still there to log the next string.
        Engine::Instance().LoadScene(index);
        Calls().push_back("asked");
    }
};

// Sets up a build list of three scenes with indices 0 to 2. Each builds one object whose Probe
// logs under the scene's name, so the recorded strings show which scene was torn down or built,
// and when.
class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::vector<SceneBuilder> list;
        // The builders run after this loop has ended. Capturing the pointer by value is enough,
        // because string literals last for the whole program.
        for (const char* name : {"Menu", "City", "Garage"})
            list.push_back({name, [name](Scene&) { GameObject::Create(name)->AddComponent<Probe>(name); }});
        engine.SetBuildList(std::move(list));
    }
    // Build indices of the loaded scenes in the engine's own order, so the tests check the order
    // as well as the set.
    static std::vector<int> Loaded() {
        std::vector<int> indices;
        for (Scene* s : Engine::Instance().loadedScenes()) indices.push_back(s->buildIndex());
        return indices;
    }
};

TEST_F(SceneTest, SingleReplacesAndAdditiveJoins) {
    EXPECT_EQ(engine.sceneCount(), 3);
    EXPECT_EQ(engine.sceneName(1), "City");
    engine.LoadScene(0);
    engine.LoadScene(1, LoadMode::Additive);
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1}));
    // An additive load leaves the active scene alone: it is still Menu, not the scene loaded last.
    EXPECT_EQ(engine.activeScene()->buildIndex(), 0);
    EXPECT_TRUE(engine.IsLoaded(1));
    Take();
    // Outside a frame the load is complete when the call returns, so no frame is run before the
    // checks. Both old scenes are torn down, in the order they were loaded, before the new one is
    // built.
    engine.LoadScene(2);
    EXPECT_EQ(Take(), (Strings{"Menu.disable", "Menu.destroy", "City.disable", "City.destroy",
                               "Garage.create", "Garage.enable", "Garage.start"}));
    EXPECT_EQ(Loaded(), (std::vector<int>{2}));
    EXPECT_EQ(engine.activeScene()->buildIndex(), 2);
    EXPECT_FALSE(engine.IsLoaded(0));
    EXPECT_EQ(engine.objectCount(), 1);
}

TEST_F(SceneTest, BackgroundLoadRisesThenTakesEffectAtAFrameBoundary) {
    engine.LoadScene(0);
    SceneLoad load = engine.LoadSceneInBackground(1);
    ASSERT_TRUE(load.valid());
    std::vector<float> seen{load.progress()};
    // The limit on samples ends the loop if the load never finishes, so the test fails instead of
    // hanging.
    while (!load.isDone() && seen.size() < 20) {
        EXPECT_EQ(GameObject::FindFirst<Probe>()->id, "Menu");  // untouched until it is done
        Frames(1);
        seen.push_back(load.progress());
    }
    // One sample before the first frame and one after each of four frames. Quarters are exact in
    // binary, so the floats can be compared for equality.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
    Probe* city = GameObject::FindFirst<Probe>();
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->id, "City");
    const Strings calls = Take();
    // Only the last five strings are compared; what Menu logged during the frames of waiting comes
    // before them.
    EXPECT_EQ(Strings(calls.end() - 5, calls.end()),
              (Strings{"Menu.disable", "Menu.destroy", "City.create", "City.enable", "City.start"}));
}

TEST_F(SceneTest, LoadAskedForDuringAFrameWaitsForItsEnd) {
    engine.LoadScene(0);
    GameObject* menu = GameObject::FindFirst<Probe>()->gameObject();
    // The index is set after the component is added but before the first frame, which is when
    // OnFrame reads it.
    menu->AddComponent<Loader>()->index = 2;
    Take();
    Frames(1);
    const Strings calls = Take();
    // The check below steps back seven strings from the end, so stop here if there are fewer; the
    // iterator would otherwise leave the range.
    ASSERT_GE(calls.size(), 7u);
    // The old scene finishes its frame; the new one is built after it.
    EXPECT_EQ(Strings(calls.end() - 7, calls.end()),
              (Strings{"asked", "Menu.late", "Menu.disable", "Menu.destroy", "Garage.create", "Garage.enable",
                       "Garage.start"}));
    EXPECT_TRUE(engine.IsLoaded(2));
}

TEST_F(SceneTest, PersistentObjectsSurviveSingleLoads) {
    engine.LoadScene(0);
    GameObject* music = GameObject::Create("Music");
    GameObject* speaker = GameObject::Create("Speaker", music->transform());
    speaker->AddComponent<Probe>("speaker");
    // Called on the child on purpose: the parent has to be kept as well, or the speaker would lose
    // it at the next single load.
    GameObject::MakePersistent(speaker);  // keeps the whole hierarchy
    // A Ref can be tested after the loads; a raw pointer to a destroyed object could not.
    const Ref<GameObject> musicRef(music);
    engine.LoadScene(1);
    engine.LoadScene(2);
    ASSERT_TRUE(musicRef);
    EXPECT_EQ(speaker->transform()->parent(), music->transform());
    // Persistent objects belong to a scene outside the build list, which reports the index -1.
    EXPECT_EQ(music->scene()->buildIndex(), -1);
    const Strings calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "speaker.destroy"), 0);
    EXPECT_EQ(GameObject::FindAll<Probe>().size(), 2u);  // the speaker and the garage
}

TEST_F(SceneTest, UnloadInTheBackground) {
    engine.LoadScene(0);
    engine.LoadScene(1, LoadMode::Additive);
    SceneLoad unload = engine.UnloadSceneInBackground(0);
    // The call only asks for the unload. The scene stays loaded until the next frame has run.
    EXPECT_FALSE(unload.isDone());
    EXPECT_TRUE(engine.IsLoaded(0));
    Frames(1);
    EXPECT_TRUE(unload.isDone());
    EXPECT_FALSE(engine.IsLoaded(0));
    EXPECT_EQ(engine.activeScene()->buildIndex(), 1);  // the active scene moved on
    engine.UnloadSceneInBackground(1);
    Frames(1);
    EXPECT_EQ(engine.activeScene()->buildIndex(), -1);  // an empty scene remains
    EXPECT_EQ(engine.objectCount(), 0);
    // Even with no listed scene loaded, a new object must have a scene to belong to.
    EXPECT_NE(GameObject::Create("Stray")->scene(), nullptr);
}

TEST_F(SceneTest, UnknownIndicesAreRefused) {
    LogCapture log;
    engine.LoadScene(7);
    SceneLoad load = engine.LoadSceneInBackground(-1);
    // A refused load gives a handle that is not valid but counts as done, so a loop that waits for
    // isDone ends at once.
    EXPECT_FALSE(load.valid());
    EXPECT_TRUE(load.isDone());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 7 is not in the build list (3 scenes); not loaded"));
    engine.UnloadSceneInBackground(2);  // in the list but not loaded
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Scene 2 is not loaded; nothing to unload"));
}

TEST_F(SceneTest, TimeSinceSceneLoadRestartsOnSingleLoads) {
    engine.LoadScene(0);
    Frames(10, 0.1f);
    EXPECT_NEAR(Time::timeSinceSceneLoad(), 1.0, 1e-5);
    // Joining a scene does not restart the count; only the single load further down does.
    engine.LoadScene(1, LoadMode::Additive);
    EXPECT_NEAR(Time::timeSinceSceneLoad(), 1.0, 1e-5);
    engine.LoadScene(2);
    // Exactly zero, because no frame has run since the load. Game time as a whole is not reset and
    // stays at 1 s.
    EXPECT_EQ(Time::timeSinceSceneLoad(), 0.0);
    EXPECT_NEAR(Time::time(), 1.0, 1e-5);
}

TEST_F(SceneTest, SystemsHearOfLoadsAndUnloads) {
    RecordingSystem system;
    engine.AddSystem(&system);
    engine.LoadScene(0);
    engine.LoadScene(1);
    const Strings calls = Take();
    Strings hooks;
    // Drops the strings of the probes. Searching backwards from position 0 can match only at the
    // very start of the string.
    for (const auto& c : calls)
        if (c.rfind("system.", 0) == 0) hooks.push_back(c);
    // Before the first load there is already a scene, named "Untitled", so that load reports an
    // unload too. Each unload is reported before the load that replaces it.
    EXPECT_EQ(hooks, (Strings{"system.unloaded Untitled", "system.loaded Menu", "system.unloaded Menu",
                              "system.loaded City"}));
    engine.RemoveSystem(&system);
}

// A builder that loads another scene at once: the load waits for the build to finish.
TEST_F(SceneTest, LoadAskedForInsideABuilderHappensAfterIt) {
    engine.SetBuildList(
        {{"Boot",
          [](Scene&) {
              GameObject::Create("Boot")->AddComponent<Probe>("boot");
              Engine::Instance().LoadScene(1, LoadMode::Additive);
          }},
         {"Extra", [](Scene&) { GameObject::Create("Extra")->AddComponent<Probe>("extra"); }}});
    // Both loads are finished when this returns, with no frame needed. Had the inner load run at
    // once, "boot.start" would come after the strings of the second scene.
    engine.LoadScene(0);
    EXPECT_EQ(Take(), (Strings{"boot.create", "boot.enable", "boot.start", "extra.create", "extra.enable",
                               "extra.start"}));
    EXPECT_EQ(Loaded(), (std::vector<int>{0, 1}));
}

// Objects made while a scene is torn down land in the scene that replaces it.
struct LeavesSomethingBehind : Component {
    void OnDestroy() override { GameObject::Create("Left behind")->AddComponent<Probe>("left"); }
};

TEST_F(SceneTest, ObjectsCreatedDuringAnUnloadGoToTheNewScene) {
    engine.LoadScene(0);
    // Put on Menu's object, so that its OnDestroy runs in the middle of the single load on the
    // next line, when the old scene is going and the new one is not yet built.
    GameObject::FindFirst<Probe>()->gameObject()->AddComponent<LeavesSomethingBehind>();
    engine.LoadScene(1);
    Probe* left = nullptr;
    for (Probe* p : GameObject::FindAll<Probe>())
        if (p->id == "left") left = p;
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->gameObject()->scene()->buildIndex(), 1);
    // City's own object and the one left behind; nothing of Menu remains.
    EXPECT_EQ(engine.objectCount(), 2);
}

}  // namespace
}  // namespace dt::test
