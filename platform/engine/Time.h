#pragma once
// Time of the engine's frame. Game time advances by the frame's real time
// (clamped to Time::kMaxFrameSeconds after a stall) times the time scale; real
// (unscaled) time advances by the full real time. Values change only at the
// start of a frame. Inside a physics step, deltaTime() is the step length.
//
// Clock: the UTC wall clock, replaceable by tests.
#include <chrono>
#include <cstdint>
#include <functional>

namespace dt {

class Time {
public:
    // Longest real time one frame accounts for (game time and physics catch-up).
    static constexpr float kMaxFrameSeconds = 0.25f;
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr float kMaxTimeScale = 100.0f;

    static float deltaTime();          // game seconds of this frame (step length in a physics step)
    static float unscaledDeltaTime();  // real seconds of this frame
    static float fixedDeltaTime();     // length of a physics step in game seconds
    // Steps must be longer than 0.0001 s; another value is refused with a warning.
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    // Clamped to [0, kMaxTimeScale] (NaN counts as 1), with a warning when clamped.
    static void SetTimeScale(float scale);
    static double time();                // game seconds since start
    static double unscaledTime();        // real seconds since start
    static double timeSinceSceneLoad();  // game seconds since the last single-mode load
    static std::int64_t frameCount();    // frames begun since start
    static bool inFixedStep();           // inside the physics-step part of a frame
};

class Clock {
public:
    using Source = std::function<std::chrono::system_clock::time_point()>;
    static std::chrono::system_clock::time_point UtcNow();
    // Replaces the clock (an empty source restores the system clock).
    static void SetSource(Source source);
};

}  // namespace dt
