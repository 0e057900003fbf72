// The engine's core: the frame, activation and component state, builds,
// destruction and scenes. Sections follow EngineCore.h.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/EngineCore.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/TestResets.h"

namespace dt {

namespace {
// Chained immediate loads (a scene whose builder loads another at once) stop here.
constexpr int kMaxChainedLoads = 16;
// Destroys that cause destroys are followed this many rounds per frame; the rest wait a frame.
constexpr int kMaxDestroyRounds = 64;
// sceneName returns a reference, so its answer for an index out of range must outlive the call.
const std::string kEmpty;
}  // namespace

// ================================================================ Engine

Engine& Engine::Instance() {
    // Never deleted: components' OnDestroy must not run during static destruction.
    static Engine* engine = new Engine;
    return *engine;
}

Engine::Engine() : core_(std::make_unique<EngineCore>()) {}
Engine::~Engine() = default;

void Engine::Frame(float realSeconds) {
    core_->Frame(realSeconds);
}

void Engine::RunFrames(int count, float realSeconds) {
    for (int i = 0; i < count; ++i) core_->Frame(realSeconds);
}

bool Engine::inFrame() const {
    return core_->inFrame;
}

void Engine::AddSystem(EngineSystem* system) {
    if (!system) return;
    EngineCore& core = *core_;
    const auto has = [system](const std::vector<EngineSystem*>& list) {
        return std::find(list.begin(), list.end(), system) != list.end();
    };
    // Both lists are searched, so a system added twice during one walk is still registered once.
    if (has(core.systems) || has(core.addedSystems)) return;
    if (core.systemWalks > 0)
        core.addedSystems.push_back(system);  // inserting now would shift the walk
    else
        core.InsertSystem(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
    // Nulled rather than erased: a hook may be walking the list.
    for (auto& s : core_->systems)
        if (s == system) s = nullptr;
    std::erase(core_->addedSystems, system);
    // Holes are squeezed out only when no walk is under way, as erasing would shift the entries a
    // walk has yet to reach.
    if (core_->systemWalks == 0) std::erase(core_->systems, nullptr);
}

void Engine::SetBuildList(std::vector<SceneBuilder> builders) {
    core_->buildList = std::move(builders);
}
int Engine::sceneCount() const {
    return static_cast<int>(core_->buildList.size());
}

const std::string& Engine::sceneName(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= sceneCount()) return kEmpty;
    return core_->buildList[static_cast<std::size_t>(buildIndex)].name;
}

// With the engine idle (busy is 0) the scene is built before this returns. Inside a frame, build
// or callback the request is queued and served later.
void Engine::LoadScene(int buildIndex, LoadMode mode) {
    core_->RequestScene(false, false, buildIndex, mode);
}

SceneLoad Engine::LoadSceneInBackground(int buildIndex, LoadMode mode) {
    return core_->RequestScene(false, true, buildIndex, mode);
}

SceneLoad Engine::UnloadSceneInBackground(int buildIndex) {
    // The mode is a filler: the unload path never reads it.
    return core_->RequestScene(true, true, buildIndex, LoadMode::Additive);
}

bool Engine::IsLoaded(int buildIndex) const {
    // False while the scene's builder is still running, because LoadNow sets loaded_ only after it
    // returns.
    return core_->FindLoaded(buildIndex) != nullptr;
}
Scene* Engine::activeScene() const {
    return core_->active;
}

std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> list;
    for (const auto& s : core_->scenes) list.push_back(s.get());
    return list;
}

void Engine::ApplicationPause(bool paused) {
    core_->Dispatch(true, paused);
}
void Engine::ApplicationFocus(bool focused) {
    core_->Dispatch(false, focused);
}

int Engine::objectCount() const {
    return core_->objectCount;
}
int Engine::componentCount() const {
    return core_->componentCount;
}
std::int64_t Engine::callListMoves() const {
    return core_->callListMoves;
}

void Engine::Shutdown() {
    // Reset deletes objects and clears lists that a caller further up the stack may be walking.
    // busy also counts builds and activation changes, not just frames.
    if (core_->busy > 0) {
        Log::Error("Engine shutdown refused: it was asked for during a frame");
        return;
    }
    core_->Reset();
}

