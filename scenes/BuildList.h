#pragma once
// The build list: every scene of the game by build index, in one place. New
// scenes are added to BuildList.cpp; the preloader scene stays the last entry.
#include <vector>

#include "platform/engine/Engine.h"

namespace drivetown {

// Build indices of the scenes, as MakeBuildList orders them.
namespace build_index {
inline constexpr int kMenu = 0;
inline constexpr int kCity = 1;
inline constexpr int kDemo = 2;
inline constexpr int kToolkit = 3;
inline constexpr int kPreloader = 4;  // always the last
}  // namespace build_index

// The scene builders in build-index order.
std::vector<dt::SceneBuilder> MakeBuildList();
// Hands the build list to the engine.
void RegisterBuildList(dt::Engine& engine);

}  // namespace drivetown
