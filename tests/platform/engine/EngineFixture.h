/*
 * Gives engine tests a clean engine and one shared log of calls to compare against. Probe and
 * RecordingSystem append to that log from their hooks, a test drives the engine with Frames or
 * direct calls, and Take hands over what was recorded and empties the log for the next check. The
 * engine is a single instance shared by the tests, so it is reset both before and after each one.
 */
#pragma once
// A fresh engine for every test, and a component that records its calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace dt::test {

// Every recorded call, as "<probe name>.<call>".
inline std::vector<std::string>& Calls() {
    // A static in an inline function is one object for the whole program, so every test file that
    // includes this header shares the same log.
    static std::vector<std::string> calls;
    return calls;
}

class Probe : public Component {
public:
    explicit Probe(std::string id = "probe") : id(std::move(id)) {}
    std::string id;
    void OnCreate() override { Record("create"); }
    void OnEnable() override { Record("enable"); }
    void OnStart() override { Record("start"); }
    void OnFixedStep() override { Record("fixed"); }
    void OnFrame() override { Record("frame"); }
    void OnLateFrame() override { Record("late"); }
    void OnDisable() override { Record("disable"); }
    void OnDestroy() override { Record("destroy"); }
    void OnApplicationPause(bool p) override { Record(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { Record(f ? "focus" : "blur"); }
    void Record(const std::string& call) { Calls().push_back(id + "." + call); }
};

// Records the engine hooks, as "system.<hook>".
class RecordingSystem : public EngineSystem {
public:
    void OnFixedStep(float) override { Calls().push_back("system.step"); }
    void OnRender() override { Calls().push_back("system.render"); }
    void OnEndOfFrame() override { Calls().push_back("system.end"); }
    void OnSceneLoaded(Scene& s) override { Calls().push_back("system.loaded " + s.name()); }
    void OnSceneUnloaded(Scene& s) override { Calls().push_back("system.unloaded " + s.name()); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.ResetForTests();
        Calls().clear();
    }
    void TearDown() override {
        engine.ResetForTests();
        // Cleared after the reset, because tearing down leftover probes can itself record calls.
        Calls().clear();
    }
    void Frames(int count = 1, float seconds = 1.0f / 60.0f) { engine.RunFrames(count, seconds); }
    // The recorded calls since the last Take, then forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        // Swapping with an empty vector moves the records out and clears the log in one step.
        calls.swap(Calls());
        return calls;
    }
    Engine& engine = Engine::Instance();
};

using Strings = std::vector<std::string>;

}  // namespace dt::test