void Engine::ResetForTests() {
    if (core_->busy > 0) {
        Log::Error("Engine reset refused: it was asked for during a frame");
        return;
    }
    core_->Reset();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool engineResetRegistered =
    TestResets::Add([] { Engine::Instance().ResetForTests(); }, TestResets::Order::Objects);

// ================================================================ EngineCore: set-up and time

EngineCore::EngineCore() {
    // Kept outside `scenes`, so a Single load, which unloads everything in that list, leaves its
    // objects alone.
    persistent.reset(new Scene(-1, "Persistent"));
    persistent->persistent_ = true;
    persistent->loaded_ = true;
    scenes.emplace_back(new Scene(-1, "Untitled"));
    scenes.back()->loaded_ = true;
    active = scenes.back().get();
}

EngineCore::~EngineCore() = default;

// Destroys every object with its callbacks, then puts queues, clocks and shared services back to
// their start values. The objects go first, because their callbacks still use the queues and lists
// cleared below.
void EngineCore::Reset() {
    // Systems first: a test's system may already be gone.
    systems.clear();
    addedSystems.clear();
    ++busy;
    // OnDestroy may create objects; they go to the fresh scene and are destroyed in the next round.
    constexpr int kMaxRounds = 8;
    // `any` records whether a round had something to destroy. If an OnDestroy in round 0 creates
    // an object, round 1 destroys it, and round 2 finds no roots and ends the loop.
    for (int round = 0; round < kMaxRounds; ++round) {
        std::vector<std::unique_ptr<Scene>> old;
        old.swap(scenes);
        scenes.emplace_back(new Scene(-1, "Untitled"));
        scenes.back()->loaded_ = true;
        active = scenes.back().get();
        bool any = !persistent->roots_.empty();
        for (auto& s : old) {
            any = any || !s->roots_.empty();
            UnloadNow(s.get());
        }
        while (!persistent->roots_.empty()) DestroyObjectNow(persistent->roots_.back());
        if (!any) break;
    }
    // A plain decrement instead of Leave(): scene loads asked for by the callbacks must not run
    // now, and are dropped with pendingScenes below.
    --busy;
    routines.Clear();
    buildList.clear();
    pendingScenes.clear();
    pendingCreate.clear();
    pendingStart.clear();
    for (auto& list : callLists) list.clear();
    for (int& t : tombstones) t = 0;
    delayedDestroys.clear();
    destroyObjects.clear();
    destroyComponents.clear();
    sceneStack.clear();
    buildDepth = 0;

    time = unscaledTime = timeSinceSceneLoad = accumulator = 0.0;
    deltaTime = unscaledDeltaTime = 0.0f;
    fixedDeltaTime = Time::kDefaultFixedDeltaTime;
    timeScale = 1.0f;
    frameCount = 0;
    inFixedStep = false;
    phase = Phase::Idle;
    inFrame = false;

    Clock::SetSource({});
    Random::Shared().Seed(0);
    Application::ResetForTests();
}

// Keeps the list sorted by slot. upper_bound lands behind equal slots, so these run in the order
// they were added: a new slot 2 in 1, 2, 2, 5 goes just before the 5.
void EngineCore::InsertSystem(EngineSystem* system) {
    const auto after = std::upper_bound(
        systems.begin(), systems.end(), system,
        [](const EngineSystem* a, const EngineSystem* b) { return b && a->slot() < b->slot(); });
    systems.insert(after, system);
}

// Ends a section opened with ++busy. If an OnEnable run by SetEnabled outside a frame calls
// LoadScene, busy is 1 and the load is queued; this call brings busy to 0 and performs it.
void EngineCore::Leave() {
    if (--busy > 0 || inFrame) return;
    // Loads asked for during a build or a walk outside a frame happen once it is over.
    ++busy;
    // busy is held at 1 here, so the Leave() at the end of each LoadNow returns early. Otherwise
    // loads would nest inside each other instead of being counted as rounds.
    ProcessImmediateScenes();
    --busy;
}

// ================================================================ the frame

void EngineCore::Frame(float realSeconds) {
    // Frames do not nest: a callback or scene builder that calls Frame gets an error and no time
    // passes.
    if (busy > 0) {
        Log::Error("Engine::Frame called during a frame or a build; ignored");
        return;
    }
    inFrame = true;
    ++busy;

    // Negative, NaN and infinite times count as 0, since one such value added to the running
    // clocks would spoil them for good.
    const float real = std::isfinite(realSeconds) && realSeconds > 0.0f ? realSeconds : 0.0f;
    // Only scaled time is capped. After a long stall the physics loop has a bounded amount to
    // catch up, while the unscaled clock still takes the full time.
    const float counted = std::min(real, Time::kMaxFrameSeconds);
    ++frameCount;
    unscaledDeltaTime = real;
    deltaTime = counted * timeScale;
    unscaledTime += real;
    time += deltaTime;
    timeSinceSceneLoad += deltaTime;

    phase = Phase::FrameStart;
    ForEachSystem([](EngineSystem* s) { s->OnFrameStart(); });
    FlushStarts();

    phase = Phase::FixedSteps;
    // With a time scale of 0 nothing is added here, so physics stands still while the frame calls
    // below go on.
    accumulator += deltaTime;
    // A step is due when the accumulator holds it up to rounding, so that 0.1 s of
    // frames gives exactly 5 steps of 0.02 s.
    const double step = fixedDeltaTime;
    while (accumulator >= step * (1.0 - 1e-6)) {
        // The remainder carries over: with a 0.02 s step, 0.05 s runs two steps and leaves about
        // 0.01 s for the next frame. The max removes the tiny negative rest that the tolerance
        // above can leave.
        accumulator = std::max(0.0, accumulator - step);
        inFixedStep = true;
        // Flushed before each step, so a component enabled during one step gets its OnStart before
        // its first OnFixedStep in the next.
        FlushStarts();
        ForEachSystem([this](EngineSystem* s) { s->OnFixedStepBegin(fixedDeltaTime); });
        // The lists run in FixedStepOrder, so every driver input is written before a vehicle reads
        // it in the same step.
        for (int k = 0; k < kFixedLists; ++k) WalkCallList(k, [](Component* c) { c->OnFixedStep(); });
        ForEachSystem([this](EngineSystem* s) { s->OnFixedStep(fixedDeltaTime); });
        routines.ResumeFixedStep();
        inFixedStep = false;
    }

    FlushStarts();
    phase = Phase::FrameCalls;
    WalkCallList(kFrameList, [](Component* c) { c->OnFrame(); });

    phase = Phase::FrameRoutines;
    routines.ResumeFrame(frameCount, time, unscaledTime);

    phase = Phase::LateFrame;
    // Components enabled by frame calls or routines start here, in time for this frame's late
    // calls.
    FlushStarts();
    WalkCallList(kLateList, [](Component* c) { c->OnLateFrame(); });

    phase = Phase::Render;
    ForEachSystem([](EngineSystem* s) { s->OnRender(); });

    phase = Phase::EndOfFrame;
    routines.ResumeEndOfFrame();

    phase = Phase::Destroys;
    // Runs after rendering and the end-of-frame routines, so an object destroyed in OnFrame still
    // exists for both.
    ProcessDestroys();

    phase = Phase::EndHooks;
    ForEachSystem([](EngineSystem* s) { s->OnEndOfFrame(); });

    phase = Phase::SceneLoads;
    // This pass advances the background requests by one frame. The next call then serves "at once"
    // loads that scene callbacks and builders asked for during it.
    ProcessPendingScenes(true);
    ProcessImmediateScenes();

    phase = Phase::Idle;
    --busy;
    inFrame = false;
}

// ================================================================ per-call lists and starts

void EngineCore::AddToCallLists(Component* c) {
    if ((c->callMask_ & 1u) && c->callSlot_[0] < 0) {
        const auto order = static_cast<int>(c->fixedStepOrder());
        // Clamped because the value picks an array element: an override that returns a number past
        // the last order joins the last list.
        c->fixedList_ = static_cast<std::uint8_t>(std::clamp(order, 0, kFixedLists - 1));
    }
    for (int call = 0; call < 3; ++call) {
        // Skips calls the class does not override and lists it is already in, so adding twice does
        // no harm. A mask of binary 101 joins a fixed-step list and the late list, but not the
        // frame list.
        if (!(c->callMask_ & (1u << call)) || c->callSlot_[call] >= 0) continue;
        auto& list = callLists[ListOf(c, call)];
        c->callSlot_[call] = static_cast<int>(list.size());
        list.push_back(c);
    }
}

void EngineCore::RemoveFromCallLists(Component* c) {
    for (int call = 0; call < 3; ++call) {
        const int slot = c->callSlot_[call];
        if (slot < 0) continue;
        const int k = ListOf(c, call);
        auto& list = callLists[k];
        // Leaves a hole instead of erasing, which keeps the slots stored in the other components
        // valid and a running walk in step.
        list[static_cast<std::size_t>(slot)] = nullptr;
        c->callSlot_[call] = -1;
        // Outside a frame the list is compacted once holes make up more than half of it: 3 holes
        // in 5 entries do it (6 > 5), 2 in 4 do not.
        ++tombstones[k];
        // During a frame a walk may be under way: holes wait for its end.
        if (!inFrame && 2 * static_cast<std::size_t>(tombstones[k]) > list.size()) CompactCallList(k);
    }
}

// Slides the live entries down in place, keeping their order, and rewrites each one's slot to
// match. It must not run while the list is being walked.
void EngineCore::CompactCallList(int k) {
    auto& list = callLists[k];
    // Turns a list number back into a call number, the index into callSlot_. All fixed-step lists
    // map to 0, the list after them to 1 (frame) and the next to 2 (late).
    const int call = k < kFixedLists ? 0 : k - kFixedLists + 1;
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (Component* c = list[i]) {
            c->callSlot_[call] = static_cast<int>(out);
            list[out++] = c;
        }
    }
    callListMoves += static_cast<std::int64_t>(out);
    list.resize(out);
    tombstones[k] = 0;
}

