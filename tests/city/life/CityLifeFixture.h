#pragma once
// A fresh engine and physics world for every test of the city's life; frames
// are 1/64 s, so half-second cycles fall on whole frames.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/TestResets.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"

namespace city_life_test {

class CityLifeTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 64.0f;

    void SetUp() override {
        dt::TestResets::RunAll();
        dt::PhysicsSystem::Install();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
    }
    void TearDown() override { dt::TestResets::RunAll(); }

    static void Frames(int count = 1) { dt::Engine::Instance().RunFrames(count, kFrame); }
    static void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
};

}  // namespace city_life_test
