// Navigation markers: the distance texts and a marker's life with its target.
#include "map/CameraTarget.h"

#include <gtest/gtest.h>

#include "map/HelpIndicator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"

using namespace drivetown;

namespace {

// Starts each test with a fresh engine and empty preferences, because objects and stored values
// outlive a single test otherwise. The tests step the engine by hand, and marker texts and screen
// positions are checked after a frame has run.
class CameraTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dt::Engine::Instance().ResetForTests();
        dt::Prefs::Reset();
    }
    void TearDown() override { dt::Engine::Instance().ResetForTests(); }
    // A step of 1/64 s is exact in binary, so no rounding builds up over the frames.
    static void Frames(int n) { dt::Engine::Instance().RunFrames(n, 1.0f / 64.0f); }
};

TEST(CameraTargetDistance, MetresBelowTwoHundredThenTenthsOfKilometresRoundedHalfToEven) {
    // Metres are cut, not rounded: 199.9 gives 199. From 200 on the value is rounded to tenths of
    // a kilometre: 250 is 2.5 tenths and goes to the even 2, 350 is 3.5 tenths and goes to the
    // even 4. 5e9 metres is held at 100000 km.
    const struct {
        float metres;
        const char* shown;
    } cases[] = {{2.0f, "2m"},      {199.9f, "199m"},   {200.0f, "0.2km"},   {250.0f, "0.2km"},
                 {350.0f, "0.4km"}, {1234.0f, "1.2km"}, {5e9f, "100000.0km"}};
    for (const auto& c : cases)
        EXPECT_EQ(CameraTargetController::DistanceText(c.metres), c.shown) << c.metres;
}

TEST_F(CameraTargetTest, AMarkerFollowsItsTargetsEnablingWithItsTitleAndDistanceWrittenOnlyOnChange) {
    // The manager and its template have to exist before AddTarget, which gets its marker from them
    // at once.
    auto* manager = dt::GameObject::Create("Markers")->AddComponent<CameraTargetManager>();
    // Builds the smallest marker the test needs: a controller with a title text and a distance
    // text as children, under whatever parent is passed in.
    manager->targetTemplate = dt::Template{
        "Marker", [](dt::Transform* parent) {
            dt::GameObject* o = dt::GameObject::Create("Marker", parent);
            auto* marker = o->AddComponent<CameraTargetController>();
            marker->titleText = dt::GameObject::Create("Title", o->transform())->AddComponent<dt::Text>();
            marker->distanceText =
                dt::GameObject::Create("Distance", o->transform())->AddComponent<dt::Text>();
            return o;
        }};
    dt::GameObject* camera = dt::GameObject::Create("Camera");
    camera->AddComponent<dt::Camera>();
    dt::GameObject* goal = dt::GameObject::Create("Goal");
    // Straight ahead of the camera at the origin, 50 m away.
    goal->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 50.0f));
    CameraTarget* target = CameraTarget::AddTarget(goal, "Drop the parcel", false, false);
    // A plain pointer to the current marker. It is not used after the goal is switched off below;
    // the target's controller is read again instead.
    CameraTargetController* marker = target->controller.get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Title(), "Drop the parcel");
    EXPECT_EQ(manager->activeTargets.size(), 1u);
    Frames(1);
    EXPECT_EQ(marker->distanceText->text(), "") << "distance off for this target";
    marker->DisplayDistance = true;
    Frames(1);
    EXPECT_EQ(marker->distanceText->text(), "50m");
    // The revision tells a rewrite with the same text from no write at all, which comparing the
    // text could not.
    const auto revision = marker->distanceText->revision();
    // 50.5 m is still cut to "50m", so there is nothing new to write.
    goal->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 50.5f));
    Frames(1);
    EXPECT_EQ(marker->distanceText->revision(), revision) << "the same metre is not written again";
    // Straight ahead: the middle of the screen.
    EXPECT_NEAR(marker->correctScreenPos.x, 640.0f, 1.0f);
    // Half of a 1280 x 720 screen is (640, 360).
    EXPECT_NEAR(marker->correctScreenPos.y, 360.0f, 1.0f);

    // Disabling the goal takes its marker off the manager's list, and enabling it again registers
    // one anew.
    goal->SetActive(false);
    Frames(1);
    EXPECT_TRUE(manager->activeTargets.empty());
    goal->SetActive(true);
    EXPECT_NE(target->controller.get(), nullptr) << "a new marker";
    EXPECT_EQ(manager->activeTargets.size(), 1u);
}

