// The networked car's body and wheels: what the owner puts in the stream for
// each field width, what a replica refuses, how it moves, and how a freshly
// created car is set up for its owner and for the others (against a room
// server on loopback).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "interaction/devices/CarLights.h"
#include "online/ProfileHolder.h"
#include "online/car/NetworkCarController.h"
#include "online/car/NetworkConditionManager.h"
#include "online/car/NetworkObject.h"
#include "online/car/NetworkTransform.h"
#include "online/car/NetworkUtility.h"
#include "online/car/NetworkWheels.h"
#include "platform/bitpack/PackingSettings.h"
#include "platform/engine/LogCapture.h"
#include "platform/net/NetSystem.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerHarness.h"

using namespace drivetown;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Base fixture for tests that run components by hand, with no server. Packing() installs the
// quantizer the buffers are sized by, Car() builds a car with body, wheels and record, and Write()
// and Read() pass one component's items from an owner to a replica.
class NetworkCarTest : public dt::test::EngineTest {
protected:
    // The scene's packing settings with entry 0 as given.
    void Packing(dt::FloatQuantizerSettings entry) {
        // The list is filled in after the component has been added, so OnCreate is called by hand
        // afterwards to work from the entry as it now stands. Instance() then gives the tests this
        // object.
        auto* settings = dt::GameObject::Create("Packing")->AddComponent<dt::PackingSettings>();
        settings->floatQuantizers = {entry};
        settings->OnCreate();
    }
    // A car that is not networked: its components stream when called by hand.
    dt::GameObject* Car(const char* name = "Car") {
        dt::GameObject* car = dt::GameObject::Create(name);
        car->AddComponent<dt::NetworkView>();
        car->AddComponent<NetworkConditionManager>();
        car->AddComponent<NetworkCarController>();
        auto* wheels = car->AddComponent<NetworkWheels>();
        // Index 0 and 1 are the front pair (z = 1.3) and odd indices sit at positive x, so wheels
        // run front left, front right, rear left, rear right. For example i = 3 gives (0.8, -0.3,
        // -1.3). The tests that pick wheels[0] and wheels[1] rely on this order.
        for (std::size_t i = 0; i < 4; ++i) {
            dt::GameObject* w = dt::GameObject::Create("Wheel " + std::to_string(i), car->transform());
            w->transform()->SetLocalPosition(dt::Vec3(i % 2 ? 0.8f : -0.8f, -0.3f, i < 2 ? 1.3f : -1.3f));
            wheels->wheels[i] = w;
        }
        return car;
    }
    // One method, OnSerializeView, serves both directions: a stream built empty collects what the
    // component writes, while one built from items, as in Read, hands them to the component. The
    // message info is left at its default, so no sender is given.
    static dt::NetArgs Write(dt::NetworkObserved& component) {
        dt::NetStream stream;
        component.OnSerializeView(stream, {});
        return stream.items();
    }
    // Takes the items by value and moves them into the stream, so a caller can read the same list
    // again or keep it in a const table.
    static void Read(dt::NetworkObserved& component, dt::NetArgs items) {
        dt::NetStream stream(std::move(items));
        component.OnSerializeView(stream, {});
    }
};

