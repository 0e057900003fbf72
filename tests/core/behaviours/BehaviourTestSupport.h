#pragma once
// Shared fixture of the behaviour tests: a clean engine, bus, input, pause
// state and global volume around every test.
#include <gtest/gtest.h>

#include "core/behaviours/GamePause.h"
#include "core/events/GlobalEvents.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

using namespace drivetown;

class BehaviourTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    // Quarter-second frames add up exactly, so "after 1 s" is exactly 4 frames.
    static constexpr float kFrame = 0.25f;
    static void Frames(int count, float seconds = kFrame) {
        dt::Engine::Instance().RunFrames(count, seconds);
    }

private:
    static void ResetAll() {
        dt::Engine::Instance().ResetForTests();
        GlobalEvents::ResetForTests();
        GamePause::ResetForTests();
        dt::Input::ResetForTests();
        dt::AudioListener::SetVolume(1.0f);
    }
};
