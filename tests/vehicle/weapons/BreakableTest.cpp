// Shop windows breaking: the window hidden and its fragments shown outside
// it, the listeners told, a reset mending it with the fragments back in their
// places, and the fragments falling, lying still and vanishing on time (also
// when a frame brings no physics step).
#include "vehicle/weapons/Breakable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "tests/vehicle/weapons/WeaponsFixture.h"

using namespace drivetown;

namespace weapons_test {
namespace {

// Tests start from MakeWindow and then drive the window through Hit and Reset. Time passes only
// when a test runs frames, so what is checked straight after Hit is what the call itself did.
class BreakableTest : public WeaponsTest {
protected:
    // A window 2 m up (over a floor when `floored`), with `count` fragments as its own children.
    Breakable* MakeWindow(int count = 3, bool floored = true) {
        if (floored) {
            // The box is 1 m thick and centred at -0.5, so its top lies at y = 0, two metres below
            // the window's centre.
            dt::GameObject* floor = dt::GameObject::Create("Floor");
            floor->transform()->SetPosition(dt::Vec3(0.0f, -0.5f, 0.0f));
            floor->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(40.0f, 1.0f, 40.0f));
        }

        dt::GameObject* window = dt::GameObject::Create("Window");
        window->transform()->SetPosition(dt::Vec3(0.0f, 2.0f, 0.0f));
        window->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(2.0f, 2.0f, 0.05f));
        for (int i = 0; i < count; ++i) {
            dt::GameObject* piece = dt::GameObject::Create("Piece " + std::to_string(i), window->transform());
            // Three pieces sit at x = -0.6, 0 and 0.6. Each is 0.5 wide, which leaves gaps of 0.1
            // so that neighbours do not overlap.
            piece->transform()->SetLocalPosition(dt::Vec3(-0.6f + 0.6f * static_cast<float>(i), 0.0f, 0.0f));
            piece->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.5f, 0.5f, 0.05f));
            piece->AddComponent<BrokenFragment>();
        }
        // Added after the pieces so that they are already its children when it looks for them. The
        // frame run below lets it collect, hide and move them out before a test sees the window.
        auto* breakable = window->AddComponent<Breakable>();
        breakable->onBrokenStateChanged.AddListener(
            [this](Breakable* b, bool broken) { told.emplace_back(b, broken); });
        Frames();
        return breakable;
    }
    // Plain pointers to the pieces, in the window's own order. They are borrowed: the scene owns
    // the objects.
    static std::vector<BrokenFragment*> Fragments(const Breakable& b) {
        std::vector<BrokenFragment*> out;
        for (const auto& f : b.fragments) out.push_back(f.get());
        return out;
    }

    // Every change of state in the order it was announced, so a test can check both the number and
    // the sequence.
    std::vector<std::pair<Breakable*, bool>> told;
};

TEST_F(BreakableTest, AHitBreaksTheWindowIntoFragmentsShownOutsideIt) {
    Breakable* window = MakeWindow();
    ASSERT_EQ(window->fragments.size(), 3u);
    for (BrokenFragment* f : Fragments(*window)) {
        EXPECT_FALSE(f->gameObject()->activeSelf());
        // Breaking switches the window's object off, and that would hide its children too. The
        // pieces must therefore hang elsewhere to be seen.
        EXPECT_FALSE(f->transform()->IsChildOf(window->transform()));
        // Moved out without moving in the world.
        EXPECT_NEAR(f->transform()->position().y, 2.0f, 1e-4f);
    }
    // Breaking needs neither a weapon nor a hitter.
    window->Hit(nullptr, nullptr);
    EXPECT_TRUE(window->IsBroken());
    EXPECT_FALSE(window->gameObject()->activeSelf());
    for (BrokenFragment* f : Fragments(*window)) {
        EXPECT_TRUE(f->gameObject()->activeInHierarchy());
        // A piece has a rig only while it is falling; coming to rest or being reset takes it away.
        EXPECT_TRUE(f->rig);
    }
    EXPECT_EQ(told, (std::vector<std::pair<Breakable*, bool>>{{window, true}}));
}

TEST_F(BreakableTest, ResetMendsTheWindowAndPutsTheFragmentsBack) {
    Breakable* window = MakeWindow();
    // Taken before the hit, since the piece starts to fall afterwards.
    const dt::Vec3 place = window->fragments[0]->transform()->position();
    window->Hit(nullptr, nullptr);
    Seconds(1.0);
    // Makes sure the piece really left its place, otherwise the check after Reset would prove
    // nothing.
    EXPECT_LT(window->fragments[0]->transform()->position().y, place.y - 0.5f);
    window->Reset();
    EXPECT_FALSE(window->IsBroken());
    EXPECT_TRUE(window->gameObject()->activeInHierarchy());
    for (BrokenFragment* f : Fragments(*window)) {
        EXPECT_FALSE(f->gameObject()->activeSelf());
        EXPECT_FALSE(f->rig);
    }
    const dt::Vec3 back = window->fragments[0]->transform()->position();
    EXPECT_NEAR(back.x, place.x, 1e-4f);
    EXPECT_NEAR(back.y, place.y, 1e-4f);
    EXPECT_EQ(told.back(), (std::pair<Breakable*, bool>{window, false}));
    // And it breaks again.
    window->Hit(nullptr, nullptr);
    EXPECT_TRUE(window->IsBroken());
}

