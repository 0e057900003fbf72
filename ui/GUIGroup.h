#pragma once
// GUIGroup: a screen group that fades (and optionally scales) in and out. The
// group is shown while its object is active and not fading out; its opacity
// is the dt::CanvasGroup on the same object (added on first use).
//
// Show() activates the object and fades from transparent to opaque over
// fadeDuration (scaling minScale -> maxScale with useScale); Hide() fades back
// and deactivates the object at the end. Without `fade` both act at once, and
// a group whose parent is hidden is deactivated at once. With autoShow, a
// group whose object is activated by other code fades in as Show() would.
//
// Fades run on real time, so a pause menu (game time stopped) still fades in:
// the first value at once, then one per frame by the frame's real time, from
// the second frame on, until fadeDuration has passed. Show(delay) and
// Hide(delay) wait game time.
//
// A Show() that arrives while the group fades out wins: the fade-out stops
// and the group fades in again (a Hide() during a fade-out lets it finish).
// Show(delay) and Hide(delay) wait on a helper object that stays active, so a
// delayed show of a hidden group runs; a group destroyed meanwhile is skipped.
//
// Limits: main thread only. Delayed calls need the helper running: the first
// one asked for from inside a scene builder is dropped (logged), since nothing
// runs routines before the build is over.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/ui/CanvasGroup.h"

namespace drivetown {

class GUIGroup : public dt::Component {
public:
    bool autoShow = false;
    bool fade = true;
    float fadeDuration = 0.1f;  // seconds of real time
    bool useScale = false;
    float minScale = 0.0f;
    float maxScale = 1.0f;

    // Active and not fading out.
    bool IsShown() const;
    dt::CanvasGroup* Group();

    void Show();
    void Show(float delay);
    void Hide();
    void Hide(float delay);
    void SetVisible(bool visible);

    void OnEnable() override;
    void OnDisable() override;

private:
    enum class FadeEnd { Stay, Deactivate };
    dt::Routine Fade(float from, float to, float fromScale, float toScale, FadeEnd end);
    void StartFade(float from, float to, float fromScale, float toScale, FadeEnd end);
    void StopFade();
    void Apply(float alpha, float scale);
    static void Later(GUIGroup* group, bool show, float delay);

    dt::RoutineHandle fade_;
    bool fadingOut_ = false;
    bool showing_ = false;  // inside Show(): its own fade follows the activation
};

}  // namespace drivetown
