/*
 * Checks a pool that hands out copies of a template and takes a copy's own active flag as the sign
 * of whether it is in use. A caller returns a copy simply by deactivating it, and the next
 * GetObject gives it out again, still inactive. When no copy is free, the pool builds a new one,
 * which comes out active. The list instantiatedObjects is the pool's memory: destroyed copies drop
 * out of it, and Clear empties it without touching the objects.
 */
#include "core/behaviours/TemplatePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"

using namespace drivetown;

namespace {

// Makes a template whose builder creates an empty object of the given name. When a counter is
// passed, each build raises it, so the integer must outlive the template and its copies.
dt::Template Named(std::string name, int* built = nullptr) {
    return {name, [name, built](dt::Transform* parent) {
                if (built) ++*built;
                return dt::GameObject::Create(name, parent);
            }};
}

class TemplatePoolTest : public BehaviourTest {};

TEST_F(TemplatePoolTest, ReusesACopyOnceItIsDeactivated) {
    int built = 0;
    TemplatePool pool(Named("Coin", &built));
    dt::GameObject* first = pool.GetObject();
    dt::GameObject* second = pool.GetObject();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->name(), "Coin");

    first->SetActive(false);
    EXPECT_EQ(pool.GetObject(), first);
    EXPECT_FALSE(first->activeSelf());  // handed out as it is; the caller activates it
    // Three requests but two builds: the third was served by the returned copy.
    EXPECT_EQ(built, 2);
    EXPECT_EQ(pool.instantiatedObjects.size(), 2u);
}

TEST_F(TemplatePoolTest, CopyInsideAnInactiveParentIsStillInUse) {
    TemplatePool pool(Named("Passenger"));
    dt::GameObject* copy = pool.GetObject();
    dt::GameObject* bus = dt::GameObject::Create("Bus");
    // The parent makes the copy inactive in the scene without changing the copy's own flag, which
    // is what the pool goes by.
    copy->transform()->SetParent(bus->transform());
    bus->SetActive(false);  // the copy's own flag is still on
    EXPECT_NE(pool.GetObject(), copy);
}

TEST_F(TemplatePoolTest, CopyDestroyedElsewhereIsSkippedAndDropped) {
    TemplatePool pool(Named("Pedestrian"));
    dt::GameObject* first = pool.GetObject();
    dt::GameObject* second = pool.GetObject();
    first->SetActive(false);
    // Both copies are free, so only the pending destruction can make the pool pass over the first
    // one.
    second->SetActive(false);
    dt::GameObject::Destroy(first);  // still there until the end of the frame
    EXPECT_EQ(pool.GetObject(), second);
    EXPECT_EQ(pool.instantiatedObjects.size(), 1u);

    Frames(1);
    dt::GameObject::Destroy(second);
    Frames(1);  // gone now
    dt::GameObject* fresh = pool.GetObject();
    ASSERT_NE(fresh, nullptr);
    // A new copy comes out active, unlike a reused one, so this also tells that nothing old was
    // handed out.
    EXPECT_TRUE(fresh->activeSelf());
    ASSERT_EQ(pool.instantiatedObjects.size(), 1u);
    // The entry of the destroyed copy is gone and the new one has taken its place.
    EXPECT_EQ(pool.instantiatedObjects[0].get(), fresh);
}

TEST_F(TemplatePoolTest, ClearForgetsWithoutDestroying) {
    TemplatePool pool(Named("Cone"));
    dt::GameObject* copy = pool.GetObject();
    copy->SetActive(false);
    pool.Clear();
    EXPECT_NE(pool.GetObject(), copy);
    Frames(1);
    EXPECT_EQ(copy->name(), "Cone");  // still alive (the sanitizer build would catch a deleted one)
    // The forgotten copy and the one built after Clear are the two objects.
    EXPECT_EQ(dt::Engine::Instance().objectCount(), 2);
}

TEST_F(TemplatePoolTest, PoolArrayKeepsTheOrderOfTheTemplates) {
    std::vector<TemplatePool> pools =
        TemplatePool::CreatePoolArray({Named("Car"), Named("Truck"), Named("Bus")});
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(pools[0].GetObject()->name(), "Car");
    EXPECT_EQ(pools[1].GetObject()->name(), "Truck");
    EXPECT_EQ(pools[2].GetObject()->name(), "Bus");
}

TEST_F(TemplatePoolTest, TemplateThatBuildsNothingGivesNoCopy) {
    dt::LogCapture log;
    // The template has a name but no builder, so the pool returns null, logs it and adds no empty
    // entry to its list.
    TemplatePool pool(dt::Template{"Broken", nullptr});
    EXPECT_EQ(pool.GetObject(), nullptr);
    EXPECT_TRUE(pool.instantiatedObjects.empty());
    EXPECT_FALSE(log.Lines().empty());
}

}  // namespace
