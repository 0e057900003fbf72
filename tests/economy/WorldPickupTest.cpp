// World pickups in a small physics scene: a car of two colliders driving into
// a pickup, static and spawned items, and the spawner filling its points from
// its pools.
#include "economy/WorldPickup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/behaviours/Points.h"
#include "core/events/GlobalEvents.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "tests/economy/EconomyFixture.h"

namespace economy_test {
namespace {

// Two different layers, so that the mask 1 << 9 accepts the car and leaves out a body on layer 3.
constexpr int kCarLayer = 9;
constexpr int kOtherLayer = 3;

// Adds a physics scene and a listener on the global bus to the economy fixture. The order list
// records the bus and a test's own listeners in one sequence, which is how a test can tell who was
// told first.
class WorldPickupTest : public EconomyTest {
protected:
    void SetUp() override {
        EconomyTest::SetUp();
        // Physics and the bus are global, so both are reset before use; bodies or subscribers left
        // by an earlier test would otherwise take part in this one.
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::PhysicsSystem::Install();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
        GlobalEvents::ResetForTests();
        GlobalEvents::onWorldItemPickedUp.Subscribe(GlobalEvents::GlobalDelegate<WorldPickupItem*>::Callable(
            &heardOnBus, [this](WorldPickupItem* item) {
                heardOnBus.push_back(item);
                order.push_back("bus");
            }));
    }
    void TearDown() override {
        // The bus listener holds a pointer to this fixture, so it is removed before the fixture
        // goes away.
        GlobalEvents::ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        EconomyTest::TearDown();
    }

    // A pickup item of type T on its own 2 m trigger box at `at`, taken by the car layer.
    template <class T>
    static T* MakeItem(const dt::Vec3& at, dt::Transform* parent = nullptr) {
        dt::GameObject* object = dt::GameObject::Create("Pickup", parent);
        // Built inactive, so that the item is first enabled with its position, collider and mask
        // already in place.
        object->SetActive(false);
        object->transform()->SetPosition(at);
        object->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(2.0f));
        T* item = object->AddComponent<T>();
        // The mask has one bit per layer: layer 9 gives 1 << 9, or 512.
        item->mask = 1u << kCarLayer;
        object->SetActive(true);
        return item;
    }
    // A car: one body with two box colliders side by side, both on `layer`, far away.
    static dt::GameObject* MakeCar(int layer = kCarLayer) {
        dt::GameObject* car = dt::GameObject::Create("Car");
        car->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 50.0f));
        // Kinematic, so the car stays where a test puts it and is not pushed by contacts.
        car->AddComponent<dt::Rigidbody>()->SetKinematic(true);
        // The boxes cover -0.7 to -0.1 and 0.1 to 0.7 along x. They do not touch each other, yet
        // both fit inside an item's box, which reaches from -1 to 1, so moving the car onto an
        // item brings both in together.
        for (float x : {-0.4f, 0.4f}) {
            dt::GameObject* part = dt::GameObject::Create("Part", car->transform());
            // The layer is set on the parts that carry the colliders, not on the car's root.
            part->SetLayer(layer);
            part->transform()->SetLocalPosition(dt::Vec3(x, 0.0f, 0.0f));
            part->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.6f));
        }
        return car;
    }
    static void MoveTo(dt::GameObject* object, const dt::Vec3& at) { object->transform()->SetPosition(at); }

    std::vector<WorldPickupItem*> heardOnBus;
    std::vector<std::string> order;
};

// Each collider causes an entry of its own, so one car produces two in the same step. The first
// has to mark the item as taken, or the account would end at 600 instead of 350.
TEST_F(WorldPickupTest, TwoCollidersOfOneCarEnteringInOneStepPayOnceAndTheItemIsOffInThatStep) {
    PlayerMoney* account = MakeMoney(100);
    auto* item = MakeItem<MoneyPickup>(dt::Vec3(0.0f));
    item->money = 250;
    dt::GameObject* car = MakeCar();
    Seconds(1.5);  // the trigger is armed
    MoveTo(car, dt::Vec3(0.0f));
    Frames(1);  // one step: both colliders enter
    EXPECT_EQ(account->Money(), 350);
    EXPECT_EQ(changes, (std::vector<int>{250}));
    EXPECT_FALSE(item->gameObject()->activeSelf());
    EXPECT_TRUE(item->taken());
    // Further steps with the car still in place must not pay again.
    Frames(10);
    EXPECT_EQ(account->Money(), 350);
    EXPECT_TRUE(heardOnBus.empty()) << "a spawned item is not announced on the bus";
}

// The same approach as with the car, but with colliders on a layer outside the mask: the item
// stays active and nothing is paid.
TEST_F(WorldPickupTest, OnlyTheLayersOfTheMaskTakeAnItem) {
    PlayerMoney* account = MakeMoney();
    auto* item = MakeItem<MoneyPickup>(dt::Vec3(0.0f));
    dt::GameObject* other = MakeCar(kOtherLayer);
    Seconds(1.5);
    MoveTo(other, dt::Vec3(0.0f));
    Frames(3);
    EXPECT_EQ(account->Money(), 0);
    EXPECT_TRUE(item->gameObject()->activeSelf());
}