// Stream items of the owner, byte for byte, for each width of entry 0, and the
// replica's reading of them.
TEST_F(NetworkCarTest, StreamCarriesTheBuffersAtTheirSizes) {
    // The sizes follow from the width n. With n = 11 the body takes 97 + 77 = 174 bits, so 22
    // bytes, and the wheels 1 + 198 = 199 bits, so 25. With n = 1 the body's 104 bits fill 13
    // bytes exactly, which covers the case where nothing is rounded up.
    struct Case {
        dt::FloatQuantizerSettings entry;
        int n;
        std::size_t body, wheels;  // ceil((97 + 7N) / 8), ceil((1 + 18N) / 8)
    };
    // The width is what the number of steps in the range needs: 200 / 0.01 = 20000 steps take 15
    // bits, because 14 bits reach only 16384. The entries run from a single bit up to the full 32,
    // where a shift or mask error in the packing would show.
    const Case cases[] = {{{0.0f, 1.0f, 1.0f}, 1, 13, 3},
                          {{-1.0f, 1.0f, 0.001f}, 11, 22, 25},
                          {{-100.0f, 100.0f, 0.01f}, 15, 26, 34},
                          {{0.0f, 4.0e9f, 1.0f}, 32, 41, 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Packing(c.entry);
        const dt::FloatQuantizer* q = dt::PackingSettings::Instance()->Quantizer(0);
        ASSERT_NE(q, nullptr);
        // The byte counts of the case hold only for this width, so a different one ends the test
        // here instead of failing every size below.
        ASSERT_EQ(q->bits(), c.n);

        dt::GameObject* owner = Car("Owner");
        // All three coordinates are multiples of 1/8 and so exact as floats, which lets the checks
        // below compare with equality instead of a tolerance.
        owner->transform()->SetPosition(dt::Vec3(812.25f, 3.5f, -97.125f));
        auto* body = owner->GetComponent<NetworkCarController>();
        const dt::NetArgs items = Write(*body);
        ASSERT_EQ(items.size(), 2u);
        const Bytes* bytes = items[0].Get<dt::NetBytes>();
        const std::int32_t* size = items[1].Get<std::int32_t>();
        ASSERT_TRUE(bytes && size);
        EXPECT_EQ(bytes->size(), c.body);
        EXPECT_EQ(*size, static_cast<std::int32_t>(c.body));
        dt::BitPacker packer;
        // Only the position is filled in. The byte comparison therefore also requires the
        // component to write default values for the rest of the state of a car that has neither
        // moved nor turned.
        dt::CarBodyState expected;
        expected.position = owner->transform()->position();
        EXPECT_EQ(*bytes, *dt::WriteCarBody(packer, *q, expected));
        // The position leads the buffer as raw floats, so x is its first four bytes. memcpy reads
        // them without any demand on the alignment of the byte vector.
        float x = 0.0f;
        std::memcpy(&x, bytes->data(), 4);
        EXPECT_EQ(x, 812.25f);

        auto* wheels = owner->GetComponent<NetworkWheels>();
        const dt::NetArgs wheelItems = Write(*wheels);
        ASSERT_EQ(wheelItems.size(), 2u);
        ASSERT_TRUE(wheelItems[0].Get<dt::NetBytes>());
        EXPECT_EQ(wheelItems[0].Get<dt::NetBytes>()->size(), c.wheels);
        EXPECT_EQ(*wheelItems[1].Get<std::int32_t>(), static_cast<std::int32_t>(c.wheels));
        // The expected bytes come from the same packing function, so this compares the component
        // with the packer, while the size check above holds both to a fixed number.
        EXPECT_EQ(*wheelItems[0].Get<dt::NetBytes>(), *dt::WriteCarWheels(packer, *q, wheels->Current()));

        dt::GameObject* replica = Car("Replica");
        auto* replicaBody = replica->GetComponent<NetworkCarController>();
        Read(*replicaBody, items);
        EXPECT_EQ(replicaBody->selfPos, dt::Vec3(812.25f, 3.5f, -97.125f)) << "raw floats are exact";
        EXPECT_EQ(replicaBody->packedSize, static_cast<std::int32_t>(c.body));
        EXPECT_EQ(replicaBody->refusedUpdates(), 0);
        dt::GameObject::Destroy(owner);
        dt::GameObject::Destroy(replica);
        // The next round finds its quantizer through Instance() again, so this round's settings
        // object has to go before Packing() creates another. The frame run afterwards lets the
        // destruction finish first.
        dt::GameObject::Destroy(dt::PackingSettings::Instance()->gameObject());
        Frames(1);
    }
}

// Bytes of a car body buffer at the width of entry 0, with `edit` applied.
Bytes BodyBytes(const dt::FloatQuantizer& q, const dt::CarBodyState& state) {
    // The packer is local, so the bytes are returned by value. The result is dereferenced without
    // a check, so the state passed in must be one that WriteCarBody can pack.
    dt::BitPacker packer;
    return *dt::WriteCarBody(packer, q, state);
}

// Each malformed update must leave the last good pose in place, raise the refusal count by exactly
// one and log one warning. All cases go to the same replica, so one that damaged its state would
// also show in those after it.
TEST_F(NetworkCarTest, MalformedUpdatesAreDroppedWithOneLineEach) {
    Packing({-100.0f, 100.0f, 0.01f});
    const dt::FloatQuantizer& q = *dt::PackingSettings::Instance()->Quantizer(0);
    dt::GameObject* replica = Car();
    auto* body = replica->GetComponent<NetworkCarController>();
    dt::CarBodyState good;
    good.position = dt::Vec3(1.0f, 2.0f, 3.0f);
    // A good update comes first so that the kept position, (1, 2, 3), differs from a fresh
    // component's. Otherwise a refusal that reset the position could pass unnoticed. At 15 bits a
    // body is 97 + 105 = 202 bits, hence the length of 26.
    Read(*body, {dt::NetValue(BodyBytes(q, good)), dt::NetValue(std::int32_t{26})});
    ASSERT_EQ(body->selfPos, good.position);

    Bytes nanPosition = BodyBytes(q, good);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Offset 4 is the y coordinate. x stays finite, so a check of the first float alone would let
    // this buffer through.
    std::memcpy(nanPosition.data() + 4, &nan, 4);
    Bytes markerMoved = BodyBytes(q, good);
    // Of the 202 bits, 200 fill the first 25 bytes, so the marker that ends the data falls in the
    // last byte. Overwriting that byte keeps the length at 26, which means the length checks pass
    // and the marker itself has to give the buffer away.
    markerMoved.back() = 0x80;
    dt::CarBodyState zeroRotation = good;
    // A quaternion of length zero names no rotation and cannot be normalised, yet its buffer has
    // the right size and finite values.
    zeroRotation.rotation = dt::Quat(0.0f, 0.0f, 0.0f, 0.0f);
    const Bytes valid = BodyBytes(q, good);
    // This buffer is sent with the length 27, which agrees with its bytes. Only a comparison with
    // the size expected for the quantizer's width can refuse it, unlike the case where the length
    // says 25 for 26 bytes.
    Bytes longer = valid;
    longer.push_back(1);

    struct Case {
        const char* what;
        dt::NetArgs items;
    };
    const Case cases[] = {
        {"a NaN position", {dt::NetValue(nanPosition), dt::NetValue(std::int32_t{26})}},
        {"a length that is not its bytes'", {dt::NetValue(valid), dt::NetValue(std::int32_t{25})}},
        {"a buffer one byte long", {dt::NetValue(longer), dt::NetValue(std::int32_t{27})}},
        {"an end marker out of place", {dt::NetValue(markerMoved), dt::NetValue(std::int32_t{26})}},
        {"a zero rotation", {dt::NetValue(BodyBytes(q, zeroRotation)), dt::NetValue(std::int32_t{26})}},
        {"no length", {dt::NetValue(valid)}},
        {"a length where the bytes belong", {dt::NetValue(std::int32_t{26}), dt::NetValue(valid)}},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture for each case, so the line count below covers this update alone. The refusal
        // count, in contrast, runs on over the whole table, which is why the expected value is
        // incremented.
        dt::LogCapture log;
        Read(*body, c.items);
        EXPECT_EQ(body->refusedUpdates(), ++refused);
        EXPECT_EQ(body->selfPos, good.position);
        EXPECT_EQ(body->selfRot, dt::IdentityQuat());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Warning);
    }
}

// Drives MoveReplica with hand-picked steps and times. The second argument of TakeState and
// MoveReplica is the clock, so the age of a state is under the test's control and no real time
// passes.
TEST_F(NetworkCarTest, ReplicaGlidesSnapsAndStopsExtrapolating) {
    dt::GameObject* car = Car();
    auto* body = car->GetComponent<NetworkCarController>();
    auto* condition = car->GetComponent<NetworkConditionManager>();
    dt::CarBodyState state;

    // 4.9 m from the received position after smoothing: it goes there; 5.1 m: it jumps.
    struct Snap {
        float start, expected;
    };
    // The limit applies to the gap left after smoothing, not to the gap before it. From 9.8 m the
    // step leaves 4.9 m and the car stays there, although it began far beyond the limit. From 10.2
    // m it would leave 5.1 m, so the car is put on the received position, x = 0.
    for (const Snap s : {Snap{9.8f, 4.9f}, Snap{10.2f, 0.0f}}) {
        ASSERT_TRUE(body->TakeState(state, 0.0));
        car->transform()->SetPosition(dt::Vec3(s.start, 0.0f, 0.0f));
        body->MoveReplica(0.125f, 0.0);  // closes half the gap
        EXPECT_NEAR(car->transform()->position().x, s.expected, 1e-4f) << s.start;
    }

    // A silent owner's car drives on for half a second of its velocity after its
    // last state came (and the glide's lead), no further.
    car->transform()->SetPosition(dt::Vec3(0.0f));
    state.velocity = dt::Vec3(0.0f, 0.0f, 8.0f);
    // Stamped 0.0 like the states before it. With no time between them the jump from 0 to 8 m/s
    // yields no acceleration, which would otherwise add to the distance expected below.
    ASSERT_TRUE(body->TakeState(state, 0.0));
    // The steps cover 10 s, far more than the extrapolation window, so the position checked is
    // where the car has come to rest. Half a second at 8 m/s makes 4 m, and the glide's lead adds
    // 8 m/s times glideLead.
    for (int i = 0; i < 200; ++i) body->MoveReplica(0.05f, 0.05 * i);
    const float glideLead = 1.0f / NetworkCarController::CHASSIS_POSITION_CHANGE_SPEED;
    EXPECT_NEAR(car->transform()->position().z, 8.0f * (NetworkCarController::MAX_EXTRAPOLATION + glideLead),
                0.01f);
    EXPECT_FALSE(condition->BackLight);

    // Backwards motion lights the reverse lamps; standing still does not.
    state.velocity = dt::Vec3(0.0f, 0.0f, -3.0f);
    // The car is not turned, so a velocity along negative z is backwards motion. The lamp is set
    // by MoveReplica, which is why each new state is followed by a step before the record is
    // checked.
    ASSERT_TRUE(body->TakeState(state, 0.0));
    body->MoveReplica(0.02f, 0.1);
    EXPECT_TRUE(condition->BackLight);
    state.velocity = dt::Vec3(0.0f);
    ASSERT_TRUE(body->TakeState(state, 0.0));
    body->MoveReplica(0.02f, 0.1);
    EXPECT_FALSE(condition->BackLight);
}