TEST_F(BreakableTest, ADisabledWindowIgnoresHits) {
    Breakable* window = MakeWindow();
    window->SetEnabled(false);
    window->Hit(nullptr, nullptr);
    EXPECT_FALSE(window->IsBroken());
    // Only the component is disabled, so the window must stay visible and whole, and nobody may be
    // told.
    EXPECT_TRUE(window->gameObject()->activeSelf());
    EXPECT_TRUE(told.empty());
}

TEST_F(BreakableTest, ABreakingSoundPlaysAtTheWindow) {
    Breakable* window = MakeWindow();
    dt::GameObject* speaker = dt::GameObject::Create("Speaker");
    auto* source = speaker->AddComponent<dt::AudioSource>();
    // Otherwise the source might be playing already, and the check after the hit would pass
    // without it.
    source->playOnCreation = false;
    window->audio = dt::Ref<dt::AudioSource>(source);
    window->clip = Clip("Glass");
    Frames();
    window->Hit(nullptr, nullptr);
    EXPECT_TRUE(source->isPlaying());
    // The speaker was created without a position, so a height of 2 shows that the hit moved it to
    // the window.
    EXPECT_NEAR(speaker->transform()->position().y, 2.0f, 1e-4f);
}

TEST_F(BreakableTest, FragmentsLieStillThenVanishBetweenSevenAndThirteenSecondsLater) {
    Breakable* window = MakeWindow(1);
    BrokenFragment* piece = window->fragments[0].get();
    window->Hit(nullptr, nullptr);
    // Negative means not yet seen; real times start at one frame after the hit.
    double restedAt = -1.0;
    double goneAt = -1.0;
    // Stops as soon as the piece vanishes. The upper bound keeps the test finite if it never does.
    for (int frame = 1; frame <= 40 * 60 && goneAt < 0.0; ++frame) {
        Frames();
        const double t = frame * static_cast<double>(kFrame);
        // Losing the rig marks the moment of rest. Only the first such frame is recorded.
        if (restedAt < 0.0 && !piece->rig) {
            restedAt = t;
            EXPECT_LT(piece->transform()->position().y, 0.5f);  // on the floor, not in the air
        }
        if (!piece->gameObject()->activeSelf()) goneAt = t;
    }
    // Both moments must have been seen, or the difference below would be taken from the -1 marks.
    ASSERT_GT(restedAt, 0.0);
    ASSERT_GT(goneAt, 0.0);
    // The wait is counted from coming to rest, not from the break. The 0.05 s of slack covers the
    // frame-sized steps in which both times are measured.
    EXPECT_GE(goneAt - restedAt, 20.0 / 3.0 - 0.05);
    EXPECT_LE(goneAt - restedAt, 40.0 / 3.0 + 0.05);
}

TEST_F(BreakableTest, AFragmentThatNeverComesToRestVanishesThirtySecondsAfterTheBreak) {
    // Without a floor the piece has nothing to land on, so only the time limit can end its fall.
    // The checks at 29.9 s and 30.1 s enclose it.
    Breakable* window = MakeWindow(1, false);
    BrokenFragment* piece = window->fragments[0].get();
    window->Hit(nullptr, nullptr);
    Seconds(29.9);
    EXPECT_TRUE(piece->gameObject()->activeSelf());
    EXPECT_TRUE(piece->rig);
    Seconds(0.2);
    EXPECT_FALSE(piece->gameObject()->activeSelf());
}

TEST_F(BreakableTest, AFrameWithoutAPhysicsStepLeavesTheFragmentFalling) {
    Breakable* window = MakeWindow(1);
    BrokenFragment* piece = window->fragments[0].get();
    window->Hit(nullptr, nullptr);
    // Too short a frame for a physics step: the body has not moved yet.
    dt::Engine::Instance().RunFrames(1, kFrame * 0.1f);
    // A body that has not moved yet looks the same as one at rest and must not be taken for it.
    EXPECT_TRUE(piece->rig);
    Seconds(0.5);
    EXPECT_TRUE(piece->rig);
    // Half a second of free fall is about 1.2 m, so from a height of 2 the piece is near 0.8 and
    // still above the floor.
    EXPECT_LT(piece->transform()->position().y, 1.5f);
}

}  // namespace
}  // namespace weapons_test