void EngineCore::QueueStart(Component* c) {
    // One entry is enough: a component disabled and enabled again before its start is already
    // waiting.
    if (c->startQueued_) return;
    c->startQueued_ = true;
    pendingStart.push_back(c);
}

void EngineCore::FlushStarts() {
    while (!pendingStart.empty()) {
        // Starts may enable more components: those are started in the next round.
        startScratch.swap(pendingStart);
        // DeleteComponent nulls entries of startScratch when an OnStart leads to a deletion, hence
        // the null test on each entry.
        for (std::size_t i = 0; i < startScratch.size(); ++i) {
            Component* c = startScratch[i];
            if (!c) continue;
            c->startQueued_ = false;
            // A component disabled since it was queued is dropped without starting. Its flag is
            // already cleared, so enabling it again queues it afresh.
            if (!c->live_ || c->started_) continue;
            c->started_ = true;
            // Joined before the callback: if OnStart disables the component, Sync takes it out of
            // the lists again. Joining afterwards would leave a disabled component being called.
            AddToCallLists(c);
            c->OnStart();
        }
        startScratch.clear();
    }
}

// ================================================================ objects and component state

Scene* EngineCore::TargetSceneForNewObject(Transform* parent) const {
    // A parent decides first, then the innermost scene being built, and only then the active
    // scene. A builder therefore fills its own scene even when another one is active.
    if (parent) return parent->gameObject()->scene();
    if (!sceneStack.empty()) return sceneStack.back();
    return active;
}

