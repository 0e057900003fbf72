#include "online/ProfileHolder.h"

namespace drivetown {

void ProfileHolder::Show(const std::string& nickname, bool visible) {
    if (dt::Text* label = nicknameText.get()) {
        label->richText = false;
        label->SetText(nickname);
    }
    SetEnabled(visible);
    if (dt::GameObject* board = billboardCanvas.get()) board->SetActive(visible && isActiveAndEnabled());
}

void ProfileHolder::OnEnable() {
    if (dt::GameObject* board = billboardCanvas.get()) board->SetActive(true);
}

void ProfileHolder::OnDisable() {
    if (dt::GameObject* board = billboardCanvas.get()) board->SetActive(false);
}

}  // namespace drivetown
