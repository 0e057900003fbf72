#pragma once
// InteractiveCanvas: the screen canvas of the thumbs, on (or under) the object
// of a root dt::Canvas. It makes the thumbs' elements, shows and hides them,
// places each shown one over its object's projected position after
// all frame updates (off-screen, at twice the screen height, when the object is
// behind the camera), and fades the alpha of all of them together: to
// MAX_ALPHA or MIN_ALPHA on the bus's interactive-UI-visibility event, and in,
// out again after HIGHLIGHT_TIME for a highlight.
//
// A thumb's element is built the first time it is shown and kept, deactivated,
// while the thumb is hidden: the player walks up to a car and away again and
// again, and showing its controls must not build them anew each time. The
// element goes with its thumb (destroyed in the frame after the thumb is gone).
//
// Fades step once a frame and stop at the last frame still within FADE_TIME,
// so they can end short of the target by one frame's share. A visibility change
// or disabling the canvas cancels a running highlight; a later one runs again.
#include <cstddef>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

namespace drivetown {

class InteractiveThumb;

class InteractiveCanvas : public dt::Component {
public:
    static constexpr float MIN_ALPHA = 0.01f;
    static constexpr float MAX_ALPHA = 0.8f;
    static constexpr float FADE_TIME = 0.5f;
    static constexpr float HIGHLIGHT_TIME = 7.0f;

    // Used for thumbs without a template; when empty, the built-in round button
    // (or round toggle, for toggle thumbs).
    dt::Template defaultTemplate;
    // Parent of the elements; the canvas's own object when not set.
    dt::Ref<dt::Transform> container;
    float interactiveUIAlpha = MIN_ALPHA;
    bool highlighted = false;
    dt::Ref<dt::Camera> activeCamera;
    dt::Ref<dt::Transform> cameraTransform;

    bool IsThumbShown(const InteractiveThumb* thumb);
    // The thumb's element, active: the one kept from an earlier show, else one
    // made from `elementTemplate` (or the default).
    dt::RectTransform* ShowInteractive(InteractiveThumb* thumb, const dt::Template& elementTemplate);
    // Deactivates the thumb's element and keeps it for the next show; false
    // when the thumb was not shown.
    bool HideInteractive(InteractiveThumb* thumb);
    std::size_t shownCount() const;

    void SetInteractiveUIVisible(bool visible);
    void HighlightInteractiveElements();

    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    struct Entry {
        // Held as its base: the thumb's header includes this one. Only thumbs are put here.
        dt::Ref<dt::Component> thumb;
        dt::Ref<dt::RectTransform> element;
        bool shown = false;
    };

    dt::Camera* ActiveCamera();
    void ApplyAlpha();
    dt::Routine Fade(float from, float to, float duration);
    dt::Routine Highlight();

    static InteractiveThumb* ThumbOf(const Entry& entry);
    // Entry* of the thumb with its element (shown or kept), or nullptr.
    Entry* Find(const InteractiveThumb* thumb);
    // Drops entries whose thumb or element is gone (destroying a left-over element).
    void Purge();

    std::vector<Entry> objects_;
    dt::RoutineHandle fade_;
    dt::RoutineHandle highlight_;
};

}  // namespace drivetown
