// The mesh, its paths and areas, links, carving and agents, on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/nav/NavBuild.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "tests/platform/nav/NavFixture.h"

namespace dt::test {
namespace {

// Sums the straight legs between consecutive corners, height included. The loop starts at the
// second corner, so an empty path or a single corner gives 0.
float PathLength(const std::vector<Vec3>& corners) {
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) length += glm::length(corners[i] - corners[i - 1]);
    return length;
}

// Where a path's legs cross the plane z = 0, as x values.
std::vector<float> CrossingsOfZ0(const std::vector<Vec3>& corners) {
    // Linear interpolation on each leg whose ends lie on different sides. From (4, -2) to (8, 2)
    // the crossing is 4 + 4 * 2 / 4 = 6. A corner exactly at z = 0 counts as the positive side, so
    // a path passing through it is recorded once, and the differing signs keep the divisor from
    // being zero.
    std::vector<float> xs;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const Vec3 a = corners[i - 1], b = corners[i];
        if ((a.z < 0.0f) != (b.z < 0.0f)) xs.push_back(a.x + (b.x - a.x) * (0.0f - a.z) / (b.z - a.z));
    }
    return xs;
}

using NavMeshTest = NavTest;

// Works on the tile builder directly, without the Navigation instance. The square is 20 m wide and
// a tile 32 * 0.2 = 6.4 m, so 20 / 6.4 = 3.125 rounds up to 4 tiles each way.
TEST_F(NavMeshTest, BuiltLayersPassTheirOwnCheckAndCoverSeveralTiles) {
    NavTileSet tiles;
    ASSERT_TRUE(BuildNavTiles(WalledSquare(), Small(), tiles));
    EXPECT_EQ(tiles.tilesX, 4);
    EXPECT_EQ(tiles.tilesZ, 4);
    // Without this the loop below would pass on an empty set.
    ASSERT_FALSE(tiles.layers.empty());
    for (const auto& layer : tiles.layers) EXPECT_TRUE(navdetail::ValidLayer(layer, Small(), tiles));
}

// Checks the planned path first and then the walked one, because an agent steering between good
// corners could still cut through the wall.
TEST_F(NavMeshTest, PathGoesAroundAWallAndTheAgentWalksIt) {
    Navigation& nav = Navigation::Instance();
    ASSERT_TRUE(nav.Build(WalledSquare(), Small()));
    const Vec3 from(0, 0, -5), to(0, 0, 5);
    std::vector<Vec3> corners;
    ASSERT_TRUE(nav.FindPath(from, to, corners));
    // Straight through would be 10 m; round the wall's end at x = 6 it is more than 15.
    EXPECT_GT(PathLength(corners), 15.0f);
    // The two ends lie on opposite sides of z = 0, so the path has to cross the plane somewhere,
    // and the gap is the one opening in the wall.
    for (float x : CrossingsOfZ0(corners)) EXPECT_GT(x, 6.0f);

    NavMeshAgent* agent = Agent(from);
    agent->SetDestination(to);
    bool throughWall = false;
    // The second callback samples the position after each frame and latches a breach, so one bad
    // frame anywhere on the way is enough to fail. The band of 0.2 m either side of z = 0 is the
    // wall's own thickness.
    const bool arrived = RunUntil([&] { return Flat(agent->transform()->position(), to) < 0.3f; }, 20.0f,
                                  [&] {
                                      const Vec3 p = agent->transform()->position();
                                      if (std::abs(p.z) < 0.2f && p.x < 6.0f) throughWall = true;
                                  });
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(throughWall);
    EXPECT_LT(agent->remainingDistance(), 0.3f);
}

