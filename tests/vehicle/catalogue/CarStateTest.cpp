// A catalogue entry: its lock rule, its ownership key, and the cars it makes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/prefs/HashedKey.h"
#include "core/state/GameTimer.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/vehicle/catalogue/CatalogueFixture.h"
#include "vehicle/catalogue/CarStateHolder.h"

using namespace drivetown;

namespace catalogue_test {
namespace {

using dt::LogLevel;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::system_clock;

// Runs each test on a clock it controls, so hours can pass without waiting.
class CarStateTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The source reads now at each call, so a test moves time by assigning to it. It must be
        // set before the first launch is recorded, or that date would come from the real clock and
        // the hour counts would not start at start.
        dt::Clock::SetSource([this] { return now; });
        GameTimer::FirstLaunchDate();  // the first launch is at the start time
    }
    void TearDown() override {
        // The source holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        dt::Clock::SetSource({});
        CatalogueTest::TearDown();
    }
    // The fixed id "car-7" is what the literal preference keys in the tests are built from.
    CarState Car(LockType lock, bool unlockByTime = false) {
        CarState car;
        car.id = "car-7";
        car.lockType = lock;
        car.unlockByTime = unlockByTime;
        return car;
    }
    // Members are initialised in the order they are declared, so start has to stand before now,
    // which copies it.
    system_clock::time_point start = system_clock::from_time_t(1'700'000'000);
    system_clock::time_point now = start;
};

// A free car ignores the flag, even -1. A locked one is owned only when the flag is exactly 1; a
// stored 2 does not count, so the test is not simply for a value other than 0.
TEST_F(CarStateTest, AvailabilityFollowsTheLockTypeAndTheOwnershipFlag) {
    const struct {
        LockType lock;
        int flag;  // 0 means no flag stored
        bool available;
    } cases[] = {
        {LockType::NONE, 0, true},    {LockType::NONE, -1, true}, {LockType::MONEY, 0, false},
        {LockType::MONEY, -1, false}, {LockType::MONEY, 1, true}, {LockType::MONEY, 2, false},
        {LockType::AD, 0, false},     {LockType::AD, 1, true},
    };
    for (const auto& c : cases) {
        // All cases use the same key, so without this a flag from one row would still be there for
        // the next row that stores none.
        dt::Prefs::Reset();
        CarState car = Car(c.lock);
        if (c.flag != 0) dt::Prefs::SetInt(HashedKey("car_available_car-7"), c.flag);
        EXPECT_EQ(car.Available(), c.available) << "lock " << static_cast<int>(c.lock) << ", flag " << c.flag;
    }
}

// The time is counted from the first launch and the limit is strict: with the default 24 lock
// hours, 23 and 24 hours are still locked, and 24 hours and a minute is open.
TEST_F(CarStateTest, ATimeLockedCarOpensOnlyAfterItsHours) {
    CarState car = Car(LockType::MONEY, true);
    // Same lock and same clock but without the time rule, which shows that waiting alone opens
    // nothing.
    CarState withoutTime = Car(LockType::MONEY, false);
    now = start + hours(23);
    EXPECT_FALSE(car.Available());
    now = start + hours(24);
    EXPECT_FALSE(car.Available()) << "at exactly 24 hours it is not yet open";
    now = start + hours(24) + minutes(1);
    EXPECT_TRUE(car.Available());
    EXPECT_FALSE(withoutTime.Available());
}

TEST_F(CarStateTest, SetAvailableStoresTheFlagUnderTheHashedKey) {
    CarState car = Car(LockType::AD);
    car.SetAvailable(true);
    EXPECT_EQ(dt::Prefs::GetInt(HashedKey("car_available_car-7")), 1);
    EXPECT_TRUE(car.Available());
    car.SetAvailable(false);
    // Taking a car away writes -1 and does not delete the key. Both -1 and a missing flag read as
    // locked, but they stay distinct in the store.
    EXPECT_EQ(dt::Prefs::GetInt(HashedKey("car_available_car-7")), -1);
    EXPECT_FALSE(car.Available());
}

TEST_F(CarStateTest, TheOwnershipKeyFollowsTheId) {
    CarState car = Car(LockType::MONEY);
    EXPECT_EQ(car.UniquePrefsTag(), HashedKey("car_available_car-7"));
    car.id = "pickup";
    // The key must be made anew when the id changes; a kept one would read and write the ownership
    // of the former car.
    EXPECT_EQ(car.UniquePrefsTag(), HashedKey("car_available_pickup"));
    // Holds the id that the key was last made for.
    EXPECT_EQ(car.uniquePrefsTagId, "pickup");
}

// A tiny car template: a root with a child, optionally with a network view.
dt::Template TinyCar(const char* name, bool withView) {
    // The builder runs after TinyCar has returned, so withView is captured by value; a reference
    // would dangle.
    return {name, [withView](dt::Transform* parent) {
                dt::GameObject* root = dt::GameObject::Create("Tiny", parent);
                dt::GameObject::Create("Body", root->transform());
                if (withView) root->AddComponent<dt::NetworkView>();
                return root;
            }};
}

TEST_F(CarStateTest, InstantiateModelPlacesTheCopyAndLinksItToItsEntry) {
    CarState car = Car(LockType::NONE);
    dt::GameObject* garage = dt::GameObject::Create("Garage");
    // The parent is moved off the origin to tell world from local space: the copy is asked for at
    // (1, 2, 3) and must be there in the world, not at (11, 2, 3).
    garage->transform()->SetPosition(dt::Vec3(10.0f, 0.0f, 0.0f));
    const dt::Quat turn = glm::angleAxis(glm::radians(90.0f), dt::Vec3(0.0f, 1.0f, 0.0f));

    dt::GameObject* copy =
        car.InstantiateModel(TinyCar("Tiny", true), dt::Vec3(1.0f, 2.0f, 3.0f), turn, garage->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), garage->transform());
    const dt::Vec3 position = copy->transform()->position();
    EXPECT_NEAR(position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(position.z, 3.0f, 1e-4f);
    ASSERT_NE(copy->GetComponent<dt::NetworkView>(), nullptr);
    // A copy made locally keeps the view its template brings, but switched off.
    EXPECT_FALSE(copy->GetComponent<dt::NetworkView>()->enabled());
    ASSERT_EQ(copy->GetComponents<CarStateHolder>().size(), 1u);
    // The holder points at the caller's entry and not at a copy of it, so the CarState must
    // outlive the cars made from it.
    EXPECT_EQ(copy->GetComponent<CarStateHolder>()->state, &car);
}

// The template brings its own holder. A second one would leave it open which of the two
// GetComponent returns, so the existing one is filled in and the count stays at 1.
TEST_F(CarStateTest, AHolderAlreadyOnTheTemplateIsReused) {
    CarState car = Car(LockType::NONE);
    dt::Template withHolder{"Held", [](dt::Transform* parent) {
                                dt::GameObject* root = dt::GameObject::Create("Held", parent);
                                root->AddComponent<CarStateHolder>();
                                return root;
                            }};
    dt::GameObject* copy = car.InstantiateModel(withHolder, dt::Vec3(0.0f), dt::IdentityQuat());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetComponents<CarStateHolder>().size(), 1u);
    EXPECT_EQ(copy->GetComponent<CarStateHolder>()->state, &car);
}