// Calls Pickup directly, without physics, to show that the item itself refuses a repeat. Being
// enabled again clears the taken state, which is what lets one copy serve several times: the
// default 500 is paid twice, making 1000.
TEST_F(WorldPickupTest, ATakenItemIgnoresFurtherPickupsUntilItIsEnabledAgain) {
    PlayerMoney* account = MakeMoney();
    auto* item = MakeItem<MoneyPickup>(dt::Vec3(0.0f));
    int told = 0;
    item->onItemPickedUp.Subscribe(
        WorldPickupItem::PickupListener::Callable(&told, [&told](WorldPickupItem*) { ++told; }));
    item->Pickup();
    item->Pickup();  // a second entry arriving before the item is gone
    EXPECT_EQ(account->Money(), 500);
    EXPECT_EQ(told, 1);
    item->gameObject()->SetActive(true);  // back from its pool
    item->Pickup();
    EXPECT_EQ(account->Money(), 1000);
    EXPECT_EQ(told, 2);
}

// Static items leave a lasting flag under their id plus "_picked_up" and are announced on the bus;
// spawned ones do neither. The bus hears of the item before the item's own listeners do.
TEST_F(WorldPickupTest, AStaticItemIsStoredAnnouncedOnTheBusBeforeItsListenersAndGoneForTheVisit) {
    MakeMoney();
    auto* item = MakeItem<PoliceBlinkerPickup>(dt::Vec3(0.0f));
    item->isStatic = true;
    item->id = "blinker_7";
    item->onItemPickedUp.Subscribe(WorldPickupItem::PickupListener::Callable(
        &order, [this](WorldPickupItem*) { order.push_back("item"); }));
    EXPECT_FALSE(item->IsPickedUp());
    item->Pickup();
    EXPECT_EQ(heardOnBus, (std::vector<WorldPickupItem*>{item}));
    EXPECT_EQ(order, (std::vector<std::string>{"bus", "item"}));
    EXPECT_EQ(dt::Prefs::GetInt("blinker_7_picked_up"), 1) << "the id itself is the key, unhashed";
    EXPECT_TRUE(item->IsPickedUp());
    EXPECT_FALSE(item->gameObject()->activeSelf());

    // A spawned item writes no flag and reads as not picked up.
    auto* spawned = MakeItem<MoneyPickup>(dt::Vec3(10.0f));
    // Given an id on purpose: having one must not be enough for a flag to be written.
    spawned->id = "coin";
    spawned->Pickup();
    EXPECT_FALSE(spawned->IsPickedUp());
    EXPECT_FALSE(dt::Prefs::HasKey("coin_picked_up"));
}

// The amount in the message, 500, is the pickup's default, as no other is set here.
TEST_F(WorldPickupTest, AMoneyPickupWithoutAnAccountPaysNothingAndSaysSo) {
    dt::LogCapture log;
    MakeItem<MoneyPickup>(dt::Vec3(0.0f))->Pickup();
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Error, "No PlayerMoney in the scene: the pickup of 500 is not paid"));
}

// The spawner over its points, with coin templates of 100 and counts of what they built.
class WorldPickupSpawnerTest : public WorldPickupTest {
protected:
    // The default period of an hour keeps a second pass out of tests that look only at the first
    // one.
    WorldPickup* MakeSpawner(int pointCount, int count, float minutes = 60.0f) {
        dt::GameObject* root = dt::GameObject::Create("Pickups");
        // Activating the root at the end runs the first pass at once, so points, count and
        // template must be set before that. Callers can read activeItems as soon as this returns.
        root->SetActive(false);
        auto* spawner = root->AddComponent<WorldPickup>();
        spawner->count = count;
        spawner->updateTimeMinutes = minutes;
        dt::GameObject* pointsObject = dt::GameObject::Create("Points", root->transform());
        auto* list = pointsObject->AddComponent<Points>();
        for (int i = 0; i < pointCount; ++i) {
            dt::GameObject* point = dt::GameObject::Create("Point", pointsObject->transform());
            // Points lie 10 m apart, so the 2 m boxes of neighbouring items cannot overlap.
            point->transform()->SetPosition(dt::Vec3(10.0f * static_cast<float>(i), 0.0f, 0.0f));
            list->points.emplace_back(point->transform());
        }
        spawner->itemTemplates.push_back(dt::Template{"Coin", [this](dt::Transform* parent) {
                                                          ++built;
                                                          auto* coin =
                                                              MakeItem<MoneyPickup>(dt::Vec3(0.0f), parent);
                                                          coin->money = 100;
                                                          return coin->gameObject();
                                                      }});
        root->SetActive(true);
        return spawner;
    }
    // Besides collecting the positions, checks that each item stands on the point it is paired
    // with and is a child of the spawner, not of the point.
    static std::vector<dt::Vec3> Positions(const WorldPickup& spawner) {
        std::vector<dt::Vec3> at;
        for (const auto& [item, point] : spawner.activeItems) {
            EXPECT_EQ(item->transform()->position(), point->position());
            EXPECT_EQ(item->transform()->parent(), spawner.transform());
            at.push_back(point->position());
        }
        return at;
    }
    int built = 0;
};

