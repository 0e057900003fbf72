// A walking crowd's frames take nothing from the heap; a carving change does
// (its tiles are rebuilt), and the frames after it are quiet again.
#include <gtest/gtest.h>

#include "tests/platform/nav/NavFixture.h"
#include "tests/support/CountingAllocator.h"

namespace dt::test {
namespace {

using testsupport::allocations;
using testsupport::counting;

using NavAllocationTest = NavTest;

TEST_F(NavAllocationTest, WalkingCrowdFramesAllocateNothing) {
    ASSERT_TRUE(Navigation::Instance().Build(WalledSquare(), Small()));
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 12; ++i) {
        const float x = -8.0f + 1.3f * static_cast<float>(i);
        agents.push_back(Agent({x, 0, -6}));
        agents.back()->SetDestination({-x, 0, 6});
        agents.back()->SetAvoidancePriority(i * 8);
    }
    GameObject* car = GameObject::Create("car");
    car->transform()->SetPosition({8, 1, 4});
    auto* obstacle = car->AddComponent<NavMeshObstacle>();
    obstacle->size = Vec3(2, 2, 4);
    obstacle->SetCarving(true);
    Frames(30, 1.0f / 30.0f);
    ASSERT_TRUE(Navigation::Instance().obstaclesUpToDate());

    allocations = 0;
    counting = true;
    Frames(60, 1.0f / 30.0f);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    int walking = 0;
    for (NavMeshAgent* a : agents) walking += glm::length(a->velocity()) > 0.1f;
    EXPECT_GT(walking, 6);  // the frames counted were frames of a moving crowd

    // Detour's heap blocks are among those counted: rebuilding tiles shows up.
    obstacle->SetCarving(false);
    allocations = 0;
    counting = true;
    Frames(1, 1.0f / 30.0f);
    counting = false;
    EXPECT_GT(allocations.load(), 0);
}

}  // namespace
}  // namespace dt::test