// The same two points at x = 7 are asked for with three masks: sidewalks alone are cut apart by
// the road, the crossing joins them by a detour, and all areas allow the direct line.
TEST_F(NavMeshTest, AreaMasksKeepAgentsToTheirAreas) {
    Navigation& nav = Navigation::Instance();
    ASSERT_TRUE(nav.Build(RoadWithCrossing(), Small()));

    const std::uint16_t walker = NavAreaBit(NavArea::Sidewalk) | NavAreaBit(NavArea::Crossing);
    const std::uint16_t sidewalkOnly = NavAreaBit(NavArea::Sidewalk);
    std::vector<Vec3> corners;
    EXPECT_FALSE(nav.FindPath({7, 0, -5}, {7, 0, 5}, corners, sidewalkOnly));
    ASSERT_TRUE(nav.FindPath({7, 0, -5}, {7, 0, 5}, corners, walker));
    for (float x : CrossingsOfZ0(corners)) EXPECT_LE(std::abs(x), 1.0f);
    ASSERT_TRUE(nav.FindPath({7, 0, -5}, {7, 0, 5}, corners, kNavAllAreas));
    // The direct line is 10 m long; the half metre of slack is far below the detour over the
    // crossing, which takes about 17 m.
    EXPECT_LT(PathLength(corners), 10.5f);  // straight over the road
    // The point is in the middle of the road, 1.5 m from the nearest sidewalk and 6 m from the
    // crossing, so the 0.3 m search in Walkable reaches no allowed area.
    EXPECT_FALSE(Walkable({7, 0, 0}, walker));
    EXPECT_TRUE(Walkable({7, 0, 0}, NavAreaBit(NavArea::Road)));

    // Costs steer paths too: a dear road sends an agent of every area over the crossing.
    nav.SetAreaCost(NavArea::Road, 20.0f);
    // The straight way has 3 m of road, now at cost 20, while the detour adds only about 7 m of
    // walking.
    ASSERT_TRUE(nav.FindPath({7, 0, -5}, {7, 0, 5}, corners, kNavAllAreas));
    for (float x : CrossingsOfZ0(corners)) EXPECT_LE(std::abs(x), 1.0f);
}

// The agent is already under way when the cost changes, so the new route must come from its own
// replanning; SetDestination is not called again.
TEST_F(NavMeshTest, AgentOnItsWayPlansAgainWhenAnAreaCostChanges) {
    Navigation& nav = Navigation::Instance();
    ASSERT_TRUE(nav.Build(RoadWithCrossing(), Small()));
    NavMeshAgent* agent = Agent({7, 0, -5});
    agent->SetDestination({7, 0, 5});
    Frames(5, 1.0f / 30.0f);
    EXPECT_FALSE(agent->isPathStale());
    nav.SetAreaCost(NavArea::Road, 20.0f);
    // The path is stale at once, before a frame runs; the single frame below is enough to replace
    // it.
    EXPECT_TRUE(agent->isPathStale());
    Frames(1, 1.0f / 30.0f);
    EXPECT_FALSE(agent->isPathStale());
    // Starts far outside the accepted range, so an agent never seen within 0.1 m of z = 0 fails
    // the final check instead of passing unnoticed.
    float crossedAt = 100.0f;
    EXPECT_TRUE(RunUntil(
        [&] {
            return Flat(agent->transform()->position(), {7, 0, 5}) < 0.3f;
        },
        20.0f,
        [&] {
            const Vec3 p = agent->transform()->position();
            if (std::abs(p.z) < 0.1f) crossedAt = p.x;
        }));
    // The crossing ends at x = 1; the extra 0.2 m allows for an agent that strays slightly from
    // its corners.
    EXPECT_LT(std::abs(crossedAt), 1.2f);  // over the crossing, not straight over the road
}

