/*
 * Checks the component that walks and aims a character inside the engine: input goes in through
 * SetInput, frames pass, and the result is read from the object's transform and its view child. It
 * also works the other way, as a transform moved from outside has to carry the character with it.
 */
#include "platform/character/FirstPersonCharacter.h"

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace dt::test {
namespace {

class FirstPersonCharacterTest : public PhysicsTest {
protected:
    // The physics system is installed before its world takes the floor, and the player is placed
    // before the component is added, so the character starts 0.2 above the ground.
    void SetUp() override {
        PhysicsTest::SetUp();
        PhysicsSystem::Install();
        ColliderSettings floor;
        floor.shape.halfExtents = Vec3(50.0f, 0.5f, 50.0f);
        floor.position = Vec3(0.0f, -0.5f, 0.0f);
        PhysicsSystem::Instance().world().AddCollider(floor);
        player = GameObject::Create("player");
        player->transform()->SetPosition(Vec3(0.0f, 0.2f, 0.0f));
        character = player->AddComponent<FirstPersonCharacter>();
    }
    GameObject* player = nullptr;
    FirstPersonCharacter* character = nullptr;
};

TEST_F(FirstPersonCharacterTest, TheViewChildFollowsTheWalkAndTheAim) {
    Transform* view = character->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gameObject()->name(), "FPSmain");
    EXPECT_EQ(view->parent(), player->transform());

    Seconds(0.5f);
    // Input stays in force over the frames that follow: the walk goes on, but the aim delta is
    // used up once. 1800 * 0.05 is 90.
    character->SetInput({{0.0f, 1.0f}, {1800.0f, 400.0f}});  // 90 right, 20 down
    Seconds(1.0f);
    EXPECT_NEAR(character->yaw(), 90.0f, 1e-3f);  // the delta counted once
    EXPECT_NEAR(character->pitch(), 20.0f, 1e-3f);
    EXPECT_GT(player->transform()->position().x, 1.0f);
    EXPECT_NEAR(player->transform()->position().y, 0.0f, 0.02f);

    EXPECT_NEAR(glm::distance(view->position(), player->transform()->position() + Vec3(0.0f, 1.6f, 0.0f)),
                0.0f, 1e-4f);
    const Vec3 look = view->rotation() * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(look.x, std::cos(glm::radians(20.0f)), 1e-3f);
    EXPECT_NEAR(look.y, -std::sin(glm::radians(20.0f)), 1e-3f);
}

TEST_F(FirstPersonCharacterTest, PlacingTheObjectMovesAndTurnsTheCharacter) {
    Seconds(0.2f);
    player->transform()->SetPositionAndRotation(Vec3(5.0f, 0.0f, 5.0f),
                                                QuatFromEuler(Vec3(0.0f, 180.0f, 0.0f)));
    character->SetInput({{0.0f, 1.0f}, {}});
    Seconds(1.0f);
    EXPECT_NEAR(character->yaw(), 180.0f, 1e-3f);
    EXPECT_NEAR(player->transform()->position().x, 5.0f, 1e-3f);
    // Facing 180 degrees, forward is -Z, so one second takes walkSpeed off z = 5.
    EXPECT_NEAR(player->transform()->position().z, 5.0f - character->walkSpeed, 0.05f);
}

}  // namespace
}  // namespace dt::test
