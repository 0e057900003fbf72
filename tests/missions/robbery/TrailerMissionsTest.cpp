// The jobs with a trailer: the ATM torn out onto a trailer and the trailer
// delivery. Coupling by the trailer's button, what shows while coupled, the
// pay, and the trailer and machine parked back at every end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "missions/robbery/StealingATM.h"
#include "missions/robbery/TrailerTransportation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/missions/robbery/RobberyFixture.h"
#include "vehicle/trailer/TrailerConnection.h"
#include "vehicle/trailer/TrailerInteractiveThumb.h"

namespace robbery_test {
namespace {

// Serves both as the layer of the car and hitch and, shifted into a bit mask, as the layer the
// coupling button looks for. The two uses must agree or the button finds no car.
constexpr int kCarLayer = 9;

class TrailerJobsTest : public RobberyTest {
protected:
    // The player's car with a hitch at its back, at the origin facing +Z.
    Car MakeTowingCar() {
        dt::GameObject* ground = dt::GameObject::Create("Ground");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
        ground->transform()->SetPosition(dt::Vec3(0.0f, -0.5f, 0.0f));
        ground->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(200.0f, 1.0f, 200.0f));
        Car car = MakeCar("Player car", 2);
        car.object->SetLayer(kCarLayer);
        car.object->transform()->SetPosition(dt::Vec3(0.0f, 0.5f, 0.0f));
        car.object->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.7f, 0.6f, 4.0f));
        auto* body = car.object->AddComponent<dt::Rigidbody>();
        body->SetKinematic(true);  // the tests move it by hand
        dt::GameObject* hitch = dt::GameObject::Create("Hitch", car.object->transform());
        hitch->SetLayer(kCarLayer);
        // The car's box ends at z = -2.0, so the hitch sits 0.3 behind it, clear of the bodywork.
        hitch->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.0f, -2.3f));
        hitch->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.1f));
        hitch->AddComponent<TrailerConnection>();
        Drive(car);
        return car;
    }
    // A trailer parked at `at` facing +Z, its button a child.
    static Trailer* MakeTrailer(dt::Transform* parent, const dt::Vec3& at) {
        dt::GameObject* root = dt::GameObject::Create("Trailer", parent);
        // Assembled while inactive, so the trailer starts with its body, joint and button in
        // place. When the job's root is inactive too, the trailer really comes alive only once
        // that root is switched on.
        root->SetActive(false);
        root->transform()->SetPosition(at);
        auto* box = root->AddComponent<dt::BoxCollider>();
        box->SetSize(dt::Vec3(1.6f, 0.5f, 2.6f));
        // The root's origin is the coupling end, not the middle: the box runs from z = -3.3 to
        // -0.7 behind it, and from y = 0 to 0.5, so the origin is level with its underside.
        box->SetCenter(dt::Vec3(0.0f, 0.25f, -2.0f));
        root->AddComponent<dt::Rigidbody>()->SetMass(300.0f);
        root->AddComponent<dt::ConfigurableJoint>();
        auto* trailer = root->AddComponent<Trailer>();
        dt::GameObject* button = dt::GameObject::Create("Coupling", root->transform());
        auto* thumb = button->AddComponent<TrailerInteractiveThumb>();
        // A mask, not a layer number: layer 9 becomes bit 9, that is 512.
        thumb->carLayer = 1u << kCarLayer;
        // Wide enough for both jobs. The ATM job's trailer root stands about 3.3 from the hitch,
        // the delivery's about 0.5.
        thumb->distance = 6.0f;
        root->SetActive(true);
        return trailer;
    }
    // `true` includes inactive objects, which matters because the button is hidden outside the job
    // and the tests ask for it then.
    static TrailerInteractiveThumb* Button(Trailer* t) {
        return t->gameObject()->GetComponentInChildren<TrailerInteractiveThumb>(true);
    }
    // A marker that is not on its way out (a replaced one goes at the end of the frame).
    static bool Targeted(const dt::GameObject* o) {
        if (!o) return false;
        for (const CameraTarget* t : o->GetComponents<CameraTarget>())
            if (!t->isDestroying()) return true;
        return false;
    }
    // Straight-line distance in world units; callers choose the tolerance, tight for things placed
    // directly and looser for a body that physics may settle.
    static float Distance(const dt::Vec3& a, const dt::Vec3& b) { return glm::length(a - b); }
};

