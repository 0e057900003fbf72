// Police posts on a small scene: a post with its approach and control zones
// along +Z, a policeman with an animator, a police car with its horn, the
// panel, and a car of two colliders driven through by its velocity.
#include "missions/police/PolicePost.h"
#include "vehicle/weapons/Weapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "economy/PlayerMoney.h"
#include "interaction/devices/Horn.h"
#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "missions/police/PoliceBlinker.h"
#include "missions/police/PoliceUI.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Light.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"
#include "ui/GUIGroup.h"

using namespace drivetown;

namespace {

// The frame length in seconds. Reset gives the fixed physics step the same value, so one frame
// carries one physics step and a test can check the effect of a single step by running a single
// frame.
constexpr float kStep = 0.02f;
// The layer of both car colliders. MakePost builds the post's mask from this bit alone, 1u << 9 =
// 512, so colliders on the default layer, such as the policeman's body in the bat test, are not in
// that mask.
constexpr int kCarLayer = 9;
const std::uint32_t kStage = dt::Animator::Hash(Policeman::kStageParameter);

// Builds a fresh scene for a test and records what the code under test announces: arrest reasons
// go into `arrests`, restart requests are counted in `restarts`. A typical test makes a post, lets
// its zones arm, makes a car and drives it in, then presses the panel's buttons and reads the
// money, the panel and the policeman's stage. The raw pointers belong to the engine's scene, so
// they are good only until the next Reset.
class PolicePostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        dt::PhysicsSystem::Install();
        // The scene has no ground, so gravity is off. Otherwise the car would fall out of the
        // zones, which reach only 2 m below the post's height.
        dt::Physics::SetGravity(dt::Vec3(0.0f));
        // The game's own English texts.
        Lexicor::LocalizationSettings::ResetForTests();
        BuiltInResources::SetFolder(DT_POLICE_TEST_DATA);
        dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "English");
        texts = dt::GameObject::Create("Texts")->AddComponent<Lexicor::TextLocalizationManager>();
        account = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        account->withSound = false;
        // The money checks count from exactly 1000. Paying the default speeding fine, for example,
        // must leave 1000 - 100 = 900.
        account->AddMoney(1000);
        panel = MakePanel();
        // The callbacks write into this fixture, so TearDown resets the global events while the
        // fixture still exists.
        GlobalEvents::onPlayerArrested.Subscribe(GlobalEvents::GlobalDelegate<std::string>::Callable(
            &arrests, [this](const std::string& reason) { arrests.push_back(reason); }));
        GlobalEvents::onRestartPressed.Subscribe(
            GlobalEvents::GlobalDelegate<>::Callable(&restarts, [this] { ++restarts; }));
        // The approach panel depends on the player being in a car: the same event with false hides
        // it in the indicator test. The tests therefore begin in the in-car state.
        GlobalEvents::OnPlayerInCarStateChanged(true, nullptr);
    }
    void TearDown() override {
        Reset();
        Lexicor::LocalizationSettings::ResetForTests();
    }
    // Brings the state shared through singletons and statics back to its start, so nothing leaks
    // from one test to the next. It leaves the fixture's own members alone: `arrests` and
    // `restarts` keep their values, and the scene pointers must be filled again by SetUp.
    static void Reset() {
        dt::Engine::Instance().ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Time::SetFixedDeltaTime(kStep);
        dt::Prefs::Reset();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
    }
    static void Frames(int n) { dt::Engine::Instance().RunFrames(n, kStep); }
    // Adding 0.5 before the cast rounds to the nearest frame instead of cutting off, so 1.2 s
    // becomes 60 frames even if the division lands slightly below 60.
    static void Seconds(double s) { Frames(static_cast<int>(s / kStep + 0.5)); }

    static GUIGroup* Group(const char* name, dt::Transform* parent) {
        auto* g = dt::GameObject::Create(name, parent)->AddComponent<GUIGroup>();
        // With fading off, a test can read whether the group is shown right after the call that
        // changes it, without waiting for a transition.
        g->fade = false;
        return g;
    }
    static dt::Text* AddText(const char* name, dt::Transform* parent) {
        return dt::GameObject::Create(name, parent)->AddComponent<dt::Text>();
    }
    PoliceUI* MakePanel() {
        dt::GameObject* root = dt::GameObject::Create("Police panel");
        // The root stays inactive until the groups, texts and text ids are in place, so the panel
        // does not start up with empty fields.
        root->SetActive(false);
        auto* p = root->AddComponent<PoliceUI>();
        p->ui = Group("Approach", root->transform());
        p->image = dt::GameObject::Create("Indicator", p->ui->transform())->AddComponent<dt::Image>();
        // The two names are easy to mix up: `speedText` shows the limit as a number, such as "20",
        // while `speedLimitText` is the warning that is enabled only while the car is too fast.
        p->speedText = AddText("Limit", p->ui->transform());
        p->speedLimitText = AddText("Too fast", p->ui->transform());
        // Runs from pure green to pure red, so the red channel equals the position in the
        // gradient. The indicator test relies on this to read the ratio of speed to limit straight
        // from the colour.
        p->speedColorGradient =
            dt::Gradient::Between(dt::Vec4(0.0f, 1.0f, 0.0f, 1.0f), dt::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
        p->stopUI = Group("Stop", root->transform());
        p->reasonText = AddText("Reason", p->stopUI->transform());
        p->priceText = AddText("Price", p->stopUI->transform());
        p->speedLimitReasonTextId = "police_reason_speed";
        p->hitPolicemanReasonTextId = "police_reason_hit";
        root->SetActive(true);
        return p;
    }

    // A post at `z` along +Z: a 60 m approach zone and a 10 m control zone
    // at its middle, a policeman and a police car with a horn.
    PolicePost* MakePost(const std::string& name, float z, float limit = 20.0f, int speedFine = 100,
                         int hitFine = 500) {
        dt::GameObject* root = dt::GameObject::Create(name);
        // Kept inactive while the limit, fines, mask, control zone and templates are filled in.
        // The post is switched on only once it is complete.
        root->SetActive(false);
        root->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, z));
        root->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(8.0f, 4.0f, 60.0f));
        auto* post = root->AddComponent<PolicePost>();
        post->limitSpeed = limit;
        post->speedLimitTicket = speedFine;
        post->hitPolicemanTicket = hitFine;
        post->mask = 1u << kCarLayer;
        dt::GameObject* control = dt::GameObject::Create("Control", root->transform());
        control->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(8.0f, 4.0f, 10.0f));
        control->AddComponent<PolicePostTrigger>();
        post->policemans.push_back(dt::Template{"Policeman", [](dt::Transform* parent) {
                                                    dt::GameObject* man =
                                                        dt::GameObject::Create("Policeman", parent);
                                                    auto* animator = man->AddComponent<dt::Animator>();
                                                    // Starts at -1, a value that is neither of the two
                                                    // stages set below. Reading 0 or 1 later therefore
                                                    // proves that the stage was written and is not just
                                                    // the initial value.
                                                    animator->AddInt(Policeman::kStageParameter, -1);
                                                    auto* p = man->AddComponent<Policeman>();
                                                    p->defaultStage = 0;
                                                    p->caughtStage = 1;
                                                    return man;
                                                }});
        post->cars.push_back(dt::Template{"Police car", [](dt::Transform* parent) {
                                              dt::GameObject* car =
                                                  dt::GameObject::Create("Police car", parent);
                                              dt::GameObject* horn =
                                                  dt::GameObject::Create("Horn", car->transform());
                                              auto* source = horn->AddComponent<dt::AudioSource>();
                                              source->playOnCreation = false;
                                              source->loop = false;  // the post makes it loop
                                              // The clip lasts only 0.1 s, so a horn still playing
                                              // seconds after the stop must be looping.
                                              source->SetClip(std::make_shared<dt::AudioClip>("siren", 0.1f));
                                              horn->AddComponent<Horn>();
                                              return car;
                                          }});
        root->SetActive(true);
        return post;
    }

    // Handles to one test car. The engine owns the objects, so a copy of this struct refers to the
    // same car and is stale after a Reset.
    struct Car {
        dt::GameObject* object;
        dt::Rigidbody* body;
        dt::VehicleController* controller;
        dt::GameObject* cabin;  // the second collider, on a child
    };
    // A car at `z` with a body collider and a cabin collider on a child.
    static Car MakeCar(float z) {
        dt::GameObject* car = dt::GameObject::Create("Car");
        car->SetLayer(kCarLayer);
        car->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, z));
        Car c{};
        c.object = car;
        c.body = car->AddComponent<dt::Rigidbody>();
        car->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.8f, 0.8f, 4.2f));
        c.cabin = dt::GameObject::Create("Cabin", car->transform());
        // The child gets the layer explicitly so that the cabin matches the post's mask as well.
        // The test with two colliders needs both of them to count.
        c.cabin->SetLayer(kCarLayer);
        c.cabin->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.8f, 0.0f));
        c.cabin->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.6f, 0.6f, 2.4f));
        c.controller = car->AddComponent<dt::VehicleController>();
        return c;
    }
    // Holds the car at `kmh` along +Z for `seconds` or until a post stops it.
    static void Drive(const Car& car, float kmh, double seconds, const PolicePost* post = nullptr) {
        const int steps = static_cast<int>(seconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i) {
            // Checked before the velocity is set. Once the post holds the car, another SetVelocity
            // would overwrite its braking. Without a post the loop runs for the full time.
            if (post && post->IsCarStopped()) return;
            car.body->SetVelocity(dt::Vec3(0.0f, 0.0f, kmh / 3.6f));
            Frames(1);
        }
    }
    // Reads the group's own active flag, not that of its parents. An empty reference counts as not
    // shown.
    static bool Shown(const dt::Ref<GUIGroup>& g) { return g && g->gameObject()->activeSelf(); }
    static int Stage(const PolicePost* post) { return post->policeman->animator->GetInteger(kStage); }

    Lexicor::TextLocalizationManager* texts = nullptr;
    PlayerMoney* account = nullptr;
    PoliceUI* panel = nullptr;
    std::vector<std::string> arrests;
    int restarts = 0;
};

