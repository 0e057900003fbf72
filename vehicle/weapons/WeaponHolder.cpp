/*
 * Links the carried weapon to the fire panel through the static onWeaponChanged. The holder
 * switches weapon objects on and off and announces the change; the panel follows the announcements
 * and sends button presses back to the holder's Fire.
 */
#include "vehicle/weapons/WeaponHolder.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"

namespace drivetown {

namespace {
// The constant exists to register the reset during static initialisation. The notification is
// static too, so its listeners would otherwise outlast the scene that added them.
const bool kWeaponChangedReset =
    dt::TestResets::Add([] { WeaponHolder::onWeaponChanged.RemoveAllListeners(); });
}  // namespace

void WeaponHolder::OnCreate() {
    for (Weapon* w : gameObject()->GetComponentsInChildren<Weapon>(false))
        if (w->gameObject() != gameObject()) w->gameObject()->SetActive(false);
    if (!ui) ui = dt::Ref<dt::Component>(dt::GameObject::FindFirst<WeaponUI>(true));
}

WeaponUI* WeaponHolder::panel() const {
    return dt::ComponentCast<WeaponUI>(ui.get());
}

void WeaponHolder::OnEnable() {
    if (IsWeaponShown()) ShowPanel(true);
}

void WeaponHolder::OnDisable() {
    // Only the panel goes; weapon stays set, so OnEnable can bring the panel back for the same
    // weapon.
    if (IsWeaponShown()) ShowPanel(false);
}

void WeaponHolder::ShowPanel(bool visible) {
    WeaponUI* shown = panel();
    if (!shown) return;
    if (GUIGroup* group = shown->ui.get()) group->SetVisible(visible);
}

void WeaponHolder::ShowGun() {
    if (IsWeaponShown()) return;
    // The search has to include inactive objects, since OnCreate switched the weapons off.
    Weapon* first = gameObject()->GetComponentInChildren<Weapon>(true);
    if (!first) return;
    first->gameObject()->SetActive(true);
    weapon = dt::Ref<Weapon>(first);
    onWeaponChanged.Invoke(first);
}

void WeaponHolder::HideWeapon() {
    Weapon* carried = weapon.get();
    if (!carried) return;
    carried->gameObject()->SetActive(false);
    // The reference is cleared before the call, so a listener that asks IsWeaponShown already sees
    // empty hands. ShowGun likewise sets it before telling.
    weapon.Reset();
    onWeaponChanged.Invoke(nullptr);
}

void WeaponHolder::Fire() {
    if (Weapon* carried = weapon.get()) carried->Fire();
}

void WeaponUI::OnEnable() {
    if (!weapon) weapon = dt::Ref<WeaponHolder>(dt::GameObject::FindFirst<WeaponHolder>(true));
    const WeaponHolder* holder = weapon.get();
    // Changes made before the panel was listening are lost to it, so it first takes over the
    // holder's current state.
    OnWeaponChanged(holder ? holder->weapon.get() : nullptr);
    const dt::Ref<WeaponUI> self(this);
    // The listener holds a reference and not a plain pointer, so a call that comes after the panel
    // is gone does nothing.
    listener_ = WeaponHolder::onWeaponChanged.AddListener([self](Weapon* carried) {
        if (WeaponUI* panel = self.get()) panel->OnWeaponChanged(carried);
    });
}

void WeaponUI::OnDisable() {
    WeaponHolder::onWeaponChanged.RemoveListener(listener_);
    listener_ = 0;
}

void WeaponUI::OnWeaponChanged(Weapon* carried) {
    // A weapon without an icon leaves the previous picture on the button.
    if (carried)
        if (dt::Image* image = fireImage.get(); image && !carried->fireIcon.empty())
            image->sprite = carried->fireIcon;
    if (GUIGroup* group = ui.get()) group->SetVisible(carried != nullptr);
}

void WeaponUI::OnFirePressed() {
    if (WeaponHolder* holder = weapon.get()) holder->Fire();
}

}  // namespace drivetown