// ---- the ATM on a trailer

class AtmTheftTest : public TrailerJobsTest {
protected:
    // Raw pointers to the parts a test pokes at. `container` is the spot on the trailer that
    // becomes the machine's parent once it is loaded.
    struct Built {
        StealingATM* mission;
        Trailer* trailer;
        InteractiveObject* atm;
        dt::GameObject* atmThumb;
        dt::Transform* container;
        dt::GameObject* destination;
    };
    Built MakeJob() {
        Built b{};
        dt::GameObject* root = dt::GameObject::Create("ATM job");
        // The root stays inactive until every field below is set, so the mission starts up with
        // its trailer, machine and drop already assigned.
        root->SetActive(false);
        b.trailer = MakeTrailer(root->transform(), dt::Vec3(3.0f, 0.05f, -1.0f));
        dt::GameObject* spot = dt::GameObject::Create("ATM spot", b.trailer->transform());
        // The middle of the trailer's top face: its box is centred at z = -2.0 and ends at y =
        // 0.5. As a child of the trailer, the spot moves with it.
        spot->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.5f, -2.0f));
        b.container = spot->transform();
        dt::GameObject* machine = dt::GameObject::Create("ATM", root->transform());
        machine->transform()->SetPosition(dt::Vec3(-3.0f, 0.8f, -6.0f));
        b.atmThumb = dt::GameObject::Create("Tear out", machine->transform());
        b.atmThumb->AddComponent<InteractiveButtonThumb>();
        b.atm = machine->AddComponent<InteractiveObject>();
        b.atm->time = 0.1f;
        b.destination = dt::GameObject::Create("Drop", root->transform());
        b.mission = root->AddComponent<StealingATM>();
        b.mission->missionID = "atm_theft";
        b.mission->trailer = b.trailer;
        b.mission->atm = b.atm;
        b.mission->stealedAtmContainer = b.container;
        b.mission->endTrigger = b.destination;
        // The clock must not run while the player is still coupling; the test expects it to start
        // when the machine is loaded.
        b.mission->startTimerAtStart = false;
        b.mission->missionTime = 120.0f;
        root->SetActive(true);
        return b;
    }
};