// The floors end at x = -1 and x = 1, so nothing but the link bridges the 2 m between them. Its
// ends lie 0.5 m inside the edges, which keeps them on the mesh after the 0.3 m agent radius has
// been taken off.
TEST_F(NavMeshTest, OffMeshLinkJoinsTwoFloorsOneWay) {
    NavBuildInput in;
    Floor(in, -10, -1, -4, 4);
    Floor(in, 1, 10, -4, 4);
    in.links.push_back({Vec3(-1.5f, 0, 0), Vec3(1.5f, 0, 0), 0.5f, false, NavArea::Jump});
    Navigation& nav = Navigation::Instance();
    ASSERT_TRUE(nav.Build(in, Small()));
    std::vector<Vec3> corners;
    EXPECT_TRUE(nav.FindPath({-6, 0, 2}, {6, 0, -2}, corners));
    EXPECT_FALSE(nav.FindPath({6, 0, -2}, {-6, 0, 2}, corners));  // the jump goes one way
    // Removing the jump area from the mask takes the link away too, even in its permitted
    // direction.
    EXPECT_FALSE(nav.FindPath({-6, 0, 2}, {6, 0, -2}, corners, kNavAllAreas & ~NavAreaBit(NavArea::Jump)));

    NavMeshAgent* agent = Agent({-6, 0, 2});
    ASSERT_TRUE(agent->SetDestination({6, 0, -2}));
    // The agent is on the link for just part of the way, so the per-frame check has to remember
    // having seen it.
    bool onLink = false;
    const bool arrived = RunUntil(
        [&] {
            return Flat(agent->transform()->position(), {6, 0, -2}) < 0.3f;
        },
        20.0f, [&] { onLink = onLink || agent->isOnOffMeshLink(); });
    EXPECT_TRUE(onLink);
    EXPECT_TRUE(arrived);
}

// One way of undoing a carve. The lambdas in the table capture nothing, which lets them convert to
// plain function pointers.
struct Opening {
    const char* name;
    void (*open)(NavMeshObstacle* obstacle);
};

TEST_F(NavMeshTest, CarvedObstacleClosesTheGapAndOpensItAgain) {
    const Opening openings[] = {
        {"carving switched off", [](NavMeshObstacle* o) { o->SetCarving(false); }},
        {"the obstacle switched off", [](NavMeshObstacle* o) { o->SetEnabled(false); }},
        {"the car destroyed", [](NavMeshObstacle* o) { GameObject::Destroy(o->gameObject()); }},
    };
    // Each way of opening starts from a reset engine, a new mesh and a new car, so that no carve
    // or agent carries over from the case before.
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        engine.ResetForTests();
        Navigation& nav = Navigation::Instance();
        ASSERT_TRUE(nav.Build(WalledSquare(), Small()));
        GameObject* car = GameObject::Create("parked car");
        car->transform()->SetPosition({8, 1, 0});
        auto* obstacle = car->AddComponent<NavMeshObstacle>();
        // Centred at x = 8, a width of 4.4 m spans 5.8 to 10.2 and so overlaps both ends of the
        // gap from 6 to 10. A narrower car would leave a strip to slip through.
        obstacle->size = Vec3(4.4f, 2.0f, 1.5f);
        obstacle->SetCarving(true);
        // Read before any frame has run with the obstacle, so that the carve has to raise it.
        const std::uint32_t before = nav.meshGeneration();
        // Carving takes frames to reach the mesh. Both conditions are needed before paths are
        // asked for: the obstacle is carved and no obstacle work is outstanding.
        ASSERT_TRUE(RunUntil([&] { return obstacle->isCarved() && nav.obstaclesUpToDate(); }, 2.0f));
        EXPECT_GT(nav.meshGeneration(), before);
        std::vector<Vec3> corners;
        EXPECT_FALSE(nav.FindPath({0, 0, -5}, {0, 0, 5}, corners));

        NavMeshAgent* agent = Agent({0, 0, -5});
        agent->SetDestination({0, 0, 5});
        bool crossed = false;
        // The condition never holds, so this runs the full 4 s, 120 frames, and the result is of
        // no interest. The agent gets that long to try the closed gap.
        RunUntil([] { return false; }, 4.0f,
                 [&] { crossed = crossed || agent->transform()->position().z > 0.0f; });
        EXPECT_FALSE(crossed);
        EXPECT_TRUE(agent->isPathPartial());

        // The obstacle pointer must not be used after this, since one of the cases destroys its
        // object.
        opening.open(obstacle);
        ASSERT_TRUE(RunUntil([&] { return nav.obstaclesUpToDate(); }, 2.0f));
        EXPECT_TRUE(nav.FindPath({0, 0, -5}, {0, 0, 5}, corners));
        // The agent still has its old destination; it must notice the reopened gap and turn its
        // partial path into a full one by itself.
        EXPECT_TRUE(RunUntil([&] { return Flat(agent->transform()->position(), {0, 0, 5}) < 0.3f; }, 20.0f));
    }
}

