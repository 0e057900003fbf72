/*
 * Plays a sound when the UI system reports a clicked element, listening between OnEnable and
 * OnDisable.
 */
#include "ui/ClickSound.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/UiSystem.h"

namespace drivetown {

void ClickSound::OnCreate() {
    auto* source = gameObject()->AddComponent<dt::AudioSource>();
    source->playOnCreation = false;
    source->spatialBlend = 0.0f;
    source_ = source;
}

void ClickSound::OnEnable() {
    // Zero means not subscribed, so enabling twice adds one listener.
    if (listener_ == 0)
        listener_ =
            dt::UiSystem::Instance().onElementClicked.AddListener([this](dt::Selectable*) { Click(); });
}

void ClickSound::OnDisable() {
    if (listener_ != 0) dt::UiSystem::Instance().onElementClicked.RemoveListener(listener_);
    listener_ = 0;
}

void ClickSound::Click() {
    dt::AudioSource* source = source_.get();
    if (!source || !clip) return;
    // Compared on each click, so `clip` can be swapped at run time.
    if (source->clip() != clip) source->SetClip(clip);
    source->volume = volume;
    source->Play();
    ++clicks_;
}

}  // namespace drivetown
