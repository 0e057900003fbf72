// The order of the engine's calls to components: scenes, run-time additions,
// inactive objects, destruction at the end of the frame.
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {
namespace {

// The builder's components get their create and enable one component at a time, in the order they
// were added: a1 has both before a2 has either, and B under A comes last. No start is recorded
// until the last enable, so an OnStart here can count on the other components of the scene being
// created already.
TEST_F(EngineTest, SceneObjectsAreAllCreatedAndEnabledBeforeAnyStarts) {
    engine.SetBuildList({{"Town", [](Scene&) {
                              GameObject* a = GameObject::Create("A");
                              a->AddComponent<Probe>("a1");
                              a->AddComponent<Probe>("a2");
                              GameObject::Create("B", a->transform())->AddComponent<Probe>("b");
                          }}});
    engine.LoadScene(0);
    EXPECT_EQ(Take(), (Strings{"a1.create", "a1.enable", "a2.create", "a2.enable", "b.create", "b.enable",
                               "a1.start", "a2.start", "b.start"}));
    // A frame of 0.02 s brings one physics step, so each probe shows one "fixed". The calls go in
    // passes over the components: all the fixed calls, then all the frame calls, then all the late
    // calls.
    Frames(1, 0.02f);
    EXPECT_EQ(Take(), (Strings{"a1.fixed", "a2.fixed", "b.fixed", "a1.frame", "a2.frame", "b.frame",
                               "a1.late", "a2.late", "b.late"}));
}

// What a scene builder wires after AddComponent is in place when the component is created.
struct Wired : Component {
    int speed = 0;
    Ref<Transform> target;
    // Neither the default speed 0 nor the wired 7 can produce -1, so a creation that came too
    // early and one that never came can be told apart.
    int speedAtCreate = -1;
    bool targetAtCreate = false;
    void OnCreate() override {
        speedAtCreate = speed;
        targetAtCreate = static_cast<bool>(target);
    }
};

// The fields are set after AddComponent has returned, so this holds only because a scene build
// puts OnCreate off until the builder is done. A component added during a frame is created inside
// AddComponent instead, as the next test shows.
TEST_F(EngineTest, BuilderWiringIsVisibleAtCreation) {
    Wired* wired = nullptr;
    engine.SetBuildList({{"Town", [&](Scene&) {
                              GameObject* other = GameObject::Create("Other");
                              wired = GameObject::Create("Wired")->AddComponent<Wired>();
                              wired->speed = 7;
                              wired->target = other->transform();
                          }}});
    engine.LoadScene(0);
    ASSERT_NE(wired, nullptr);
    EXPECT_EQ(wired->speedAtCreate, 7);
    EXPECT_TRUE(wired->targetAtCreate);
}

struct Adder : Component {
    Ref<GameObject> into;
    bool done = false;
    // The two records bracket AddComponent, so whatever runs inside it appears between
    // "adder.frame" and "adder.after". The flag keeps later frames from adding another probe.
    void OnFrame() override {
        if (done) return;
        done = true;
        Calls().push_back("adder.frame");
        into->AddComponent<Probe>("x");
        Calls().push_back("adder.after");
    }
};

TEST_F(EngineTest, ComponentAddedDuringFrameIsCreatedAtOnceAndStartsBeforeItsFirstCall) {
    GameObject* host = GameObject::Create("Host");
    GameObject::Create("Adder")->AddComponent<Adder>()->into = host;
    Frames(1);  // 1/60 s: no physics step yet
    // There is no "x.frame" because x joined while the frame pass was under way. Its start runs
    // ahead of the late pass, the first pass to include it.
    EXPECT_EQ(Take(), (Strings{"adder.frame", "x.create", "x.enable", "adder.after", "x.start", "x.late"}));
    Frames(1);  // the first physics step is due now
    EXPECT_EQ(Take(), (Strings{"x.fixed", "x.frame", "x.late"}));
}

// Being inactive holds back even OnCreate, while being disabled holds back only what follows it.
// So q, switched off before it was ever created, is created on activation but not enabled, and
// records no disable either.
TEST_F(EngineTest, ComponentsOnInactiveObjectsAreCreatedWhenFirstActivated) {
    GameObject* o = GameObject::Create("Off");
    o->SetActive(false);
    o->AddComponent<Probe>("p");
    Probe* q = o->AddComponent<Probe>("q");
    q->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(Take().empty());

    o->SetActive(true);
    // These calls come from within SetActive; no frame has to run for them.
    EXPECT_EQ(Take(), (Strings{"p.create", "p.enable", "q.create"}));
    Frames(1);
    EXPECT_EQ(Take(), (Strings{"p.start", "p.fixed", "p.frame", "p.late"}));

    q->SetEnabled(true);
    EXPECT_EQ(Take(), (Strings{"q.enable"}));
    Frames(1);
    // Starts are handled before the physics pass, so q.start precedes even p.fixed, although p
    // comes before q in each pass.
    EXPECT_EQ(Take(), (Strings{"q.start", "p.fixed", "q.fixed", "p.frame", "q.frame", "p.late", "q.late"}));
}

// activeSelf is the object's own switch; activeInHierarchy also needs the parent to be active.
// Components hear enable or disable only when the combined state changes.
TEST_F(EngineTest, OwnAndEffectiveActiveFlags) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent->transform());
    parent->AddComponent<Probe>("p");
    Probe* c = child->AddComponent<Probe>("c");
    Take();

    parent->SetActive(false);
    EXPECT_FALSE(parent->activeSelf());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(c->isActiveAndEnabled());
    EXPECT_EQ(Take(), (Strings{"p.disable", "c.disable"}));

    // This changes the child's own flag alone, so nothing is recorded, but it is what keeps c
    // silent when the parent comes back.
    child->SetActive(false);  // already inactive through its parent
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Strings{"p.enable"}));
    EXPECT_FALSE(child->activeInHierarchy());

    child->SetActive(true);
    EXPECT_EQ(Take(), (Strings{"c.enable"}));
    EXPECT_TRUE(c->isActiveAndEnabled());
}

