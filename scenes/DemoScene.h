#pragma once
// A small scene made in code so that the program has something to run before
// the real scenes exist: a turntable turning a car that bobs up and down,
// cones placed by the seeded random source, and a heartbeat that logs once a
// second of game time.
#include <cstdint>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace drivetown {

// Turns its object about the vertical axis each frame.
class Spinner : public dt::Component {
public:
    float degreesPerSecond = 45.0f;
    void OnFrame() override;
};

// Moves its object up and down about where it started, each physics step.
class Bobber : public dt::Component {
public:
    float height = 0.25f;  // metres above and below the rest height
    float period = 2.0f;   // seconds per full cycle
    void OnCreate() override;
    void OnFixedStep() override;

private:
    float restHeight_ = 0.0f;
    double phase_ = 0.0;
};

// Logs "Demo: <n> s" once per second of game time.
class Heartbeat : public dt::Component {
public:
    std::int64_t beats = 0;
    void OnEnable() override;

private:
    dt::Routine Beat();
};

void BuildDemoScene(dt::Scene& scene);

}  // namespace drivetown
