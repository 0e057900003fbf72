/*
 * Shows and hides a group by switching its object on and off around a fade routine that writes
 * opacity and, optionally, scale. Show() activates first and then fades; Hide() fades first, and
 * the routine deactivates at its end. Both stop the running fade before starting another, so two
 * never write the same values. OnDisable clears the fade state, and delayed calls wait on a
 * separate persistent object.
 */
#include "ui/GUIGroup.h"

#include <algorithm>

#include "core/behaviours/RoutineUtility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Time.h"

namespace drivetown {

namespace {

// Owns the routines of delayed shows and hides: a persistent object that is
// never deactivated, unlike the groups themselves.
class GUIGroupDelays : public dt::Component {};

dt::Component* DelayOwner() {
    // Made on the first delayed call and shared by all groups afterwards.
    static dt::Ref<dt::Component> owner;
    if (!owner) {
        dt::GameObject* object = dt::GameObject::Create("GUIGroup delays");
        dt::GameObject::MakePersistent(object);
        owner = object->AddComponent<GUIGroupDelays>();
    }
    return owner.get();
}

}  // namespace

bool GUIGroup::IsShown() const {
    return gameObject()->activeSelf() && !fadingOut_;
}

dt::CanvasGroup* GUIGroup::Group() {
    return gameObject()->GetOrAddComponent<dt::CanvasGroup>();
}

void GUIGroup::Show() {
    if (IsShown()) return;
    StopFade();
    // Tells OnEnable, which the activation triggers, not to start an autoShow fade of its own on
    // top of the one below.
    showing_ = true;
    gameObject()->SetActive(true);
    showing_ = false;
    // Under an inactive parent the group is still not enabled and could not run a fade, so the
    // final look is set directly.
    if (fade && isActiveAndEnabled())
        StartFade(0.0f, 1.0f, minScale, maxScale, FadeEnd::Stay);
    else
        Apply(1.0f, maxScale);
}

void GUIGroup::Hide() {
    if (fadingOut_) return;
    StopFade();
    if (!IsShown()) return;
    if (!fade || !isActiveAndEnabled()) {
        gameObject()->SetActive(false);
        return;
    }
    // Must come after StopFade(), which clears the flag. From here IsShown() is false although the
    // object is still active.
    fadingOut_ = true;
    StartFade(1.0f, 0.0f, maxScale, minScale, FadeEnd::Deactivate);
}

void GUIGroup::Show(float delay) {
    Later(this, true, delay);
}

void GUIGroup::Hide(float delay) {
    Later(this, false, delay);
}

void GUIGroup::Later(GUIGroup* group, bool show, float delay) {
    // Held as a Ref rather than a raw pointer, because the group may be destroyed before the delay
    // is over.
    const dt::Ref<GUIGroup> target(group);
    RoutineUtility::Do(
        DelayOwner(),
        [target, show] {
            if (GUIGroup* g = target.get()) show ? g->Show() : g->Hide();
        },
        delay);
}

void GUIGroup::SetVisible(bool visible) {
    if (visible == IsShown()) return;
    visible ? Show() : Hide();
}

void GUIGroup::OnEnable() {
    if (autoShow && fade && !showing_) StartFade(0.0f, 1.0f, minScale, maxScale, FadeEnd::Stay);
}

void GUIGroup::OnDisable() {
    // Routines stop with the object; what they were doing is over.
    fadingOut_ = false;
    fade_.Reset();
}

void GUIGroup::StartFade(float from, float to, float fromScale, float toScale, FadeEnd end) {
    fade_ = StartRoutine(Fade(from, to, fromScale, toScale, end));
}

void GUIGroup::StopFade() {
    StopRoutine(fade_);
    fadingOut_ = false;
}

void GUIGroup::Apply(float alpha, float scale) {
    Group()->alpha = alpha;
    if (useScale) transform()->SetLocalScale(dt::Vec3(scale));
}

dt::Routine GUIGroup::Fade(float from, float to, float fromScale, float toScale, FadeEnd end) {
    // Real time, so that screens opened while the game is paused (time scale 0) still appear.
    float t = 0.0f;
    Apply(from, fromScale);
    co_await dt::NextFrame();
    do {
        co_await dt::NextFrame();
        t += dt::Time::unscaledDeltaTime();
        // Clamping makes the last step land exactly on the end values: with 0.1 s and frames of
        // 0.04 s, k runs 0.4, 0.8, 1. A duration of 0 goes straight to 1.
        const float k = fadeDuration > 0.0f ? std::clamp(t / fadeDuration, 0.0f, 1.0f) : 1.0f;
        Apply(from + (to - from) * k, fromScale + (toScale - fromScale) * k);
    } while (t <= fadeDuration);
    // Deactivating triggers OnDisable, which ends the fading-out state.
    if (end == FadeEnd::Deactivate) gameObject()->SetActive(false);
}

}  // namespace drivetown
