#pragma once
// QX::SceneLoader: every scene change of the game, and the preloader
// component that loads the real target while the preloader scene shows
// progress.
//
// A change through the preloader passes two loads: the preloader scene (the
// last of the build list), then the target, which the preloader's SceneLoader
// reads from the process-wide Storage when it starts. The loading routine
// checks its load once per frame, the first time in the frame it starts.
//
// Limits: main thread only. A single-mode target replaces the preloader scene,
// so the preloader's own component sees the end of the load only when its
// object is kept across scene changes.
#include <cstdint>
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"

namespace drivetown {

namespace QX {

class SceneLoader : public dt::Component {
public:
    // The request the preloader scene is to carry out. Process-wide, created on
    // first use; Clear replaces it by a fresh one.
    struct Storage {
        bool loadScene = false;
        std::int32_t sceneIndex = 0;

        static Storage& Instance();
        static void Clear();
    };

    using ListenerId = dt::Notification<float>::ListenerId;

    // Changes to `buildSceneIndex`. With the preloader, the preloader scene is
    // loaded in the background in `mode` (async does not matter then); without
    // it, the scene is loaded at once or in the background as `async` says.
    // An index outside the build list is refused with an error in the log and
    // the current scene stays. Returns the background load it started, or an
    // empty handle for a load at once or a refused one.
    static dt::SceneLoad LoadScene(int buildSceneIndex, bool usePreloader, bool async, dt::LoadMode mode);

    // Progress 0..1 of the preloader's load, and whether it is loading.
    static ListenerId SubscribeOnSceneLoadingProgressChanged(std::function<void(float)> listener);
    static void UnsubscribeOnSceneLoadingProgressChanged(ListenerId id);
    static ListenerId SubscribeOnSceneLoadingStateChanged(std::function<void(bool)> listener);
    static void UnsubscribeOnSceneLoadingStateChanged(ListenerId id);
    // Raise the two notifications; the loading routine calls these.
    static void OnSceneLoadingProgressChanged(float progress);
    static void OnSceneLoadingStateChanged(bool isLoading);

    // Forgets the storage and every listener; only between tests.
    static void ResetForTests();

    // For buttons bound in scene data.
    void LoadSceneBehaviour(int scene);      // through the preloader
    void LoadSceneBehaviourSync(int scene);  // at once, without the preloader

    void OnStart() override;

    // The request taken from the process-wide storage at start.
    Storage storage;

private:
    dt::Routine LoadTarget();
};

}  // namespace QX

}  // namespace drivetown