GameObject* EngineCore::CreateObject(std::string name, Transform* parent) {
    Scene* scene = TargetSceneForNewObject(parent);
    auto* object = new GameObject(std::move(name), scene);
    ++objectCount;
    if (parent) {
        object->transform_.AttachTo(parent, -1);
        // Copied from the parent directly; the new object has no components yet, so there is
        // nobody to notify.
        object->activeInHierarchy_ = parent->gameObject()->activeInHierarchy_;
    } else {
        scene->roots_.push_back(object);
    }
    return object;
}

void EngineCore::Attach(GameObject* object, Component* c, std::uint8_t callMask) {
    c->gameObject_ = object;
    c->callMask_ = callMask;
    object->components_.push_back(c);
    ++componentCount;
    // During a build neither OnCreate nor OnEnable runs, as the objects a component looks for may
    // not have been made yet. EndBuild delivers them.
    if (buildDepth > 0) {
        c->inBuild_ = true;  // created once the build is over
        pendingCreate.push_back(c);
        return;
    }
    ++busy;
    // Outside a build, OnCreate and OnEnable run before Attach returns, provided the object is
    // active.
    Sync(c);
    Leave();
}

void EngineCore::EndBuild() {
    // Builds nest, and only the outermost end creates the queued components.
    if (--buildDepth > 0) return;
    ++busy;
    // Creation may add components (created at once, the build being over).
    std::vector<Component*> created;
    created.swap(pendingCreate);
    // All marks are cleared before the first callback, since Sync ignores a marked component. An
    // OnCreate that enables another member of the batch thus takes effect at once.
    for (Component* c : created)
        if (c) c->inBuild_ = false;
    for (Component* c : created)
        if (c) Sync(c);
    Leave();
}