// Covers the projection of an owner's position from velocity, acceleration and transit time.
// TakeState derives the acceleration from two successive states, so the order and the times of the
// calls below are part of each case.
TEST_F(NetworkCarTest, ReplicaProjectsItsOwnersCarPastTheTransitAndTheChangeOfSpeed) {
    dt::GameObject* car = Car();
    auto* body = car->GetComponent<NetworkCarController>();
    dt::CarBodyState state;

    // Two states 0.2 s apart: 4 then 6 m/s along z, so 10 m/s² of acceleration.
    state.velocity = dt::Vec3(0.0f, 0.0f, 4.0f);
    ASSERT_TRUE(body->TakeState(state, 1.0));
    state.velocity = dt::Vec3(0.0f, 0.0f, 6.0f);
    ASSERT_TRUE(body->TakeState(state, 1.2));
    EXPECT_NEAR(body->rigAcceleration.z, 10.0f, 1e-3f);
    // Distance is v·t + a·t²/2: 6 · 0.5 + 10 · 0.25 / 2 = 4.25 m.
    EXPECT_NEAR(body->Projection(0.5f).z, 6.0f * 0.5f + 5.0f * 0.25f, 1e-4f);
    // States bunched together by the network tell nothing about the acceleration.
    ASSERT_TRUE(body->TakeState(state, 1.21));
    // The last two states are 0.01 s apart. The earlier 10 m/s² is dropped to zero instead of
    // being carried on, so a burst of late packets leaves a projection by velocity alone.
    EXPECT_EQ(body->rigAcceleration, dt::Vec3(0.0f));

    // Braking from 2 m/s at 10 m/s²: stopped after 0.2 s, 0.2 m on, never backing up.
    state.velocity = dt::Vec3(0.0f, 0.0f, 4.0f);
    ASSERT_TRUE(body->TakeState(state, 2.0));
    state.velocity = dt::Vec3(0.0f, 0.0f, 2.0f);
    ASSERT_TRUE(body->TakeState(state, 2.2));
    // Still moving after 0.1 s: 2 · 0.1 - 10 · 0.01 / 2 = 0.15 m.
    EXPECT_NEAR(body->Projection(0.1f).z, 0.15f, 1e-4f);
    // Past the stop at 0.2 s the formula would turn round and give 1.4 - 2.45 = -1.05 m. The
    // projection holds at the stopping distance instead, 2² / (2 · 10) = 0.2 m.
    EXPECT_NEAR(body->Projection(0.7f).z, 0.2f, 1e-4f);
    // Come to rest: the last change of speed does not push the car backwards.
    state.velocity = dt::Vec3(0.0f);
    ASSERT_TRUE(body->TakeState(state, 2.4));
    // The change from 2 to 0 m/s in 0.2 s is still a deceleration of 10 m/s², which over half a
    // second would move a standing car 1.25 m backwards. A velocity of zero has to give no
    // projection whatever the acceleration.
    EXPECT_EQ(body->Projection(0.5f), dt::Vec3(0.0f));

    // The round trip counts as the transit, within its cap; a replica at
    // 20 m/s with 0.3 s of it settles on its owner's track 0.3 s ahead
    // instead of jumping back to the received position, 6 m behind.
    EXPECT_FLOAT_EQ(NetworkCarController::TransitFromRoundTrip(300), 0.3f);
    // The round trip is given in milliseconds and counted whole, not halved. Values beyond the cap
    // yield MAX_TRANSIT, and a negative one yields zero, so the projection cannot point into the
    // past.
    EXPECT_FLOAT_EQ(NetworkCarController::TransitFromRoundTrip(5000), NetworkCarController::MAX_TRANSIT);
    EXPECT_FLOAT_EQ(NetworkCarController::TransitFromRoundTrip(-5), 0.0f);
    body->transit = 0.3f;
    state.velocity = dt::Vec3(0.0f, 0.0f, 20.0f);
    ASSERT_TRUE(body->TakeState(state, 5.0));
    // The same velocity twice, 0.2 s apart, brings the acceleration to zero. After the first of
    // the two it would be 20 / 2.6, about 7.7 m/s², left from the standing state at 2.4, and the
    // expected distance below has no such term.
    ASSERT_TRUE(body->TakeState(state, 5.2));
    car->transform()->SetPosition(dt::Vec3(0.0f));
    float farthest = 0.0f;
    // The clock stays at 5.2 while the steps run, so the state does not age and the target stands
    // still. It lies more than 6 m from the start, beyond the snap limit, so the car jumps to it.
    // Tracking the farthest point catches an overshoot that a check of the final position would
    // miss.
    for (int i = 0; i < 30; ++i) {
        body->MoveReplica(0.01f, 5.2);
        farthest = std::max(farthest, car->transform()->position().z);
    }
    const float lead = 1.0f / NetworkCarController::CHASSIS_POSITION_CHANGE_SPEED;
    const float ahead = 20.0f * (0.3f + lead);
    EXPECT_NEAR(car->transform()->position().z, ahead, 0.01f) << "snapped to the projection";
    EXPECT_LE(farthest, ahead + 0.01f);
}

