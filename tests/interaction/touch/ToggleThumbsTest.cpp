// Toggle thumbs: the state survives hide and show; states set from code do
// not notify; the hazard thumb follows the car's indicators without changing them.
#include "interaction/touch/ToggleThumbs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TouchTestSupport.h"
#include "interaction/devices/MusicPlayer.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicle/VehicleController.h"

using namespace drivetown;

namespace {

// Each test starts with a canvas, because showing a thumb does nothing without one. Switch gives
// null while the thumb has no element, so tests that check it for null do so before using it.
class ToggleThumbsTest : public TouchTest {
protected:
    void SetUp() override {
        // The base set-up resets the engine state, so the canvas has to be made after it.
        TouchTest::SetUp();
        MakeCanvas();
    }
    static dt::Toggle* Switch(InteractiveToggleThumb* thumb) {
        return thumb->toggle ? thumb->toggle->toggle() : nullptr;
    }
};

TEST_F(ToggleThumbsTest, HiddenAndShownAgainTheToggleKeepsItsStateWithoutNotifying) {
    std::vector<bool> changes;
    auto* thumb = Make<InteractiveToggleThumb>("Switch", dt::Vec3(0.0f), [&](InteractiveToggleThumb* t) {
        // The default is `true` so that the later `false` can only come from the kept state and
        // not from the default being applied again.
        t->defaultValue = true;
        t->onValueChanged.AddListener([&](bool v) { changes.push_back(v); });
    });
    thumb->Show();
    ASSERT_NE(Switch(thumb), nullptr);
    EXPECT_TRUE(Switch(thumb)->isOn());  // the default
    ASSERT_NE(thumb->toggle->checkMark(), nullptr);
    // Converting to Vec3 drops the alpha, which the canvas scales; only the colour itself must
    // match.
    EXPECT_EQ(dt::Vec3(thumb->toggle->checkMark()->color), dt::Vec3(thumb->checkMarkColor));

    Switch(thumb)->Press();
    // The toggle began on, so one press turns it off, and the single entry shows that applying the
    // default did not notify.
    EXPECT_EQ(changes, std::vector<bool>{false});
    thumb->Hide();
    EXPECT_FALSE(thumb->currentValue);  // read from the toggle before it went
    Frames(1);
    thumb->Show();
    ASSERT_NE(Switch(thumb), nullptr);
    // The kept value wins over defaultValue, which is still `true`.
    EXPECT_FALSE(Switch(thumb)->isOn());
    EXPECT_EQ(changes, std::vector<bool>{false});  // setting it up told no one
}

TEST_F(ToggleThumbsTest, SetAlphaScalesBackgroundAndCheckMark) {
    auto* thumb = Make<InteractiveToggleThumb>("Switch", dt::Vec3(0.0f));
    thumb->Show();
    // The element already carries the canvas alpha from Show. The new alpha must replace it, so
    // the expected values are half the origin alphas and not half the current ones.
    thumb->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(thumb->toggle->image->color.a, 0.5f * thumb->originButtonAlpha);
    EXPECT_FLOAT_EQ(thumb->toggle->checkMark()->color.a, 0.5f * thumb->originMarkAlpha);
}

// The thumb is created as a child of the car, which is the only link to the car it is given here.
// The car must therefore exist first.
class EmergencyThumbTest : public ToggleThumbsTest {
protected:
    void SetUp() override {
        ToggleThumbsTest::SetUp();
        car_ = dt::GameObject::Create("Car")->AddComponent<dt::VehicleController>();
        thumb_ = Make<EmergencyThumb>(
            "Hazard", dt::Vec3(0.0f),
            [&](EmergencyThumb* t) { t->onValueChanged.AddListener([&](bool v) { changes_.push_back(v); }); },
            car_->transform());
    }
    dt::VehicleController* car_ = nullptr;
    EmergencyThumb* thumb_ = nullptr;
    std::vector<bool> changes_;
};

TEST_F(EmergencyThumbTest, FollowsTheCarSilentlySoALeftBlinkerStaysOn) {
    // Set before the thumb is shown, so there is no change to hear afterwards: the toggle has to
    // read the car's state as it is set up.
    car_->SetIndicator(dt::IndicatorState::All);
    thumb_->Show();
    EXPECT_TRUE(Switch(thumb_)->isOn());  // created from the car's state

    // Only All counts as on, so Left turns the toggle off. If that change notified like a press,
    // it would set the car to Off, as the second press does in the next test.
    car_->SetIndicator(dt::IndicatorState::Left);
    EXPECT_FALSE(Switch(thumb_)->isOn());
    // Following the car must not switch the hazard lights off over the left blinker.
    EXPECT_EQ(car_->indicator(), dt::IndicatorState::Left);
    car_->SetIndicator(dt::IndicatorState::All);
    EXPECT_TRUE(Switch(thumb_)->isOn());
    EXPECT_EQ(car_->indicator(), dt::IndicatorState::All);
    // The toggle changed twice after it was shown, yet no listener of the thumb heard of it.
    EXPECT_TRUE(changes_.empty());
}

TEST_F(EmergencyThumbTest, PressingSetsAllThenOff) {
    thumb_->Show();
    Switch(thumb_)->Press();
    EXPECT_EQ(car_->indicator(), dt::IndicatorState::All);
    Switch(thumb_)->Press();
    EXPECT_EQ(car_->indicator(), dt::IndicatorState::Off);
    // One entry for each press, although each press also changes the car, whose event comes back
    // to the thumb.
    EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
}

TEST_F(EmergencyThumbTest, StopsFollowingTheCarWhenDisabled) {
    thumb_->Show();
    thumb_->SetEnabled(false);
    car_->SetIndicator(dt::IndicatorState::All);
    // The element is still there after disabling, but keeps the state it had.
    EXPECT_FALSE(Switch(thumb_)->isOn());
    // The listener is really removed, not just ignored. Nothing else in this test listens to the
    // car, so the count falls to 0.
    EXPECT_EQ(car_->onIndicatorChanged.listenerCount(), 0);
}

// The radio is made before the thumb, whose setup callback stores it as the attached object.
class MusicThumbTest : public ToggleThumbsTest {
protected:
    void SetUp() override {
        ToggleThumbsTest::SetUp();
        radio_ = Make<MusicPlayer>("Radio", dt::Vec3(0.0f), [](MusicPlayer* r) {
            r->playlist = {std::make_shared<dt::AudioClip>("song", 30.0f)};
        });
        thumb_ = Make<InteractiveMusicThumb>("RadioThumb", dt::Vec3(0.0f),
                                             [&](InteractiveMusicThumb* t) { t->attachedObject = radio_; });
    }
    MusicPlayer* radio_ = nullptr;
    InteractiveMusicThumb* thumb_ = nullptr;
};

TEST_F(MusicThumbTest, TheToggleStartsAndPausesTheRadio) {
    thumb_->Show();
    // The radio is idle, so the toggle starts off.
    EXPECT_FALSE(Switch(thumb_)->isOn());
    Switch(thumb_)->Press();
    EXPECT_TRUE(radio_->IsPlaying());
    Frames(2);
    Switch(thumb_)->Press();
    EXPECT_FALSE(radio_->IsPlaying());
}

TEST_F(MusicThumbTest, ShownOverAPlayingRadioItIsOnAndAnAgreeingToggleLeavesTheRadioAlone) {
    // Started directly, without the thumb, so the toggle must learn the state from the radio when
    // it is shown.
    radio_->Interact();
    ASSERT_TRUE(radio_->IsPlaying());
    thumb_->Show();
    EXPECT_TRUE(Switch(thumb_)->isOn());
    // Interacting compares the two states first. Switching the radio blindly would pause it here.
    thumb_->OnInteract();  // toggle and radio agree: nothing to do
    EXPECT_TRUE(radio_->IsPlaying());
}

}  // namespace
