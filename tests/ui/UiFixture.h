#pragma once
// A fresh engine, input, preferences, interface system and back-button list
// for every test.
// Frames are 1/64 s with one physics step each, so game time adds up exactly.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/UiSystem.h"
#include "ui/BackButton.h"

using namespace drivetown;

namespace ui_test {

class UiTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 64.0f;

    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void Frames(int count = 1, float seconds = kFrame) {
        dt::Engine::Instance().RunFrames(count, seconds);
    }
    // As many frames as make `seconds` of game time (a multiple of kFrame).
    static void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

private:
    static void ResetAll() {
        dt::Engine::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kFrame);
        dt::Input::ResetForTests();
        dt::Prefs::Reset();
        dt::UiSystem::Instance().ResetForTests();
        BackButton::ResetForTests();
    }
};

}  // namespace ui_test