// The sun and a plain transform copy their owner's pose at once; a pose that
// is not finite or missing is dropped with one log line, the pose kept.
TEST_F(NetworkCarTest, SunAndTransformCopiesTakeTheOwnersPose) {
    // The view sits on the parent and the streaming components on its child, which checks that a
    // component attaches to a view further up the hierarchy.
    dt::GameObject* view = dt::GameObject::Create("Scene view");
    view->AddComponent<dt::NetworkView>(30);
    dt::GameObject* ownerSun = dt::GameObject::Create("Sun", view->transform());
    auto* sun = ownerSun->AddComponent<NetworkSun>();
    auto* pose = ownerSun->AddComponent<NetworkTransform>();
    EXPECT_TRUE(view->GetComponent<dt::NetworkView>()->IsObserved(sun)) << "observed by the view above";
    EXPECT_TRUE(view->GetComponent<dt::NetworkView>()->IsObserved(pose));
    ownerSun->transform()->SetEulerAngles(dt::Vec3(-30.0f, 200.0f, 0.0f));
    ownerSun->transform()->SetPosition(dt::Vec3(4.0f, 50.0f, -8.0f));

    const dt::NetArgs sunItems = Write(*sun);
    ASSERT_EQ(sunItems.size(), 1u);
    const dt::Vec3* euler = sunItems[0].Get<dt::Vec3>();
    ASSERT_NE(euler, nullptr);
    // Angles go out in the range from 0 up to, but not including, 360, so the -30 degrees set
    // above must arrive as 330.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE((*euler)[i], 0.0f);
        EXPECT_LT((*euler)[i], 360.0f);
    }
    EXPECT_NEAR(euler->x, 330.0f, 1e-3f);
    const dt::NetArgs poseItems = Write(*pose);
    ASSERT_EQ(poseItems.size(), 2u);

    dt::GameObject* copy = dt::GameObject::Create("Sun copy");
    auto* copySun = copy->AddComponent<NetworkSun>();
    auto* copyPose = copy->AddComponent<NetworkTransform>();
    Read(*copySun, sunItems);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(copy->transform()->rotation(), ownerSun->transform()->rotation())), 1.0f,
                1e-5f);
    // The sun's read has already turned the copy the right way. Resetting it makes the pose's read
    // bring the rotation itself.
    copy->transform()->SetRotation(dt::IdentityQuat());
    Read(*copyPose, poseItems);
    EXPECT_EQ(copy->transform()->position(), dt::Vec3(4.0f, 50.0f, -8.0f));
    EXPECT_NEAR(std::abs(glm::dot(copy->transform()->rotation(), ownerSun->transform()->rotation())), 1.0f,
                1e-5f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        dt::NetworkObserved* reader;
        dt::NetArgs items;
    };
    // In the last case the position is valid and only the rotation is missing. The copy must stay
    // at (4, 50, -8) and not move to the origin, because a pose is taken whole or not at all.
    const Case cases[] = {
        {"a sun turned by NaN", copySun, {dt::NetValue(dt::Vec3(nan, 0.0f, 0.0f))}},
        {"a sun with no rotation", copySun, {dt::NetValue(std::int32_t{3})}},
        {"a pose at infinity",
         copyPose,
         {dt::NetValue(dt::Vec3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f)),
          dt::NetValue(dt::Vec3(0.0f))}},
        {"a pose with no rotation", copyPose, {dt::NetValue(dt::Vec3(0.0f))}},
    };
    const dt::Vec3 kept = copy->transform()->position();
    const dt::Quat turned = copy->transform()->rotation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dt::LogCapture log;
        Read(*c.reader, c.items);
        EXPECT_EQ(copy->transform()->position(), kept);
        EXPECT_EQ(copy->transform()->rotation(), turned);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    // Two of the four cases go to each reader, so the counts also show that a refusal is booked on
    // the component that read it.
    EXPECT_EQ(copySun->refusedUpdates(), 2);
    EXPECT_EQ(copyPose->refusedUpdates(), 2);
}

// Avatars: the enabled utility hands every player its placeholder at once;
// a disabled one is no longer the scene's.
TEST_F(NetworkCarTest, TheUtilityHandsOutThePlaceholderAvatar) {
    EXPECT_EQ(NetworkUtility::Instance(), nullptr);
    auto* utility = dt::GameObject::Create("Network utility")->AddComponent<NetworkUtility>();
    utility->imagePlaceholder.name = "placeholder";
    ASSERT_EQ(NetworkUtility::Instance(), utility);
    dt::NetPlayer someone;
    std::string given;
    // The callback writes to a local variable, and the check follows with no frame run in between,
    // so the picture has to be delivered inside the GetAvatar call. The cache stays empty, since
    // the placeholder is not a fetched picture.
    utility->GetAvatar(&someone, [&](const dt::Sprite& picture) { given = picture.name; });
    EXPECT_EQ(given, "placeholder") << "at once";
    EXPECT_TRUE(utility->imageCache.empty());
    utility->SetEnabled(false);
    EXPECT_EQ(NetworkUtility::Instance(), nullptr);
}