// Brings one component into line with its enabled flag, its object's activity and pending
// destruction, delivering whatever callbacks that needs. It acts only on differences, so calling
// it again without a change does nothing.
void EngineCore::Sync(Component* c) {
    GameObject* o = c->gameObject_;
    if (c->inBuild_) return;
    const bool dying = c->destroying_ || o->destroying_;
    if (!c->created_) {
        // An inactive object's components stay uncreated until it is first activated. Those on a
        // dying object are never created, and so get no OnDestroy either.
        if (!o->activeInHierarchy_ || dying) return;
        // Set before the callback, so that a Sync caused from inside OnCreate does not run it a
        // second time.
        c->created_ = true;
        c->OnCreate();
    }
    // Computed after OnCreate, which may have disabled the component or deactivated its object;
    // OnEnable is then not delivered.
    const bool want = c->enabled_ && o->activeInHierarchy_ && !c->destroying_ && !o->destroying_;
    if (want && !c->live_) {
        c->live_ = true;
        if (c->started_)
            AddToCallLists(c);
        else
            QueueStart(c);
        c->OnEnable();
    } else if (!want && c->live_) {
        // The component leaves the call lists and loses its routines before OnDisable, so the
        // callback already sees it as inactive.
        c->live_ = false;
        RemoveFromCallLists(c);
        routines.StopAll(c);
        c->OnDisable();
    }
}

void EngineCore::SetEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    // On an inactive object or during a build only the flag changes; the Sync that comes with
    // activation or the end of the build acts on it.
    c->enabled_ = enabled;
    ++busy;
    Sync(c);
    Leave();
}

void EngineCore::RefreshActive(GameObject* object) {
    const Transform* parent = object->transform_.parent();
    // An object is active only if its own flag and its parent's effective state both are.
    const bool want = object->activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    if (want == object->activeInHierarchy_) return;
    // First every flag of the subtree, so that callbacks see a settled hierarchy;
    // then the components, parents before children.
    if (activationDepth >= static_cast<int>(activationScratch.size()))
        activationScratch.push_back(std::make_unique<std::vector<GameObject*>>());
    // Callbacks may change the activity of other objects, which re-enters this method, so each
    // nesting depth has its own list. The lists are held by pointer, so this reference survives
    // growth of activationScratch.
    std::vector<GameObject*>& changed = *activationScratch[static_cast<std::size_t>(activationDepth)];
    ++activationDepth;
    changed.clear();
    changed.push_back(object);
    object->activeInHierarchy_ = want;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        for (Transform* child : changed[i]->transform_.children_) {
            GameObject* o = child->gameObject_;
            const bool childWant = o->activeSelf_ && want;
            // Where a child's state does not change, its whole branch is skipped. Activating a
            // root leaves a child with its own flag off, and everything below that child,
            // untouched.
            if (childWant == o->activeInHierarchy_) continue;
            o->activeInHierarchy_ = childWant;
            changed.push_back(o);
        }
    }
    ++busy;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        GameObject* o = changed[i];
        // Walked by index because a callback may add components to this object and make the vector
        // reallocate.
        for (std::size_t j = 0; j < o->components_.size(); ++j) Sync(o->components_[j]);
    }
    // Given back before Leave(), which may load scenes that change activity and reuse this depth's
    // list.
    --activationDepth;
    Leave();
}

void EngineCore::Dispatch(bool pause, bool value) {
    ++busy;
    // Targets are collected first and called afterwards, so callbacks can enable or add components
    // without disturbing the visit. Components that become active meanwhile are not told.
    std::vector<Component*> targets;
    GameObject::VisitAll(
        false,
        [](Component* c, void* list) {
            if (c->isActiveAndEnabled()) static_cast<std::vector<Component*>*>(list)->push_back(c);
            return false;
        },
        &targets);
    for (Component* c : targets) {
        if (!c->isActiveAndEnabled()) continue;  // disabled by an earlier call
        if (pause)
            c->OnApplicationPause(value);
        else
            c->OnApplicationFocus(value);
    }
    Leave();
}

// ================================================================ destruction