// Follows a whole job: offered, started, coupled, loaded, uncoupled and recoupled on the way,
// paid, and put back. The marker is checked at the steps where it moves, since it should point at
// the next thing to do.
TEST_F(AtmTheftTest, TheMachineRidesOnTheCoupledTrailerToTheDropAndBothGoBackAfterThePay) {
    Car car = MakeTowingCar();
    Built b = MakeJob();
    // The home positions are read after two frames, so they are those of a trailer and machine
    // that have already started up.
    Frames(2);
    const dt::Vec3 trailerHome = b.trailer->transform()->position();
    const dt::Vec3 atmHome = b.atm->transform()->position();
    EXPECT_TRUE(b.atm->gameObject()->activeSelf());
    EXPECT_FALSE(Button(b.trailer)->gameObject()->activeSelf()) << "no coupling outside the job";

    b.mission->StartMission();
    EXPECT_TRUE(Button(b.trailer)->gameObject()->activeSelf());
    EXPECT_FALSE(b.atmThumb->activeSelf());
    EXPECT_FALSE(b.destination->activeSelf());
    EXPECT_TRUE(Targeted(b.trailer->gameObject()));

    // Called directly because the thumb that would lead here is still hidden; the mission itself
    // must refuse the machine while nothing is coupled.
    b.mission->OnAtmInteract();  // not coupled yet
    EXPECT_FALSE(b.mission->IsAtmInTrailer());

    // The button toggles: the same call couples now, uncouples further down and then couples
    // again.
    Button(b.trailer)->OnInteract();
    ASSERT_TRUE(b.trailer->IsConnected());
    EXPECT_TRUE(b.atmThumb->activeSelf());
    EXPECT_TRUE(Targeted(b.atm->gameObject()));
    EXPECT_FALSE(Targeted(b.trailer->gameObject())) << "the marker moved on";
    EXPECT_FALSE(b.mission->IsTimerActive());

    // No frames run before the checks, so the loading has to be complete when Interact returns.
    b.atm->Interact();
    EXPECT_TRUE(b.mission->IsAtmInTrailer());
    EXPECT_EQ(b.atm->transform()->parent(), b.container);
    EXPECT_LT(Distance(b.atm->transform()->position(), b.container->position()), 1e-4f);
    EXPECT_FALSE(b.atmThumb->activeSelf());
    EXPECT_TRUE(b.destination->activeSelf());
    EXPECT_TRUE(Targeted(b.destination));
    EXPECT_TRUE(b.mission->IsTimerActive());

    // Uncoupled on the way: the drop goes and the marker points at the trailer again.
    Button(b.trailer)->OnInteract();
    EXPECT_FALSE(b.destination->activeSelf());
    EXPECT_TRUE(Targeted(b.trailer->gameObject()));
    Button(b.trailer)->OnInteract();
    EXPECT_TRUE(b.destination->activeSelf());

    // Finished while still coupled, so the mission has to release the trailer itself before
    // parking it.
    b.mission->FinishMission(true);
    // MakeJob sets no reward; the amount comes from the mission class, and the account held
    // nothing before.
    EXPECT_EQ(account->Money(), 4000);
    EXPECT_FALSE(b.trailer->IsConnected());
    EXPECT_EQ(b.trailer->transform()->parent(), b.mission->transform());
    // Just under half a second of physics. A trailer put back with speed left over would drift out
    // of the 0.05 tolerance by then.
    Frames(30);
    EXPECT_LT(Distance(b.trailer->transform()->position(), trailerHome), 0.05f) << "parked back, not slid";
    EXPECT_EQ(b.atm->transform()->parent(), b.mission->transform());
    EXPECT_LT(Distance(b.atm->transform()->position(), atmHome), 1e-4f);
    EXPECT_FALSE(b.atm->gameObject()->activeSelf()) << "no machine while the job is locked";
    EXPECT_FALSE(b.destination->activeSelf());
    EXPECT_FALSE(Button(b.trailer)->gameObject()->activeSelf());
    // A second finish must find the mission already ended and leave the account alone.
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 4000) << "paid once";
}

// The reverse of the case above: the trailer has been left uncoupled with the machine aboard, so
// the clean-up cannot rely on a coupling being there to undo.
TEST_F(AtmTheftTest, GivingUpWithTheTrailerUncoupledStillParksTrailerAndMachine) {
    Car car = MakeTowingCar();
    Built b = MakeJob();
    Frames(2);
    const dt::Vec3 trailerHome = b.trailer->transform()->position();
    b.mission->StartMission();
    Button(b.trailer)->OnInteract();
    b.atm->Interact();
    Button(b.trailer)->OnInteract();
    // About 28 units away, far beyond the button's reach of 6, so parking must not depend on the
    // car being near.
    car.object->transform()->SetPosition(dt::Vec3(20.0f, 0.5f, 20.0f));
    Frames(2);
    b.mission->FinishMission(false);
    EXPECT_EQ(account->Money(), 0);
    Frames(30);
    EXPECT_LT(Distance(b.trailer->transform()->position(), trailerHome), 0.05f);
    EXPECT_EQ(b.atm->transform()->parent(), b.mission->transform());
    EXPECT_EQ(ends, std::vector<std::string>{"atm_theft failed"});
}

// ---- the trailer delivery

