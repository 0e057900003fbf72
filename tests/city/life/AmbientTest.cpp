// The city's ambient components: the water's triangle-wave scroll, a sound
// zone fading with the listener's distance, a harbour zone sounding a boat's
// horn as it comes and goes, a boat pushed round its waypoints, random
// animation variants and random colours through the property block.
#include "city/life/Ambient.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioListener.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "tests/city/life/CityLifeFixture.h"

using namespace drivetown;

namespace city_life_test {
namespace {

// Sets up each ambient component on a bare object, lets game time run and checks what it did to
// the renderer, sound source, animator or body beside it. Where a component works from a formula,
// the formula is checked against a table first and its effect in the scene afterwards. Several
// objects are kept inactive until their components have their fields, so that the values are in
// place when the component wakes. Random choices are checked as ranges or as the set seen over
// many draws, not as single results.
class AmbientTest : public CityLifeTest {};

TEST_F(AmbientTest, WaterOffsetsRunUpToFifteenAndBackEveryTenSecondsAtTheDefaultSpeed) {
    struct Case {
        double time;
        float offset;
    };
    // At speed 3 the offset reaches 15 after 5 seconds and then runs back: at 7.5 seconds the
    // distance run is 22.5, which folds to 30 - 22.5 = 7.5. At 10 seconds it is 0 and the wave
    // starts over.
    const Case cases[] = {{0.0, 0.0f}, {2.5, 7.5f}, {5.0, 15.0f}, {7.5, 7.5f}, {10.0, 0.0f}, {12.5, 7.5f}};
    for (const Case& c : cases) EXPECT_NEAR(WaterScript::OffsetAt(c.time, 3.0f), c.offset, 1e-3f) << c.time;

    // On a renderer: the texture of its own material follows the game time.
    dt::GameObject* water = dt::GameObject::Create("Water");
    auto* renderer = water->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
    auto shared = std::make_shared<dt::Material>("Standard", "Water");
    renderer->SetSharedMaterial(shared);
    water->AddComponent<WaterScript>();
    Seconds(2.0);
    const int id = dt::Material::PropertyToId("_MainTex");
    const dt::Vec2 offset = renderer->materials()[0]->GetTextureOffset(id);
    // Taken from the game clock and not from the 2 seconds asked for, so the two sides agree
    // whatever time had already passed.
    const float expected = WaterScript::OffsetAt(dt::Time::time(), 3.0f);
    // Rules out a pass in which both the expected and the real offset are zero.
    EXPECT_GT(expected, 1.0f);
    EXPECT_NEAR(offset.x, expected, 1e-3f);
    EXPECT_NEAR(offset.y, expected, 1e-3f);
    // The shared material is not scrolled.
    EXPECT_NEAR(shared->GetTextureOffset(id).x, 0.0f, 1e-6f);
}

TEST_F(AmbientTest, AStaticSoundFadesWithTheListenersDistance) {
    dt::GameObject* zone = dt::GameObject::Create("Surf");
    auto* source = zone->AddComponent<dt::AudioSource>();
    source->minDistance = 2.0f;
    source->maxDistance = 10.0f;
    source->spatialBlend = 1.0f;
    auto* audio = zone->AddComponent<StaticAudioZone>();
    audio->volume = 0.8f;
    // Set to 1 just above, so it is the zone that turned it to 0. The zone works out the fade
    // itself, and on a spatial source the distance would count a second time.
    EXPECT_EQ(source->spatialBlend, 0.0f);
    struct Case {
        float distance, volume;
    };
    // Full volume up to minDistance, silence from maxDistance on, a straight line between them: at
    // 6 metres (10 - 6) / (10 - 2) = 0.5, times 0.8 gives 0.4.
    for (const Case c :
         {Case{1.0f, 0.8f}, Case{2.0f, 0.8f}, Case{6.0f, 0.4f}, Case{10.0f, 0.0f}, Case{30.0f, 0.0f}})
        EXPECT_NEAR(audio->VolumeAt(c.distance), c.volume, 1e-5f) << c.distance;

    dt::GameObject* ear = dt::GameObject::Create("Listener");
    ear->AddComponent<dt::AudioListenerComponent>();
    // The zone stands at the origin, so this listener is 6 metres away and the source must get the
    // table's 0.4.
    ear->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 6.0f));
    Seconds(0.5);
    EXPECT_NEAR(source->volume, 0.4f, 1e-4f);
    ear->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 20.0f));
    Seconds(0.5);
    EXPECT_NEAR(source->volume, 0.0f, 1e-4f);
}