// The count is a wish limited by the free points: three items asked for on two points gives two. A
// further pass finds no free point, builds nothing and returns 0.
TEST_F(WorldPickupSpawnerTest, APassFillsNoMorePointsThanThereAreAndEachItemSitsOnItsOwnPoint) {
    // A fixed seed makes the random choices the same on each run.
    dt::Random::Shared().Seed(4);
    WorldPickup* spawner = MakeSpawner(2, 3);
    ASSERT_EQ(spawner->activeItems.size(), 2u);
    const std::vector<dt::Vec3> at = Positions(*spawner);
    EXPECT_NE(at[0], at[1]);
    EXPECT_EQ(spawner->Spawn(), 0) << "no free point left";
    EXPECT_EQ(built, 2);
}

// Follows one coin through the full cycle: taken, paid, dropped from the active list, then brought
// back by the next pass. Its point is free as soon as it is taken, but only a pass fills points
// again.
TEST_F(WorldPickupSpawnerTest, ATakenItemFreesItsPointAndItsCopyIsReusedByTheNextPass) {
    PlayerMoney* account = MakeMoney();
    WorldPickup* spawner = MakeSpawner(3, 1, 1.0f);
    ASSERT_EQ(spawner->activeItems.size(), 1u);
    WorldPickupItem* first = spawner->activeItems[0].first.get();
    first->Pickup();
    EXPECT_EQ(account->Money(), 100);
    EXPECT_TRUE(spawner->activeItems.empty());
    // The spawner must let go of a taken item; if it stayed subscribed, the reused copy would
    // report to it twice.
    EXPECT_EQ(first->onItemPickedUp.ListenerCount(), 0u);
    Seconds(30.0);
    EXPECT_TRUE(spawner->activeItems.empty()) << "the next pass comes a minute later";
    // 61 seconds in total, just past the one-minute period.
    Seconds(31.0);
    ASSERT_EQ(spawner->activeItems.size(), 1u);
    EXPECT_EQ(spawner->activeItems[0].first.get(), first) << "the pooled copy comes back";
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_FALSE(first->taken());
    // Still one call of the template, so the coin was reused and not built again.
    EXPECT_EQ(built, 1);
    first->Pickup();
    EXPECT_EQ(account->Money(), 200);
}

// Two faulty settings at once: a template that builds an object without a pickup item, and a
// period of zero. Neither stops the spawner; both are reported in the log, and no item becomes
// active.
TEST_F(WorldPickupSpawnerTest, ATemplateWithoutAnItemMakesNothingAndATooShortPeriodIsRaised) {
    dt::LogCapture log;
    dt::GameObject* root = dt::GameObject::Create("Pickups");
    root->SetActive(false);
    auto* spawner = root->AddComponent<WorldPickup>();
    spawner->count = 2;
    spawner->updateTimeMinutes = 0.0f;
    auto* list = dt::GameObject::Create("Points", root->transform())->AddComponent<Points>();
    list->points.emplace_back(dt::GameObject::Create("Point", list->transform())->transform());
    spawner->itemTemplates.push_back(
        dt::Template{"Rock", [](dt::Transform* parent) { return dt::GameObject::Create("Rock", parent); }});
    root->SetActive(true);
    // Long enough for several passes, so that a rock built anew on each of them would show in the
    // pool's size.
    Seconds(3.0);
    EXPECT_TRUE(spawner->activeItems.empty());
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning,
                             "WorldPickup [Pickups]: the template \"Rock\" has no pickup item"));
    EXPECT_TRUE(log.Contains(
        dt::LogLevel::Warning,
        "WorldPickup [Pickups]: a spawning period of 0 minutes is too short; one pass a second"));
    // One pass a second, not one a frame: the pool holds the one inactive rock it keeps handing out.
    ASSERT_EQ(spawner->pools.size(), 1u);
    EXPECT_EQ(spawner->pools[0].instantiatedObjects.size(), 1u);
}

// An item may outlive its spawner, and a subscription left behind would then call into a destroyed
// object. The item is detached first because, as a child of the spawner, it would be destroyed
// along with it and could not be examined afterwards.
TEST_F(WorldPickupSpawnerTest, ADestroyedSpawnerNoLongerListensToItsItems) {
    WorldPickup* spawner = MakeSpawner(1, 1);
    WorldPickupItem* item = spawner->activeItems[0].first.get();
    item->transform()->SetParent(nullptr);  // outlives the spawner
    ASSERT_EQ(item->onItemPickedUp.ListenerCount(), 1u);
    dt::GameObject::Destroy(spawner->gameObject());
    Frames(1);
    EXPECT_EQ(item->onItemPickedUp.ListenerCount(), 0u);
}

}  // namespace
}  // namespace economy_test
