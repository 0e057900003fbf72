#include "map/HelpIndicator.h"

#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

bool HelpIndicator::IsViewed() const {
    return dt::Prefs::GetInt(ViewedKey(), 0) == 1;
}

void HelpIndicator::SetViewed(bool viewed) {
    dt::Prefs::SetInt(ViewedKey(), viewed ? 1 : 0);
}

void HelpIndicator::OnCreate() {
    if (!group.get()) group = gameObject()->GetComponent<GUIGroup>();
}

void HelpIndicator::OnEnable() {
    GUIGroup* panel = group.get();
    if (!panel) return;
    // The panel lies on this object: hiding it deactivates the indicator too,
    // and the next visit's enabling asks again.
    if (IsViewed())
        panel->gameObject()->SetActive(false);
    else
        panel->Show();
}

void HelpIndicator::MarkViewed() {
    if (IsViewed()) return;
    SetViewed(true);
    if (GUIGroup* panel = group.get()) panel->Hide();
}

}  // namespace drivetown