TEST_F(AmbientTest, AHarbourZoneSoundsTheHornOfABoatOnItsMaskComingAndGoing) {
    constexpr int kBoatLayer = 24;
    dt::GameObject* zone = dt::GameObject::Create("Harbour mouth");
    zone->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(10.0f));
    // The mask has one bit per layer. The boat's layer 24 is in it, the buoy's layer 0 is not.
    zone->AddComponent<ShipHornZone>()->mask = 1u << kBoatLayer;

    auto makeBoat = [](const char* name, int layer) {
        dt::GameObject* boat = dt::GameObject::Create(name);
        boat->SetLayer(layer);
        // The zone's box reaches 5 metres from the origin and the boat's box 1 metre from its
        // centre, so at 30 metres they are well apart and nothing has entered yet.
        boat->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 30.0f));
        boat->AddComponent<dt::Rigidbody>()->SetKinematic(true);
        boat->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(2.0f));
        // The horn sits on a child while the body and collider are on the parent, so the zone has
        // to find it further down the hierarchy.
        dt::GameObject* deck = dt::GameObject::Create("Deck", boat->transform());
        auto* source = deck->AddComponent<dt::AudioSource>();
        // Silent until the zone sounds it, or the checks could hear a source that started by
        // itself.
        source->playOnCreation = false;
        auto* horn = deck->AddComponent<ShipHorn>();
        horn->clip = std::make_shared<dt::AudioClip>("Horn", 0.5f);
        return boat;
    };
    dt::GameObject* boat = makeBoat("Boat", kBoatLayer);
    dt::GameObject* buoy = makeBoat("Buoy", 0);
    auto sounding = [](dt::GameObject* o) {
        return o->GetComponentInChildren<dt::AudioSource>()->isPlaying();
    };
    Seconds(1.5);  // the zone arms itself
    for (dt::GameObject* o : {boat, buoy}) o->transform()->SetPosition(dt::Vec3(0.0f));
    Frames(3);
    EXPECT_TRUE(sounding(boat));
    EXPECT_FALSE(sounding(buoy));
    // Outlasts the half-second clip, so the horn heard after the boat leaves is a new one.
    Seconds(1.0);
    EXPECT_FALSE(sounding(boat));
    boat->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 30.0f));
    Frames(3);
    EXPECT_TRUE(sounding(boat));
}

TEST_F(AmbientTest, ABoatIsPushedRoundItsWaypointsInOrder) {
    dt::GameObject* route = dt::GameObject::Create("Route");
    auto* points = route->AddComponent<Waypoints>();
    const dt::Vec3 corners[] = {
        {0.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 60.0f}, {0.0f, 0.0f, 60.0f}};
    for (const dt::Vec3& c : corners) {
        dt::GameObject* p = dt::GameObject::Create("Point", route->transform());
        p->transform()->SetPosition(c);
        points->points.emplace_back(p->transform());
    }
    dt::GameObject* boat = dt::GameObject::Create("Boat");
    // Inactive until the mass, the collider and the route are set, because the mover needs its
    // waypoints when it starts.
    boat->SetActive(false);
    auto* body = boat->AddComponent<dt::Rigidbody>();
    body->SetMass(1000.0f);
    body->SetDrag(0.5f);
    boat->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(2.0f, 1.0f, 5.0f));
    auto* mover = boat->AddComponent<WaypointsMoveObject>();
    mover->waypoints = dt::Ref<Waypoints>(points);
    boat->SetActive(true);
    // The starting waypoint is read and not assumed: the order is checked from wherever the mover
    // begins.
    const int first = mover->waypoint;
    std::vector<int> visited{first};
    for (int i = 0; i < 240 * 64; ++i) {
        Frames();
        // Looked at after each call of Frames, so a waypoint that is skipped shows up as a gap in
        // the list.
        if (mover->waypoint != visited.back()) visited.push_back(mover->waypoint);
        const dt::Vec3 at = boat->transform()->position();
        // The route is a square of 60 metres and the boat may swing 30 metres wide of it. ASSERT
        // ends the long run as soon as it strays further.
        ASSERT_GT(at.x, -30.0f);
        ASSERT_LT(at.x, 90.0f);
        ASSERT_GT(at.z, -30.0f);
        ASSERT_LT(at.z, 90.0f);
    }
    // Without this a boat that never reached a point would pass, as the loop below would have
    // nothing to compare.
    ASSERT_GE(visited.size(), 4u);
    // With four points the index after 3 is 0 again.
    for (std::size_t i = 1; i < visited.size(); ++i) EXPECT_EQ(visited[i], (visited[i - 1] + 1) % 4);
}