TEST_F(NetworkCarTest, UnusableRotationsAreNeverNormalised) {
    const dt::Quat turned = glm::normalize(dt::Quat(0.9f, 0.0f, 0.43f, 0.0f));
    // At full weight a plain blend would return the zero quaternion, and normalising that divides
    // by zero. SafeNlerp gives back its starting rotation instead.
    EXPECT_EQ(SafeNlerp(turned, dt::Quat(0.0f, 0.0f, 0.0f, 0.0f), 1.0f), turned);
    const dt::Quat halfWay = SafeNlerp(dt::IdentityQuat(), turned, 0.5f);
    EXPECT_NEAR(glm::length(halfWay), 1.0f, 1e-5f);
    // The same rotation with the opposite sign: no turn at all, never a zero.
    EXPECT_NEAR(glm::length(SafeNlerp(turned, -turned, 0.5f)), 1.0f, 1e-5f);

    dt::GameObject* car = Car();
    auto* wheels = car->GetComponent<NetworkWheels>();
    dt::CarWheelsState state;
    // One unusable wheel does not cost the others their update: the front left keeps its earlier
    // rotation and counts as a refusal, while the front right rotation and the height of the axle
    // are still taken. A body update, in contrast, is refused whole.
    state.frontLeft = dt::Quat(0.0f, 0.0f, 0.0f, 0.0f);
    state.frontRight = turned;
    state.frontY = -0.25f;
    wheels->TakeState(state);
    EXPECT_EQ(wheels->flWheelRot, dt::IdentityQuat());
    EXPECT_EQ(wheels->refusedUpdates(), 1);
    // A step of a whole second is long enough for the glide to finish, so the wheels can be
    // compared with the received state itself. Both front wheels take their height from frontY,
    // moving from -0.3 to -0.25.
    wheels->MoveReplica(1.0f);
    const dt::Transform* fl = wheels->wheels[0]->transform();
    const dt::Transform* fr = wheels->wheels[1]->transform();
    EXPECT_EQ(fl->localRotation(), dt::IdentityQuat());
    EXPECT_NEAR(glm::dot(fr->localRotation(), turned), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(fl->localPosition().y, -0.25f);
    EXPECT_FLOAT_EQ(fl->localPosition().x, -0.8f) << "x and z stay";
}

// --- set-up of a networked car, against a server

constexpr int kBodyLayer = 9;
// Differs from kBodyLayer, where the template puts the shell, so a shell's layer tells whether the
// replica set-up has moved it.
constexpr int kReplicaLayer = 12;

// The builder is kept by each client it is registered with and runs for every car made there, the
// owner's and the replicas' alike. It therefore holds the target layer by value, and what
// distinguishes owner from replica must be set up afterwards by the components. The vehicle
// controller is added before the condition manager, which looks for it in OnCreate.
dt::Template TestCar(int targetLayer) {
    return {"Car", [targetLayer](dt::Transform* parent) {
                dt::GameObject* car = dt::GameObject::Create("Car", parent);
                car->AddComponent<dt::NetworkView>();
                car->AddComponent<dt::Rigidbody>();
                auto* controller = car->AddComponent<dt::VehicleController>();
                car->AddComponent<NetworkConditionManager>();
                auto* body = car->AddComponent<NetworkCarController>();
                // A bit mask of layers, here bit 9, whereas targetLayer below is a plain layer
                // index.
                body->layersToChange = 1u << kBodyLayer;
                body->targetLayer = targetLayer;
                // Components listed here run for the owner alone: the controller stays enabled on
                // the own car and is switched off on a replica, whose motion comes from the
                // stream.
                body->ownerOnly.emplace_back(controller);
                dt::GameObject* shell = dt::GameObject::Create("Shell", car->transform());
                shell->SetLayer(kBodyLayer);
                shell->AddComponent<dt::BoxCollider>();
                dt::GameObject* lamp = dt::GameObject::Create("Head Lamp", car->transform());
                lamp->AddComponent<CarLightGeneric>()->lightType = CarLightType::HeadLight;
                dt::GameObject* opponents = dt::GameObject::Create("For the others", car->transform());
                opponents->AddComponent<NetworkObject>()->type = NetworkObject::ObjectType::NetworkOpponent;
                dt::GameObject* owner = dt::GameObject::Create("For the owner", car->transform());
                owner->AddComponent<NetworkObject>()->type = NetworkObject::ObjectType::NetworkLocal;
                dt::GameObject* offline = dt::GameObject::Create("Offline only", car->transform());
                offline->AddComponent<NetworkObject>()->type = NetworkObject::ObjectType::LocalOnly;
                dt::GameObject* board = dt::GameObject::Create("Billboard", car->transform());
                auto* profile = car->AddComponent<ProfileHolder>();
                profile->billboardCanvas = board;
                profile->nicknameText = board->AddComponent<dt::Text>();
                return car;
            }};
}

// The system is built on the client and refers to it, so the client must be declared first:
// members are constructed in this order and destroyed in reverse.
struct Player {
    Player() : client(dt::test::FastClientOptions()), system(client) {}
    dt::NetClient client;
    dt::NetSystem system;
};

// Several players in one process against one server. Their cars share a scene and a view id across
// games, so a player's copy is looked up through that player's client (CarOf) and not by name or
// in the scene.
class NetworkCarSetUpTest : public NetworkCarTest {
protected:
    void SetUp() override {
        NetworkCarTest::SetUp();
        ASSERT_TRUE(server.started());
        // The packing settings serve all players in the process, and they have to exist before the
        // first car streams. This entry has a width of 15 bits, hence body buffers of 26 bytes.
        Packing({-100.0f, 100.0f, 0.01f});
    }
    void TearDown() override {
        // Clients disconnect while frames still drive their systems, and two frames pass before
        // the players and the objects they own are destroyed.
        for (auto& p : players) p->client.Disconnect();
        Frames(2);
        players.clear();
        NetworkCarTest::TearDown();
    }
    // The first player to join creates the room and is actor 1 and its master; later ones enter
    // the same room, so the order of Join calls matters to the tests. The checks are EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    Player& Join(const std::string& nickname, int targetLayer = kReplicaLayer) {
        // Players are held by pointer, so the references handed out earlier stay valid when the
        // vector grows.
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        engine.AddSystem(&p.system);
        // Registered before connecting, so the client can build a car as soon as another player's
        // instantiation arrives.
        p.client.RegisterTemplate(TestCar(targetLayer));
        p.client.SetNickname(nickname);
        // The nickname property is wrapped in bold markup while the client's own nickname is
        // plain, so a label showing the bare name proves that the markup was removed.
        p.client.SetLocalPlayerProperties({{"nickname", dt::NetValue("<b>" + nickname + "</b>")}});
        EXPECT_TRUE(p.client.Connect(server.address(), "drivetown", "1.0"));
        EXPECT_TRUE(Wait([&] { return p.client.connected(); }));
        if (players.size() == 1) {
            dt::RoomOptions room;
            room.maxPlayers = 4;
            EXPECT_TRUE(p.client.CreateRoom(room));
        } else {
            EXPECT_TRUE(p.client.JoinRandomRoom({}, 0));
        }
        EXPECT_TRUE(Wait([&] { return p.client.inRoom(); }));
        return p;
    }
    // Each poll runs a frame for all players at once, so a condition on one player's copy can wait
    // for something another player has yet to send.
    bool Wait(const std::function<bool()>& done, double seconds = 5.0) {
        return dt::test::WaitUntil(
            done, [this] { Frames(1); }, seconds);
    }
    // Null until the car's instantiation has reached this player, and also if its object has no
    // controller. Tests wait for a result before they use it.
    static NetworkCarController* CarOf(Player& p, std::int32_t viewId) {
        dt::NetworkView* view = p.client.FindView(viewId);
        return view ? view->gameObject()->GetComponent<NetworkCarController>() : nullptr;
    }

    dt::test::TestServer server;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(NetworkCarSetUpTest, OwnersDriveAndOthersShowAReplica) {
    Player& one = Join("Ann");
    Player& two = Join("Bob");
    dt::GameObject* mine = one.client.Instantiate("Car", dt::Vec3(10.0f, 0.5f, 20.0f), dt::IdentityQuat());
    ASSERT_NE(mine, nullptr);
    const std::int32_t id = mine->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return CarOf(two, id) != nullptr; }));
    NetworkCarController* copy = CarOf(two, id);

    auto* own = mine->GetComponent<NetworkCarController>();
    EXPECT_TRUE(own->isLocalCar());
    EXPECT_FALSE(mine->GetComponent<dt::Rigidbody>()->isKinematic());
    EXPECT_TRUE(mine->GetComponent<dt::VehicleController>()->enabled());
    EXPECT_EQ(mine->transform()->FindChild("Shell")->gameObject()->layer(), kBodyLayer);
    EXPECT_FALSE(mine->GetComponent<ProfileHolder>()->enabled()) << "no label over the own car";
    EXPECT_EQ(mine->name(), "Car");

    dt::GameObject* car = copy->gameObject();
    EXPECT_FALSE(copy->isLocalCar());
    // A kinematic body is not moved by forces, which leaves the replica's position to MoveReplica.
    // The own car keeps a simulated body.
    EXPECT_TRUE(car->GetComponent<dt::Rigidbody>()->isKinematic());
    EXPECT_FALSE(car->GetComponent<dt::VehicleController>()->enabled());
    EXPECT_EQ(car->transform()->FindChild("Shell")->gameObject()->layer(), kReplicaLayer);
    EXPECT_EQ(car->name(), "Car_Ann");
    auto* profile = car->GetComponent<ProfileHolder>();
    EXPECT_TRUE(profile->enabled());
    EXPECT_TRUE(profile->billboardCanvas->activeSelf());
    EXPECT_EQ(profile->nicknameText->text(), "Ann") << "sanitized, markup gone";
    EXPECT_FALSE(profile->nicknameText->richText);
    EXPECT_TRUE(car->GetComponentInChildren<CarLightBase>()->targetSource) << "lamps follow the record";
    EXPECT_FALSE(mine->GetComponentInChildren<CarLightBase>()->targetSource);
    // Parts for the owner only, for the others only, offline only.
    const auto shown = [](dt::GameObject* c, const char* part) {
        return c->transform()->FindChild(part)->gameObject()->activeSelf();
    };
    EXPECT_FALSE(shown(mine, "For the others"));
    EXPECT_TRUE(shown(mine, "For the owner"));
    EXPECT_TRUE(shown(car, "For the others"));
    EXPECT_FALSE(shown(car, "For the owner"));
    EXPECT_FALSE(shown(mine, "Offline only"));
    EXPECT_FALSE(shown(car, "Offline only"));

    // The owner's moves reach the replica through the stream; held still
    // there, the replica comes to rest on it.
    auto* ownBody = mine->GetComponent<dt::Rigidbody>();
    // A simulated body would go on moving the car, and the exact comparison of positions below
    // might not be met. With zero velocity there is also nothing to project, so the replica's
    // resting place is the received position itself.
    ownBody->SetKinematic(true);
    ownBody->SetVelocity(dt::Vec3(0.0f));
    mine->transform()->SetPosition(dt::Vec3(14.0f, 0.5f, 22.0f));
    ASSERT_TRUE(Wait([&] { return copy->selfPos == dt::Vec3(14.0f, 0.5f, 22.0f); }));
    ASSERT_TRUE(Wait([&] { return glm::distance(car->transform()->position(), copy->selfPos) < 0.05f; }));
}

