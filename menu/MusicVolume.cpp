/*
 * Keeps the music volume in the preferences store and copies it to the music source. The slider
 * goes through Set(), which stores and then applies, so the source gets what was stored.
 */
#include "menu/MusicVolume.h"

#include <algorithm>
#include <cmath>

#include "core/behaviours/StaticSoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

float Valid(float volume) {
    // 1.7 becomes 1 and -0.2 becomes 0; NaN and infinities become the default 0.5.
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : MusicVolume::kDefault;
}

}  // namespace

float MusicVolume::Stored() {
    return Valid(dt::Prefs::GetFloat(kKey, kDefault));
}

void MusicVolume::Set(float volume) {
    dt::Prefs::SetFloat(kKey, Valid(volume));
    Apply();
}

void MusicVolume::Apply() {
    if (StaticSoundManager* music = StaticSoundManager::Instance())
        if (dt::AudioSource* source = music->Audio()) source->volume = Stored();
}

void MusicVolumeSlider::OnEnable() {
    dt::Slider* s = slider.get();
    if (!s) return;
    // Set before the listener is added, so showing the stored volume does not store it again.
    s->SetValueWithoutNotify(MusicVolume::Stored());
    listener_ = s->onValueChanged.AddListener([s](float) { MusicVolume::Set(s->normalizedValue()); });
}

void MusicVolumeSlider::OnDisable() {
    if (dt::Slider* s = slider.get()) s->onValueChanged.RemoveListener(listener_);
}

}  // namespace drivetown
