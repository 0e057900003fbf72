/*
 * Pairs each thumb with the screen element built for it and controls that element's activity,
 * position and alpha. Showing reuses a kept element and builds one when Find has none. The
 * late-frame pass drops dead entries before it moves the shown ones, so its loop can use the
 * remaining references untested. Fades write one shared alpha and push it to the shown thumbs.
 */
#include "interaction/touch/InteractiveCanvas.h"

#include <algorithm>

#include "core/events/GlobalEvents.h"
#include "interaction/touch/InteractiveThumb.h"
#include "interaction/touch/InteractiveThumbElements.h"
#include "interaction/touch/ToggleThumbs.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Screen.h"

namespace drivetown {

namespace {
using VisibleListener = GlobalEvents::GlobalDelegate<bool>;
}

void InteractiveCanvas::OnEnable() {
    GlobalEvents::onInteractiveUIVisible.Subscribe(
        VisibleListener::Bind<&InteractiveCanvas::SetInteractiveUIVisible>(this));
}

void InteractiveCanvas::OnDisable() {
    GlobalEvents::onInteractiveUIVisible.Unsubscribe(
        VisibleListener::Bind<&InteractiveCanvas::SetInteractiveUIVisible>(this));
    // Disabling stops the routines; the highlight must not stay marked as running.
    highlighted = false;
}

InteractiveThumb* InteractiveCanvas::ThumbOf(const Entry& entry) {
    // A reference whose thumb is gone gives null, and the cast keeps it null; ApplyAlpha relies on
    // that.
    return static_cast<InteractiveThumb*>(entry.thumb.get());
}

// The result points into objects_, so it must not be used after Purge or push_back has changed the
// vector. An entry whose element is gone does not match, which lets ShowInteractive build a
// replacement.
InteractiveCanvas::Entry* InteractiveCanvas::Find(const InteractiveThumb* thumb) {
    for (Entry& e : objects_)
        if (ThumbOf(e) == thumb && e.element) return &e;
    return nullptr;
}

bool InteractiveCanvas::IsThumbShown(const InteractiveThumb* thumb) {
    const Entry* e = thumb ? Find(thumb) : nullptr;
    return e && e->shown;
}

std::size_t InteractiveCanvas::shownCount() const {
    return static_cast<std::size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](const Entry& e) { return e.shown && e.element; }));
}

dt::RectTransform* InteractiveCanvas::ShowInteractive(InteractiveThumb* thumb,
                                                      const dt::Template& elementTemplate) {
    if (!thumb) return nullptr;
    if (Entry* e = Find(thumb)) {
        if (!e->shown) {
            e->shown = true;
            e->element->gameObject()->SetActive(true);
        }
        return e->element.get();
    }
    // Removes a stale entry of this same thumb before a new one is added, so a thumb never has
    // two.
    Purge();
    const dt::Template* chosen = &elementTemplate;
    if (!chosen->build) chosen = &defaultTemplate;
    // Declared outside the block below because `chosen` may point to it until Instantiate has run.
    dt::Template builtIn;
    if (!chosen->build) {
        builtIn = dynamic_cast<InteractiveToggleThumb*>(thumb) ? DefaultToggleThumbTemplate()
                                                               : DefaultThumbTemplate();
        chosen = &builtIn;
    }
    dt::Transform* parent = container ? container.get() : transform();
    dt::GameObject* element = dt::GameObject::Instantiate(*chosen, parent);
    if (!element) {
        dt::Log::Warning("InteractiveCanvas: the template '" + chosen->name + "' of thumb '" +
                         thumb->gameObject()->name() + "' built nothing; the thumb is not shown");
        return nullptr;
    }
    dt::RectTransform* rect = element->GetOrAddComponent<dt::RectTransform>();
    objects_.push_back({thumb, rect, true});
    return rect;
}

bool InteractiveCanvas::HideInteractive(InteractiveThumb* thumb) {
    Entry* e = thumb ? Find(thumb) : nullptr;
    if (!e || !e->shown) return false;
    e->shown = false;
    e->element->gameObject()->SetActive(false);
    return true;
}

void InteractiveCanvas::Purge() {
    std::erase_if(objects_, [](const Entry& e) {
        if (e.thumb && e.element) return false;
        // A live element here means its thumb is gone, so nothing else would hide or reuse it.
        if (dt::RectTransform* rect = e.element.get()) dt::GameObject::Destroy(rect->gameObject());
        return true;
    });
}

