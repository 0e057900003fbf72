#pragma once
// AdditionalSceneZone: a trigger volume that loads or unloads an additional
// scene when a collider on one of the layers of `mask` enters it. Loads are
// additive and in the background, without the preloader; leaving the volume
// does nothing.
//
// A scene whose background load is still under way counts as loaded, for
// every zone of the game: entering LOAD zones again (or another LOAD zone of
// the same scene) before it is done does not ask for it twice.
//
// Limits: an UNLOAD zone entered while the scene is still being loaded does
// nothing; the scene then arrives and stays.
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace drivetown {

class AdditionalSceneZone : public dt::Component {
public:
    enum class ZoneType { LOAD = 0, UNLOAD = 1 };

    void OnTriggerEnter(dt::Collider& other) override;

    // Loaded, or its load still under way.
    static bool IsLoadedOrLoading(int sceneIndex);
    // Forgets the loads under way; only between tests.
    static void ResetForTests();

    dt::LayerMask mask = 0;
    ZoneType type = ZoneType::LOAD;
    std::int32_t sceneIndex = 0;  // build index of the additional scene
};

}  // namespace drivetown
