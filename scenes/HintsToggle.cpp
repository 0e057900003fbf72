/*
 * Ties a toggle to the interactive UI event both ways: a user's switch raises the request, and
 * Show applies requests heard while enabled without notifying, so they do not echo back.
 */
#include "scenes/HintsToggle.h"

#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

namespace {
using VisibleListener = GlobalEvents::GlobalDelegate<bool>;
}

void HintsToggle::OnCreate() {
    requested_ = false;
    if (!toggle) toggle = gameObject()->GetComponent<dt::Toggle>();
    if (dt::Toggle* t = toggle.get())
        t->onValueChanged.AddListener([](bool on) { GlobalEvents::SetInteractiveUIVisible(on); });
}

void HintsToggle::OnEnable() {
    GlobalEvents::onInteractiveUIVisible.Subscribe(VisibleListener::Bind<&HintsToggle::Show>(this));
    // The value is shared, so a request another switch heard meanwhile is picked up here.
    Show(requested_);
}

void HintsToggle::OnDisable() {
    GlobalEvents::onInteractiveUIVisible.Unsubscribe(VisibleListener::Bind<&HintsToggle::Show>(this));
}

void HintsToggle::Show(bool visible) {
    requested_ = visible;
    if (dt::Toggle* t = toggle.get()) t->SetIsOnWithoutNotify(visible);
}

}  // namespace drivetown
