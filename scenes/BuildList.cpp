#include "scenes/BuildList.h"

#include "core/scenes/PreloaderScene.h"
#include "scenes/DemoScene.h"

std::vector<dt::SceneBuilder> MakeBuildList() {
    return {
        {"Demo", &BuildDemoScene},            // 0
        {"Preloader", &BuildPreloaderScene},  // always last
    };
}

void RegisterBuildList(dt::Engine& engine) {
    engine.SetBuildList(MakeBuildList());
}