void EngineCore::QueueDestroy(GameObject* object, float delay) {
    if (object->destroying_) return;
    // A delayed object is not marked as destroying, so an earlier destroy can still overtake it.
    // Zero, negative and non-finite delays take the path below, to the next destroy pass.
    if (delay > 0.0f && std::isfinite(delay)) {
        delayedDestroys.push_back({time + delay, ++delayedSequence, Ref<GameObject>(object)});
        // The reversed comparison puts the earliest time at the front of the heap, and the
        // sequence number puts the earlier request first when times are equal.
        std::push_heap(delayedDestroys.begin(), delayedDestroys.end(),
                       [](const Delayed& a, const Delayed& b) {
                           return a.when > b.when || (a.when == b.when && a.sequence > b.sequence);
                       });
        return;
    }
    // Marked at once but deleted later: from now on Sync will not create or enable its components.
    object->destroying_ = true;
    destroyObjects.emplace_back(object);
}

void EngineCore::QueueDestroy(Component* c) {
    if (c->destroying_) return;
    c->destroying_ = true;  // disabled and deleted at the end of the frame
    destroyComponents.emplace_back(c);
}

void EngineCore::ProcessDestroys() {
    const auto later = [](const Delayed& a, const Delayed& b) {
        return a.when > b.when || (a.when == b.when && a.sequence > b.sequence);
    };
    // Delays are measured in scaled game time, so they stand still while the time scale is 0.
    while (!delayedDestroys.empty() && delayedDestroys.front().when <= time) {
        std::pop_heap(delayedDestroys.begin(), delayedDestroys.end(), later);
        Ref<GameObject> ref = delayedDestroys.back().object;
        delayedDestroys.pop_back();
        // The reference is empty when the object was destroyed before its delay ran out.
        if (GameObject* o = ref.get()) QueueDestroy(o, 0.0f);
    }
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        if (destroyComponents.empty() && destroyObjects.empty()) return;
        // The queues are swapped out before any callback runs, so an OnDestroy that destroys
        // something else fills the emptied queues for the next round.
        destroyComponentsScratch.swap(destroyComponents);
        destroyObjectsScratch.swap(destroyObjects);
        for (const auto& ref : destroyComponentsScratch) {
            Component* c = ref.get();
            if (!c) continue;
            // The callbacks run while the component is still attached, so they can use its object;
            // only then is it unlinked and deleted.
            TearDown(c);
            GameObject* o = c->gameObject_;
            std::erase(o->components_, c);
            DeleteComponent(c);
        }
        // A queued child whose parent came earlier in the list was deleted with it, and its
        // reference is empty by now.
        for (const auto& ref : destroyObjectsScratch)
            if (GameObject* o = ref.get()) DestroyObjectNow(o);
        destroyComponentsScratch.clear();
        destroyObjectsScratch.clear();
    }
}

void EngineCore::TearDown(Component* c) {
    c->destroying_ = true;
    Sync(c);  // OnDisable when it was enabled
    routines.StopAll(c);
    // Both flags matter: a component that was never created gets no OnDestroy, and a repeated
    // teardown does not deliver it twice.
    if (c->created_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
    }
}

// Works in three stages: all callbacks of the subtree, then the unlinking from parent or scene,
// then deletion. No object of the subtree is freed while its callbacks still run.
void EngineCore::DestroyObjectNow(GameObject* object) {
    ++busy;
    std::vector<GameObject*> subtree;
    // Callbacks may add components or children to the dying objects: walk again
    // until a round finds nothing left to tear down.
    for (bool again = true; again;) {
        again = false;
        subtree.clear();
        subtree.push_back(object);
        // The list grows while it is walked, which visits the tree level by level, parents before
        // their children.
        for (std::size_t i = 0; i < subtree.size(); ++i)
            for (Transform* child : subtree[i]->transform_.children_) subtree.push_back(child->gameObject_);
        for (GameObject* o : subtree) o->destroying_ = true;
        for (GameObject* o : subtree) {
            for (std::size_t j = 0; j < o->components_.size(); ++j) {
                Component* c = o->components_[j];
                // Finds components that are enabled or still owe an OnDestroy. For an object with
                // two created components the first pass tears both down, and the second finds
                // nothing and ends the loop.
                if (c->live_ || (c->created_ && !c->destroyed_)) {
                    TearDown(c);
                    again = true;
                }
            }
        }
    }
    if (Transform* parent = object->transform_.parent_) {
        std::erase(parent->children_, &object->transform_);
        object->transform_.parent_ = nullptr;
    } else {
        RemoveRoot(object->scene_, object);
    }
    DeleteSubtree(object);
    --busy;
}