// Runs the same approach with four limits placed around the car's measured speed. The comparison
// must be strict: a speed equal to the limit passes, and 0.5 km/h more is stopped.
TEST_F(PolicePostTest, OnlyASpeedAboveTheLimitInTheControlZoneStopsTheCar) {
    struct Case {
        const char* what;
        float overLimit;  // km/h
        bool stopped;
    };
    for (const Case& c : {Case{"under the limit", -5.0f, false}, Case{"at the limit", 0.0f, false},
                          Case{"just over it", 0.5f, true}, Case{"20 over it", 20.0f, true}}) {
        SCOPED_TRACE(c.what);
        Reset();
        // Every case needs a new scene, because the post remembers a capture and the money and
        // panel carry state. SetUp is called by hand here since the framework runs it only once
        // per test.
        SetUp();
        // Reset does not touch this vector, so an arrest from the previous case would otherwise be
        // counted again.
        arrests.clear();
        PolicePost* post = MakePost("Post", 0.0f);
        Seconds(1.2);  // the zones arm
        Car car = MakeCar(-45.0f);
        // The limit is set from the speed the car reads, so "at" is exact.
        Drive(car, 30.0f, 0.1);
        // With a reading of 30 km/h the four limits come out as 35, 30, 29.5 and 10.
        post->limitSpeed = car.controller->speed() - c.overLimit;
        const float kmh = 30.0f;
        // At 8.33 m/s the car covers about 21 m in 2.5 s and its centre comes to about z = -23.
        // Its front is then near -21, past the approach edge at -30 but well short of the control
        // edge at -5.
        Drive(car, kmh, 2.5, post);  // into the approach zone, not yet the control zone
        ASSERT_EQ(post->Car(), car.controller);
        EXPECT_FALSE(post->IsCarStopped()) << "the approach zone alone never stops";
        EXPECT_FALSE(post->CarInPost());
        // Another 25 m at most, which takes the front across z = -5 after roughly 2 s. A car that
        // is not stopped ends inside the control zone, so the negative cases are tested there too.
        Drive(car, kmh, 3.0, post);
        EXPECT_EQ(post->IsCarStopped(), c.stopped);
        EXPECT_EQ(post->IsCriminalCaptired(), c.stopped);
        EXPECT_EQ(Shown(panel->stopUI), c.stopped);
        EXPECT_EQ(arrests,
                  c.stopped ? std::vector<std::string>{"speed_limit_reached"} : std::vector<std::string>{});
        EXPECT_EQ(account->Money(), 1000);
    }
}

