// InteractiveCanvas: elements made for thumbs and kept while they are hidden,
// placement over the projected position, the canvas fades and the highlight.
#include "interaction/touch/InteractiveCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TouchTestSupport.h"
#include "interaction/touch/ButtonThumbs.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "interaction/touch/ToggleThumbs.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"

using namespace drivetown;

namespace {

// ElementImage gives null while a thumb is hidden, since its button is cleared then. ElementCentre
// has no such check and needs a thumb that is shown, with its thumbObject set.
class InteractiveCanvasTest : public TouchTest {
protected:
    // Make runs the callback while the object is still inactive, so the flag is in place before
    // the thumb is activated.
    InteractiveButtonThumb* MakeThumb(const dt::Vec3& position, bool ignoreCanvasAlpha = false) {
        return Make<InteractiveButtonThumb>(
            "Thumb", position, [&](InteractiveButtonThumb* t) { t->ignoreCanvasAlpha = ignoreCanvasAlpha; });
    }
    static dt::Image* ElementImage(InteractiveButtonThumb* thumb) {
        return thumb->button ? thumb->button->image.get() : nullptr;
    }
    // The centre is in screen coordinates, so it can be compared directly with what
    // Camera::WorldToScreenPoint returns.
    static dt::Vec2 ElementCentre(InteractiveThumb* thumb) {
        return thumb->thumbObject->GetComponent<dt::RectTransform>()->screenRect().center();
    }
};

TEST_F(InteractiveCanvasTest, ShowMakesTheDefaultRoundElementAtTheCanvasAlphaAndHideDeactivatesIt) {
    InteractiveCanvas* canvas = MakeCanvas();
    InteractiveButtonThumb* thumb = MakeThumb(dt::Vec3(0.0f, 0.0f, 5.0f));
    // Set after the thumb was created but before it is shown: the scale is read when the element
    // is set up, not when the thumb is built.
    thumb->scale = 0.5f;

    thumb->Show();
    ASSERT_TRUE(thumb->thumbObject);
    EXPECT_TRUE(canvas->IsThumbShown(thumb));
    EXPECT_TRUE(thumb->thumbObject->activeSelf());
    // The scale goes to x and y only; z is expected to be 0, not 0.5.
    EXPECT_EQ(thumb->thumbObject->transform()->localScale(), dt::Vec3(0.5f, 0.5f, 0.0f));
    ASSERT_NE(ElementImage(thumb), nullptr);
    EXPECT_EQ(ElementImage(thumb)->sprite.name, kThumbCircleSprite);
    // No visibility event or highlight has run yet, so the canvas is still at its faint end.
    EXPECT_FLOAT_EQ(ElementImage(thumb)->color.a, InteractiveCanvas::MIN_ALPHA);

    const dt::GameObject* first = thumb->thumbObject.get();
    thumb->Show();  // already shown: the same element
    EXPECT_EQ(thumb->thumbObject.get(), first);
    EXPECT_EQ(canvas->shownCount(), 1u);

    // Hide clears the thumb's own reference, so the test holds another one to see what becomes of
    // the element. This reference does not keep the object alive: it turns false once the object
    // is destroyed, as the destruction test below relies on.
    dt::Ref<dt::GameObject> element = thumb->thumbObject;
    thumb->Hide();
    EXPECT_FALSE(canvas->IsThumbShown(thumb));
    EXPECT_EQ(canvas->shownCount(), 0u);
    EXPECT_FALSE(thumb->button);
    EXPECT_FALSE(thumb->thumbObject);
    // A frame passes first, so that an element destroyed by Hide, even with a delay, would be gone
    // by the next check.
    Frames(1);
    ASSERT_TRUE(element) << "kept for the next show";
    EXPECT_FALSE(element->activeSelf());
    // Hiding a thumb that is already hidden is allowed and reports false.
    EXPECT_FALSE(canvas->HideInteractive(thumb));
}

// Shown again, a thumb takes its kept element back, set up as a new one: the
// current canvas alpha (not scaled twice), the toggle's kept state, and one
// tap giving one call.
TEST_F(InteractiveCanvasTest, ShownAgainAThumbTakesItsKeptElementSetUpAsNew) {
    InteractiveCanvas* canvas = MakeCanvas();
    int clicks = 0;
    std::vector<bool> changes;
    InteractiveButtonThumb* button = Make<InteractiveButtonThumb>(
        "Button", dt::Vec3(0.0f, 0.0f, 5.0f),
        [&](InteractiveButtonThumb* t) { t->onClick.AddListener([&] { ++clicks; }); });
    auto* toggle =
        Make<InteractiveToggleThumb>("Switch", dt::Vec3(0.0f, 0.0f, 5.0f), [&](InteractiveToggleThumb* t) {
            t->onValueChanged.AddListener([&](bool v) { changes.push_back(v); });
        });
    const std::vector<InteractiveThumb*> thumbs{button, toggle};
    // Plain pointers are enough here, as they serve to recognise the same element on later shows.
    std::vector<const dt::GameObject*> first;
    for (InteractiveThumb* thumb : thumbs) {
        thumb->Show();
        first.push_back(thumb->thumbObject.get());
    }
    // This first press records the first `true` in changes and leaves the toggle on. That is the
    // state each later show must bring back.
    toggle->toggle->toggle()->Press();  // on
    for (InteractiveThumb* thumb : thumbs) thumb->Hide();
    // The fade runs while both thumbs are hidden, so their kept elements miss it. When shown again
    // they must be given the new alpha and not keep the one they were hidden with.
    GlobalEvents::SetInteractiveUIVisible(true);
    Frames(40, 1.0f / 60.0f);
    const float alpha = canvas->interactiveUIAlpha;
    // The alpha must be well away from both 0 and the faint start, or the checks below could not
    // tell a fresh alpha from a stale one.
    ASSERT_GT(alpha, 0.5f);

    // The second round catches what piles up over repeated shows: an alpha multiplied onto an
    // already scaled colour, or a listener added once more.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < thumbs.size(); ++i) {
            thumbs[i]->Show();
            EXPECT_EQ(thumbs[i]->thumbObject.get(), first[i]) << "the kept element";
            EXPECT_TRUE(first[i]->activeSelf());
        }
        EXPECT_EQ(canvas->shownCount(), 2u);
        EXPECT_FLOAT_EQ(ElementImage(button)->color.a, alpha);
        // The expected value starts from the origin alpha each time. Scaling the current colour
        // instead would give origin * alpha * alpha on a repeated show.
        EXPECT_FLOAT_EQ(toggle->toggle->image->color.a, toggle->originButtonAlpha * alpha);
        EXPECT_FLOAT_EQ(toggle->toggle->checkMark()->color.a, toggle->originMarkAlpha * alpha);
        EXPECT_TRUE(toggle->toggle->toggle()->isOn());
        button->button->button()->Press();
        // Two presses go off and on again, so each round ends with the toggle on, as the next one
        // expects to find it.
        toggle->toggle->toggle()->Press();
        toggle->toggle->toggle()->Press();
        for (InteractiveThumb* thumb : thumbs) thumb->Hide();
    }
    // One click for each of the two rounds. A button that gained a listener at each show would
    // count more.
    EXPECT_EQ(clicks, 2);
    // One `true` from the press before the loop, then `false, true` from each of two rounds: 1 + 2
    // * 2 = 5 entries. Showing and hiding add none. The outer parentheses keep the macro from
    // splitting its arguments at the commas in the braces.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(InteractiveCanvasTest, AThumbDestroyedShownOrHiddenTakesItsElementWithIt) {
    // The two passes differ only in whether the thumb is hidden first. A hidden thumb has already
    // dropped its reference to the element, so the kept element has to be found and removed
    // another way.
    for (const bool hidden : {false, true}) {
        InteractiveCanvas* canvas = MakeCanvas();
        MakeCamera();
        InteractiveButtonThumb* thumb = MakeThumb(dt::Vec3(0.0f, 0.0f, 5.0f));
        thumb->Show();
        dt::Ref<dt::GameObject> element = thumb->thumbObject;
        if (hidden) thumb->Hide();
        dt::GameObject::Destroy(thumb->gameObject());
        Frames(2);
        EXPECT_EQ(canvas->shownCount(), 0u);
        EXPECT_FALSE(element) << (hidden ? "hidden" : "shown");
        // The canvas goes too, so that the next pass works with the one it makes itself.
        dt::GameObject::Destroy(canvas->gameObject());
        Frames(1);
    }
}