class TrailerDeliveryTest : public TrailerJobsTest {
protected:
    struct Built {
        TrailerTransportation* mission;
        Trailer* trailer;
        dt::GameObject* destination;
    };
    // Unlike the ATM job, this leaves `startTimerAtStart` as the mission class has it; the time
    // limit is the only thing that differs between tests.
    Built MakeJob(float seconds) {
        Built b{};
        dt::GameObject* root = dt::GameObject::Create("Trailer job");
        root->SetActive(false);
        // The trailer's origin lies 0.1 behind the hitch's centre at z = -2.3, so the car can
        // couple without moving.
        b.trailer = MakeTrailer(root->transform(), dt::Vec3(0.0f, 0.05f, -2.4f));
        b.destination = dt::GameObject::Create("Depot", root->transform());
        b.mission = root->AddComponent<TrailerTransportation>();
        b.mission->missionID = "trailer_job";
        b.mission->trailer = b.trailer;
        b.mission->endTrigger = b.destination;
        b.mission->missionTime = seconds;
        root->SetActive(true);
        return b;
    }
};

// Checks that the depot and the marker follow the coupling in both directions, and that the body
// is frozen only while the job is on offer.
TEST_F(TrailerDeliveryTest, TheDepotShowsWhileCoupledAndTheDeliveryPaysOnceAndParksTheTrailer) {
    Car car = MakeTowingCar();
    Built b = MakeJob(120.0f);
    Frames(2);
    const dt::Vec3 home = b.trailer->transform()->position();
    dt::Rigidbody* body = b.trailer->rigid.get();
    EXPECT_TRUE(body->isKinematic()) << "parked while offered";
    EXPECT_FALSE(Button(b.trailer)->gameObject()->activeSelf());

    b.mission->StartMission();
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(Button(b.trailer)->gameObject()->activeSelf());
    EXPECT_FALSE(b.destination->activeSelf());
    // Here the marker sits on the button's object, whereas the ATM job marks the trailer itself.
    EXPECT_TRUE(Targeted(Button(b.trailer)->gameObject()));

    Button(b.trailer)->OnInteract();
    ASSERT_TRUE(b.trailer->IsConnected());
    EXPECT_TRUE(b.destination->activeSelf());
    EXPECT_TRUE(Targeted(b.destination));
    EXPECT_FALSE(Targeted(Button(b.trailer)->gameObject()));
    Button(b.trailer)->OnInteract();
    EXPECT_FALSE(b.destination->activeSelf());
    EXPECT_TRUE(Targeted(Button(b.trailer)->gameObject()));
    Button(b.trailer)->OnInteract();

    // Two finishes in a row with no frame between them; only the first may pay.
    b.mission->FinishMission(true);
    b.mission->FinishMission(true);
    EXPECT_EQ(account->Money(), 1000);
    EXPECT_FALSE(b.trailer->IsConnected());
    EXPECT_FALSE(b.trailer->gameObject()->activeSelf()) << "gone while locked";
    // Compared without running frames, so the tolerance can be tight: the trailer is set straight
    // back to its place.
    EXPECT_LT(Distance(b.trailer->transform()->position(), home), 1e-3f);
    EXPECT_EQ(b.trailer->transform()->parent(), b.mission->transform());
}

// Nothing here calls FinishMission: the failure has to come from the mission's own timer, with the
// trailer still coupled.
TEST_F(TrailerDeliveryTest, RunningOutOfTimeFailsUncouplesAndPaysNothing) {
    Car car = MakeTowingCar();
    Built b = MakeJob(3.0f);
    Frames(2);
    b.mission->StartMission();
    Button(b.trailer)->OnInteract();
    ASSERT_TRUE(b.trailer->IsConnected());
    // One second past the 3 s limit, which leaves room for the frame in which the timer runs out.
    Seconds(4.0);
    EXPECT_FALSE(b.mission->Started());
    EXPECT_EQ(ends, std::vector<std::string>{"trailer_job failed"});
    EXPECT_EQ(account->Money(), 0);
    EXPECT_FALSE(b.trailer->IsConnected());
    // A coupling is recorded at both ends, so the hitch has to be freed as well as the trailer.
    EXPECT_FALSE(car.object->GetComponentInChildren<TrailerConnection>()->IsTrailerConnected());
}

}  // namespace
}  // namespace robbery_test