// The master's sun, on a scene view every game has, turns the others' suns.
TEST_F(NetworkCarSetUpTest, TheMastersSunShowsInEveryGame) {
    Player& master = Join("Ann");
    Player& other = Join("Bob");
    const auto sunOf = [](Player& p) {
        // Each game creates this object itself instead of having it instantiated over the network.
        // The two are linked by the same view id, each bound to its own client.
        dt::GameObject* sun = dt::GameObject::Create("Sun");
        sun->AddComponent<dt::NetworkView>(30, &p.client);
        sun->AddComponent<NetworkSun>();
        return sun;
    };
    dt::GameObject* mastersSun = sunOf(master);
    dt::GameObject* othersSun = sunOf(other);
    // The two suns start out turned differently, so they can agree only if one takes the other's
    // rotation. The master's is noted beforehand, and the last check shows that the copying went
    // one way.
    mastersSun->transform()->SetEulerAngles(dt::Vec3(40.0f, 120.0f, 0.0f));
    othersSun->transform()->SetEulerAngles(dt::Vec3(-60.0f, 0.0f, 0.0f));
    const dt::Quat shown = mastersSun->transform()->rotation();
    EXPECT_TRUE(
        Wait([&] { return std::abs(glm::dot(othersSun->transform()->rotation(), shown)) > 1.0f - 1e-5f; }));
    EXPECT_NEAR(std::abs(glm::dot(mastersSun->transform()->rotation(), shown)), 1.0f, 1e-6f)
        << "the master's own sun is not turned by the others'";
}

TEST_F(NetworkCarSetUpTest, AnInvalidTargetLayerIsRefused) {
    Player& one = Join("Ann", -2);
    Player& two = Join("Bob", -2);
    // Opened after the joins and before the car is created, so it holds the set-up of both copies
    // in this process.
    dt::LogCapture log;
    dt::GameObject* mine = one.client.Instantiate("Car", dt::Vec3(0.0f), dt::IdentityQuat());
    ASSERT_NE(mine, nullptr);
    const std::int32_t id = mine->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return CarOf(two, id) != nullptr; }));
    EXPECT_EQ(CarOf(two, id)->transform()->FindChild("Shell")->gameObject()->layer(), kBodyLayer);
    int lines = 0;
    for (const auto& l : log.Lines())
        if (l.text.find("target layer -2") != std::string::npos) ++lines;
    // One line for two copies: the owner's car does not change layers, so only the replica's
    // set-up meets the invalid value, and it leaves the shell on its first layer.
    EXPECT_EQ(lines, 1);
}

// --- the condition record of a replica

NetworkConditionManager* RecordOf(NetworkCarController* car) {
    // Passes null through, so it can be wrapped directly around CarOf.
    return car ? car->gameObject()->GetComponent<NetworkConditionManager>() : nullptr;
}

