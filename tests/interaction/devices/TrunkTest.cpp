/*
 * Loads cargo into the slots of a car's trunk and hands it out again, checking the parent,
 * position and colliders of the cargo along the way. TrunkController picks the slot and TrunkItem
 * holds the object: PutNext searches for a free slot, and GetCargo empties a given one towards a
 * target transform. Refusals come back as nullptr and leave the cargo where it was.
 */
#include <gtest/gtest.h>

#include "interaction/devices/Trunk.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

namespace {

class TrunkTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        dt::GameObject* car = dt::GameObject::Create("car");
        car->transform()->SetPosition(dt::Vec3(10.0f, 0.0f, 5.0f));
        trunk = car->AddComponent<TrunkController>();
        // The slots are made after the controller, so it has to look them up later than its own
        // creation. Their order here is the order in which PutNext fills them.
        for (int i = 0; i < 3; ++i) {
            dt::GameObject* o = dt::GameObject::Create("slot", car->transform());
            o->transform()->SetLocalPosition(dt::Vec3(-0.5f + 0.5f * i, 0.6f, -1.8f));
            slots[i] = o->AddComponent<TrunkItem>();
        }
    }
    // A box with a collider of its own and one on an inactive child.
    dt::GameObject* Cargo(const char* name) {
        dt::GameObject* o = dt::GameObject::Create(name);
        o->AddComponent<dt::BoxCollider>();
        dt::GameObject* handle = dt::GameObject::Create("handle", o->transform());
        handle->AddComponent<dt::SphereCollider>();
        // Colliders below inactive objects must be switched off too, or they would be live once
        // the child is activated.
        handle->SetActive(false);
        return o;
    }

    TrunkController* trunk = nullptr;
    TrunkItem* slots[3] = {};
};

TEST_F(TrunkTest, PutNextLaysCargoInTheFirstEmptyActiveSlotWithItsCollidersOff) {
    slots[0]->Put(Cargo("first"));
    dt::GameObject* box = Cargo("box");
    TrunkItem* slot = trunk->PutNext(box);
    ASSERT_EQ(slot, slots[1]);
    EXPECT_EQ(slot->item, box);
    EXPECT_EQ(box->transform()->parent(), slot->transform());
    EXPECT_NEAR(glm::distance(box->transform()->position(), slot->transform()->position()), 0.0f, 1e-5f);
    for (dt::Collider* c : box->GetComponentsInChildren<dt::Collider>(true)) EXPECT_FALSE(c->enabled());
}

TEST_F(TrunkTest, PutNextGivesNoneWhenTheActiveSlotsAreFull) {
    slots[0]->Put(Cargo("a"));
    slots[1]->Put(Cargo("b"));
    // An inactive slot drops out of Items but stays in AllItems, hence 2 and 3 below.
    slots[2]->gameObject()->SetActive(false);
    EXPECT_EQ(trunk->Items().size(), 2u);
    EXPECT_EQ(trunk->AllItems().size(), 3u);
    EXPECT_EQ(trunk->PutNext(Cargo("c")), nullptr);
    EXPECT_TRUE(slots[2]->Empty());
}

TEST_F(TrunkTest, GetCargoMovesItToTheTargetAndFreesTheSlot) {
    dt::GameObject* box = Cargo("box");
    trunk->PutNext(box);
    dt::GameObject* dock = dt::GameObject::Create("dock");
    dock->transform()->SetPosition(dt::Vec3(-3.0f, 1.0f, 2.0f));

    EXPECT_EQ(trunk->GetCargo(slots[1], dock->transform()), nullptr);  // empty slot
    // Here only the component is off, not its object; that too must block the handover and keep
    // the cargo in the slot.
    slots[0]->SetEnabled(false);
    EXPECT_EQ(trunk->GetCargo(slots[0], dock->transform()), nullptr);  // slot switched off
    EXPECT_FALSE(slots[0]->Empty());
    slots[0]->SetEnabled(true);

    EXPECT_EQ(trunk->GetCargo(slots[0], dock->transform()), box);
    EXPECT_TRUE(slots[0]->Empty());
    EXPECT_EQ(box->transform()->parent(), dock->transform());
    EXPECT_NEAR(glm::distance(box->transform()->position(), dt::Vec3(-3.0f, 1.0f, 2.0f)), 0.0f, 1e-5f);
    // Handing cargo over does not turn its colliders back on, so whoever receives it has to do
    // that if it should collide.
    EXPECT_FALSE(box->GetComponent<dt::Collider>()->enabled());
    EXPECT_EQ(slots[0]->Get(dock->transform()), nullptr);
    EXPECT_EQ(trunk->GetCargo(nullptr, dock->transform()), nullptr);
}

}  // namespace
