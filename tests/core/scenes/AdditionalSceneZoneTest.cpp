/*
 * Checks when a trigger zone loads or unloads an additional scene on top of scene 0. The fixture
 * loads scene 0, clears the load record and parks a player ball at z = -20, away from a zone at
 * the origin. Several tests call OnTriggerEnter directly and then run frames, since a load takes
 * effect over later frames; the last one moves the ball and leaves the trigger to physics. Results
 * are read from the engine's loaded scenes and from the recorded load names.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/scenes/AdditionalSceneZone.h"
#include "platform/engine/LogCapture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "tests/core/scenes/ScenesFixture.h"

using namespace drivetown;

namespace scenes_test {
namespace {

constexpr int kPlayerLayer = 8;
constexpr int kTrafficLayer = 9;
constexpr int kExtra = 2;  // the additional scene ("Level2" of the build list)

using Type = AdditionalSceneZone::ZoneType;

class AdditionalSceneZoneTest : public ScenesTest {
protected:
    // Scene 0 is loaded before the record is cleared, so a test sees just the loads it causes.
    // Physics is installed before the first collider is created.
    void SetUp() override {
        ScenesTest::SetUp();
        AdditionalSceneZone::ResetForTests();
        dt::PhysicsSystem::Install();
        engine.LoadScene(0);
        recorder.loaded.clear();
        player = MakeBody("Player", kPlayerLayer, dt::Vec3(0.0f, 0.0f, -20.0f));
    }
    void TearDown() override {
        ScenesTest::TearDown();
        dt::PhysicsSystem::Instance().ResetForTests();
        AdditionalSceneZone::ResetForTests();
    }
    // The box is 4 units wide, so a body at z = -20 or z = 20 is outside and one at the origin is
    // inside. The mask, type and index are set after the component is added, so they must be in
    // place before a trigger arrives.
    AdditionalSceneZone* MakeZone(Type type, const dt::Vec3& at = dt::Vec3(0.0f)) {
        dt::GameObject* object = dt::GameObject::Create("Zone");
        object->transform()->SetPosition(at);
        auto* box = object->AddComponent<dt::BoxCollider>();
        box->SetSize(dt::Vec3(4.0f));
        box->SetTrigger(true);
        auto* zone = object->AddComponent<AdditionalSceneZone>();
        zone->mask = dt::LayerBit(kPlayerLayer);
        zone->type = type;
        zone->sceneIndex = kExtra;
        return zone;
    }
    // A kinematic ball on `layer`: it goes where its transform is put.
    dt::Collider* MakeBody(const char* name, int layer, const dt::Vec3& at) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->SetLayer(layer);
        object->transform()->SetPosition(at);
        object->AddComponent<dt::Rigidbody>()->SetKinematic(true);
        return object->AddComponent<dt::SphereCollider>();
    }
    // Counts by name while the zones load by index, so "Level2" and kExtra must stay the same
    // build list entry.
    long Loads() const { return std::count(recorder.loaded.begin(), recorder.loaded.end(), "Level2"); }

    dt::Collider* player = nullptr;
};

TEST_F(AdditionalSceneZoneTest, OnlyCollidersOnTheMaskActOnIt) {
    AdditionalSceneZone* zone = MakeZone(Type::LOAD);
    dt::Collider* car = MakeBody("Car", kTrafficLayer, dt::Vec3(0.0f, 0.0f, 20.0f));
    // The call bypasses physics, so it is the zone's own mask check that must reject the car. The
    // ten frames give a wrongly started load time to show up.
    zone->OnTriggerEnter(*car);
    Frames(10);
    EXPECT_EQ(Loads(), 0);
    zone->OnTriggerEnter(*player);
    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(kExtra); }));
    EXPECT_EQ(engine.activeScene()->buildIndex(), 0);  // additive: the city stays
}

TEST_F(AdditionalSceneZoneTest, TheSceneIsLoadedOnceHoweverOftenTheZonesAreEntered) {
    struct Case {
        const char* name;
        int framesBetween;  // between the two entries
        bool secondZone;    // the second entry is into another zone of the same scene
    };
    for (const Case& c : {Case{"same frame", 0, false}, Case{"load under way", 1, false},
                          Case{"after the load", 10, false}, Case{"another zone", 1, true}}) {
        SCOPED_TRACE(c.name);
        // Each round starts over from scene 0 alone, which drops the extra scene of the round
        // before, and the player has to be made again.
        engine.LoadScene(0);
        recorder.loaded.clear();
        player = MakeBody("Player", kPlayerLayer, dt::Vec3(0.0f, 0.0f, -20.0f));
        AdditionalSceneZone* first = MakeZone(Type::LOAD);
        AdditionalSceneZone* second =
            c.secondZone ? MakeZone(Type::LOAD, dt::Vec3(50.0f, 0.0f, 0.0f)) : first;
        first->OnTriggerEnter(*player);
        Frames(c.framesBetween);
        second->OnTriggerEnter(*player);
        Frames(10);
        EXPECT_TRUE(engine.IsLoaded(kExtra));
        EXPECT_EQ(Loads(), 1);
        // Scene 0 plus one copy of the extra scene; a second load would make it three.
        EXPECT_EQ(engine.loadedScenes().size(), 2u);
    }
}

TEST_F(AdditionalSceneZoneTest, UnloadZoneUnloadsOnlyWhatIsLoaded) {
    AdditionalSceneZone* unload = MakeZone(Type::UNLOAD);
    dt::LogCapture log;
    unload->OnTriggerEnter(*player);
    Frames(2);
    EXPECT_TRUE(log.Lines().empty());  // nothing asked of the engine

    // Loaded through the engine and not by a zone, so the unload zone must work without an earlier
    // LOAD zone.
    engine.LoadScene(kExtra, dt::LoadMode::Additive);
    unload->OnTriggerEnter(*player);
    ASSERT_TRUE(FramesUntil([&] { return !engine.IsLoaded(kExtra); }));
    EXPECT_TRUE(engine.IsLoaded(0));

    // Once gone, a LOAD zone brings it back.
    MakeZone(Type::LOAD, dt::Vec3(50.0f, 0.0f, 0.0f))->OnTriggerEnter(*player);
    EXPECT_TRUE(FramesUntil([&] { return engine.IsLoaded(kExtra); }));
}

TEST_F(AdditionalSceneZoneTest, DrivingThroughTheVolumeLoadsAndLeavingItDoesNothing) {
    MakeZone(Type::LOAD);
    // Physics first sees the ball outside the box, so the move to the origin counts as an entry.
    Frames(2);
    player->transform()->SetPosition(dt::Vec3(0.0f));
    ASSERT_TRUE(FramesUntil([&] { return engine.IsLoaded(kExtra); }));
    player->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 20.0f));
    Frames(10);
    EXPECT_TRUE(engine.IsLoaded(kExtra));
    EXPECT_EQ(Loads(), 1);
}

}  // namespace
}  // namespace scenes_test