// The first signals are sent by hand through the owner's view to test the receiving side. From the
// braking on, only the owner's controller is changed, and its own components have to send the
// calls.
TEST_F(NetworkCarSetUpTest, OwnersSignalsReachReplicasAndLateJoiners) {
    Player& one = Join("Ann");
    Player& two = Join("Bob");
    dt::GameObject* mine = one.client.Instantiate("Car", dt::Vec3(0.0f), dt::IdentityQuat());
    ASSERT_NE(mine, nullptr);
    dt::NetworkView* view = mine->GetComponent<dt::NetworkView>();
    const std::int32_t id = view->viewId();
    ASSERT_TRUE(Wait([&] { return CarOf(two, id) != nullptr; }));
    NetworkConditionManager* record = RecordOf(CarOf(two, id));
    auto* lamp = CarOf(two, id)->gameObject()->GetComponentInChildren<CarLightBase>();

    // Lights: the replica's head lamp comes up by the record, not by its controller.
    view->Rpc("Lights", dt::net::RpcTarget::Others, true);
    ASSERT_TRUE(Wait([&] { return record->HeadLight; }));
    Frames(1, 0.025f);  // the default inertia closes the whole gap in a frame this long
    EXPECT_FLOAT_EQ(lamp->LightIntencity, 1.0f);
    EXPECT_FALSE(CarOf(two, id)->gameObject()->GetComponent<dt::VehicleController>()->lowBeam);

    // Indicators: any of the three calls with false turns every indicator off.
    view->Rpc("EmergencyLights", dt::net::RpcTarget::Others, true);
    ASSERT_TRUE(Wait([&] { return record->Indicators == dt::IndicatorState::All; }));
    view->Rpc("LeftBlinker", dt::net::RpcTarget::Others, false);
    ASSERT_TRUE(Wait([&] { return record->Indicators == dt::IndicatorState::Off; }));

    // The horn, and the brake light when the owner brakes.
    view->Rpc("HornSounds", dt::net::RpcTarget::Others, true);
    ASSERT_TRUE(Wait([&] { return record->HornSound; }));
    auto* controller = mine->GetComponent<dt::VehicleController>();
    // (Without auto reverse, so that the brake at rest stays a brake.)
    const bool autoReverse = dt::VehicleSettings::Instance().autoReverse;
    dt::VehicleSettings::Instance().autoReverse = false;
    dt::VehicleInput braking;
    braking.brake = 1.0f;
    controller->SetInput(braking);
    ASSERT_TRUE(Wait([&] { return record->BrakeLight && record->BrakeSound; }));
    controller->SetInput({});
    ASSERT_TRUE(Wait([&] { return !record->BrakeLight; }));
    // The settings instance is shared by the whole process, so later tests would otherwise run
    // with the changed value.
    dt::VehicleSettings::Instance().autoReverse = autoReverse;

    // The owner's copy never takes its record from calls: it is never sent its own.
    EXPECT_FALSE(RecordOf(mine->GetComponent<NetworkCarController>())->HeadLight);

    // A player entering later sees the lights and indicators as they are now.
    controller->lowBeam = true;
    // The calls sent by hand left the indicators off, so Left on the late player's record can only
    // come from the owner's controller as it stands when that player enters.
    controller->SetIndicator(dt::IndicatorState::Left);
    Player& three = Join("Cid");
    ASSERT_TRUE(Wait([&] { return CarOf(three, id) != nullptr; }));
    NetworkConditionManager* late = RecordOf(CarOf(three, id));
    ASSERT_TRUE(Wait([&] { return late->HeadLight && late->Indicators == dt::IndicatorState::Left; }));
}

// Two barriers are tested in turn: the server refuses a call from a player who does not own the
// view, and a client checks sender and view again. DispatchRpc delivers a call directly, so the
// second is reached without the first.
TEST_F(NetworkCarSetUpTest, CallsFromAnyoneButTheOwnerChangeNothing) {
    Player& one = Join("Ann");
    Player& two = Join("Bob");
    Player& three = Join("Cid");
    dt::GameObject* mine = one.client.Instantiate("Car", dt::Vec3(0.0f), dt::IdentityQuat());
    ASSERT_NE(mine, nullptr);
    const std::int32_t id = mine->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return CarOf(two, id) && CarOf(three, id); }));

    // Through the server: refused there, with one line, and nobody's copy changes.
    dt::NetworkView* forged = CarOf(two, id)->view();
    forged->Rpc("Lights", dt::net::RpcTarget::Others, true);
    ASSERT_TRUE(
        Wait([&] { return server.Count("remote call 'Lights' on view " + std::to_string(id)) == 1; }));
    // The refusal is already logged; these frames give a call that had been passed on all the same
    // the time to reach Cid before the record is checked.
    Frames(10);
    EXPECT_FALSE(RecordOf(CarOf(three, id))->HeadLight);

    // Arriving at a client with another sender than the car's owner (or through
    // another view): dropped with one line each.
    NetworkConditionManager* record = RecordOf(CarOf(three, id));
    dt::NetworkView* copyView = CarOf(three, id)->view();
    // Ann joined first and is actor 1. The cases are Bob as sender through the right view, Ann as
    // sender through another game's view, and a sender number that is not the owner's.
    for (const dt::NetMessageInfo info :
         {dt::NetMessageInfo{2, nullptr, copyView}, dt::NetMessageInfo{1, nullptr, CarOf(two, id)->view()},
          dt::NetMessageInfo{0, nullptr, copyView}}) {
        dt::LogCapture log;
        copyView->DispatchRpc("HornSounds", {dt::NetValue(true)}, info);
        EXPECT_FALSE(record->HornSound) << info.senderActor;
        EXPECT_EQ(log.Lines().size(), 1u) << info.senderActor;
    }
    EXPECT_EQ(record->refusedCalls(), 3);
    // The same call with the owner as sender and the car's own view goes through, so the three
    // refusals above were due to sender or view and not to the call itself.
    copyView->DispatchRpc("HornSounds", {dt::NetValue(true)}, {1, nullptr, copyView});
    EXPECT_TRUE(record->HornSound) << "the owner's own call through the car's view";
}

