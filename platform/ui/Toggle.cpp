/*
 * Keeps a toggle's value, its check mark and its group in step. Value changes run through Set,
 * which stores the value, updates the mark, lets the group switch the others off and notifies
 * last. The group calls back into SetIsOn(false) on those others, and this ends there because
 * turning off never calls the group.
 */
#include "platform/ui/Toggle.h"

#include <algorithm>

#include "platform/ui/Graphic.h"
#include "platform/ui/ToggleGroup.h"

namespace dt {

ToggleGroup* Toggle::group() const {
    // Only SetGroup assigns group_, and it takes a ToggleGroup, so the downcast holds.
    return static_cast<ToggleGroup*>(group_.get());
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::NotifyValueChanged() {
    onValueChanged.Invoke(isOn_);
}

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    // Stored before any callback runs, so listeners of the other toggles already see the new
    // value.
    isOn_ = on;
    ShowCheckMark();
    if (on)
        if (ToggleGroup* g = group()) g->ToggleTurnedOn(this);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::Press() {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    if (isOn_) {
        const ToggleGroup* g = group();
        if (g && !g->allowSwitchOff) return;
    }
    SetIsOn(!isOn_);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    if (ToggleGroup* old = group()) {
        if (old == newGroup) return;
        old->Unregister(this);
    }
    group_ = newGroup;
    if (!newGroup) return;
    newGroup->Register(this);
    // The newcomer wins: the toggle that was on in the group goes off.
    if (isOn_) newGroup->ToggleTurnedOn(this);
}

Graphic* Toggle::graphic() const {
    return static_cast<Graphic*>(graphic_.get());
}

void Toggle::SetGraphic(Graphic* checkMark) {
    // The old mark is released first, or it would stay hidden with nothing left to show it.
    if (Graphic* old = graphic()) old->hiddenByToggle_ = false;
    graphic_ = checkMark;
    ShowCheckMark();
}

void Toggle::ShowCheckMark() {
    if (Graphic* g = graphic()) g->hiddenByToggle_ = !isOn_;
}

void Toggle::OnDestroy() {
    SetGroup(nullptr);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& t) { return t && t->isOn(); });
}

void ToggleGroup::SetAllTogglesOff() {
    for (Toggle* t : toggles()) t->SetIsOn(false);
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> live;
    for (const Ref<Toggle>& t : toggles_)
        if (Toggle* toggle = t.get()) live.push_back(toggle);
    return live;
}

void ToggleGroup::Register(Toggle* toggle) {
    // Also clears out references to destroyed toggles.
    std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
    toggles_.push_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t == toggle; });
}

void ToggleGroup::ToggleTurnedOn(Toggle* on) {
    // A copy: listeners of the toggles switched off may change the group.
    for (Toggle* t : toggles())
        if (t != on) t->SetIsOn(false);
}

}  // namespace dt
