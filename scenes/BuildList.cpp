/*
 * Pairs each scene name with the function that builds it and hands the table to the engine. An
 * entry's position is its build index, so reordering or inserting entries means changing the
 * build_index constants to match.
 */
#include "scenes/BuildList.h"

#include "core/scenes/PreloaderScene.h"
#include "scenes/CityScene.h"
#include "scenes/DemoScene.h"
#include "scenes/MenuScene.h"
#include "scenes/ToolkitDemoScene.h"

namespace drivetown {

std::vector<dt::SceneBuilder> MakeBuildList() {
    return {
        {"Menu", &BuildMenuScene},            // build_index::kMenu
        {"City", &BuildCityScene},            // build_index::kCity
        {"Demo", &BuildDemoScene},            // build_index::kDemo
        {"Toolkit", &BuildToolkitDemoScene},  // build_index::kToolkit
        {"Preloader", &BuildPreloaderScene},  // build_index::kPreloader, always last
    };
}

void RegisterBuildList(dt::Engine& engine) {
    engine.SetBuildList(MakeBuildList());
}

}  // namespace drivetown