TEST_F(NetworkCarTest, ReceivedEngineStateIsClampedAndNonFiniteDropped) {
    dt::GameObject* car = Car();
    auto* controller = car->AddComponent<dt::VehicleController>();
    dt::GameObject* other = Car("No controller");
    auto* record = car->GetComponent<NetworkConditionManager>();
    record->OnCreate();  // finds the controller added after it
    const dt::EngineSettings& engine = controller->settings().engine;

    // The items are engine speed, then gas. Finite values out of range are clamped and not
    // refused: 1e9 becomes maxRpm and a gas of 5 becomes 1.
    Read(*record, {dt::NetValue(1.0e9f), dt::NetValue(5.0f)});
    EXPECT_FLOAT_EQ(controller->rpm(), engine.maxRpm);
    EXPECT_FLOAT_EQ(record->remoteGas, 1.0f);
    EXPECT_FLOAT_EQ(controller->input().gas, 1.0f);
    Read(*record, {dt::NetValue(-50.0f), dt::NetValue(-1.0f)});
    EXPECT_FLOAT_EQ(controller->rpm(), engine.minRpm);
    EXPECT_FLOAT_EQ(record->remoteGas, 0.0f);
    {
        dt::LogCapture log;
        // The gas of 0.5 is valid here but is not taken either: one value that is not finite drops
        // the whole update, and the record keeps its earlier 0.
        Read(*record, {dt::NetValue(std::numeric_limits<float>::quiet_NaN()), dt::NetValue(0.5f)});
        EXPECT_FLOAT_EQ(controller->rpm(), engine.minRpm);
        EXPECT_FLOAT_EQ(record->remoteGas, 0.0f);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    auto* bare = other->GetComponent<NetworkConditionManager>();
    // Without a controller there are no engine limits to clamp to, but a negative speed must still
    // not be stored.
    Read(*bare, {dt::NetValue(-3.0f), dt::NetValue(0.5f)});
    EXPECT_GE(bare->remoteRpm, 0.0f);
}

// --- a hostile client among honest ones

int LinesWith(const dt::LogCapture& log, const std::string& part) {
    int n = 0;
    for (const auto& l : log.Lines())
        if (l.text.find(part) != std::string::npos) ++n;
    return n;
}

// Follows forged traffic through both barriers: what concerns another player's view stops at the
// server, while bad buffers for the sender's own car pass it and have to be refused by each
// receiving game.
TEST_F(NetworkCarSetUpTest, AHostileClientIsRefusedAndHonestOnesCarryOn) {
    Player& ann = Join("Ann");
    Player& bob = Join("Bob");
    dt::GameObject* annCar = ann.client.Instantiate("Car", dt::Vec3(0.0f), dt::IdentityQuat());
    ASSERT_NE(annCar, nullptr);
    const std::int32_t annView = annCar->GetComponent<dt::NetworkView>()->viewId();
    ASSERT_TRUE(Wait([&] { return CarOf(bob, annView) != nullptr; }));

    // Eve speaks the protocol by hand, from the same room.
    dt::test::RawClient eve;
    // The raw client is not one of the engine's systems, so frames do not drive it. Each wait that
    // depends on it, or should keep it alive, pumps it in its condition.
    eve.Connect(server.port());
    ASSERT_TRUE(Wait([&] {
        eve.Pump();
        return eve.connected;
    }));
    eve.Send(dt::net::Hello{dt::net::kProtocolVersion, "drivetown", "1.0"});
    eve.Send(dt::net::JoinRandom{{}, {}, 0, "eve", {}});
    ASSERT_TRUE(Wait([&] {
        eve.Pump();
        return eve.Count<dt::net::Joined>() == 1;
    }));
    const std::int32_t eveActor = eve.Last<dt::net::Joined>()->localActor;
    // The count covers all errors since she connected, so the expected values below rise from 1 to
    // 2.
    const auto refusals = [&] {
        eve.Pump();
        return eve.Count<dt::net::Error>();
    };

    // Another player's view stream, and a remote call for a car she does not own: the server refuses both.
    eve.Send(dt::net::Stream{annView, {dt::NetValue(9000.0f), dt::NetValue(1.0f)}}, dt::net::kStreamChannel);
    ASSERT_TRUE(Wait([&] { return refusals() == 1; }));
    eve.Send(dt::net::Rpc{dt::net::RpcTarget::Others, annView, "Lights", {dt::NetValue(true)}});
    ASSERT_TRUE(Wait([&] { return refusals() == 2; }));
    EXPECT_EQ(server.Count("stream of view " + std::to_string(annView) + " owned by actor"), 1);
    EXPECT_EQ(server.Count("remote call 'Lights' on view " + std::to_string(annView)), 1);
    // Neither reached Bob: nothing to drop, nothing applied.
    Frames(3);
    // Bob's client counts what it refuses, so zero here means that the server passed nothing on,
    // and not that his game dropped it.
    EXPECT_EQ(CarOf(bob, annView)->refusedUpdates(), 0);
    EXPECT_EQ(RecordOf(CarOf(bob, annView))->refusedCalls(), 0);

    // Her own car, then buffers of the wrong length and with a NaN: each honest game drops each with
    // one line (both run in this process, so two lines a buffer).
    const std::int32_t eveView = eveActor * dt::net::kViewsPerActor + 1;
    eve.Send(dt::net::Instantiate{"Car", dt::Vec3(30.0f, 0.0f, 0.0f), dt::IdentityQuat(), {eveView}});
    ASSERT_TRUE(Wait([&] {
        eve.Pump();
        return CarOf(bob, eveView) != nullptr && CarOf(ann, eveView) != nullptr;
    }));
    NetworkCarController* eveCopy = CarOf(bob, eveView);
    NetworkCarController* eveAtAnn = CarOf(ann, eveView);
    const dt::FloatQuantizer& q = *dt::PackingSettings::Instance()->Quantizer(0);
    Bytes nan = BodyBytes(q, {});
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    // Written at offset 0, so it is the x coordinate that is not a number; the size stays at 26
    // and the length checks pass.
    std::memcpy(nan.data(), &notANumber, 4);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* line;
    };
    const Case cases[] = {{"a short buffer", Bytes(10, 1), "Refused car body buffer: 10 bytes, expected 26"},
                          {"a NaN", nan, "Refused car body buffer: non-finite position"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dt::LogCapture log;
        // Both copies are counted separately and from their present value, since the counts carry
        // over from one case to the next.
        const int before = eveCopy->refusedUpdates();
        const int beforeAtAnn = eveAtAnn->refusedUpdates();
        // The items of a view's components follow each other in one stream: engine speed and gas
        // for the condition record, then the body's bytes and their length. The first two are
        // valid, and the length agrees with the bytes, so only the buffer itself is at fault.
        eve.Send(dt::net::Stream{eveView,
                                 {dt::NetValue(1000.0f), dt::NetValue(0.0f), dt::NetValue(c.bytes),
                                  dt::NetValue(static_cast<std::int32_t>(c.bytes.size()))}},
                 dt::net::kStreamChannel);
        // Waiting for both games matters for the line counts below: after the first refusal alone
        // only one of the two lines would have been logged.
        ASSERT_TRUE(Wait([&] {
            eve.Pump();
            return eveCopy->refusedUpdates() == before + 1 && eveAtAnn->refusedUpdates() == beforeAtAnn + 1;
        }));
        EXPECT_EQ(LinesWith(log, c.line), 2);
        EXPECT_EQ(log.Lines().size(), 2u) << "one line a game, nothing else";
        // The place where the car was created, so no part of a refused buffer has been applied.
        EXPECT_EQ(eveCopy->selfPos, dt::Vec3(30.0f, 0.0f, 0.0f));
    }

    // The honest players are still in the room and Ann's car still reaches Bob.
    annCar->transform()->SetPosition(dt::Vec3(-20.0f, 0.5f, 7.0f));
    ASSERT_TRUE(Wait([&] {
        eve.Pump();
        const NetworkCarController* copy = CarOf(bob, annView);
        // Height is left out of the comparison because this car's body is not held still and may
        // move vertically after being placed.
        return copy && copy->selfPos.x == -20.0f && copy->selfPos.z == 7.0f;
    }));
    EXPECT_TRUE(ann.client.inRoom());
    EXPECT_TRUE(bob.client.inRoom());
    EXPECT_FALSE(RecordOf(CarOf(bob, annView))->HeadLight);
}

}  // namespace
