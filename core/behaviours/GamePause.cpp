#include "core/behaviours/GamePause.h"

#include <utility>

#include "platform/audio/AudioListener.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"

namespace drivetown {

void GamePause::SetPause(bool value) {
    paused_ = value;
    const bool connected = connected_ && connected_();
    // Online, the room's game goes on unless the scene allows pausing it.
    const bool stopTime = value && (!connected || pauseInMultiplayer);
    dt::Time::SetTimeScale(stopTime ? 0.0f : 1.0f);
    if (dt::GameObject* panel = pauseUI.get()) panel->SetActive(value);
    dt::AudioListener::SetVolume(value ? audioVolumeAtPause : 1.0f);
    onGamePaused.Raise(value);
}

void GamePause::OnApplicationFocus(bool focused) {
    // Typing in a text field raises the on-screen keyboard, which takes the focus.
    if (!focused && !paused_ && !dt::Input::IsOnScreenKeyboardVisible()) SetPause(true);
}

void GamePause::SetConnectionQuery(std::function<bool()> query) {
    connected_ = std::move(query);
}

void GamePause::ResetForTests() {
    paused_ = false;
    connected_ = nullptr;
    onGamePaused.Clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool gamePauseResetRegistered = dt::TestResets::Add(&GamePause::ResetForTests);

}  // namespace drivetown
