/*
 * Carries out scene changes, directly or in two steps through the preloader. In the second case
 * LoadScene leaves the target index in the shared Storage, and the SceneLoader in the preloader
 * scene copies it in OnStart and runs LoadTarget, which reports to the subscribed listeners. The
 * storage and both listener lists are static, so they outlive each scene, and subscribers have to
 * remove themselves.
 */
#include "core/scenes/SceneLoader.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

namespace QX {
namespace {

std::unique_ptr<SceneLoader::Storage>& StorageSlot() {
    static std::unique_ptr<SceneLoader::Storage> storage;
    return storage;
}

dt::Notification<float>& ProgressChanged() {
    static dt::Notification<float> notification;
    return notification;
}

dt::Notification<bool>& StateChanged() {
    static dt::Notification<bool> notification;
    return notification;
}

}  // namespace

// Clear and ResetForTests destroy the object this reference points to, so fetch it anew instead of
// keeping it.
SceneLoader::Storage& SceneLoader::Storage::Instance() {
    auto& slot = StorageSlot();
    if (!slot) slot = std::make_unique<Storage>();
    return *slot;
}

void SceneLoader::Storage::Clear() {
    StorageSlot() = std::make_unique<Storage>();
}

dt::SceneLoad SceneLoader::LoadScene(int buildSceneIndex, bool usePreloader, bool async, dt::LoadMode mode) {
    dt::Engine& engine = dt::Engine::Instance();
    const int count = engine.sceneCount();
    // Checked here because the preloader would otherwise be left with nothing
    // to load and keep the player on its screen.
    if (buildSceneIndex < 0 || buildSceneIndex >= count) {
        dt::Log::Error("SceneLoader: scene " + std::to_string(buildSceneIndex) +
                       " is not in the build list (" + std::to_string(count) +
                       " scenes); staying in the current scene");
        return {};
    }
    if (usePreloader) {
        Storage& storage = Storage::Instance();
        // Written before the load starts, because the preloader's OnStart reads it. A second
        // request made before then overwrites the first.
        storage.sceneIndex = buildSceneIndex;
        storage.loadScene = true;
        // With 5 scenes in the list the preloader is index 4. The mode applies to this load only;
        // LoadTarget loads the target in Single mode.
        return engine.LoadSceneInBackground(count - 1, mode);
    }
    if (!async) {
        engine.LoadScene(buildSceneIndex, mode);
        return {};
    }
    return engine.LoadSceneInBackground(buildSceneIndex, mode);
}

SceneLoader::ListenerId SceneLoader::SubscribeOnSceneLoadingProgressChanged(
    std::function<void(float)> listener) {
    return ProgressChanged().AddListener(std::move(listener));
}

void SceneLoader::UnsubscribeOnSceneLoadingProgressChanged(ListenerId id) {
    ProgressChanged().RemoveListener(id);
}

// ListenerId is the float notification's type, used for this list too. The compiler cannot tell
// the ids apart, so each must go back to its own Unsubscribe method.
SceneLoader::ListenerId SceneLoader::SubscribeOnSceneLoadingStateChanged(std::function<void(bool)> listener) {
    return StateChanged().AddListener(std::move(listener));
}

void SceneLoader::UnsubscribeOnSceneLoadingStateChanged(ListenerId id) {
    StateChanged().RemoveListener(id);
}

void SceneLoader::OnSceneLoadingProgressChanged(float progress) {
    ProgressChanged().Invoke(progress);
}

void SceneLoader::OnSceneLoadingStateChanged(bool isLoading) {
    StateChanged().Invoke(isLoading);
}

void SceneLoader::ResetForTests() {
    StorageSlot().reset();
    ProgressChanged().RemoveAllListeners();
    StateChanged().RemoveAllListeners();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool sceneLoaderResetRegistered = dt::TestResets::Add(&SceneLoader::ResetForTests);

void SceneLoader::LoadSceneBehaviour(int scene) {
    LoadScene(scene, true, true, dt::LoadMode::Single);
}

void SceneLoader::LoadSceneBehaviourSync(int scene) {
    LoadScene(scene, false, false, dt::LoadMode::Single);
}

void SceneLoader::OnStart() {
    // A copy, so the index survives when LoadTarget clears the shared storage. With no request
    // pending, loadScene is false and the component stays idle.
    storage = Storage::Instance();
    if (storage.loadScene) StartRoutine(LoadTarget());
}

dt::Routine SceneLoader::LoadTarget() {
    OnSceneLoadingStateChanged(true);
    const dt::SceneLoad load =
        dt::Engine::Instance().LoadSceneInBackground(storage.sceneIndex, dt::LoadMode::Single);
    // The request is used up once its load has been started, so a SceneLoader that starts later
    // does not repeat it.
    Storage::Clear();
    for (;;) {
        // Checked before progress is raised, so listeners may never hear 1.0. A load already done
        // at the first check gives state true, then false, with no progress between.
        if (load.isDone()) {
            OnSceneLoadingStateChanged(false);
            co_return;
        }
        OnSceneLoadingProgressChanged(load.progress());
        co_await dt::NextFrame();
    }
}

}  // namespace QX

}  // namespace drivetown