TEST_F(CarStateTest, ModelsAreFoundByTheirRegisteredNames) {
    CarTemplates::Register(TinyCar("Hatch Game", false));
    CarTemplates::Register(TinyCar("Hatch AI", false));
    CarTemplates::Register(TinyCar("Hatch Garage", false));
    CarState car = Car(LockType::NONE);
    car.gameModel = "Hatch Game";
    car.aiModel = "Hatch AI";
    car.garageModel = "Hatch Garage";
    car.templateName = "Hatch Net";

    // Covers the whole test: the three plain calls must log nothing, and the networked call at the
    // end adds its Info line. "Hatch Net" is never registered, which does not matter as long as
    // the car is made locally.
    dt::LogCapture log;
    dt::GameObject* game = car.InstantiateGameModel(dt::Vec3(0.0f), dt::IdentityQuat());
    dt::GameObject* ai = car.InstantiateAIModel(dt::Vec3(5.0f, 0.0f, 0.0f), dt::IdentityQuat());
    dt::GameObject* garage = car.InstantiateGarageModel(dt::Vec3(9.0f, 0.0f, 0.0f), dt::IdentityQuat());
    EXPECT_TRUE(log.Lines().empty());
    for (dt::GameObject* copy : {game, ai, garage}) {
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->GetComponent<CarStateHolder>(), nullptr);
        EXPECT_EQ(copy->GetComponent<CarStateHolder>()->state, &car);
    }
    EXPECT_NEAR(ai->transform()->position().x, 5.0f, 1e-4f);

    // Asked for the network while not in a room: logged, and made here.
    dt::GameObject* networked = car.InstantiateGameModel(dt::Vec3(0.0f), dt::IdentityQuat(), nullptr, true);
    ASSERT_NE(networked, nullptr);
    EXPECT_EQ(networked->GetComponent<CarStateHolder>()->state, &car);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "CarState: not in a room; car \"car-7\" is created locally"));
}

TEST_F(CarStateTest, AnUnregisteredModelIsAnErrorAndNoCar) {
    CarState car = Car(LockType::NONE);
    car.gameModel = "Nowhere";
    dt::LogCapture log;
    // The caller gets null and must check for it; the log names both the car and the missing
    // template.
    EXPECT_EQ(car.InstantiateGameModel(dt::Vec3(0.0f), dt::IdentityQuat()), nullptr);
    EXPECT_TRUE(log.Contains(
        LogLevel::Error, "CarState: car \"car-7\" names the template \"Nowhere\", which is not registered"));
    EXPECT_EQ(car.InstantiateAIModel(dt::Vec3(0.0f), dt::IdentityQuat()), nullptr) << "an empty name";
}

TEST_F(CarStateTest, TheRegistryRefusesNamelessTemplatesAndReplacesByName) {
    dt::LogCapture log;
    CarTemplates::Register({"", [](dt::Transform* parent) { return dt::GameObject::Create("x", parent); }});
    CarTemplates::Register({"No builder", {}});
    // One line for each refusal: a template needs a name to be found by and a builder to be of
    // use, and one lacking either is not stored.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(CarTemplates::Find("No builder"), nullptr);
    EXPECT_EQ(CarTemplates::Find(""), nullptr);

    CarTemplates::Register(TinyCar("Car", false));
    // The same name again, now with a network view. Finding the view on the copy below proves that
    // the later registration replaced the earlier one.
    CarTemplates::Register(TinyCar("Car", true));
    ASSERT_NE(CarTemplates::Find("Car"), nullptr);
    dt::GameObject* copy = dt::GameObject::Instantiate(*CarTemplates::Find("Car"));
    EXPECT_NE(copy->GetComponent<dt::NetworkView>(), nullptr);
}

}  // namespace
}  // namespace catalogue_test
