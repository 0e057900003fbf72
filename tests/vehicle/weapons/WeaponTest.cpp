// The melee weapon's strike (once per fire time, the hit after its delay, the
// nearest collider only, the hit sound when anything was met), the holder
// taking a weapon out and putting it away with the fire panel following, and
// the thumbs at lying weapons picking up and putting back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Image.h"
#include "tests/vehicle/weapons/WeaponsFixture.h"
#include "ui/GUIGroup.h"
#include "vehicle/weapons/Hittable.h"
#include "vehicle/weapons/Weapon.h"
#include "vehicle/weapons/WeaponHolder.h"
#include "vehicle/weapons/WeaponThumb.h"

using namespace drivetown;

namespace weapons_test {
namespace {

// Records every hit it takes.
class Target final : public dt::Component, public Hittable {
public:
    // Both lists grow together, so the same index in each describes one hit.
    void Hit(Weapon* weapon, dt::GameObject* hitter) override {
        weapons.push_back(weapon);
        hitters.push_back(hitter);
    }
    std::vector<Weapon*> weapons;
    std::vector<dt::GameObject*> hitters;
};

// The tests start a strike with Fire and then run frames, since the hit is worked out later and
// not inside the call. Time is the only thing that carries a strike from start to hit to end.
class WeaponTest : public WeaponsTest {
protected:
    // A bat at the origin facing +Z, held by "Player"; only the hit sound is set.
    WeaponMelee* MakeBat() {
        dt::GameObject* player = dt::GameObject::Create("Player");
        dt::GameObject* object = dt::GameObject::Create("Bat", player->transform());
        auto* bat = object->AddComponent<WeaponMelee>();
        // The distances given to Slab in the tests are chosen around this reach of 1.5: 1.0 is
        // met, 2.0 is not.
        bat->range = 1.5f;
        // A bit mask, not a layer number. Triggers are chosen separately, through triggerMask.
        bat->mask = 1u << kTargetLayer;
        bat->hitSound = Clip("Hit");
        return bat;
    }
    // With no other sound set on the bat, a playing source can only be the hit sound.
    static bool HitSounding(const Weapon& weapon) { return weapon.fireAudio->isPlaying(); }
};

TEST_F(WeaponTest, PressingFireTwiceWithinTheFireTimeStrikesOnce) {
    WeaponMelee* bat = MakeBat();
    Target* target = Slab("Window", 1.0f)->AddComponent<Target>();
    Frames();
    bat->Fire();
    EXPECT_TRUE(bat->IsFiring());
    Seconds(0.3);
    // Must be ignored. If it restarted the strike, the delay would run anew from 0.3 s and the hit
    // would not have come by the check at 0.7 s.
    bat->Fire();
    Seconds(0.4);
    // The hit comes timeToHit after the strike began, once.
    ASSERT_EQ(target->weapons.size(), 1u);
    EXPECT_EQ(target->weapons[0], bat);
    // The hitter handed over is the bat's own object, not the player holding it.
    EXPECT_EQ(target->hitters[0], bat->gameObject());
    Seconds(0.4);
    // At 1.1 s after the first press the fire time is over, so the next press counts as a second
    // strike.
    EXPECT_FALSE(bat->IsFiring());
    EXPECT_EQ(bat->strikes(), 1);
    bat->Fire();
    Seconds(0.6);
    EXPECT_EQ(bat->strikes(), 2);
    EXPECT_EQ(target->weapons.size(), 2u);
}

TEST_F(WeaponTest, TheHitComesAfterItsDelay) {
    WeaponMelee* bat = MakeBat();
    Target* target = Slab("Window", 1.0f)->AddComponent<Target>();
    Frames();
    bat->Fire();
    // The hit must fall between the two checks, later than 0.4 s and no later than 0.55 s after
    // Fire.
    Seconds(0.4);
    EXPECT_TRUE(target->weapons.empty());
    Seconds(0.15);
    EXPECT_EQ(target->weapons.size(), 1u);
}

TEST_F(WeaponTest, TheHitSoundPlaysWhenTheStrikeMeetsAnything) {
    struct Case {
        const char* name;
        float wallAt;  // < 0: no wall
        bool sounds;
    };
    const Case cases[] = {
        {"a wall in reach", 1.0f, true},
        {"a wall beyond reach", 2.0f, false},
        {"empty air", -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset world with physics installed again, so a wall or bat from
        // the case before cannot affect it.
        dt::TestResets::RunAll();
        dt::PhysicsSystem::Install();
        WeaponMelee* bat = MakeBat();
        if (c.wallAt >= 0.0f) Slab("Wall", c.wallAt);
        Frames();
        bat->Fire();
        Seconds(0.55);
        // The wall carries no Hittable, so both the sound and the hit count depend only on meeting
        // a collider.
        EXPECT_EQ(HitSounding(*bat), c.sounds);
        EXPECT_EQ(bat->hits(), c.sounds ? 1 : 0);
    }
}

TEST_F(WeaponTest, OnlyTheNearestColliderIsStruck) {
    WeaponMelee* bat = MakeBat();
    // A window behind a wall: the wall shields it.
    Slab("Wall", 0.5f);
    // At 0.9 the window is well within reach, so only the wall at 0.5 can keep it from being
    // struck.
    Target* behind = Slab("Window behind", 0.9f)->AddComponent<Target>();
    Frames();
    bat->Fire();
    // Runs through the whole strike, so a late second hit on the window would be noticed.
    Seconds(1.1);
    EXPECT_TRUE(behind->weapons.empty());
    // The one hit is the wall's, counted although nothing there takes it.
    EXPECT_EQ(bat->hits(), 1);
}

TEST_F(WeaponTest, AHittableOnTheParentOfTheColliderIsStruck) {
    WeaponMelee* bat = MakeBat();
    dt::GameObject* person = dt::GameObject::Create("Person");
    Target* target = person->AddComponent<Target>();
    // The collider sits on the child while the Hittable is on its parent, so the strike has to
    // look upwards from what it met.
    Slab("Arm", 1.0f, 0.3f, person->transform());
    Frames();
    bat->Fire();
    Seconds(0.6);
    EXPECT_EQ(target->weapons.size(), 1u);
}

TEST_F(WeaponTest, ATriggerIsStruckOnlyOnTheLayersAskedForAndOnlyWhenNearest) {
    // Outside the bat's ordinary mask, so a person on this layer can only be reached through
    // triggerMask.
    constexpr int kPeopleLayer = kTargetLayer + 1;
    struct Case {
        const char* name;
        int layer;
        unsigned triggerMask;
        float wallAt;  // < 0: no wall
        bool struck;
    };
    // The person stands at 1.0, so a wall at 0.5 takes the strike first and one at 1.3 comes too
    // late, though all are within reach. In the second case the layer is in the ordinary mask,
    // which must not be enough for a trigger.
    const Case cases[] = {
        {"a trigger on the asked-for layer", kPeopleLayer, 1u << kPeopleLayer, -1.0f, true},
        {"a trigger on another layer", kTargetLayer, 1u << kPeopleLayer, -1.0f, false},
        {"no trigger layers asked for", kPeopleLayer, 0u, -1.0f, false},
        {"a wall in front of it", kPeopleLayer, 1u << kPeopleLayer, 0.5f, false},
        {"a wall behind it", kPeopleLayer, 1u << kPeopleLayer, 1.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dt::TestResets::RunAll();
        dt::PhysicsSystem::Install();
        WeaponMelee* bat = MakeBat();
        bat->triggerMask = c.triggerMask;
        dt::GameObject* person = Slab("Person", 1.0f, 0.3f);
        person->SetLayer(c.layer);
        person->GetComponent<dt::BoxCollider>()->SetTrigger(true);
        Target* target = person->AddComponent<Target>();
        if (c.wallAt >= 0.0f) Slab("Wall", c.wallAt);
        Frames();
        bat->Fire();
        Seconds(0.6);
        // For the case with the wall in front the strike still meets something, but the person
        // gets nothing.
        EXPECT_EQ(target->weapons.size(), c.struck ? 1u : 0u);
    }
}

TEST_F(WeaponTest, PuttingTheWeaponAwayEndsTheStrikeWithoutAHit) {
    WeaponMelee* bat = MakeBat();
    Target* target = Slab("Window", 1.0f)->AddComponent<Target>();
    Frames();
    bat->Fire();
    Seconds(0.2);
    // At 0.2 s the strike is under way but its hit has not come yet.
    bat->gameObject()->SetActive(false);
    EXPECT_FALSE(bat->IsFiring());
    // Well past the moment the hit was due, so a strike that went on while the bat was inactive
    // would show up here.
    Seconds(1.0);
    EXPECT_TRUE(target->weapons.empty());
    bat->gameObject()->SetActive(true);
    // A new strike can start at once; the cancelled one leaves no remaining fire time behind.
    bat->Fire();
    EXPECT_TRUE(bat->IsFiring());
}

// Links the holder, the fire panel and the thumbs. The thumbs call the holder, the holder
// announces the change, and the panel follows.
class HolderTest : public WeaponTest {
protected:
    // The walking player with a bat under its view, the fire panel, and two
    // places with a lying bat and its thumb.
    void SetUp() override {
        WeaponTest::SetUp();
        // Made inactive and switched on once wired, as a scene is built.
        overlay = dt::GameObject::Create("Overlay");
        overlay->SetActive(false);
        dt::GameObject* panel = dt::GameObject::Create("Fire panel", overlay->transform());
        group = panel->AddComponent<GUIGroup>();
        // The tests ask IsShown right after each change, without running frames in between.
        group->fade = false;
        ui = overlay->AddComponent<WeaponUI>();
        ui->ui = dt::Ref<GUIGroup>(group);
        icon = dt::GameObject::Create("Fire button", panel->transform())->AddComponent<dt::Image>();
        ui->fireImage = dt::Ref<dt::Image>(icon);

        player = dt::GameObject::Create("Player");
        dt::GameObject* view = dt::GameObject::Create("View", player->transform());
        // The bat lies two levels below the player and is never assigned to the holder here, so
        // the holder has to find it itself.
        carried = dt::GameObject::Create("Bat", view->transform())->AddComponent<WeaponMelee>();
        carried->fireIcon.name = "bat";
        holder = player->AddComponent<WeaponHolder>();
        ui->weapon = dt::Ref<WeaponHolder>(holder);
        // The event is static and shared by all holders. Listening starts before the first frame,
        // so an announcement made at start-up would be recorded too.
        WeaponHolder::onWeaponChanged.AddListener([this](Weapon* w) { changes.push_back(w); });
        for (int i = 0; i < 2; ++i) {
            lying[i] = dt::GameObject::Create("Lying bat")->AddComponent<WeaponMelee>();
            thumbs[i] = dt::GameObject::Create("Bat thumb")->AddComponent<WeaponThumb>();
            // The thumbs get their lying bat but not the holder, which they are expected to find
            // on their own.
            thumbs[i]->weapon = dt::Ref<Weapon>(lying[i]);
        }
        overlay->SetActive(true);
        Frames();
    }

    dt::GameObject* overlay = nullptr;
    GUIGroup* group = nullptr;
    dt::Image* icon = nullptr;
    WeaponUI* ui = nullptr;
    dt::GameObject* player = nullptr;
    WeaponMelee* carried = nullptr;
    WeaponHolder* holder = nullptr;
    WeaponMelee* lying[2] = {};
    WeaponThumb* thumbs[2] = {};
    // The announced weapons in order; nullptr stands for putting the weapon away.
    std::vector<Weapon*> changes;
};

TEST_F(HolderTest, TheCarriedWeaponStartsPutAwayAndThePanelHidden) {
    EXPECT_FALSE(carried->gameObject()->activeSelf());
    EXPECT_FALSE(holder->IsWeaponShown());
    EXPECT_FALSE(group->IsShown());
    // No one set this link in SetUp, so the thumb found the holder by itself.
    EXPECT_EQ(thumbs[0]->weaponHolder.get(), holder);
}

TEST_F(HolderTest, ShowingAndHidingTheWeaponTellsAndMovesThePanel) {
    holder->ShowGun();
    EXPECT_TRUE(carried->gameObject()->activeInHierarchy());
    EXPECT_EQ(holder->weapon.get(), carried);
    EXPECT_TRUE(group->IsShown());
    EXPECT_EQ(icon->sprite.name, "bat");
    holder->ShowGun();  // already carried: nothing new
    holder->HideWeapon();
    EXPECT_FALSE(carried->gameObject()->activeSelf());
    EXPECT_FALSE(group->IsShown());
    // Two entries only: the repeated ShowGun is not announced, and neither is the putting away at
    // the start.
    EXPECT_EQ(changes, (std::vector<Weapon*>{carried, nullptr}));
}

TEST_F(HolderTest, ThePanelGoesWithTheHolderAndItsFireButtonStrikes) {
    holder->ShowGun();
    player->SetActive(false);  // the player gets into a car
    EXPECT_FALSE(group->IsShown());
    player->SetActive(true);
    // The weapon stayed taken out while the player was inactive, so the panel returns without
    // another ShowGun.
    EXPECT_TRUE(group->IsShown());
    ui->OnFirePressed();
    EXPECT_TRUE(carried->IsFiring());
    // The button reaches the bat through the panel's holder, so the strike is counted on the
    // carried weapon.
    EXPECT_EQ(carried->strikes(), 1);
}

TEST_F(HolderTest, ADisabledPanelStopsFollowingTheHolder) {
    ui->SetEnabled(false);
    holder->ShowGun();
    EXPECT_FALSE(group->IsShown());
    // The change was missed while disabled, so enabling has to read the holder's present state
    // instead of waiting for the next announcement.
    ui->SetEnabled(true);
    EXPECT_TRUE(group->IsShown());
}

TEST_F(HolderTest, TheThumbPicksUpAndPutsBackOnlyAtItsOwnPlace) {
    // Picking up switches the lying bat off without destroying it, because putting back shows the
    // same object again.
    thumbs[0]->OnInteract();
    EXPECT_TRUE(holder->IsWeaponShown());
    EXPECT_FALSE(lying[0]->gameObject()->activeSelf());
    EXPECT_TRUE(thumbs[0]->IsWeaponPickedUp());

    // Another lying weapon while carrying one: nothing happens.
    thumbs[1]->OnInteract();
    EXPECT_TRUE(holder->IsWeaponShown());
    EXPECT_TRUE(lying[1]->gameObject()->activeSelf());
    // Still only the first pick-up: the refused thumb announced nothing.
    EXPECT_EQ(changes.size(), 1u);

    // The same thumb acts the other way round now, because its own bat is the one picked up.
    thumbs[0]->OnInteract();
    EXPECT_FALSE(holder->IsWeaponShown());
    EXPECT_TRUE(lying[0]->gameObject()->activeSelf());
    EXPECT_FALSE(group->IsShown());

    // The thumb refused before works once the hands are free, and the first bat stays where it was
    // put back.
    thumbs[1]->OnInteract();
    EXPECT_TRUE(holder->IsWeaponShown());
    EXPECT_FALSE(lying[1]->gameObject()->activeSelf());
    EXPECT_TRUE(lying[0]->gameObject()->activeSelf());
}

}  // namespace
}  // namespace weapons_test
