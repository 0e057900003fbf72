#include "scenes/BuildList.h"

#include "scenes/DemoScene.h"

std::vector<dt::SceneBuilder> MakeBuildList() {
    return {
        {"Demo", &BuildDemoScene},  // 0
    };
}

void RegisterBuildList(dt::Engine& engine) {
    engine.SetBuildList(MakeBuildList());
}
