#include "scenes/BuildList.h"

#include "core/scenes/PreloaderScene.h"
#include "scenes/CityScene.h"
#include "scenes/DemoScene.h"
#include "scenes/ToolkitDemoScene.h"

std::vector<dt::SceneBuilder> MakeBuildList() {
    return {
        {"Demo", &BuildDemoScene},            // 0
        {"Toolkit", &BuildToolkitDemoScene},  // 1
        {"City", &BuildCityScene},            // 2
        {"Preloader", &BuildPreloaderScene},  // always last
    };
}

void RegisterBuildList(dt::Engine& engine) {
    engine.SetBuildList(MakeBuildList());
}