TEST_F(NavMeshTest, AgentSwitchedOffStandsAndWalksOnWhenSwitchedOn) {
    NavBuildInput in;
    Floor(in, -10, 10, -3, 3);
    ASSERT_TRUE(Navigation::Instance().Build(in, Small()));
    NavMeshAgent* agent = Agent({-8, 0, 0});
    agent->SetDestination({8, 0, 0});
    Frames(30, 1.0f / 30.0f);
    agent->SetEnabled(false);
    // Switching off takes the agent off the mesh immediately, without a frame in between.
    EXPECT_FALSE(agent->isOnNavMesh());
    const Vec3 stoodAt = agent->transform()->position();
    Frames(30, 1.0f / 30.0f);
    EXPECT_EQ(agent->transform()->position(), stoodAt);
    agent->SetEnabled(true);
    // No new destination is given: the one set before the agent was switched off must have
    // survived.
    EXPECT_TRUE(RunUntil([&] { return Flat(agent->transform()->position(), {8, 0, 0}) < 0.3f; }, 10.0f));
}

TEST_F(NavMeshTest, CarvingFollowsTheObjectsTurn) {
    // A long box turned 45 degrees: its long side runs towards +x +z.
    NavBuildInput in;
    Floor(in, -10, 10, -10, 10);
    Navigation& nav = Navigation::Instance();
    ASSERT_TRUE(nav.Build(in, Small()));
    GameObject* g = GameObject::Create("bench");
    g->transform()->SetPosition({0, 1, 0});
    g->transform()->SetEulerAngles({0, 45, 0});
    auto* obstacle = g->AddComponent<NavMeshObstacle>();
    // The half length of 4 m reaches past (2, 2), which is 2.83 m from the centre along the long
    // axis. The half width of 0.6 m leaves (2, -2), equally far off to the side, clear even with
    // the agent radius added.
    obstacle->size = Vec3(1.2f, 2.0f, 8.0f);
    obstacle->SetCarving(true);
    ASSERT_TRUE(RunUntil([&] { return obstacle->isCarved() && nav.obstaclesUpToDate(); }, 2.0f));
    EXPECT_FALSE(Walkable({2, 0, 2}));
    EXPECT_TRUE(Walkable({2, 0, -2}));

    // Turned the other way, the carve moves with it.
    g->transform()->SetEulerAngles({0, -45, 0});
    // RunUntil checks after a frame, so the turn has had one update before the conditions, true
    // from the first carve, can end the wait.
    ASSERT_TRUE(RunUntil([&] { return obstacle->isCarved() && nav.obstaclesUpToDate(); }, 2.0f));
    EXPECT_TRUE(Walkable({2, 0, 2}));
    EXPECT_FALSE(Walkable({2, 0, -2}));
}

// A place to spawn an agent where no mesh is within reach.
struct OffMeshCase {
    const char* name;
    Vec3 spawn;
};

