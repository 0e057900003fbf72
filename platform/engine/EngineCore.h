#pragma once
// Internal to platform/engine: the engine's state and the operations behind
// the public classes. Nothing outside this folder includes it.
//
// Sections: time; frame phase and the busy count; scenes and builds; per-call
// lists and pending starts; activation and component state; destruction;
// routine scheduler; systems.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"

namespace dt {

// Routines: one task per started routine, waits kept in queues so that a
// waiting routine costs nothing per frame (timed waits in min-heaps).
struct RoutineScheduler {
    struct Task {
        Routine::Handle root;
        Component* owner = nullptr;
        std::uint32_t generation = 1;
        std::uint32_t ownerIndex = 0;  // position in owner->routines_
        bool active = false;
        bool running = false;        // inside resume
        bool stopRequested = false;  // stopped while running; destroyed when resume returns
        bool inHeap = false;         // waiting in a timed heap
        bool realHeap = false;
    };
    struct Waiter {
        std::uint32_t slot;
        std::uint32_t generation;
        std::coroutine_handle<> resume;
        std::int64_t minFrame;  // not resumed before the routine phase of this frame
    };
    struct Timed {
        double wake;
        std::uint64_t sequence;
        Waiter waiter;
    };

    std::vector<Task> tasks = std::vector<Task>(1);  // slot 0 stands for none
    std::vector<std::uint32_t> freeSlots;
    std::vector<Timed> gameHeap, realHeap;
    std::size_t staleGame = 0, staleReal = 0;
    std::vector<Waiter> nextFrame, fixedStep, endOfFrame;
    std::vector<Waiter> scratch, keep;
    std::vector<Timed> dueScratch, deferScratch;
    std::uint64_t sequence = 0;

    RoutineHandle Start(Component* owner, Routine routine);
    void Suspend(std::uint32_t slot, std::coroutine_handle<> resume, detail::WaitKind kind, double seconds);
    void Stop(std::uint32_t slot, std::uint32_t generation);
    void StopAll(Component* owner);
    bool IsRunning(std::uint32_t slot, std::uint32_t generation) const;

    void ResumeFixedStep();
    void ResumeFrame(std::int64_t frame, double gameTime, double realTime);
    void ResumeEndOfFrame();
    void Clear();

private:
    void Resume(const Waiter& w);
    void Finish(std::uint32_t slot);
    void DetachFromOwner(std::uint32_t slot);
    void ResumeList(std::vector<Waiter>& list, std::int64_t frame);
    void PopDue(std::vector<Timed>& heap, std::size_t& stale, double now, std::int64_t frame);
    void Compact(std::vector<Timed>& heap, std::size_t& stale);
};

struct EngineCore {
    static EngineCore& Get() { return Engine::Instance().core(); }
    EngineCore();
    ~EngineCore();

    // --- time
    double time = 0.0, unscaledTime = 0.0, timeSinceSceneLoad = 0.0;
    float deltaTime = 0.0f, unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = Time::kDefaultFixedDeltaTime, timeScale = 1.0f;
    double accumulator = 0.0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;

    // --- frame phase. While busy (in a frame, a build, a walk over
    //     components or a routine), scene loads wait and nothing is deleted.
    enum class Phase {
        Idle,
        FrameStart,
        FixedSteps,
        FrameCalls,
        FrameRoutines,
        LateFrame,
        Render,
        EndOfFrame,
        Destroys,
        EndHooks,
        SceneLoads
    };
    Phase phase = Phase::Idle;
    bool inFrame = false;
    int busy = 0;
    void Enter() { ++busy; }
    void Leave();

    // --- scenes and builds
    std::vector<SceneBuilder> buildList;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded, in load order
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    std::vector<Scene*> sceneStack;  // scenes whose builders run
    int buildDepth = 0;
    std::vector<Component*> pendingCreate;
    struct PendingScene {
        bool unload;
        bool background;
        int buildIndex;
        LoadMode mode;
        int framesLeft;
        std::shared_ptr<SceneLoad::State> state;
    };
    std::vector<PendingScene> pendingScenes;

