// Button thumbs: taps interact and click, the interactable flag follows the
// attached object's state events, car-part thumbs follow their part, and the
// horn thumb sounds the horn.
#include "interaction/touch/ButtonThumbs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TouchTestSupport.h"
#include "interaction/devices/Horn.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/vehicle/VehicleController.h"

using namespace drivetown;

namespace {

// Follows a tap from the on-screen button through the thumb to the object it operates, and the
// object's state events back to the button. Tests create a thumb with Make, call Show to get its
// button, press that, then run frames so the 0.2 s door movement can end. The horn tests reuse
// this setup with a car as the thumb's parent and listen for the global horn event.
class ButtonThumbsTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        MakeCanvas();
    }
    InteractiveCarPart* MakeDoor() {
        return Make<InteractiveCarPart>("Door", dt::Vec3(0.0f), [](InteractiveCarPart* p) {
            p->time = 0.2f;
            p->rotateOnInteract = true;
            p->targetLocalRotation = dt::Vec3(0.0f, 70.0f, 0.0f);
        });
    }
    // Call this after Show, which is where the tests first expect the thumb to have a button.
    static dt::Button* Pressable(ButtonThumb* thumb) { return thumb->button->button(); }
    static constexpr float kFrame = 0.1f;
};

TEST_F(ButtonThumbsTest, TapInteractsThenClicksAndTheButtonRestsDuringTheInteraction) {
    InteractiveCarPart* door = MakeDoor();
    int clicks = 0;
    std::vector<bool> openedAtClick;  // the object is operated first, then the click
    auto* thumb = Make<ButtonThumb>("Handle", dt::Vec3(0.0f), [&](ButtonThumb* t) {
        t->attachedObject = door;
        t->onClick.AddListener([&] {
            openedAtClick.push_back(door->IsOpened());
            ++clicks;
        });
    });
    // The thumb has registered itself with the door on creation, before it is shown.
    EXPECT_EQ(door->attachedThumbs.size(), 1u);
    thumb->Show();
    ASSERT_TRUE(thumb->button);

    Pressable(thumb)->Press();
    EXPECT_EQ(clicks, 1);
    // The door's start event arrives inside Press, so the button is already blocked without a
    // frame in between.
    EXPECT_FALSE(Pressable(thumb)->interactable);
    Pressable(thumb)->Press();  // refused while the door moves
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(door->IsOpened());

    // Six frames are 0.6 s, well past the 0.2 s movement, so the finish event has released the
    // button.
    Frames(6, kFrame);
    EXPECT_TRUE(Pressable(thumb)->interactable);
    Pressable(thumb)->Press();
    EXPECT_FALSE(door->IsOpened());
    EXPECT_EQ(clicks, 2);
    // The first click saw the door open and the second saw it closed; a click raised before the
    // interaction would give the opposite order.
    EXPECT_EQ(openedAtClick, (std::vector<bool>{true, false}));
}

TEST_F(ButtonThumbsTest, ShownWhileTheObjectMovesStaysInteractableUntilTheNextStateEvent) {
    InteractiveCarPart* door = MakeDoor();
    auto* thumb =
        Make<ButtonThumb>("Handle", dt::Vec3(0.0f), [&](ButtonThumb* t) { t->attachedObject = door; });
    // The start event passes before the thumb has a button, so nothing blocks it when Show
    // follows. The finish event later only confirms the same state.
    door->Interact();
    thumb->Show();
    EXPECT_TRUE(Pressable(thumb)->interactable);
    Frames(6, kFrame);
    EXPECT_TRUE(Pressable(thumb)->interactable);
}

// Hidden while its tap's interaction runs, the button is shown again (with the
// element kept from before) interactable: the interaction's end came while
// nothing was shown to tell.
TEST_F(ButtonThumbsTest, HiddenDuringTheInteractionItIsInteractableWhenShownAgain) {
    InteractiveCarPart* door = MakeDoor();
    auto* thumb =
        Make<ButtonThumb>("Handle", dt::Vec3(0.0f), [&](ButtonThumb* t) { t->attachedObject = door; });
    thumb->Show();
    Pressable(thumb)->Press();
    ASSERT_FALSE(Pressable(thumb)->interactable);
    thumb->Hide();
    Frames(6, kFrame);
    thumb->Show();
    ASSERT_TRUE(thumb->button);
    EXPECT_TRUE(Pressable(thumb)->interactable);
}

