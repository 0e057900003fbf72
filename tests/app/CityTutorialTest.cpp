// The city's first-run tutorial played through the real city: the stages
// follow the player, the dimmed stages are passed by their highlighted
// controls, and once seen the tutorial never shows again.
#include <gtest/gtest.h>

#include <string>

#include "core/player/PlayerCar.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "scenes/BuildList.h"
#include "scenes/CityTutorial.h"
#include "tests/app/SceneTestFixture.h"
#include "ui/Tutorial.h"
#include "vehicle/player/EnterExitCar.h"

using namespace drivetown;

namespace app_test {
namespace {

// Plays the city scene frame by frame with injected touches and keys, and judges the tutorial by
// its current stage's name and by the names of the rects found in the scene. Each test loads the
// city first and then alternates an input with a bounded wait for the stage or screen it should
// lead to. The tutorial's stored value has to be set before the load, since the tests expect the
// loaded tutorial to start or stay away according to it.
class CityTutorialTest : public CitySceneFixture {
protected:
    TutorialBehaviour* LoadCity() {
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames();
        return dt::GameObject::FindFirst<TutorialBehaviour>(true);
    }
    // Gives "(none)" for an inactive tutorial or a missing stage, so a comparison just fails and
    // prints that. The tutorial pointer itself must not be null.
    static std::string StageName(const TutorialBehaviour* t) {
        const TutorialStage* stage = t->Current();
        return t->IsActive() && stage ? stage->gameObject()->name() : "(none)";
    }
    template <class F>
    static bool Within(double seconds, F done) {
        // The condition is tested before each frame and once more after the last. The cast drops
        // the fraction: the float 1/60 is a hair above the true value, so 1.0 s allows 59 frames,
        // not 60.
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && !done(); ++i) Frames();
        return done();
    }
    // A tap on the stand-in of a highlighted control, above the dimming.
    static bool TapStandIn(const std::string& name) {
        // Only rects below the tutorial's own canvas count, so a control of the same name on
        // another canvas is not tapped by mistake.
        for (dt::Canvas* canvas : dt::GameObject::FindAll<dt::Canvas>())
            if (canvas->gameObject()->name() == "Tutorial canvas")
                for (dt::RectTransform* rect :
                     canvas->gameObject()->GetComponentsInChildren<dt::RectTransform>())
                    if (rect->gameObject()->name() == name) {
                        const dt::Vec2 c = rect->screenRect().center();
                        // Rects are measured from the bottom, taps from the top: on a 720 high
                        // screen a centre at 100 is tapped at 620. True means the tap was sent,
                        // not that the control reacted.
                        Tap(dt::Vec2(c.x, dt::UiSystem::Instance().screenSize().y - c.y));
                        return true;
                    }
        return false;
    }
    static bool Shown(const std::string& name) {
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>())
            if (rect->gameObject()->name() == name) return true;
        return false;
    }
};

TEST_F(CityTutorialTest, AFirstStartIsGuidedFromTheWalkToTheMapAndRemembered) {
    TutorialBehaviour* tutorial = LoadCity();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(StageName(tutorial), "Walk to the car");
    EXPECT_TRUE(Shown("Tutorial walk"));
    EXPECT_FALSE(Shown("Tutorial overlay")) << "walking is explained without dimming the screen";

    const EnterExitCar* seat = PlayerCar::Car()->GetComponentInChildren<EnterExitCar>(true);
    ASSERT_TRUE(seat && seat->getOutPosition.get());
    // The player is put at the car's get-out point instead of being walked there.
    PlayerCar::Player()->transform()->SetPosition(seat->getOutPosition->position());
    ASSERT_TRUE(Within(1.0, [&] { return StageName(tutorial) == "Open the door"; })) << StageName(tutorial);

    PressKey(dt::Key::F);  // the key opens the door as a tap on its hand would
    ASSERT_TRUE(Within(3.0, [&] { return StageName(tutorial) == "Get in"; })) << StageName(tutorial);
    ASSERT_TRUE(Within(1.0, [] { return Shown("Tutorial overlay"); }));
    bool in = false;
    for (int i = 0; i < 20 && !in; ++i) {
        ASSERT_TRUE(TapStandIn("Enter car button")) << "no highlighted Get in";
        in = Within(0.5, [] { return PlayerCar::InCar(); });
    }
    ASSERT_TRUE(in) << "the highlighted Get in did not get the player in";
    ASSERT_TRUE(Within(1.0, [&] { return StageName(tutorial) == "Drive off"; })) << StageName(tutorial);
    EXPECT_TRUE(Within(1.0, [] { return !Shown("Tutorial overlay"); }));

    dt::Input::InjectKeyDown(dt::Key::W);
    // The result is kept until the key is released, because a failing ASSERT leaves the test at
    // once and would skip the release.
    const bool drove = Within(10.0, [&] { return StageName(tutorial) == "Open the map"; });
    dt::Input::InjectKeyUp(dt::Key::W);
    ASSERT_TRUE(drove) << StageName(tutorial);
    EXPECT_FALSE(tutorial->IsViewed());
    Frames(2);
    ASSERT_TRUE(TapStandIn("Map button"));
    EXPECT_TRUE(Within(1.0, [] { return Shown("City map"); })) << "the highlighted Map did not open the map";
    EXPECT_FALSE(tutorial->IsActive());
    EXPECT_EQ(dt::Prefs::GetInt(kCityTutorialKey, 0), 1);
    EXPECT_TRUE(Within(1.0, [] { return !Shown("Tutorial overlay") && !Shown("Tutorial map"); }));
}

TEST_F(CityTutorialTest, ASeenTutorialDoesNotShowAndSkipEndsItAsSeen) {
    dt::Prefs::SetInt(kCityTutorialKey, 1);
    TutorialBehaviour* seen = LoadCity();
    ASSERT_NE(seen, nullptr);
    Frames(2);
    EXPECT_FALSE(seen->IsActive());
    EXPECT_FALSE(Shown("Tutorial walk"));
    EXPECT_FALSE(Shown("Skip tutorial"));

    dt::Prefs::SetInt(kCityTutorialKey, 0);
    // The second load brings a new tutorial, so the first pointer is not used from here on.
    TutorialBehaviour* fresh = LoadCity();
    ASSERT_TRUE(fresh && fresh->IsActive());
    ASSERT_TRUE(TapNamed("Skip tutorial"));
    Frames();
    EXPECT_FALSE(fresh->IsActive());
    EXPECT_EQ(dt::Prefs::GetInt(kCityTutorialKey, 0), 1);
    EXPECT_FALSE(Shown("Skip tutorial"));
}

}  // namespace
}  // namespace app_test