TEST_F(InteractiveCanvasTest, WithoutACanvasShowDoesNothing) {
    InteractiveButtonThumb* thumb = MakeThumb(dt::Vec3(0.0f, 0.0f, 5.0f));
    thumb->Show();
    EXPECT_FALSE(thumb->thumbObject);
    // Hide must also cope with a thumb that never got an element.
    thumb->Hide();
}

TEST_F(InteractiveCanvasTest, ElementsFollowTheProjectionAndGoOffScreenBehindTheCamera) {
    MakeCanvas();
    dt::Camera* camera = MakeCamera();
    InteractiveButtonThumb* ahead = MakeThumb(dt::Vec3(2.0f, 1.0f, 10.0f));
    // The same x and y as `ahead`, but behind the camera, where a plain perspective division would
    // flip the point to the opposite side of the screen.
    InteractiveButtonThumb* behind = MakeThumb(dt::Vec3(2.0f, 1.0f, -10.0f));
    ahead->Show();
    behind->Show();
    // Elements are placed as frames run, so one frame is needed before their positions are read.
    Frames(1);

    const dt::Vec3 expected = camera->WorldToScreenPoint(dt::Vec3(2.0f, 1.0f, 10.0f));
    EXPECT_NEAR(ElementCentre(ahead).x, expected.x, 0.01f);
    EXPECT_NEAR(ElementCentre(ahead).y, expected.y, 0.01f);
    // Not mirrored onto the screen: pushed up off it.
    EXPECT_NEAR(ElementCentre(behind).y, 2.0f * dt::Screen::height(), 0.01f);

    // A point on the camera's axis projects to the middle of the screen, which gives an expected
    // value that does not depend on WorldToScreenPoint.
    ahead->transform()->SetPosition(dt::Vec3(0.0f, 0.0f, 10.0f));
    Frames(1);
    EXPECT_NEAR(ElementCentre(ahead).x, dt::Screen::width() * 0.5f, 0.01f);
    EXPECT_NEAR(ElementCentre(ahead).y, dt::Screen::height() * 0.5f, 0.01f);
}