dt::Camera* InteractiveCanvas::ActiveCamera() {
    dt::Camera* cached = activeCamera.get();
    // A camera that has been disabled or deactivated is given up here and the search runs again,
    // so the canvas follows a switch of cameras.
    if (cached && cached->enabled() && cached->gameObject()->activeInHierarchy()) return cached;
    dt::Camera* found = dt::Camera::First();
    activeCamera = found;
    cameraTransform = found ? found->transform() : nullptr;
    return found;
}

void InteractiveCanvas::OnLateFrame() {
    Purge();
    // Tested before the camera lookup, so a canvas with nothing shown does not search for one.
    if (shownCount() == 0) return;
    dt::Camera* camera = ActiveCamera();
    if (!camera) return;
    const dt::Vec3 cameraPosition = camera->position();
    const dt::Vec3 cameraForward = camera->forward();
    for (Entry& e : objects_) {
        // A kept element is not moved while hidden; it gets its position in the first late frame
        // after it is shown again.
        if (!e.shown) continue;
        dt::Transform* tracked = ThumbOf(e)->selfTransform.get();
        if (!tracked) continue;
        const dt::Vec3 world = tracked->position();
        dt::Vec3 screen = camera->WorldToScreenPoint(world);
        // Behind the camera the projection mirrors onto the screen: move it off instead.
        if (glm::dot(cameraForward, world - cameraPosition) < 0.0f)
            screen.y = 2.0f * static_cast<float>(dt::Screen::height());
        // For a point behind the camera on a screen 1080 high, y is 2160 and x stays as projected.
        e.element->SetScreenPosition(dt::Vec2(screen.x, screen.y));
    }
}

// Hidden entries are skipped because InteractiveThumb::Show applies the current alpha when they
// return.
void InteractiveCanvas::ApplyAlpha() {
    for (Entry& e : objects_)
        if (InteractiveThumb* thumb = ThumbOf(e); e.shown && thumb && e.element && !thumb->ignoreCanvasAlpha)
            thumb->SetAlpha(interactiveUIAlpha);
}

void InteractiveCanvas::SetInteractiveUIVisible(bool visible) {
    // Both routines write interactiveUIAlpha at every step, so one left running would work against
    // the new fade.
    StopRoutine(fade_);
    StopRoutine(highlight_);
    // A cancelled highlight never reaches its own end: clear the mark here, or
    // no later highlight would ever run.
    highlighted = false;
    const float target = visible ? MAX_ALPHA : MIN_ALPHA;
    if (!isActiveAndEnabled()) {
        // No routine can run: take the end state at once.
        interactiveUIAlpha = target;
        ApplyAlpha();
        return;
    }
    // Starts from the current alpha, so reversing a fade midway causes no jump. The duration stays
    // FADE_TIME however short the remaining distance is.
    fade_ = StartRoutine(Fade(interactiveUIAlpha, target, FADE_TIME));
}

void InteractiveCanvas::HighlightInteractiveElements() {
    // The mark holds through fade-in, wait and fade-out, so a request during any of them is
    // ignored and does not restart the highlight.
    if (highlighted || !isActiveAndEnabled()) return;
    highlighted = true;
    highlight_ = StartRoutine(Highlight());
}

// With frames of 0.2 s, a 0.5 s fade steps at 0, 0.2 and 0.4; going from 0.01 to 0.8 it ends at
// 0.01 + 0.8 * 0.79 = 0.642.
dt::Routine InteractiveCanvas::Fade(float from, float to, float duration) {
    float timer = 0.0f;
    while (timer <= duration) {
        interactiveUIAlpha =
            from + std::clamp(duration > 0.0f ? timer / duration : 1.0f, 0.0f, 1.0f) * (to - from);
        ApplyAlpha();
        co_await dt::NextFrame();
        timer += dt::Time::deltaTime();
    }
}

dt::Routine InteractiveCanvas::Highlight() {
    co_await dt::NextFrame();
    co_await Fade(MIN_ALPHA, MAX_ALPHA, FADE_TIME);
    co_await dt::WaitSeconds(HIGHLIGHT_TIME);
    // The first step of this fade has timer 0 and so sets exactly MAX_ALPHA, even if the fade-in
    // ended short of it.
    co_await Fade(MAX_ALPHA, MIN_ALPHA, FADE_TIME);
    highlighted = false;
}

}  // namespace drivetown