TEST_F(ButtonThumbsTest, CarPartThumbHidesDuringTheAnimationAndShowsWhenThePartMatches) {
    InteractiveCarPart* door = MakeDoor();
    // The inner handle: shown while the door is open, to close it.
    auto* inner = Make<CarPartThumb>("Inner", dt::Vec3(0.0f), [&](CarPartThumb* t) {
        t->attachedObject = door;
        t->dependedObject = door;
        t->visibleOnOpenDepended = true;
    });
    EXPECT_FALSE(inner->IsVisible());  // the door is closed
    // Show creates the thumb object even when the part's state keeps it hidden, so it exists but
    // is inactive.
    inner->Show();
    ASSERT_TRUE(inner->thumbObject);
    EXPECT_FALSE(inner->thumbObject->activeSelf());

    door->Interact();
    // IsOpened is true from the moment of Interact, yet the handle must stay hidden until the
    // finish event, which has not come after two frames.
    Frames(2, kFrame);
    EXPECT_FALSE(inner->IsVisible());
    Frames(4, kFrame);
    EXPECT_TRUE(inner->IsVisible());
    EXPECT_TRUE(inner->thumbObject->activeSelf());

    Pressable(inner)->Press();  // closes the door through the inner handle
    EXPECT_FALSE(inner->IsVisible());
    Frames(6, kFrame);
    EXPECT_FALSE(door->IsOpened());
    // Now the closed door keeps the handle hidden, no longer the movement.
    EXPECT_FALSE(inner->IsVisible());
}

// Adds a car with or without a horn, and a record of the cars named by the horn event.
class HornThumbTest : public ButtonThumbsTest {
protected:
    dt::VehicleController* MakeCar(bool withHorn) {
        dt::GameObject* car = dt::GameObject::Create("Car");
        auto* controller = car->AddComponent<dt::VehicleController>();
        if (withHorn) {
            dt::GameObject* hornObject = dt::GameObject::Create("Horn", car->transform());
            auto* source = hornObject->AddComponent<dt::AudioSource>();
            // Must not play by itself, or isPlaying would say nothing about the tap.
            source->playOnCreation = false;
            source->SetClip(std::make_shared<dt::AudioClip>("horn", 1.0f));
            hornObject->AddComponent<Horn>();
        }
        return controller;
    }
    std::vector<dt::VehicleController*> heard;
    // Comparing the record with a one-element list checks both which car was named and that the
    // event came once.
    void Listen() {
        GlobalEvents::onCarHorn.Subscribe(GlobalEvents::GlobalDelegate<dt::VehicleController*>::Callable(
            this, [this](dt::VehicleController* car) { heard.push_back(car); }));
    }
};

TEST_F(HornThumbTest, TapPlaysTheHornOnceAndRaisesTheCarHorn) {
    dt::VehicleController* car = MakeCar(true);
    // No horn is assigned by hand: the thumb has to find it through the car it is parented to.
    auto* thumb = Make<HornThumb>("HornThumb", dt::Vec3(0.0f), {}, car->transform());
    ASSERT_TRUE(thumb->horn);
    Listen();
    thumb->Show();
    thumb->button->button()->Press();
    EXPECT_TRUE(thumb->horn->source->isPlaying());
    EXPECT_EQ(heard, std::vector<dt::VehicleController*>{car});
}

TEST_F(HornThumbTest, ACarWithoutAHornStillRaisesTheEvent) {
    dt::VehicleController* car = MakeCar(false);
    auto* thumb = Make<HornThumb>("HornThumb", dt::Vec3(0.0f), {}, car->transform());
    EXPECT_FALSE(thumb->horn);
    Listen();
    thumb->Show();
    thumb->button->button()->Press();
    // The event must not hang on the sound: it names the car even where there is nothing to play.
    EXPECT_EQ(heard, std::vector<dt::VehicleController*>{car});
}

}  // namespace
