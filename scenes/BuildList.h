#pragma once
// The build list: every scene of the game by build index, in one place. New
// scenes are added to BuildList.cpp; the preloader scene stays the last entry.
#include <vector>

#include "platform/engine/Engine.h"

// The scene builders in build-index order.
std::vector<dt::SceneBuilder> MakeBuildList();
// Hands the build list to the engine.
void RegisterBuildList(dt::Engine& engine);