TEST_F(NavMeshTest, AgentSpawnedOffTheMeshStaysOffUntilItIsOnIt) {
    // The first point is 25 m past the floor's edge; the second is right above its middle, so a
    // test on x and z alone would wrongly accept it.
    const OffMeshCase cases[] = {{"beside the square", {30, 0, 0}}, {"high above it", {0, 12, 0}}};
    for (const OffMeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ResetForTests();
        Navigation::Install();
        NavBuildInput in;
        Floor(in, -5, 5, -5, 5);
        ASSERT_TRUE(Navigation::Instance().Build(in, Small()));
        NavMeshAgent* agent = Agent(c.spawn);
        EXPECT_TRUE(agent->SetDestination({0, 0, 3}));  // kept for later
        Frames(30, 1.0f / 30.0f);
        EXPECT_FALSE(agent->isOnNavMesh());
        EXPECT_FALSE(agent->hasPath());
        // The destination is accepted but waits: no path exists, yet one is still pending.
        EXPECT_TRUE(agent->pathPending());
        EXPECT_EQ(agent->transform()->position(), c.spawn);
        EXPECT_EQ(agent->velocity(), Vec3(0.0f));

        // Slightly above the surface, which is close enough for the agent to be placed on the mesh
        // within one frame.
        agent->transform()->SetPosition({2, 0.2f, -2});
        Frames(1, 1.0f / 30.0f);
        EXPECT_TRUE(agent->isOnNavMesh());
        EXPECT_TRUE(RunUntil([&] { return Flat(agent->transform()->position(), {0, 0, 3}) < 0.3f; }, 10.0f));
    }
}

// Here agent and destination come before any mesh, so the agent has to pick the mesh up in a later
// frame.
TEST_F(NavMeshTest, AgentWaitsForAMeshBuiltAfterIt) {
    NavMeshAgent* agent = Agent({1, 0, 1});
    agent->SetDestination({-3, 0, -3});
    Frames(5, 1.0f / 30.0f);
    EXPECT_FALSE(agent->isOnNavMesh());
    NavBuildInput in;
    Floor(in, -5, 5, -5, 5);
    ASSERT_TRUE(Navigation::Instance().Build(in, Small()));
    EXPECT_TRUE(RunUntil([&] { return Flat(agent->transform()->position(), {-3, 0, -3}) < 0.3f; }, 10.0f));
}

// Two agents share one floor on lanes 2.5 m apart, so that neither gets in the other's way.
TEST_F(NavMeshTest, StoppingDistanceStopsShortAndStoppedAgentsStand) {
    NavBuildInput in;
    Floor(in, -10, 10, -3, 3);
    ASSERT_TRUE(Navigation::Instance().Build(in, Small()));
    NavMeshAgent* near = Agent({-8, 0, -1}, "near");
    near->SetStoppingDistance(3.0f);
    near->SetDestination({8, 0, -1});
    NavMeshAgent* halted = Agent({-8, 0, 1.5f}, "halted");
    halted->SetDestination({8, 0, 1.5f});
    Frames(30, 1.0f / 30.0f);
    halted->SetStopped(true);
    // Two seconds to brake before the position is taken; the second after that is the one
    // measured.
    Frames(60, 1.0f / 30.0f);
    const Vec3 stoodAt = halted->transform()->position();
    Frames(30, 1.0f / 30.0f);
    EXPECT_LT(Flat(halted->transform()->position(), stoodAt), 0.01f);
    // Being stopped keeps the path, so releasing the agent is enough to send it on.
    EXPECT_TRUE(halted->hasPath());
    halted->SetStopped(false);

    Frames(300, 1.0f / 30.0f);
    const float left = Flat(near->transform()->position(), {8, 0, -1});
    // The range around the 3 m stopping distance allows for braking a little late or early; the
    // speed check shows it has halted and is not just passing through.
    EXPECT_GT(left, 2.0f);
    EXPECT_LT(left, 3.5f);
    EXPECT_LT(glm::length(near->velocity()), 0.05f);
    EXPECT_LT(Flat(halted->transform()->position(), {8, 0, 1.5f}), 0.3f);
}

