/*
 * Remembers the level picked in a menu and, one frame after the request, hands the choice to
 * SceneTransaction and loads that scene.
 */
#include "core/scenes/LevelSelection.h"

#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneTransaction.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

void LevelSelection::OnEnable() {
    for (dt::Toggle* toggle : gameObject()->GetComponentsInChildren<dt::Toggle>(true)) toggle->SetIsOn(false);
    if (dt::Button* button = startButton.get()) button->interactable = false;
}

void LevelSelection::OnLevelSelected(std::int32_t level, bool online, std::string mode) {
    if (dt::Button* button = startButton.get()) button->interactable = true;
    SelectedLevel = level;
    Online = online;
    Mode = std::move(mode);
}

void LevelSelection::LoadSelectedLevel() {
    StartRoutine(LoadAfterAFrame());
}

dt::Routine LevelSelection::LoadAfterAFrame() {
    // The fields are read after this wait, so a selection made in the meantime still counts.
    co_await dt::NextFrame();
    // Clearing matters because an empty Mode puts no MODE_TAG, and an older one would otherwise
    // remain.
    SceneTransaction::Instance().Clear().Put(SceneTransaction::ONLINE_TAG, Online);
    if (!Mode.empty()) SceneTransaction::Instance().Put(MODE_TAG, Mode);
    QX::SceneLoader::LoadScene(SelectedLevel, true, true, dt::LoadMode::Single);
}

}  // namespace drivetown