// A child's flags are settled before its parent's components hear of the change.
struct SeesChild : Component {
    Ref<GameObject> child;
    // Starts as true so that the test also fails if OnDisable is never called.
    bool childActiveAtDisable = true;
    void OnDisable() override { childActiveAtDisable = child->activeInHierarchy(); }
};

TEST_F(EngineTest, DeactivationCallbacksSeeTheWholeHierarchyInactive) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent->transform());
    auto* seer = parent->AddComponent<SeesChild>();
    seer->child = child;
    parent->SetActive(false);
    EXPECT_FALSE(seer->childActiveAtDisable);
}

TEST_F(EngineTest, ApplicationPauseAndFocusReachOnlyEnabledComponents) {
    GameObject::Create("On")->AddComponent<Probe>("on");
    GameObject::Create("Off")->AddComponent<Probe>("off")->SetEnabled(false);
    // Drops the calls recorded during setup, so that only the two application notices are
    // compared.
    Take();
    engine.ApplicationPause(true);
    engine.ApplicationFocus(false);
    EXPECT_EQ(Take(), (Strings{"on.pause", "on.blur"}));
}

struct Destroyer : Component {
    Ref<GameObject> target;
    float delay = 0.0f;
    void OnFrame() override {
        if (target) GameObject::Destroy(target.get(), delay);
        // Makes it a single request. With a delay the target would still exist in the next frame
        // and be requested again.
        target = nullptr;
    }
};

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrameWithChildren) {
    GameObject* victim = GameObject::Create("Victim");
    Probe* probe = victim->AddComponent<Probe>("v");
    GameObject* child = GameObject::Create("Child", victim->transform());
    child->AddComponent<Probe>("k");
    // Added last, so its OnFrame comes after those of v and k. It is therefore their late calls
    // that show a doomed object still being served.
    auto* destroyer = GameObject::Create("Destroyer")->AddComponent<Destroyer>();
    RecordingSystem system;
    engine.AddSystem(&system);
    // Gets the starts out of the way and uses up the first 1/60 s, so the frame under test has a
    // physics step and no start calls.
    Frames(1);
    Take();

    const Ref<GameObject> victimRef(victim), childRef(child);
    const Ref<Probe> probeRef(probe);
    const int objectsBefore = engine.objectCount();
    destroyer->target = victim;
    Frames(1);
    // Still called for the rest of the frame; torn down before the end-of-frame hooks.
    EXPECT_EQ(Take(),
              (Strings{"v.fixed", "k.fixed", "system.step", "v.frame", "k.frame", "v.late", "k.late",
                       "system.render", "v.disable", "v.destroy", "k.disable", "k.destroy", "system.end"}));
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    // Two fewer: the victim and its child, though only the victim was named.
    EXPECT_EQ(engine.objectCount(), objectsBefore - 2);
    // The engine was given the address of a local, which must not stay registered once the test
    // returns.
    engine.RemoveSystem(&system);
}

