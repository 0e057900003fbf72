#pragma once
// A fresh engine and input state for each test, and one 60 Hz frame.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace dt::test {

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().ResetForTests();
        Input::ResetForTests();
    }
    void TearDown() override {
        Input::ResetForTests();
        Engine::Instance().ResetForTests();
    }
    static void Frame() { Engine::Instance().Frame(1.0f / 60.0f); }
};

}  // namespace dt::test
