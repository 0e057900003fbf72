// InteractiveCarPart and the interaction routine: the pose timeline, repeated
// and linked interactions, zero durations, Reset and interrupted interactions.
#include "interaction/objects/InteractiveCarPart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

// Records a part's events as "start", "interact", "finish".
struct EventLog {
    std::vector<std::string> events;
    void Attach(InteractiveObject* object) {
        object->onInteractionStateChanged.AddListener(
            [this](bool on) { events.push_back(on ? "start" : "finish"); });
        object->onInteract.AddListener([this] { events.push_back("interact"); });
    }
};

class InteractiveCarPartTest : public dt::test::EngineTest {
protected:
    void TearDown() override {
        dt::Time::SetTimeScale(1.0f);
        EngineTest::TearDown();
    }
    // A door hinged under a car body: slides 1 m along x and turns 90 degrees about y.
    InteractiveCarPart* MakePart(const std::string& name, float time = 1.0f, bool move = true,
                                 bool rotate = true) {
        dt::GameObject* object = dt::GameObject::Create(name, body_ ? body_->transform() : nullptr);
        object->SetActive(false);  // fields first, then creation, as scene data does
        auto* part = object->AddComponent<InteractiveCarPart>();
        part->time = time;
        part->moveOnInteract = move;
        part->rotateOnInteract = rotate;
        part->targetLocalPosition = dt::Vec3(1.0f, 0.0f, 0.0f);
        part->targetLocalRotation = dt::Vec3(0.0f, 90.0f, 0.0f);
        object->SetActive(true);
        return part;
    }
    void MakeBody() {
        body_ = dt::GameObject::Create("Body");
        body_->transform()->SetPosition(dt::Vec3(10.0f, 0.0f, 0.0f));
    }
    // Game frames of 0.4 s: quarter-second real frames are the longest the
    // engine takes, so the time scale makes up the rest.
    void LongFrames(int count) {
        dt::Time::SetTimeScale(2.0f);
        Frames(count, 0.2f);
    }
    static float Yaw(const InteractiveCarPart* part) { return part->transform()->localEulerAngles().y; }

    dt::GameObject* body_ = nullptr;
};

TEST_F(InteractiveCarPartTest, OneSecondWithFrameOfFourTenthsStepsThroughPointFourPointEightAndOne) {
    MakeBody();
    InteractiveCarPart* part = MakePart("Door");
    EventLog log;
    log.Attach(part);

    part->Interact();
    // Start, the invert and onInteract happen inside the call.
    EXPECT_TRUE(part->IsOpened());
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "interact"}));

    // The first step comes with the frame the routine waited for; the step that
    // passes `time` is clamped; one more frame, then the finish.
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
        LongFrames(1);
        xs.push_back(part->transform()->localPosition().x);
    }
    EXPECT_NEAR(xs[0], 0.4f, 1e-5f);
    EXPECT_NEAR(xs[1], 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(xs[2], 1.0f);
    LongFrames(1);
    EXPECT_EQ(log.events.size(), 2u);
    LongFrames(1);
    EXPECT_FLOAT_EQ(part->transform()->localPosition().x, 1.0f);
    EXPECT_NEAR(Yaw(part), 90.0f, 1e-3f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "interact", "finish"}));
    // Local to the body: the world position follows the car.
    EXPECT_NEAR(part->transform()->position().x, 11.0f, 1e-5f);
}

// Durations that end in one step: a frame longer than `time`, zero, negative, NaN.
TEST_F(InteractiveCarPartTest, ShortOrDegenerateDurationsJumpToTheTargetWithoutNaN) {
    for (float time : {0.2f, 0.0f, -1.0f, std::nanf("")}) {
        SCOPED_TRACE(time);
        InteractiveCarPart* part = MakePart("Door", time);
        EventLog log;
        log.Attach(part);
        part->Interact();
        LongFrames(2);
        const dt::Vec3 p = part->transform()->localPosition();
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(part->transform()->localRotation().w));
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_NEAR(Yaw(part), 90.0f, 1e-3f);
        LongFrames(2);
        EXPECT_EQ(log.events.back(), "finish");
    }
}

TEST_F(InteractiveCarPartTest, TwoQuickInteractionsEndWhereTheyStartedInTheMatchingPose) {
    InteractiveCarPart* part = MakePart("Door");
    EventLog log;
    log.Attach(part);
    part->Interact();
    part->Interact();
    EXPECT_FALSE(part->IsOpened());
    LongFrames(10);
    EXPECT_FALSE(part->IsOpened());
    // The later routine writes last each frame and finishes last: closed pose.
    EXPECT_FLOAT_EQ(part->transform()->localPosition().x, 0.0f);
    EXPECT_NEAR(part->transform()->localRotation().w, 1.0f, 1e-5f);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"start", "interact", "start", "interact", "finish", "finish"}));
}