TEST_F(CameraTargetTest, ATargetBehindTheCameraIsMirroredAndKeepsTheTitlesMarginFromTheEdges) {
    auto* manager = dt::GameObject::Create("Markers")->AddComponent<CameraTargetManager>();
    manager->targetTemplate =
        dt::Template{"Marker", [](dt::Transform* parent) {
                         dt::GameObject* o = dt::GameObject::Create("Marker", parent);
                         auto* marker = o->AddComponent<CameraTargetController>();
                         dt::GameObject* title = dt::CreateUiObject("Title", o->transform());
                         // The title's size becomes the margin that keeps the marker off the
                         // screen's edges: 120 across and 40 up and down.
                         title->GetComponent<dt::RectTransform>()->SetSizeDelta(dt::Vec2(120.0f, 40.0f));
                         marker->titleText = title->AddComponent<dt::Text>();
                         return o;
                     }};
    dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();  // at the origin, looking along +Z
    dt::GameObject* goal = dt::GameObject::Create("Goal");
    goal->transform()->SetPosition(dt::Vec3(-30.0f, 0.0f, -20.0f));  // behind, to the left
    CameraTarget* target = CameraTarget::AddTarget(goal, "Back there", true, false);
    CameraTargetController* marker = target->controller.get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->screenOffset, dt::Vec2(120.0f, 40.0f)) << "the margin is the title's size";
    // A point behind the camera projects to the opposite side, so without mirroring this target on
    // the left would be shown on the right. The marker ends at the left limit, x = 0 + 120, with y
    // between 40 and 680.
    Frames(1);
    EXPECT_FLOAT_EQ(marker->correctScreenPos.x, 120.0f) << "pushed to the left edge, where the target lies";
    EXPECT_GE(marker->correctScreenPos.y, 40.0f);
    EXPECT_LE(marker->correctScreenPos.y, 720.0f - 40.0f);

    goal->transform()->SetPosition(dt::Vec3(30.0f, 0.0f, -20.0f));  // behind, to the right
    Frames(1);
    // The right limit is 1280 - 120 = 1160.
    EXPECT_FLOAT_EQ(marker->correctScreenPos.x, 1280.0f - 120.0f);
}

TEST_F(CameraTargetTest, AHelpIndicatorMarkedViewedStaysHiddenOnLaterVisits) {
    dt::GameObject* hint = dt::GameObject::Create("Hint");
    // Inactive while it is set up, so the indicator already has its id when it is first enabled.
    hint->SetActive(false);
    auto* group = hint->AddComponent<GUIGroup>();
    // Without the fade the hint hides immediately, and the checks need no frames in between.
    group->fade = false;
    auto* indicator = hint->AddComponent<HelpIndicator>();
    indicator->id = "horn_hint";
    hint->SetActive(true);
    EXPECT_TRUE(hint->activeSelf());
    indicator->MarkViewed();
    // The key is the id followed by "_viewed".
    EXPECT_EQ(dt::Prefs::GetInt("horn_hint_viewed"), 1);
    EXPECT_FALSE(hint->activeSelf());
    // Enabling reads the stored mark and switches the object off again before SetActive returns.
    hint->SetActive(true);  // the next visit
    EXPECT_FALSE(hint->activeSelf());
}

}  // namespace
