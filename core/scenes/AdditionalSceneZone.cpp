#include "core/scenes/AdditionalSceneZone.h"

#include <unordered_map>

#include "core/scenes/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

namespace {

// Background loads asked for by the zones, by build index, until they are done.
std::unordered_map<int, dt::SceneLoad>& LoadsUnderWay() {
    static std::unordered_map<int, dt::SceneLoad> loads;
    return loads;
}

}  // namespace

bool AdditionalSceneZone::IsLoadedOrLoading(int sceneIndex) {
    auto& loads = LoadsUnderWay();
    std::erase_if(loads, [](const auto& entry) { return entry.second.isDone(); });
    return loads.contains(sceneIndex) || dt::Engine::Instance().IsLoaded(sceneIndex);
}

void AdditionalSceneZone::ResetForTests() {
    LoadsUnderWay().clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool additionalSceneZoneResetRegistered =
    dt::TestResets::Add(&AdditionalSceneZone::ResetForTests);

void AdditionalSceneZone::OnTriggerEnter(dt::Collider& other) {
    if ((mask & dt::LayerBit(other.layer())) == 0) return;
    if (type == ZoneType::LOAD) {
        if (IsLoadedOrLoading(sceneIndex)) return;
        const dt::SceneLoad load =
            QX::SceneLoader::LoadScene(sceneIndex, false, true, dt::LoadMode::Additive);
        if (load.valid() && !load.isDone()) LoadsUnderWay()[sceneIndex] = load;
    } else if (dt::Engine::Instance().IsLoaded(sceneIndex)) {
        dt::Engine::Instance().UnloadSceneInBackground(sceneIndex);
    }
}

}  // namespace drivetown