TEST_F(EngineTest, DelayedDestroyWaitsForGameTime) {
    GameObject* victim = GameObject::Create("Victim");
    const Ref<GameObject> ref(victim);
    GameObject::Destroy(victim, 0.5f);
    // Four frames make 0.4 s, short of the 0.5 s delay, and until then the object does not count
    // as destroying. The fifth frame reaches the delay and the object is gone when it ends.
    Frames(4, 0.1f);
    EXPECT_TRUE(ref);
    EXPECT_FALSE(victim->isDestroying());
    Frames(1, 0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, RemovedComponentIsTornDownAtTheEndOfTheFrame) {
    GameObject* o = GameObject::Create("Host");
    Probe* probe = o->AddComponent<Probe>("p");
    Frames(1);
    Take();
    o->RemoveComponent(probe);
    o->RemoveComponent(probe);  // a second request changes nothing
    // Until the teardown the component can still be looked up, even though its removal has been
    // requested.
    EXPECT_EQ(o->GetComponent<Probe>(), probe);
    Frames(1);
    EXPECT_EQ(Take(), (Strings{"p.fixed", "p.frame", "p.late", "p.disable", "p.destroy"}));
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    // The new probe has the default id "probe"; had the old one been found, the id would be "p".
    EXPECT_EQ(o->GetOrAddComponent<Probe>()->id, "probe");
}

TEST_F(EngineTest, DestroyCalledOutsideAFrameWaitsForTheNextFrameEnd) {
    GameObject* o = GameObject::Create("Host");
    Probe* probe = o->AddComponent<Probe>("p");
    const Ref<GameObject> ref(o);
    Take();
    GameObject::Destroy(o);
    // The mark is set at once on the object and its components, while Refs go on answering until
    // the teardown.
    EXPECT_TRUE(o->isDestroying());
    EXPECT_TRUE(probe->isDestroying());
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
    // It still takes part in that frame, and is torn down at its end.
    EXPECT_EQ(Take(), (Strings{"p.start", "p.frame", "p.late", "p.disable", "p.destroy"}));
}

// Changes made from inside a frame call: toggling a later component, adding
// many components (the call list grows while it is walked), destroying itself.
struct Meddler : Component {
    Ref<Component> victim;
    int frames = 0;
    void OnFrame() override {
        if (++frames != 2) return;  // the first frame only settles the scene
        Calls().push_back("meddler.frame");
        // Switching off and on again gives the component a new place at the end of the call list,
        // which the walk in progress does not reach.
        victim->SetEnabled(false);
        victim->SetEnabled(true);
        for (int i = 0; i < 1000; ++i) gameObject()->AddComponent<Probe>("added");
        GameObject::Destroy(gameObject());
    }
};

TEST_F(EngineTest, ChangesDuringAWalkOverComponentsAreSafe) {
    // Created first so that the walk comes to it before "later"; the other way round,
    // "later.frame" would already be recorded when the toggling happens.
    Meddler* meddler = GameObject::Create("Meddler")->AddComponent<Meddler>();
    Probe* later = GameObject::Create("Later")->AddComponent<Probe>("later");
    meddler->victim = later;
    Frames(1);
    Take();
    Frames(1);
    Strings calls = Take();
    // The toggled component is not called twice in the frame, nor skipped without reason:
    // having been disabled mid-walk, it waits for the next frame.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "later.frame"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "later.disable"), 1);
    // The thousand probes start in the frame that added them, get no frame call since its walk had
    // begun, and are destroyed with their object at its end.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "added.start"), 1000);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "added.frame"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "added.destroy"), 1000);
    Frames(1);
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "later.frame"), 1);
    // Only "later" is left; the Meddler and its probes went with their object.
    EXPECT_EQ(engine.componentCount(), 1);
}

// A component that instantiates a template when it is created, during a scene build.
struct Spawner : Component {
    void OnCreate() override {
        Calls().push_back("spawner.create");
        GameObject::Instantiate(Template{"Child",
                                         [](Transform* parent) {
                                             GameObject* o = GameObject::Create("Child", parent);
                                             o->AddComponent<Probe>("child");
                                             return o;
                                         }},
                                transform());
    }
};

// The child is made inside the Spawner's OnCreate, so it is created ahead of Other, which the
// builder had already added. Its start still waits until Other is enabled, like any start in a
// scene build.
TEST_F(EngineTest, TemplatesInstantiatedDuringASceneBuildJoinIt) {
    engine.SetBuildList({{"Town", [](Scene&) {
                              GameObject::Create("Spawner")->AddComponent<Spawner>();
                              GameObject::Create("Other")->AddComponent<Probe>("other");
                          }}});
    engine.LoadScene(0);
    EXPECT_EQ(Take(), (Strings{"spawner.create", "child.create", "child.enable", "other.create",
                               "other.enable", "child.start", "other.start"}));
}

}  // namespace
}  // namespace dt::test