// Checks the braking rule, which takes the fraction kStep off the speed in each step, and what the
// player sees and hears during the stop.
TEST_F(PolicePostTest, AStoppedCarLosesTheStepsShareOfItsSpeedEachStepAndThePanelShowsReasonAndFine) {
    PolicePost* post = MakePost("Post", 0.0f);
    Seconds(1.2);
    Car car = MakeCar(-40.0f);
    Drive(car, 40.0f, 10.0, post);
    ASSERT_TRUE(post->IsCarStopped());
    EXPECT_FALSE(car.controller->canControl) << "the controls are held";
    EXPECT_EQ(panel->priceText->text(), "100");
    EXPECT_EQ(panel->reasonText->text(), "Speeding");
    EXPECT_FALSE(Shown(panel->ui));
    EXPECT_EQ(Stage(post), 1);
    const float before = glm::length(car.body->velocity());
    Frames(1);
    // One step multiplies the speed by 1 - 0.02 = 0.98, so about 11.1 m/s becomes 10.9. The
    // tolerance is a thousandth of the speed before the step.
    EXPECT_NEAR(glm::length(car.body->velocity()), before * (1.0f - kStep), before * 1e-3f);
    // 400 steps leave 0.98^400, about 0.0003 of the speed, which is far below the 0.5 m/s allowed.
    Seconds(8.0);
    EXPECT_LT(glm::length(car.body->velocity()), 0.5f) << "held to a standstill";
    EXPECT_TRUE(post->policeHorn->source->isPlaying()) << "the short horn clip loops";
    EXPECT_EQ(arrests.size(), 1u);
}