// Takes the component out of every list holding a plain pointer to it before freeing it. The start
// queues are nulled, not erased, because FlushStarts may be in the middle of one.
void EngineCore::DeleteComponent(Component* c) {
    RemoveFromCallLists(c);
    routines.StopAll(c);
    if (c->startQueued_) {
        for (auto& p : pendingStart)
            if (p == c) p = nullptr;
        for (auto& p : startScratch)
            if (p == c) p = nullptr;
    }
    if (c->inBuild_)
        for (auto& p : pendingCreate)
            if (p == c) p = nullptr;
    --componentCount;
    delete c;
}

void EngineCore::DeleteSubtree(GameObject* object) {
    // Children are freed before their parent, whose list of children is needed to reach them.
    for (Transform* child : object->transform_.children_) DeleteSubtree(child->gameObject_);
    for (Component* c : object->components_) DeleteComponent(c);
    object->components_.clear();
    --objectCount;
    delete object;
}

// ================================================================ scenes

Scene* EngineCore::FindLoaded(int buildIndex) const {
    // The "Untitled" scenes carry index -1, so without this test a negative index could find one
    // of them.
    if (buildIndex < 0) return nullptr;
    for (const auto& s : scenes)
        if (s->buildIndex_ == buildIndex && s->loaded_) return s.get();
    return nullptr;
}

void EngineCore::RemoveRoot(Scene* scene, GameObject* object) {
    // The last root first: unloads and resets destroy from the back.
    auto& roots = scene->roots_;
    if (!roots.empty() && roots.back() == object)
        roots.pop_back();
    else
        std::erase(roots, object);
}

void EngineCore::SetSceneOfSubtree(GameObject* object, Scene* scene) {
    object->scene_ = scene;
    for (Transform* child : object->transform_.children_) SetSceneOfSubtree(child->gameObject_, scene);
}

void EngineCore::MoveToScene(GameObject* object, Scene* scene) {
    if (object->scene_ == scene) return;
    // Only roots are listed in a scene, so a child is first cut from its parent. Its own children
    // stay attached and change scene with it.
    if (object->transform_.parent_) {
        std::erase(object->transform_.parent_->children_, &object->transform_);
        object->transform_.parent_ = nullptr;
        object->transform_.MarkDirty();
    } else {
        RemoveRoot(object->scene_, object);
    }
    scene->roots_.push_back(object);
    SetSceneOfSubtree(object, scene);
    // The parent's state no longer counts: an object with its own flag on, moved out from under an
    // inactive parent, becomes active here.
    RefreshActive(object);
}

SceneLoad EngineCore::RequestScene(bool unload, bool background, int buildIndex, LoadMode mode) {
    const int count = static_cast<int>(buildList.size());
    if (buildIndex < 0 || buildIndex >= count) {
        Log::Error("Scene " + std::to_string(buildIndex) + " is not in the build list (" +
                   std::to_string(count) + " scenes); not " + (unload ? "unloaded" : "loaded"));
        return SceneLoad();
    }
    auto state = std::make_shared<SceneLoad::State>();
    if (unload) {
        // Queued as a background request with no frames left, so it runs at the next frame
        // boundary, even before background loads requested earlier that still have frames to wait.
        pendingScenes.push_back({true, true, buildIndex, mode, 0, state});
    } else if (!background && busy == 0) {
        // Nothing is running, so the load happens here and the caller gets a handle that is
        // already done.
        LoadNow(buildIndex, mode);
        state->progress = 1.0f;
        state->done = true;
    } else {
        pendingScenes.push_back(
            {false, background, buildIndex, mode, background ? Engine::kBackgroundLoadFrames : 0, state});
    }
    return SceneLoad(state);
}