TEST_F(InteractiveCanvasTest, VisibilityEventFadesInStartingFromTheCurrentAlphaAndStopsShortAt60Fps) {
    InteractiveCanvas* canvas = MakeCanvas();
    InteractiveButtonThumb* thumb = MakeThumb(dt::Vec3(0.0f, 0.0f, 5.0f));
    InteractiveButtonThumb* opaque = MakeThumb(dt::Vec3(0.0f, 0.0f, 5.0f), true);
    thumb->Show();
    opaque->Show();

    GlobalEvents::SetInteractiveUIVisible(true);
    EXPECT_FLOAT_EQ(canvas->interactiveUIAlpha,
                    InteractiveCanvas::MIN_ALPHA);  // the first step applies `from`
    // 15 frames are 0.25 s, partway through the fade; the bounds are wide because only the
    // progress matters here.
    Frames(15, 1.0f / 60.0f);
    EXPECT_GT(canvas->interactiveUIAlpha, 0.3f);
    EXPECT_LT(canvas->interactiveUIAlpha, 0.5f);
    // 45 frames or 0.75 s in all, by which time the fade has ended.
    Frames(30, 1.0f / 60.0f);
    const float settled = canvas->interactiveUIAlpha;
    EXPECT_NEAR(settled, 0.79f, 0.02f);
    EXPECT_LE(settled, InteractiveCanvas::MAX_ALPHA);
    Frames(30, 1.0f / 60.0f);
    // Compared exactly, since a single further fade step would change the value.
    EXPECT_EQ(canvas->interactiveUIAlpha, settled);  // the fade is over
    EXPECT_FLOAT_EQ(ElementImage(thumb)->color.a, settled);
    // This thumb was made with ignoreCanvasAlpha, so it stays fully opaque through the whole fade.
    EXPECT_FLOAT_EQ(ElementImage(opaque)->color.a, 1.0f);

    // A thumb shown now takes the current alpha.
    InteractiveButtonThumb* late = MakeThumb(dt::Vec3(0.0f, 0.0f, 5.0f));
    late->Show();
    EXPECT_FLOAT_EQ(ElementImage(late)->color.a, settled);

    // Fading out stops one frame's share short as well.
    GlobalEvents::SetInteractiveUIVisible(false);
    Frames(40, 1.0f / 60.0f);
    EXPECT_GE(canvas->interactiveUIAlpha, InteractiveCanvas::MIN_ALPHA);
    EXPECT_LT(canvas->interactiveUIAlpha, 0.04f);
}