    Scene* TargetSceneForNewObject(Transform* parent) const;
    void BeginBuild() { ++buildDepth; }
    void EndBuild();
    SceneLoad RequestScene(bool unload, bool background, int buildIndex, LoadMode mode);
    void LoadNow(int buildIndex, LoadMode mode);
    void UnloadNow(Scene* scene);
    void ProcessPendingScenes(bool frameBoundary);
    void ProcessImmediateScenes();
    Scene* FindLoaded(int buildIndex) const;
    void MoveToScene(GameObject* object, Scene* scene);
    static void SetSceneOfSubtree(GameObject* object, Scene* scene);
    static void RemoveRoot(Scene* scene, GameObject* object);

    // --- per-call lists and pending starts. Lists 0..2 are the physics-step
    //     calls by FixedStepOrder, then the frame and the late-frame calls.
    //     A removal leaves a hole, closed after the next walk over the list or,
    //     outside a frame, once holes are half the list: removal is O(1) amortized.
    static constexpr int kFixedLists = 3, kFrameList = 3, kLateList = 4, kCallLists = 5;
    std::vector<Component*> callLists[kCallLists];
    int tombstones[kCallLists] = {};
    std::int64_t callListMoves = 0;
    static int ListOf(const Component* c, int call) {
        return call == 0 ? c->fixedList_ : kFixedLists + call - 1;
    }
    std::vector<Component*> pendingStart, startScratch;
    void AddToCallLists(Component* c);
    void RemoveFromCallLists(Component* c);
    void CompactCallList(int k);
    void QueueStart(Component* c);
    void FlushStarts();
    template <class Call>
    void WalkCallList(int k, Call call) {
        auto& list = callLists[k];
        const std::size_t count = list.size();
        for (std::size_t i = 0; i < count; ++i)
            if (Component* c = list[i]) call(c);
        if (tombstones[k] > 0) CompactCallList(k);
    }

    // --- objects, activation and component state
    int objectCount = 0, componentCount = 0;
    std::vector<std::unique_ptr<std::vector<GameObject*>>> activationScratch;  // one per nesting depth
    int activationDepth = 0;
    GameObject* CreateObject(std::string name, Transform* parent);
    void Attach(GameObject* object, Component* c, std::uint8_t callMask);
    void Sync(Component* c);
    void RefreshActive(GameObject* object);
    void SetEnabled(Component* c, bool enabled);
    void Dispatch(bool pause, bool value);

    // --- destruction
    struct Delayed {
        double when;
        std::uint64_t sequence;
        Ref<GameObject> object;
    };
    std::vector<Delayed> delayedDestroys;
    std::uint64_t delayedSequence = 0;
    std::vector<Ref<GameObject>> destroyObjects, destroyObjectsScratch;
    std::vector<Ref<Component>> destroyComponents, destroyComponentsScratch;
    void QueueDestroy(GameObject* object, float delay);
    void QueueDestroy(Component* c);
    void ProcessDestroys();
    void DestroyObjectNow(GameObject* object);
    void TearDown(Component* c);
    void DeleteComponent(Component* c);
    void DeleteSubtree(GameObject* object);

    // --- routines and systems
    RoutineScheduler routines;
    // Sorted by slot, then by when they were added.
    std::vector<EngineSystem*> systems;
    // Added during a hook; they join when the walk is over.
    std::vector<EngineSystem*> addedSystems;
    int systemWalks = 0;
    void InsertSystem(EngineSystem* system);
    template <class Call>
    void ForEachSystem(Call call) {
        // Systems may be removed from inside a hook: they are nulled, then dropped.
        ++systemWalks;
        const std::size_t count = systems.size();
        for (std::size_t i = 0; i < count; ++i)
            if (EngineSystem* s = systems[i]) call(s);
        if (--systemWalks == 0) {
            std::erase(systems, nullptr);
            for (EngineSystem* s : addedSystems) InsertSystem(s);
            addedSystems.clear();
        }
    }

    // --- frames
    void Frame(float realSeconds);
    void Reset();
};

}  // namespace dt