TEST_F(InteractiveCarPartTest, WithoutMoveFlagsTheRoutineStillRunsButNothingMoves) {
    InteractiveCarPart* part = MakePart("Window", 1.0f, false, false);
    EventLog log;
    log.Attach(part);
    part->Interact();
    LongFrames(8);
    EXPECT_TRUE(part->IsOpened());
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "interact", "finish"}));
    EXPECT_EQ(part->transform()->localPosition(), dt::Vec3(0.0f));
    EXPECT_NEAR(part->transform()->localRotation().w, 1.0f, 1e-6f);
}

TEST_F(InteractiveCarPartTest, ClosingStartsFromTheFullOpenedPoseEvenInMidMovement) {
    InteractiveCarPart* part = MakePart("Door");
    part->Interact();
    LongFrames(1);  // at 0.4 of the way
    ASSERT_NEAR(part->transform()->localPosition().x, 0.4f, 1e-5f);
    part->Interact();  // closing: starts from the opened pose, not the current one
    LongFrames(10);
    EXPECT_FALSE(part->IsOpened());
    EXPECT_FLOAT_EQ(part->transform()->localPosition().x, 0.0f);
}

TEST_F(InteractiveCarPartTest, LinkedPartsRunTheirOwnRoutinesInTheSameFrame) {
    InteractiveCarPart* trunk = MakePart("Trunk");
    InteractiveCarPart* left = MakePart("Left");
    InteractiveCarPart* right = MakePart("Right");
    trunk->linkParts = {left, right};
    EventLog trunkLog, leftLog, rightLog;
    trunkLog.Attach(trunk);
    leftLog.Attach(left);
    rightLog.Attach(right);

    trunk->Interact();
    EXPECT_TRUE(trunk->IsOpened() && left->IsOpened() && right->IsOpened());
    LongFrames(1);
    for (InteractiveCarPart* p : {trunk, left, right})
        EXPECT_NEAR(p->transform()->localPosition().x, 0.4f, 1e-5f);
    LongFrames(8);
    const std::vector<std::string> once{"start", "interact", "finish"};
    EXPECT_EQ(trunkLog.events, once);
    EXPECT_EQ(leftLog.events, once);
    EXPECT_EQ(rightLog.events, once);
}

// Bad data: A -> B -> A, a part linked to itself, and two paths to one part.
TEST_F(InteractiveCarPartTest, LinkCyclesAreRefusedWithALogLineAndEachPartIsOperatedOnce) {
    InteractiveCarPart* a = MakePart("A");
    InteractiveCarPart* b = MakePart("B");
    InteractiveCarPart* c = MakePart("C");
    InteractiveCarPart* d = MakePart("D");
    a->linkParts = {b, a};
    b->linkParts = {a, c, d};
    c->linkParts = {d};
    EventLog aLog, dLog;
    aLog.Attach(a);
    dLog.Attach(d);

    dt::LogCapture capture;
    a->Interact();
    for (InteractiveCarPart* p : {a, b, c, d}) EXPECT_TRUE(p->IsOpened()) << p->gameObject()->name();
    EXPECT_EQ(aLog.events, (std::vector<std::string>{"start", "interact"}));
    EXPECT_EQ(dLog.events, (std::vector<std::string>{"start", "interact"}));
    int warnings = 0;
    for (const auto& line : capture.Lines())
        if (line.level == dt::LogLevel::Warning && line.text.find("link cycle") != std::string::npos)
            ++warnings;
    EXPECT_GE(warnings, 1);
}

TEST_F(InteractiveCarPartTest, ResetGoesBackToTheClosedPoseSilently) {
    InteractiveCarPart* part = MakePart("Door");
    part->Interact();
    LongFrames(10);
    ASSERT_TRUE(part->IsOpened());
    EventLog log;
    log.Attach(part);
    part->Reset();
    EXPECT_FALSE(part->IsOpened());
    EXPECT_EQ(part->transform()->localPosition(), dt::Vec3(0.0f));
    EXPECT_NEAR(part->transform()->localRotation().w, 1.0f, 1e-6f);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(InteractiveCarPartTest, DisablingMidInteractionNeverReportsTheFinish) {
    InteractiveCarPart* part = MakePart("Door");
    EventLog log;
    log.Attach(part);
    part->Interact();
    LongFrames(1);
    part->SetEnabled(false);
    LongFrames(10);
    EXPECT_TRUE(part->IsOpened());
    EXPECT_NEAR(part->transform()->localPosition().x, 0.4f, 1e-5f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "interact"}));
}

}  // namespace