void EngineCore::ProcessPendingScenes(bool frameBoundary) {
    // At a frame boundary every request advances; between frames only loads
    // asked for "at once" happen. Requests made meanwhile are kept for later.
    std::vector<PendingScene> work;
    work.swap(pendingScenes);
    std::size_t kept = 0;
    for (PendingScene& p : work) {
        // A background request is due when its count has reached 0 at a frame boundary; an "at
        // once" request is due in any pass.
        const bool due = p.background ? frameBoundary && p.framesLeft == 0 : true;
        if (!due) {
            if (frameBoundary) {
                --p.framesLeft;
                // The extra 1 keeps progress below 1 until the load itself. If
                // kBackgroundLoadFrames were 2, the boundaries would give 1/3, then 2/3, and the
                // third would load the scene and set 1.
                p.state->progress = static_cast<float>(Engine::kBackgroundLoadFrames - p.framesLeft) /
                                    static_cast<float>(Engine::kBackgroundLoadFrames + 1);
            }
            // Kept requests go back to the front in their old order, ahead of any that builders
            // added during this pass.
            pendingScenes.insert(pendingScenes.begin() + static_cast<std::ptrdiff_t>(kept++), std::move(p));
            continue;
        }
        if (p.unload) {
            if (Scene* scene = FindLoaded(p.buildIndex)) {
                UnloadNow(scene);
                std::erase_if(scenes, [scene](const std::unique_ptr<Scene>& s) { return s.get() == scene; });
            } else {
                Log::Warning("Scene " + std::to_string(p.buildIndex) + " is not loaded; nothing to unload");
            }
        } else {
            LoadNow(p.buildIndex, p.mode);
        }
        p.state->progress = 1.0f;
        // Also set when there was nothing to unload, so that code waiting on the handle does not
        // wait forever.
        p.state->done = true;
    }
}

void EngineCore::ProcessImmediateScenes() {
    const auto immediate = [this] {
        return std::any_of(pendingScenes.begin(), pendingScenes.end(),
                           [](const PendingScene& p) { return !p.background; });
    };
    for (int round = 0; immediate(); ++round) {
        // Reached after 16 passes that each left another immediate load behind. The dropped
        // requests are marked done to release whoever waits on them; background requests stay
        // queued.
        if (round == kMaxChainedLoads) {
            Log::Error("Scene loads keep asking for more scene loads; the rest are dropped");
            std::erase_if(pendingScenes, [](const PendingScene& p) {
                if (!p.background) p.state->done = true;
                return !p.background;
            });
            return;
        }
        ProcessPendingScenes(false);
    }
}

// Empties the scene and marks it unloaded, but does not free it: the caller still owns the Scene
// and removes it afterwards.
void EngineCore::UnloadNow(Scene* scene) {
    ++busy;
    if (active == scene) {
        // Objects made by the unloading scene's callbacks go to another scene.
        active = nullptr;
        for (const auto& s : scenes)
            if (s.get() != scene) {
                active = s.get();
                break;
            }
        // No other scene is left, so an empty one takes over; `active` is never null when the
        // callbacks run.
        if (!active) {
            scenes.emplace_back(new Scene(-1, "Untitled"));
            scenes.back()->loaded_ = true;
            active = scenes.back().get();
        }
    }
    // Systems are told while the scene's objects still exist, so they can let go of them.
    ForEachSystem([scene](EngineSystem* s) { s->OnSceneUnloaded(*scene); });
    while (!scene->roots_.empty()) DestroyObjectNow(scene->roots_.back());
    scene->loaded_ = false;
    --busy;
}

void EngineCore::LoadNow(int buildIndex, LoadMode mode) {
    ++busy;
    // A copy, because the builder may replace the build list while it runs.
    const SceneBuilder builder = buildList[static_cast<std::size_t>(buildIndex)];
    auto* scene = new Scene(buildIndex, builder.name);
    if (mode == LoadMode::Single) {
        // The new scene is active first, so objects made by unload callbacks land in it.
        std::vector<std::unique_ptr<Scene>> old;
        old.swap(scenes);
        scenes.emplace_back(scene);
        active = scene;
        // The old scenes are emptied before the new one is built, so the builder does not meet
        // their objects. `old` frees the scenes themselves at the end of this block.
        for (auto& s : old) UnloadNow(s.get());
        timeSinceSceneLoad = 0.0;
    } else {
        scenes.emplace_back(scene);
    }
    // Until the pop below, objects made without a parent land in this scene, even in an Additive
    // load, where another scene stays active.
    sceneStack.push_back(scene);
    BeginBuild();
    if (builder.build) builder.build(*scene);
    sceneStack.pop_back();
    // Set before EndBuild, so OnCreate and OnEnable callbacks already find the scene loaded.
    scene->loaded_ = true;
    EndBuild();
    // By the time systems hear of the scene, its active components have been created, enabled and
    // started, in that order.
    FlushStarts();
    ForEachSystem([scene](EngineSystem* s) { s->OnSceneLoaded(*scene); });
    Leave();  // loads the builder asked for happen now
}

}  // namespace dt