TEST_F(PolicePostTest, PayingReleasesTheCarForThePassAndOnlyAReturnIsCaughtAgain) {
    PolicePost* post = MakePost("Post", 0.0f);
    Seconds(1.2);
    Car car = MakeCar(-40.0f);
    Drive(car, 40.0f, 10.0, post);
    ASSERT_TRUE(post->IsCarStopped());
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 900);
    EXPECT_FALSE(post->IsCarStopped());
    // The capture outlives the payment. This flag is what tells a car that has already been caught
    // on this pass from a new offender, while IsCarStopped only says whether it is being held now.
    EXPECT_TRUE(post->IsCriminalCaptired());
    EXPECT_TRUE(car.controller->canControl);
    EXPECT_FALSE(Shown(panel->stopUI));
    EXPECT_TRUE(Shown(panel->ui)) << "back to the approach panel";
    EXPECT_EQ(Stage(post), 0);
    EXPECT_FALSE(post->policeHorn->source->isPlaying());
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 900) << "nothing to pay twice";

    // 60 km/h for 5 s is about 83 m, enough to clear the approach zone's far edge at z = 30.
    // Speeding on the way out must not lead to a second stop.
    Drive(car, 60.0f, 5.0, post);  // fast through the rest of the zone and out
    EXPECT_FALSE(post->IsCarStopped());
    EXPECT_EQ(post->Car(), nullptr);
    EXPECT_FALSE(Shown(panel->ui));

    car.object->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, -40.0f));  // a new pass
    Drive(car, 40.0f, 10.0, post);
    EXPECT_TRUE(post->IsCarStopped());
    EXPECT_EQ(arrests.size(), 2u);
}

