#pragma once
// ClickSound: the interface's click, heard whenever the player clicks an
// interactable button, toggle or drop-down of any canvas. One per scene, on
// an object of the scene's interface; the clip is the scene's to give.
//
// Plays on its own source without position (heard the same wherever the
// camera is), restarting on each click rather than stacking voices.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Selectable.h"

namespace drivetown {

class ClickSound : public dt::Component {
public:
    dt::AudioClipPtr clip;
    float volume = 0.5f;

    // Clicks heard since creation.
    int clicks() const { return clicks_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Click();

    dt::Ref<dt::AudioSource> source_;
    dt::Notification<dt::Selectable*>::ListenerId listener_ = 0;  // 0 while not listening
    int clicks_ = 0;
};

}  // namespace drivetown
