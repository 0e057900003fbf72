#pragma once
// The first city, generated from its seed: the streets with the harbour, a
// sun and a camera standing on the spawn street looking down it.
#include "platform/engine/Scene.h"

void BuildCityScene(dt::Scene& scene);
