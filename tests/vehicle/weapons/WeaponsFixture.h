#pragma once
// A fresh engine and physics world for each weapon test; frames are 1/60 s,
// one physics step each.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"

namespace weapons_test {

class WeaponsTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kTargetLayer = 20;

    void SetUp() override {
        dt::TestResets::RunAll();
        dt::PhysicsSystem::Install();
        dt::Time::SetFixedDeltaTime(kFrame);
    }
    void TearDown() override { dt::TestResets::RunAll(); }

    static void Frames(int count = 1) { dt::Engine::Instance().RunFrames(count, kFrame); }
    static void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // A 2 x 2 x `depth` box whose near face is `near` metres ahead of the origin along +Z.
    static dt::GameObject* Slab(const std::string& name, float near, float depth = 0.1f,
                                dt::Transform* parent = nullptr) {
        dt::GameObject* object = dt::GameObject::Create(name, parent);
        object->SetLayer(kTargetLayer);
        object->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, near + depth * 0.5f));
        object->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(2.0f, 2.0f, depth));
        return object;
    }
    static std::shared_ptr<dt::AudioClip> Clip(const char* name) {
        return std::make_shared<dt::AudioClip>(name, 5.0f);
    }
};

}  // namespace weapons_test
