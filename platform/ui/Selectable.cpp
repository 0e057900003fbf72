/*
 * Keeps the pointer state of an interactive element and turns it into the tint that its graphic
 * reads. Pointer calls only flip two flags; state() works out the selection state from them and
 * from IsInteractable() at the time it is asked, so a changed flag or canvas group needs no
 * refresh here. The link to the graphic is held at both ends, and SetTargetGraphic sets both.
 */
#include "platform/ui/Selectable.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace dt {

// --- Graphic

RectTransform* Graphic::rectTransform() {
    return gameObject()->GetOrAddComponent<RectTransform>();
}

Vec4 Graphic::tint() const {
    const auto* source = static_cast<const Selectable*>(tintSource_.get());
    // A source that has since chosen another target no longer tints this graphic; white leaves a
    // multiplied colour unchanged.
    if (!source || !source->isActiveAndEnabled() || source->targetGraphic() != this) return Vec4(1.0f);
    return source->stateTint();
}

// --- Selectable

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    for (const Transform* t = transform(); t; t = t->parent()) {
        const CanvasGroup* group = t->gameObject()->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        if (!group->interactable) return false;
        // Checked after the group's own flag, so a group that ignores its parents can still
        // forbid.
        if (group->ignoreParentGroups) break;
    }
    return true;
}

SelectionState Selectable::state() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    // A press that slides off the element reads Normal, and Pressed again if it returns before the
    // release.
    if (pointerInside_ && pointerDown_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Vec4 Selectable::stateTint() const {
    switch (state()) {
        case SelectionState::Highlighted:
            return colors.highlighted;
        case SelectionState::Pressed:
            return colors.pressed;
        case SelectionState::Disabled:
            return colors.disabled;
        default:
            return colors.normal;
    }
}

Graphic* Selectable::targetGraphic() const {
    return static_cast<Graphic*>(target_.get());
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    // If another Selectable has taken over the old graphic, its link must stay.
    if (Graphic* old = targetGraphic(); old && old->tintSource_ == this) old->tintSource_ = nullptr;
    target_ = graphic;
    if (graphic) graphic->tintSource_ = this;
}

void Selectable::OnCreate() {
    if (!target_) SetTargetGraphic(gameObject()->GetComponent<Graphic>());
}

void Selectable::OnDisable() {
    pointerInside_ = false;
    pointerDown_ = false;
}

void Selectable::OnPointerEnter(const PointerEventData&) {
    pointerInside_ = true;
}

void Selectable::OnPointerExit(const PointerEventData&) {
    pointerInside_ = false;
}

void Selectable::OnPointerDown(const PointerEventData&) {
    pointerDown_ = true;
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pointerDown_ = false;
}

}  // namespace dt
