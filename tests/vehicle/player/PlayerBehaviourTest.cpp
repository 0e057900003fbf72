// The proximity scan: thumbs shown and hidden, the car nearby, growing buffers.
#include "vehicle/player/PlayerBehaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarSceneFixture.h"
#include "interaction/touch/InteractiveCanvas.h"

using namespace drivetown;

namespace {

using cluster_test::CarOptions;

// A thumb that counts its elements being made and destroyed.
struct CountingThumb : InteractiveThumb {
    // Counted separately, so that a thumb shown twice or hidden twice is noticed and not only its
    // final state.
    int created = 0;
    int destroyed = 0;
    void OnThumbCreated(dt::GameObject*) override { ++created; }
    void OnThumbDestroyed() override { ++destroyed; }
};

// Differs from the car and player layers of the fixture, 8 and 9.
constexpr int kThumbLayer = 5;

CountingThumb* MakeThumb(const std::string& name, const dt::Vec3& at) {
    dt::GameObject* object = dt::GameObject::Create(name);
    object->SetLayer(kThumbLayer);
    object->transform()->SetPosition(at);
    return object->AddComponent<CountingThumb>();
}

class PlayerBehaviourTest : public cluster_test::CarSceneTest {
protected:
    // The scene start placed the player by the car; the tests stand them at x = 20.
    void Settle() {
        // The scene start has to run before the move, or it would put the player back beside the
        // car.
        Frames(1);
        PlacePlayer(dt::Vec3(20.0f, 0.0f, 0.0f));
    }
};

TEST_F(PlayerBehaviourTest, ThumbsInReachAreShownAndHiddenWhenLeft) {
    std::vector<CountingThumb*> thumbs;
    LoadScene(CarOptions{.position = dt::Vec3(0.0f, 0.0f, -50.0f)}, [&](cluster_test::SceneParts&) {
        dt::GameObject::Create("Canvas")->AddComponent<InteractiveCanvas>();
        // From x = 20 this thumb is 1 m away and the other 20 m. After the move to x = 39 the
        // distances are 18 m and 1 m, so the two swap roles.
        thumbs.push_back(MakeThumb("Near", dt::Vec3(21.0f, 0.0f, 0.0f)));
        thumbs.push_back(MakeThumb("Far", dt::Vec3(40.0f, 0.0f, 0.0f)));
    });
    Settle();
    EXPECT_EQ(thumbs[0]->created, 1);
    EXPECT_EQ(thumbs[1]->created, 0);
    ASSERT_EQ(parts.scan->interactiveThumbs.size(), 1u);
    PlacePlayer(dt::Vec3(39.0f, 0.0f, 0.0f));
    EXPECT_EQ(thumbs[0]->destroyed, 1);
    EXPECT_EQ(thumbs[1]->created, 1);
    EXPECT_EQ(thumbs[0]->created, 1) << "a thumb still in reach is not shown again";
    // The scan sits on the player object, so deactivating the player disables it too.
    parts.player->SetActive(false);
    EXPECT_EQ(thumbs[1]->destroyed, 1) << "disabling the scan hides what it showed";
    EXPECT_TRUE(parts.scan->interactiveThumbs.empty());
}

TEST_F(PlayerBehaviourTest, MoreThanThirtyTwoCollidersAreAllFound) {
    LoadScene(CarOptions{.position = dt::Vec3(0.0f, 0.0f, -50.0f)}, [](cluster_test::SceneParts&) {
        for (int i = 0; i < 40; ++i) {
            dt::GameObject* ball = dt::GameObject::Create("Ball" + std::to_string(i));
            ball->SetLayer(kThumbLayer);
            // The balls are 5 cm apart, the last at x = 21.95, about 2.2 m from the player, so all
            // forty are within reach together.
            ball->transform()->SetPosition(dt::Vec3(20.0f + 0.05f * static_cast<float>(i), 0.0f, 1.0f));
            // Triggers, so that the crowded balls do not push the player or each other.
            ball->AddComponent<dt::SphereCollider>()->SetTrigger(true);
        }
    });
    Settle();
    EXPECT_EQ(parts.scan->interactiveColliders.size(), 40u);
    // Forty results do not fit in 32 places; one doubling gives 64.
    EXPECT_EQ(parts.scan->interactiveBufferSize(), 64);
}

// Both cars stand 1.2 m from the player, one on each side, so distance cannot decide between them.
TEST_F(PlayerBehaviourTest, CarNearIsTheLastCarTheQueryFound) {
    dt::GameObject* second = nullptr;
    LoadScene(CarOptions{.position = dt::Vec3(21.2f, 0.0f, 0.0f)}, [&](cluster_test::SceneParts&) {
        // Built after the fixture's own car, which is what puts it later in the query.
        second = cluster_test::BuildCar({.name = "Second", .position = dt::Vec3(18.8f, 0.0f, 0.0f)});
    });
    Settle();
    ASSERT_NE(parts.scan->CarNear(), nullptr);
    EXPECT_EQ(parts.scan->CarNear(), second->GetComponent<EnterExitCar>())
        << "the second car was enabled last, so the query lists it last";
    EXPECT_EQ(parts.scan->CarBehaviourNear(), second->GetComponent<CarBehaviour>());
    // Nearly 39 m from the closer car: the earlier result must be cleared, not kept.
    PlacePlayer(dt::Vec3(60.0f, 0.0f, 0.0f));
    EXPECT_EQ(parts.scan->CarNear(), nullptr);
}

}  // namespace
