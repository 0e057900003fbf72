#pragma once
// A fresh engine with the navigation system installed, small build settings,
// boxes to build fixtures from, and agents walked by engine frames.
#include <functional>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/Navigation.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {

class NavTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Navigation::Install();
    }

    // 0.2 m cells and tiles of 6.4 m, so a 20 m fixture spans several tiles.
    static NavBuildSettings Small() {
        NavBuildSettings s;
        s.cellSize = 0.2f;
        s.cellHeight = 0.1f;
        s.agentRadius = 0.3f;
        s.agentHeight = 1.8f;
        s.agentClimb = 0.4f;
        s.tileSize = 32;
        s.maxAgents = 32;
        s.maxObstacles = 16;
        s.maxAgentRadius = 1.0f;
        return s;
    }
    // A slab whose top is at y = 0 over [x0, x1] x [z0, z1].
    static void Floor(NavBuildInput& in, float x0, float x1, float z0, float z1,
                      NavArea area = NavArea::Ground) {
        in.AddBox(Mat4(1.0f), Vec3((x0 + x1) * 0.5f, -0.25f, (z0 + z1) * 0.5f),
                  Vec3((x1 - x0) * 0.5f, 0.25f, (z1 - z0) * 0.5f), area);
    }
    // A wall 2 m high and 0.4 m thick along x over [x0, x1] at z.
    static void WallAlongX(NavBuildInput& in, float x0, float x1, float z) {
        in.AddBox(Mat4(1.0f), Vec3((x0 + x1) * 0.5f, 1.0f, z), Vec3((x1 - x0) * 0.5f, 1.0f, 0.2f),
                  NavArea::Ground);
    }
    // A 20 m square with a wall across it leaving a gap at x in [6, 10].
    static NavBuildInput WalledSquare() {
        NavBuildInput in;
        Floor(in, -10, 10, -10, 10);
        WallAlongX(in, -10, 6, 0);
        return in;
    }

    // Sidewalks either side of a road along x (z in [-1.5, 1.5]) with a
    // crossing over it at x in [-1, 1].
    static NavBuildInput RoadWithCrossing() {
        NavBuildInput in;
        Floor(in, -10, 10, -10, -1.5f, NavArea::Sidewalk);
        Floor(in, -10, 10, 1.5f, 10, NavArea::Sidewalk);
        Floor(in, -10, -1, -1.5f, 1.5f, NavArea::Road);
        Floor(in, 1, 10, -1.5f, 1.5f, NavArea::Road);
        Floor(in, -1, 1, -1.5f, 1.5f, NavArea::Crossing);
        return in;
    }

    static NavMeshAgent* Agent(const Vec3& at, const char* name = "walker") {
        GameObject* g = GameObject::Create(name);
        g->transform()->SetPosition(at);
        return g->AddComponent<NavMeshAgent>();
    }
    // Frames of 1/30 s until `done` holds (checked after each) or `seconds`
    // of game time have passed; `each` runs after every frame.
    bool RunUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& each = {}) {
        const int frames = static_cast<int>(seconds * 30.0f);
        for (int i = 0; i < frames; ++i) {
            Frames(1, 1.0f / 30.0f);
            if (each) each();
            if (done()) return true;
        }
        return false;
    }
    // The mesh lies under this point (within a few centimetres across).
    static bool Walkable(const Vec3& point, std::uint16_t areaMask = kNavAllAreas) {
        Vec3 onMesh;
        return Navigation::Instance().SamplePosition(point, 0.3f, onMesh, areaMask) &&
               Flat(onMesh, point) < 0.05f;
    }
    static float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
};

}  // namespace dt::test
