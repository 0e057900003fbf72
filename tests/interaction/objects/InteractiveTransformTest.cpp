// InteractiveTransform, the wiper's sweep cycle and the automatic opener.
#include "interaction/objects/InteractiveTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/objects/InteractiveTransformOpener.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

namespace {

// Exercises parts that turn between two poses over time, alone and under two drivers: a wiper that
// repeats its sweep and a trigger volume that opens gates. Make builds each part with a 60 degree
// turn about z, Interact flips its state at once, and the frames that follow carry out the
// movement. Checks on IsOpened can therefore come right after a call, while checks on the pose
// need enough frames first.
class InteractiveTransformTest : public dt::test::PhysicsTest {
protected:
    // T lets the wiper share this setup. The object stays inactive until its fields are set, so
    // that activation finds the final duration and target.
    template <class T = InteractiveTransform>
    T* Make(const std::string& name, float time) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->SetActive(false);
        auto* t = object->AddComponent<T>();
        t->time = time;
        t->rotateOnInteract = true;
        t->targetLocalRotation = dt::Vec3(0.0f, 0.0f, 60.0f);
        object->SetActive(true);
        return t;
    }
    static constexpr float kFrame = 0.1f;
};

// The wiper's sweeps as the state events show them ("out", "back", "rest").
struct SweepLog {
    std::vector<std::string> sweeps;
    // The listener keeps a pointer to this log, so the log must stay in place while the wiper can
    // raise events. Only starts are recorded; the end of a sweep adds nothing.
    void Attach(CarWiper* wiper) {
        wiper->onInteractionStateChanged.AddListener([this, wiper](bool on) {
            // Told before the state inverts: closed now means sweeping out.
            if (on) sweeps.push_back(wiper->IsOpened() ? "back" : "out");
        });
    }
};

TEST_F(InteractiveTransformTest, OpensAndClosesBetweenTheCapturedAndTheTargetPose) {
    auto* barrier = Make("Barrier", 0.3f);
    barrier->Interact();
    EXPECT_TRUE(barrier->IsOpened());
    // The 0.3 s movement takes about three frames of 0.1 s; six leave room for it to finish.
    Frames(6, kFrame);
    EXPECT_NEAR(barrier->transform()->localEulerAngles().z, 60.0f, 1e-3f);
    barrier->Interact();
    Frames(6, kFrame);
    EXPECT_FALSE(barrier->IsOpened());
    EXPECT_NEAR(barrier->transform()->localRotation().w, 1.0f, 1e-5f);
}

TEST_F(InteractiveTransformTest, WiperSweepsOutAndBackThenAgainAfterTheCycleDelay) {
    auto* wiper = Make<CarWiper>("Wiper", 0.3f);
    wiper->cycleDelay = 0.2f;
    SweepLog log;
    log.Attach(wiper);
    wiper->Interact();
    EXPECT_TRUE(wiper->IsActive());
    Frames(30, kFrame);  // 3 s: several full cycles
    // A cycle takes at least 0.3 s out, 0.3 s back and 0.2 s of delay, 0.8 s in all, so 3 s hold
    // more than three cycles. Asking for four sweeps leaves slack for frames spent between steps.
    ASSERT_GE(log.sweeps.size(), 4u);
    for (std::size_t i = 0; i < log.sweeps.size(); ++i) EXPECT_EQ(log.sweeps[i], i % 2 == 0 ? "out" : "back");
}

TEST_F(InteractiveTransformTest, WiperSwitchedOffDuringTheOutwardSweepReturnsAndRests) {
    auto* wiper = Make<CarWiper>("Wiper", 0.3f);
    SweepLog log;
    log.Attach(wiper);
    wiper->Interact();
    // Two frames are 0.2 s of a 0.3 s sweep, so the wiper is still on its way out.
    Frames(2, kFrame);
    wiper->Interact();  // off, mid-sweep
    EXPECT_FALSE(wiper->IsActive());
    Frames(30, kFrame);
    // The sweep under way is followed by one return and no third sweep, though 3 s would have had
    // room for more.
    EXPECT_EQ(log.sweeps, (std::vector<std::string>{"out", "back"}));
    EXPECT_FALSE(wiper->IsOpened());
    EXPECT_NEAR(wiper->transform()->localRotation().w, 1.0f, 1e-5f);
}

class OpenerTest : public InteractiveTransformTest {
protected:
    // The opener's volume with two gates; colliders are handed to it directly.
    InteractiveTransformOpener* MakeOpener(std::uint32_t mask) {
        // Each call replaces both gates, so a test that calls this in a loop checks fresh, closed
        // ones every time.
        gateA_ = Make("GateA", 0.2f);
        gateB_ = Make("GateB", 0.2f);
        dt::GameObject* zone = dt::GameObject::Create("Zone");
        zone->SetActive(false);
        zone->AddComponent<dt::BoxCollider>();
        auto* opener = zone->AddComponent<InteractiveTransformOpener>();
        opener->transforms = {gateA_, gateB_};
        opener->mask = mask;
        zone->SetActive(true);
        return opener;
    }
    dt::Collider* MakeVisitor(const std::string& name, int layer) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->SetLayer(layer);
        return object->AddComponent<dt::BoxCollider>();
    }
    InteractiveTransform* gateA_ = nullptr;
    InteractiveTransform* gateB_ = nullptr;
};

TEST_F(OpenerTest, MatchingLayerOpensOnEnterAndTheFirstToLeaveCloses) {
    // Layer n matches bit n of the mask, so bit 8 lets in visitors on layer 8.
    InteractiveTransformOpener* opener = MakeOpener(1u << 8);
    dt::Collider* car = MakeVisitor("Car", 8);
    dt::Collider* second = MakeVisitor("Second", 8);
    // Interact toggles, so an opener that called it without looking at the state would close this
    // gate.
    gateB_->Interact();  // already open: left as it is on entry
    Frames(5, kFrame);

    opener->OnTriggerEnter(*car);
    EXPECT_TRUE(gateA_->IsOpened());
    EXPECT_TRUE(gateB_->IsOpened());
    opener->OnTriggerEnter(*second);
    EXPECT_TRUE(gateA_->IsOpened());  // not toggled back
    Frames(5, kFrame);

    opener->OnTriggerExit(*car);  // no count kept: the other is still inside
    EXPECT_FALSE(gateA_->IsOpened());
    EXPECT_FALSE(gateB_->IsOpened());
}

TEST_F(OpenerTest, OtherLayersAndAnEmptyMaskOpenNothing) {
    for (std::uint32_t mask : {1u << 8, 0u}) {
        SCOPED_TRACE(mask);
        InteractiveTransformOpener* opener = MakeOpener(mask);
        // Against the mask for layer 8 the visitor is on layer 3; against the empty mask it is on
        // layer 8, which the first mask would have accepted.
        dt::Collider* stranger = MakeVisitor("Stranger", mask ? 3 : 8);
        opener->OnTriggerEnter(*stranger);
        EXPECT_FALSE(gateA_->IsOpened());
        EXPECT_FALSE(gateB_->IsOpened());
    }
}

}  // namespace
