#pragma once
// GamePause: pauses and resumes the game. SetPause is bound to the pause and
// resume buttons in scene data; losing the application's focus pauses too.
//
// While paused: time scale 0 (in an online room only with pauseInMultiplayer,
// since the other players' game goes on), the pause panel shown, the global
// volume at audioVolumeAtPause. Paused and onGamePaused are process-wide.
//
// Whether the game is in an online room is asked through a connection query
// that the networking service installs; without one the game is offline.
#include <functional>

#include "core/behaviours/MobileBehaviour.h"
#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class GamePause : public MobileBehaviour {
public:
    dt::Ref<dt::GameObject> pauseUI;  // the pause panel, active exactly while paused
    float audioVolumeAtPause = 0.0f;
    bool pauseInMultiplayer = false;

    // Listeners get the new paused state after every SetPause; same rules as
    // the event bus (subscribe when enabled, unsubscribe when disabled).
    static inline GlobalEvents::Event<bool> onGamePaused;
    static bool Paused() { return paused_; }

    void SetPause(bool value);

    // Answers whether the networking service is connected; empty: not connected.
    static void SetConnectionQuery(std::function<bool()> query);
    // Unpaused, no connection query. Only for tests.
    static void ResetForTests();

    void OnCreate() override { SetPause(false); }
    void OnApplicationFocus(bool focused) override;

private:
    static inline bool paused_ = false;
    static inline std::function<bool()> connected_;
};

}  // namespace drivetown