TEST_F(PolicePostTest, WithoutEnoughMoneyPayingChangesNothingAndSurrenderAsksForTheReload) {
    // Takes 950 of the 1000, leaving 50, which is less than the speeding fine of 100.
    ASSERT_TRUE(account->GetMoney(950));
    PolicePost* post = MakePost("Post", 0.0f);
    Seconds(1.2);
    Car car = MakeCar(-40.0f);
    Drive(car, 40.0f, 10.0, post);
    ASSERT_TRUE(post->IsCarStopped());
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 50);
    EXPECT_TRUE(post->IsCarStopped());
    EXPECT_TRUE(Shown(panel->stopUI));
    // A refused payment must not ask for the restart by itself. Only the surrender button does,
    // and it takes no money.
    EXPECT_EQ(restarts, 0);
    panel->OnSurrenderButtonPressed();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(account->Money(), 50);
}

TEST_F(PolicePostTest, APolicemanHitWithNoPostAttachedArrestsThroughHisOwnPost) {
    PolicePost* post = MakePost("Post", 0.0f, 20.0f, 100, 750);
    // The short wait is enough because this arrest comes from the blow, not from a zone, so the
    // zones need not be armed.
    Seconds(0.1);
    ASSERT_EQ(panel->post(), nullptr);
    post->policeman->Hit(nullptr, nullptr);
    EXPECT_EQ(panel->post(), post);
    EXPECT_TRUE(Shown(panel->stopUI));
    EXPECT_EQ(panel->priceText->text(), "750");
    EXPECT_EQ(panel->reasonText->text(), "Assaulting a police officer");
    EXPECT_EQ(arrests, std::vector<std::string>{"hit_police"});
    EXPECT_EQ(Stage(post), 1);
    // 750 is this post's own hit fine, so 1000 - 750 = 250 remains. With no car in the zone there
    // is no approach panel to return to.
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 250);
    EXPECT_FALSE(Shown(panel->stopUI)) << "the panel goes once paid";
    EXPECT_EQ(Stage(post), 0);
}

TEST_F(PolicePostTest, ABlowOfTheWalkersBatOnThePolicemanArrestsThroughHisPostOnce) {
    PolicePost* post = MakePost("Post", 0.0f, 20.0f, 100, 750);
    dt::Transform* man = post->policeman->transform();
    // The collider sits on a child without a Policeman component, so the blow has to find its way
    // from the body to the policeman above it.
    dt::GameObject* body = dt::GameObject::Create("Policeman body", man);
    body->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.9f, 0.0f));
    body->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(0.5f, 1.8f, 0.4f));
    // The walker a step in front of him, the bat held ahead at chest height.
    dt::GameObject* walker = dt::GameObject::Create("Walker");
    dt::GameObject* held = dt::GameObject::Create("Bat", walker->transform());
    // The near face of the body is 0.2 m in front of the man's origin and the bat is 1.2 m in
    // front, which leaves a gap of 1 m, within the range of 1.6 m.
    held->transform()->SetPosition(man->position() + dt::Vec3(0.0f, 1.2f, -1.2f));
    auto* bat = held->AddComponent<WeaponMelee>();
    bat->range = 1.6f;
    bat->mask = 1u;  // the default layer his body is on
    Seconds(0.1);
    ASSERT_EQ(panel->post(), nullptr);

    bat->Fire();
    // Gives the swing time to land before the arrest is checked.
    Seconds(1.2);
    EXPECT_EQ(panel->post(), post);
    EXPECT_TRUE(Shown(panel->stopUI));
    EXPECT_EQ(panel->priceText->text(), "750");
    EXPECT_EQ(Stage(post), 1);
    bat->Fire();  // a second blow while the arrest waits to be paid changes nothing
    Seconds(1.2);
    EXPECT_EQ(arrests, std::vector<std::string>{"hit_police"});
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 250);
}

