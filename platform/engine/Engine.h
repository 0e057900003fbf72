#pragma once
// The engine: runs frames over the loaded scenes and their components.
//
// Sections of this header: the frame (below), EngineSystem (hooks for
// subsystems the engine does not know), Engine (frames, systems, scenes,
// application events, statistics, the test reset).
//
// One frame, Engine::Frame(realSeconds). This list is the frame's one written
// order; the systems named in it run where it says whatever order they were
// added in (each declares its SystemSlot below), and systems of the same slot
// (tools, tests) in the order they were added.
//   1. input: time advances (see Time.h); systems' OnFrameStart in slot order:
//        the window pumps its events into the input queue, the input layer
//        applies the queued keys, touches and text, the interface hands the
//        frame's pointer events, text and back key to its elements (their
//        listeners run now), the audio device mixes the last frame's sound,
//        the network client delivers what arrived, the navigation crowd
//        takes one update with the frame's game time (carving, agents' moves)
//   2. pending starts (OnStart of components enabled since the last frame)
//   3. fixed steps: game time is accumulated and whole steps of
//      Time::fixedDeltaTime() run; for each step
//        a. systems' OnFixedStepBegin(dt): physics hands transforms written
//           since the last step (teleports, kinematic moves) to the world
//        b. components' OnFixedStep by FixedStepOrder (Component.h): driver
//           inputs (the player's keys and on-screen pedals, AI drivers,
//           traffic, remote owners, scripted runs) fill the cars' input
//           records, then other game behaviours, then the vehicles read
//           their input record and add their forces
//        c. systems' OnFixedStep(dt): physics hands over transforms moved in
//           b, steps the world, writes poses back and hands out the step's
//           contact calls, then its trigger calls
//        d. routines waiting for the next physics step
//   4. frame calls: components' OnFrame
//   5. routines waiting on game time, real time or the next frame
//   6. after-frame calls: components' OnLateFrame
//   7. interface and render: systems' OnRender (the renderer draws the
//      cameras, then the interface's overlay); nothing without a renderer
//   8. routines waiting for the end of the frame
//   9. deferred destroys (Destroy calls of this frame, delayed ones now due)
//  10. systems' OnEndOfFrame in slot order: the renderer takes captures and
//      presents, the preferences store commits, the network client flushes
//  11. pending scene loads and unloads, in request order; background loads
//      advance their progress by one preparation frame
// Components that became enabled during the frame start before the next of
// steps 3, 4 and 6 that they take part in. Nothing is deleted and no scene is
// replaced in the middle of a walk over components.
//
// Limits: main thread only. Game time per frame is clamped to
// Time::kMaxFrameSeconds of real time, so after a long stall the game slows
// down rather than running many physics steps at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Scene.h"

namespace dt {

// Where a system runs in each step of the frame that it hooks into: every
// hook is called in this order, whatever order the systems were added in.
enum class SystemSlot : std::uint8_t {
    Window,      // frame start: OS events into the input queue
    Input,       // frame start: the queued input becomes this frame's input
    Interface,   // frame start: pointer events, text and back key to the interface
    Audio,       // frame start: the last frame's sound is mixed
    Physics,     // each physics step: transforms in, world step, contacts, triggers
    Renderer,    // render: scene, then interface; end of frame: captures, present
    Prefs,       // end of frame: the preferences store commits
    Network,     // frame start: receive; end of frame: send (after the commit)
    Navigation,  // frame start: carving obstacles, then one crowd update of the agents
    Other,       // systems of tools and tests, after the engine's own
};

// A subsystem that hooks into the frame (physics, rendering, input, the
// preferences store). Register with Engine::AddSystem; the engine does not own
// it. It declares its slot when constructed.
class EngineSystem {
public:
    explicit EngineSystem(SystemSlot slot = SystemSlot::Other) : slot_(slot) {}
    virtual ~EngineSystem() = default;
    SystemSlot slot() const { return slot_; }
    virtual void OnFrameStart() {}
    // Before the components' OnFixedStep of each physics step.
    virtual void OnFixedStepBegin(float /*dt*/) {}
    // After the components' OnFixedStep of each physics step; `dt` is the step length.
    virtual void OnFixedStep(float /*dt*/) {}
    virtual void OnRender() {}
    virtual void OnEndOfFrame() {}
    // After a scene's objects were created, enabled and started.
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
    // Before a scene's objects are destroyed.
    virtual void OnSceneUnloaded(Scene& /*scene*/) {}

private:
    SystemSlot slot_;
};

struct EngineCore;

class Engine {
public:
    static Engine& Instance();

    // --- frames
    // Runs one frame of `realSeconds` (negative or NaN counts as 0).
    void Frame(float realSeconds);
    void RunFrames(int count, float realSeconds);
    bool inFrame() const;

    // --- systems (not owned; removing one that was never added does nothing).
    //     One added during a hook takes part from the next step of the frame.
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // --- scenes
    void SetBuildList(std::vector<SceneBuilder> builders);
    int sceneCount() const;
    // The name of a build-list entry; empty for an unknown index.
    const std::string& sceneName(int buildIndex) const;
    // From plain code outside a frame the load happens at once; asked for during
    // a frame it happens at the end of the frame, and from a component call or a
    // scene builder outside a frame, as soon as that call returns. An unknown
    // index is refused with an error in the log.
    void LoadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    // The load takes effect at the end of a later frame, after a few frames of
    // rising progress; then the scene's objects are created, enabled and started.
    SceneLoad LoadSceneInBackground(int buildIndex, LoadMode mode = LoadMode::Single);
    // Unloads the first loaded scene with this index at the end of the frame.
    // Unloading the last loaded scene leaves an empty scene active.
    SceneLoad UnloadSceneInBackground(int buildIndex);
    bool IsLoaded(int buildIndex) const;
    // The scene new objects go to; never null.
    Scene* activeScene() const;
    std::vector<Scene*> loadedScenes() const;
    // Frames a background load spends preparing before it takes effect.
    static constexpr int kBackgroundLoadFrames = 3;

    // --- application events, delivered to every enabled component on an active object
    void ApplicationPause(bool paused);
    void ApplicationFocus(bool focused);

    // --- statistics
    int objectCount() const;
    int componentCount() const;
    // Entries moved by closing holes in the per-call lists since the program
    // started (not reset): removal work, which grows linearly with removals.
    std::int64_t callListMoves() const;

    // The end of the program: every object is destroyed (persistent ones too,
    // with their OnDisable and OnDestroy, so each saves what it keeps) and the
    // systems are forgotten. Not during a frame.
    void Shutdown();

    // Destroys every object (persistent ones too, with their OnDisable and
    // OnDestroy), forgets the systems, the build list and all routines, and
    // starts over with an empty active scene, time at zero, time scale 1, the
    // system clock and Random::Shared() seeded with 0. Only for tests; not
    // during a frame.
    void ResetForTests();

    EngineCore& core() { return *core_; }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

private:
    Engine();
    ~Engine();
    std::unique_ptr<EngineCore> core_;
};

}  // namespace dt
