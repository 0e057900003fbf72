#pragma once
// The preloader scene: the last entry of the build list. It holds the
// QX::SceneLoader that carries out the pending scene change, a camera that
// clears the screen, and a canvas whose SceneLoaderCanvas shows the progress
// as a white percentage centred on the screen.
#include "platform/engine/Math.h"
#include "platform/engine/Scene.h"

namespace drivetown {

// Where the preloader draws, for those who check its picture.
struct PreloaderLayout {
    static inline const dt::Vec4 kBackground{0.0f, 0.0f, 0.0f, 1.0f};
    static inline const dt::Vec2 kReferenceResolution{1280.0f, 720.0f};
    static constexpr float kTextSize = 72.0f;  // canvas units
    static inline const dt::Vec2 kBarSize{640.0f, 24.0f};
    static inline const dt::Vec4 kBarColor{0.35f, 0.75f, 0.35f, 1.0f};
};

void BuildPreloaderScene(dt::Scene& scene);

}  // namespace drivetown