TEST_F(AmbientTest, EnteringAStateDrawsAnAnimationVariant) {
    dt::GameObject* figure = dt::GameObject::Create("Figure");
    auto* animator = figure->AddComponent<dt::Animator>();
    // Starts outside the range of the variants, so a state entered without a draw would put -1
    // into the set and fail the test.
    animator->AddInt("variant", -1);
    const int idle = animator->AddState("idle", dt::clips::Idle());
    const RandomParamStateMachineBehaviour variants{"variant", 3};
    variants.AttachTo(*animator, idle);
    std::set<int> seen;
    // With even chances, 60 draws miss one of the three variants less than once in a billion runs.
    for (int i = 0; i < 60; ++i) {
        animator->Play(idle);
        seen.insert(animator->GetInteger(dt::Animator::Hash("variant")));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(AmbientTest, ARandomColourComesFromTheGradientThroughThePropertyBlock) {
    dt::GameObject* car = dt::GameObject::Create("Parked car");
    car->SetActive(false);
    auto* renderer = car->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
    auto shared = std::make_shared<dt::Material>("Standard", "Paint");
    shared->SetColor(dt::Vec4(1.0f));
    renderer->SetSharedMaterial(shared);
    auto* paint = car->AddComponent<RandomColorRenderer>();
    // Green and blue rise by the same 0.4, so blue stays 0.2 above green all along the gradient:
    // halfway they are 0.4 and 0.6. Channels drawn separately would break that difference.
    const dt::Vec4 from(0.0f, 0.2f, 0.4f, 1.0f), to(0.0f, 0.6f, 0.8f, 1.0f);
    paint->randomGradient = dt::Gradient::Between(from, to);
    car->SetActive(true);
    ASSERT_TRUE(renderer->HasPropertyBlock(0));
    const dt::Vec4 c =
        renderer->GetPropertyBlock(0).properties().GetColor(dt::Material::PropertyToId("_Color"));
    EXPECT_NEAR(c.x, 0.0f, 1e-4f);
    EXPECT_GE(c.y, 0.2f - 1e-4f);
    EXPECT_LE(c.y, 0.6f + 1e-4f);
    EXPECT_NEAR(c.z - c.y, 0.2f, 1e-3f);
    // The shared paint stays white. The colour lives in this renderer's property block, so other
    // cars with the same material keep theirs.
    EXPECT_EQ(shared->color(), dt::Vec4(1.0f));
}

TEST_F(AmbientTest, ARandomTextureIsOneOfTheListThroughThePropertyBlock) {
    const std::vector<std::shared_ptr<dt::Texture>> textures = {std::make_shared<dt::Texture>("Brick"),
                                                                std::make_shared<dt::Texture>("Stucco"),
                                                                std::make_shared<dt::Texture>("Boards")};
    const int id = dt::Material::PropertyToId("_MainTex");
    std::set<std::string> seen;
    // Each house draws once, when it is activated, so the variety has to come from many houses.
    // With even chances, 40 of them miss one of the three textures less than once in a million
    // runs.
    for (int i = 0; i < 40; ++i) {
        dt::GameObject* house = dt::GameObject::Create("House");
        house->SetActive(false);
        auto* renderer = house->AddComponent<dt::MeshRenderer>();
        renderer->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
        renderer->SetSharedMaterial(std::make_shared<dt::Material>("Standard", "Walls"));
        house->AddComponent<RandomTextureRenderer>()->textures = textures;
        house->SetActive(true);
        const std::shared_ptr<dt::Texture> chosen = renderer->GetPropertyBlock(0).properties().GetTexture(id);
        // Must stop here on null, since the name is read from it next.
        ASSERT_NE(chosen, nullptr);
        seen.insert(chosen->name());
        dt::GameObject::Destroy(house);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Boards", "Brick", "Stucco"}));
}

TEST_F(AmbientTest, TheRenderQueueFixTouchesTheRenderersOwnMaterialOnly) {
    dt::GameObject* water = dt::GameObject::Create("Water");
    water->SetActive(false);
    auto* renderer = water->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(dt::Mesh::Box(dt::Vec3(1.0f)));
    auto shared = std::make_shared<dt::Material>("Standard", "Water");
    renderer->SetSharedMaterial(shared);
    // Read before the component exists, to compare with after it has run.
    const int before = shared->renderQueue();
    water->AddComponent<MaterialRenderQueue>()->renderQueue = 3100;
    water->SetActive(true);
    // The renderer's own material carries the new queue, while the shared one, which other
    // renderers may use, keeps its old value.
    EXPECT_EQ(renderer->materials()[0]->renderQueue(), 3100);
    EXPECT_EQ(shared->renderQueue(), before);
}

TEST_F(AmbientTest, AFloatingBodySettlesAtTheSurface) {
    dt::Physics::SetGravity(dt::Vec3(0.0f, -9.81f, 0.0f));
    dt::GameObject* boat = dt::GameObject::Create("Boat");
    // Starts 4 metres above the surface, so the body falls in at nearly 9 metres a second and the
    // water has to damp that out.
    boat->transform()->SetPosition(dt::Vec3(0.0f, 3.0f, 0.0f));
    boat->AddComponent<dt::Rigidbody>()->SetMass(2000.0f);
    boat->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(3.0f, 1.0f, 8.0f));
    boat->AddComponent<Floating>()->surfaceHeight = -1.0f;
    Seconds(8.0);
    EXPECT_NEAR(boat->transform()->position().y, -1.0f, 0.1f);
    // Checked together with the height, because a body still bobbing could happen to pass the
    // surface level at this moment.
    EXPECT_LT(std::abs(boat->GetComponent<dt::Rigidbody>()->velocity().y), 0.1f);
}

}  // namespace
}  // namespace city_life_test
