#pragma once
// The preloader scene: the last entry of the build list. It holds the
// QX::SceneLoader that carries out the pending scene change and the canvas
// that shows its progress.
#include "platform/engine/Scene.h"

void BuildPreloaderScene(dt::Scene& scene);