TEST_F(NavMeshTest, AgentTurnsTowardsItsWayAtItsAngularSpeed) {
    NavBuildInput in;
    Floor(in, -10, 10, -10, 10);
    ASSERT_TRUE(Navigation::Instance().Build(in, Small()));
    NavMeshAgent* agent = Agent({0, 0, 0});
    agent->SetAngularSpeed(90.0f);
    agent->SetDestination({8, 0, 0});  // due right: a quarter turn from +z
    Frames(15, 1.0f / 30.0f);          // half a second: 45 degrees at most
    const float yaw = agent->transform()->eulerAngles().y;
    // The lower bound shows that turning has begun, the upper one that it keeps to 90 degrees per
    // second, with one degree of tolerance.
    EXPECT_GT(yaw, 20.0f);
    EXPECT_LE(yaw, 46.0f);
    Frames(60, 1.0f / 30.0f);
    EXPECT_NEAR(agent->transform()->eulerAngles().y, 90.0f, 3.0f);
}

// Builds the mesh from the scene's colliders instead of hand-made boxes, and shows which colliders
// count as ground, which are left out and how surfaces and links are picked up.
TEST_F(NavMeshTest, SceneCollidersMakeTheMeshWithTheirAreas) {
    PhysicsSystem::Instance().ResetForTests();
    GameObject* street = GameObject::Create("street");
    street->AddComponent<BoxCollider>()->SetSize({20, 0.5f, 6});
    // With a height of 0.5 m this puts the top of the street at y = 0, the height the points below
    // are sampled at.
    street->transform()->SetPosition({0, -0.25f, 0});
    street->AddComponent<NavSurface>()->area = NavArea::Road;
    GameObject* crate = GameObject::Create("crate");  // a moving body is not ground
    crate->transform()->SetPosition({5, 0.5f, 0});
    // Reaches from y = -1 to y = 2, so if it were taken into the mesh, the street at x = 5 would
    // be blocked and the check there would fail.
    crate->AddComponent<BoxCollider>()->SetSize({1, 3, 1});
    crate->AddComponent<Rigidbody>();
    GameObject* zone = GameObject::Create("zone");  // nor is a trigger
    zone->transform()->SetPosition({-5, 0.5f, 0});
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->SetSize({1, 3, 1});
    trigger->SetTrigger(true);
    GameObject* post = GameObject::Create("post");
    post->transform()->SetPosition({0, 1, 0});
    // As deep as the street is wide, so no way is left past either end.
    post->AddComponent<BoxCollider>()->SetSize({1, 2, 6});
    GameObject* ramp = GameObject::Create("ramp");
    ramp->AddComponent<NavMeshLink>()->link = {Vec3(-2, 0, 2), Vec3(2, 0, 2), 0.5f, true, NavArea::Stairs};

    NavBuildInput in;
    in.AddSceneColliders(*engine.activeScene());
    EXPECT_EQ(in.links.size(), 1u);
    ASSERT_TRUE(Navigation::Instance().Build(in, Small()));
    // Asking for the road area alone also proves that the surface component's area reached the
    // mesh.
    EXPECT_TRUE(Walkable({5, 0, 0}, NavAreaBit(NavArea::Road)));
    EXPECT_TRUE(Walkable({-5, 0, 0}, NavAreaBit(NavArea::Road)));
    EXPECT_FALSE(Walkable({0, 0, 0}));  // under the post
    // The post cuts the street in two; only the link joins the halves.
    std::vector<Vec3> corners;
    EXPECT_TRUE(Navigation::Instance().FindPath({-6, 0, 0}, {6, 0, 0}, corners));
    // With the road alone allowed, the stairs link is shut out and the halves are apart again.
    EXPECT_FALSE(Navigation::Instance().FindPath({-6, 0, 0}, {6, 0, 0}, corners, NavAreaBit(NavArea::Road)));
}

}  // namespace
}  // namespace dt::test
