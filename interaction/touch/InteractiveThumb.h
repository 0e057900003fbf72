#pragma once
// InteractiveThumb: a touch control over a world object (a door handle, the
// radio, the hazard switch). The proximity scanner finds it by its trigger
// sphere and calls Show()/Hide(); while shown, the InteractiveCanvas holds a
// user-interface element for it, kept over the object's projected position.
//
// The trigger sphere: a sphere collider already on the object gives its radius
// and is removed on creation; after the first physics step the thumb adds its
// own trigger sphere of that radius (0.1 when there was none).
//
// IsVisible and the derived classes' state persist across Show and Hide; the
// element is the thumb's (thumbObject) only between them. The canvas builds it
// on the first show and keeps it, deactivated, for the next one, so the set-up
// is split: OnThumbBuilt runs once per element (listeners, sprites, colours,
// the starting alphas: what must not be done twice on the same element), and
// OnThumbCreated on every show (take the element's parts, set their state as
// a new element's). Hide lets the thumb read its element's state
// (OnThumbDestroyed) before the canvas hides the element.
//
// DependedInteractiveThumb: a thumb whose visibility is set by a
// DependableInteractiveObject (a door's inner handle shown while it is open).
#include "interaction/objects/InteractiveObject.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

namespace drivetown {

class InteractiveThumb : public dt::Component {
public:
    // The element's template; empty (no build): the canvas's default template,
    // else the built-in round button (round toggle for toggle thumbs).
    dt::Template thumbTemplate;
    // Keep full opacity whatever the canvas alpha.
    bool ignoreCanvasAlpha = false;
    dt::Ref<InteractiveObject> attachedObject;
    // The element is shown at local scale (scale, scale, 0).
    float scale = 1.0f;
    // The tracked object (this thumb's own), set on creation.
    dt::Ref<dt::Transform> selfTransform;
    // The canvas found when the thumb was last shown.
    dt::Ref<InteractiveCanvas> canvas;
    // The element while shown.
    dt::Ref<dt::GameObject> thumbObject;
    float colliderRadius = 0.1f;

    bool IsVisible() const { return visible_; }
    void Show();
    void Hide();
    void SetVisible(bool visible);

    void OnCreate() override;
    void OnStart() override;

    virtual void OnInteract();
    // Activates the element when visible, deactivates it otherwise.
    virtual void OnVisibleStateChanged(bool visible);
    // Once per element, when the canvas has just built it, before OnThumbCreated.
    virtual void OnThumbBuilt(dt::GameObject* element);
    // On every show, with the new or the kept element.
    virtual void OnThumbCreated(dt::GameObject* element) = 0;
    // On every hide, while the element is still shown.
    virtual void OnThumbDestroyed() = 0;
    virtual void SetAlpha(float alpha);

private:
    dt::Routine AddTriggerSphere();

    bool visible_ = true;
    // The element OnThumbBuilt last ran for.
    dt::Ref<dt::GameObject> builtElement_;
};

class DependedInteractiveThumb : public InteractiveThumb {
public:
    dt::Ref<DependableInteractiveObject> dependedObject;

    void OnCreate() override;
};

}  // namespace drivetown