// The panel can be attached to one post while the arrest comes from another, so the fine has to
// follow the arrest and not the attached post. An arrest already waiting for payment also keeps
// its fine when a later blow arrives.
TEST_F(PolicePostTest, TheFineChargedIsTheFineShownWhicheverPostIsAttachedAndWhateverCameFirst) {
    PolicePost* near = MakePost("Near", 0.0f, 20.0f, 100, 300);
    PolicePost* far = MakePost("Far", 500.0f, 20.0f, 100, 600);
    Seconds(1.2);
    Car car = MakeCar(-45.0f);
    // 15 km/h for 4 s is about 17 m, which brings the car's front to about z = -26, inside the
    // near post's zone only. The far zone starts at z = 470.
    Drive(car, 15.0f, 4.0, near);  // under the limit, in the near post's approach zone
    ASSERT_EQ(panel->post(), near);
    far->policeman->Hit(nullptr, nullptr);
    // The far post's 600, not the 300 of the near post to which the panel is attached. Paying
    // leaves 1000 - 600 = 400.
    EXPECT_EQ(panel->priceText->text(), "600");
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 400);

    // Stopped for speeding, then a blow: the speeding fine stays shown and charged.
    Drive(car, 40.0f, 10.0, near);
    ASSERT_TRUE(near->IsCarStopped());
    near->policeman->Hit(nullptr, nullptr);
    near->policeman->Hit(nullptr, nullptr);
    EXPECT_EQ(panel->priceText->text(), "100");
    // The two blows after the speeding stop add no entry, so only the far blow and the speeding
    // are listed. The second payment then takes 100 from 400.
    EXPECT_EQ(arrests, (std::vector<std::string>{"hit_police", "speed_limit_reached"}));
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 300);
}

TEST_F(PolicePostTest, RepeatedBlowsForOneArrestAreIgnored) {
    PolicePost* post = MakePost("Post", 0.0f);
    Seconds(0.1);
    // All three blows fall before any payment, so they make one arrest and one fine of 500.
    for (int i = 0; i < 3; ++i) post->policeman->Hit(nullptr, nullptr);
    EXPECT_EQ(arrests, std::vector<std::string>{"hit_police"});
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 500);
    panel->OnPayButtonPressed();
    EXPECT_EQ(account->Money(), 500);
    post->policeman->Hit(nullptr, nullptr);  // a new blow after paying is a new arrest
    EXPECT_EQ(arrests.size(), 2u);
}

TEST_F(PolicePostTest, ACarStaysInAZoneWhileAnyOfItsCollidersIs) {
    PolicePost* post = MakePost("Post", 0.0f);
    Seconds(1.2);
    // The body spans z from -4.1 to 0.1 and the cabin from -3.2 to -0.8, both within the control
    // zone's -5 to 5. Leaving must be judged by the last collider out, not the first.
    Car car = MakeCar(-2.0f);  // in the control zone with both colliders
    Drive(car, 0.0f, 0.2);
    ASSERT_EQ(post->Car(), car.controller);
    ASSERT_TRUE(post->CarInPost());
    car.cabin->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.8f, 400.0f));  // the cabin collider leaves both
    Drive(car, 0.0f, 0.2);
    EXPECT_EQ(post->Car(), car.controller) << "the body is still in the approach zone";
    EXPECT_TRUE(post->CarInPost()) << "and in the control zone";
    EXPECT_TRUE(Shown(panel->ui));
    // Moves the body to -300 and the cabin, still offset by 400, to 100. Both are now outside the
    // approach zone, so the car is let go.
    car.object->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, -300.0f));
    Drive(car, 0.0f, 0.2);
    EXPECT_EQ(post->Car(), nullptr);
    EXPECT_FALSE(post->CarInPost());
    EXPECT_FALSE(Shown(panel->ui));
}