TEST_F(InteractiveCanvasTest, HighlightFadesInHoldsFadesOutAndASecondRequestMeanwhileIsIgnored) {
    InteractiveCanvas* canvas = MakeCanvas();
    constexpr float kFrame = 0.125f;  // sums exactly: the fades reach their targets
    canvas->HighlightInteractiveElements();
    EXPECT_TRUE(canvas->highlighted);
    // 24 * 0.125 s = 3 s, which is after the fade in and within the hold.
    Frames(24, kFrame);  // 3 s
    EXPECT_FLOAT_EQ(canvas->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA);

    canvas->HighlightInteractiveElements();  // would restart the fade from MIN_ALPHA
    // One frame is enough: a restarted fade would already have pulled the alpha down from its
    // maximum.
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(canvas->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA);

    // 24 + 1 + 48 = 73 frames, or 9.125 s since the first request.
    Frames(48, kFrame);  // past 8.5 s in all
    EXPECT_FALSE(canvas->highlighted);
    EXPECT_NEAR(canvas->interactiveUIAlpha, InteractiveCanvas::MIN_ALPHA, 1e-6f);
    // The flag blocks requests only while a highlight runs; afterwards a new one is accepted.
    canvas->HighlightInteractiveElements();
    EXPECT_TRUE(canvas->highlighted);
}

// The Hints switch (a visibility change) or a disabled canvas cuts a highlight
// short; the next one must still fade the controls in.
TEST_F(InteractiveCanvasTest, AHighlightCancelledMidwayLetsTheNextOneRun) {
    InteractiveCanvas* canvas = MakeCanvas();
    constexpr float kFrame = 0.125f;
    // Two ways to cut a highlight short. The first ends with the controls hidden; the second
    // leaves the canvas enabled, so the next request can run.
    const std::function<void()> cancels[] = {
        [] {
            GlobalEvents::SetInteractiveUIVisible(true);
            GlobalEvents::SetInteractiveUIVisible(false);
        },
        [canvas] {
            canvas->SetEnabled(false);
            canvas->SetEnabled(true);
        },
    };
    for (const auto& cancel : cancels) {
        canvas->HighlightInteractiveElements();
        Frames(8, kFrame);  // into the hold
        cancel();
        Frames(8, kFrame);
        // A flag left set by the cancelled highlight would make the next request be ignored, as
        // any request during a running one is.
        EXPECT_FALSE(canvas->highlighted);
        canvas->HighlightInteractiveElements();
        Frames(2, kFrame);  // the new highlight fades in from the faint end
        // After 0.25 s the alpha is still low. A highlight that carried on from the old alpha, or
        // was never started, is told apart by this check together with the one for MAX_ALPHA.
        EXPECT_LT(canvas->interactiveUIAlpha, 0.5f);
        Frames(6, kFrame);
        EXPECT_FLOAT_EQ(canvas->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA);
        // 10 s more, so the highlight finishes and the second way of cancelling starts from an
        // idle canvas.
        Frames(80, kFrame);  // the highlight ends on its own
        EXPECT_FALSE(canvas->highlighted);
    }
}

TEST_F(InteractiveCanvasTest, ThumbsTakeTheirSphereRadiusAndAddATriggerAfterThePhysicsStep) {
    // The sphere is added in the setup callback, before the thumb is activated, so the thumb can
    // take its radius from it.
    auto* withSphere = Make<InteractiveButtonThumb>("Handle", dt::Vec3(0.0f), [](InteractiveButtonThumb* t) {
        t->gameObject()->AddComponent<dt::SphereCollider>()->SetRadius(0.5f);
    });
    auto* bare = Make<InteractiveButtonThumb>("Bare", dt::Vec3(0.0f));
    EXPECT_FLOAT_EQ(withSphere->colliderRadius, 0.5f);
    EXPECT_FLOAT_EQ(bare->colliderRadius, 0.1f);
    Frames(3, 0.05f);
    // The casts give both list items one type, which a braced list in a range-for needs.
    for (InteractiveThumb* thumb :
         {static_cast<InteractiveThumb*>(withSphere), static_cast<InteractiveThumb*>(bare)}) {
        const auto spheres = thumb->gameObject()->GetComponents<dt::SphereCollider>();
        // One sphere for both: `Handle` must not end up with a second beside its own, and `Bare`
        // must gain the one it lacked.
        ASSERT_EQ(spheres.size(), 1u);
        EXPECT_TRUE(spheres[0]->isTrigger());
        EXPECT_FLOAT_EQ(spheres[0]->radius(), thumb->colliderRadius);
    }
}

}  // namespace
