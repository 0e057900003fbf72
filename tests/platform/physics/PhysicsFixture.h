#pragma once
// A fresh engine and physics world for every test, stepping in whole physics
// steps, and the wide flat road the driving tests put their cars on.
#include <cmath>
#include <memory>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PhysicsSystem::Instance().ResetForTests();
    }
    void TearDown() override {
        EngineTest::TearDown();
        PhysicsSystem::Instance().ResetForTests();
    }
    // Starts over inside a test, as between the rows of a table.
    void Restart() {
        engine.ResetForTests();
        PhysicsSystem::Instance().ResetForTests();
    }
    // The whole physics steps nearest to `seconds` of game time.
    static int StepsFor(float seconds) {
        return static_cast<int>(std::lround(seconds / Time::fixedDeltaTime()));
    }

    // Gives `g` a mesh collider of `mesh`; the object is inactive meanwhile, so
    // the collider is enabled only once it has its triangles.
    static void Road(GameObject* g, std::shared_ptr<TriangleMesh> mesh) {
        g->SetActive(false);
        g->AddComponent<MeshCollider>()->SetMesh(std::move(mesh));
        g->SetActive(true);
    }

    // A road 400 m wide and 6 km long at y = 0 through the origin, tilted about X
    // by `slope` (rise over run). A mesh, as the roads are: casts against a huge
    // box are imprecise.
    static GameObject* FlatRoad(float slope = 0.0f) {
        GameObject* g = GameObject::Create("ground");
        if (slope != 0.0f)
            g->transform()->SetRotation(glm::angleAxis(-std::atan(slope), Vec3(1.0f, 0.0f, 0.0f)));
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices = {{-200.0f, 0.0f, -3000.0f},
                          {200.0f, 0.0f, -3000.0f},
                          {200.0f, 0.0f, 3000.0f},
                          {-200.0f, 0.0f, 3000.0f}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        Road(g, std::move(mesh));
        return g;
    }
    // `n` frames of one physics step each.
    void Steps(int n) { Frames(n, Time::fixedDeltaTime()); }
    // The whole physics steps nearest to `seconds`, one a frame.
    void Seconds(float seconds) { Steps(StepsFor(seconds)); }
};

}  // namespace dt::test