TEST_F(PolicePostTest, TheIndicatorFollowsSpeedOverLimitAndTheWarningShowsOnlyWhileTooFast) {
    PolicePost* post = MakePost("Post", 0.0f);
    Seconds(1.2);
    Car car = MakeCar(-30.0f);
    Drive(car, 10.0f, 1.0, post);
    ASSERT_EQ(post->Car(), car.controller);
    EXPECT_EQ(panel->speedText->text(), "20");
    EXPECT_EQ(panel->priceText->text(), "100");
    // The post's limit is 20, so about 10 km/h gives a ratio near 0.5 and a colour halfway between
    // green and red.
    const float half = car.controller->speed() / 20.0f;
    EXPECT_NEAR(panel->image->color.r, half, 0.02f);
    EXPECT_FALSE(panel->speedLimitText->enabled());
    car.object->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, -20.0f));
    // Half a second at 30 km/h covers about 4 m, leaving the front near z = -14. The ratio is now
    // 1.5, but the red channel stops at 1.
    Drive(car, 30.0f, 0.5, post);  // too fast, short of the control zone
    EXPECT_FALSE(post->IsCarStopped());
    EXPECT_TRUE(panel->speedLimitText->enabled());
    EXPECT_NEAR(panel->image->color.r, 1.0f, 1e-3f);

    // Only the player's state changes here. The car stays in the zone, so getting back in must
    // bring the panel back without a new entry.
    GlobalEvents::OnPlayerInCarStateChanged(false, nullptr);  // out of the car in the zone
    EXPECT_FALSE(Shown(panel->ui));
    GlobalEvents::OnPlayerInCarStateChanged(true, nullptr);
    EXPECT_TRUE(Shown(panel->ui));
}

// Samples the light bar once per interval for eight intervals, long enough to see the order wrap
// round twice. It does not use the fixture, so it resets the engine itself before and after.
TEST(PoliceBlinkerTest, TheFlaresLightOneAtATimeInTurnAndGoDarkWhenDisabled) {
    dt::Engine::Instance().ResetForTests();
    dt::GameObject* bar = dt::GameObject::Create("Light bar");
    // The flares are added as children before the bar is switched on, so they are in place when
    // the blinker starts.
    bar->SetActive(false);
    std::vector<dt::LensFlare*> flares;
    for (const char* name : {"Red", "Blue", "White"})
        flares.push_back(dt::GameObject::Create(name, bar->transform())->AddComponent<dt::LensFlare>());
    auto* blinker = bar->AddComponent<PoliceBlinker>();
    blinker->interval = 0.25f;
    bar->SetActive(true);
    // Writes the flares as one digit each in creation order, so "010" means that only the blue one
    // is lit.
    const auto lit = [&] {
        std::string on;
        for (dt::LensFlare* f : flares) on += f->enabled() ? '1' : '0';
        return on;
    };
    EXPECT_EQ(lit(), "000");
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        // 4 x 1/16 is exactly 0.25, the blinker's interval. These fractions are exact in binary,
        // so no rounding error builds up to shift a change into the next sample.
        dt::Engine::Instance().RunFrames(4, 1.0f / 16.0f);  // a quarter second
        seen.push_back(lit());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"100", "010", "001", "100", "010", "001", "100", "010"}));
    // The last sample was "010", so one flare is lit at this moment and disabling has to put it
    // out.
    blinker->SetEnabled(false);
    EXPECT_EQ(lit(), "000");
    dt::Engine::Instance().ResetForTests();
}

}  // namespace
