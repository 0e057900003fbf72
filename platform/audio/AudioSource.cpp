#include "platform/audio/AudioSource.h"

#include <cmath>
#include <utility>

#include "platform/engine/Time.h"

namespace dt {

void AudioSource::SetClip(AudioClipPtr clip) {
    playing_ = false;
    position_ = 0.0f;
    if (oneShots_.empty()) paused_ = false;
    clip_ = std::move(clip);
}

void AudioSource::Play() {
    if (!clip_ || !isActiveAndEnabled()) return;
    const bool resume = paused_ && playing_;
    paused_ = false;
    if (resume) return;
    playing_ = true;
    position_ = 0.0f;
    playFrame_ = Time::frameCount();
}

void AudioSource::Pause() {
    if (isPlaying()) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::Stop() {
    playing_ = paused_ = false;
    position_ = 0.0f;
    oneShots_.clear();
}

void AudioSource::PlayOneShot(AudioClipPtr clip) {
    if (!clip || !isActiveAndEnabled()) return;
    oneShots_.push_back({clip->length(), Time::frameCount()});
}

bool AudioSource::isPlaying() const {
    return !paused_ && (playing_ || !oneShots_.empty());
}

void AudioSource::OnEnable() {
    if (playOnCreation) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnFrame() {
    if (paused_) return;
    const std::int64_t frame = Time::frameCount();
    const float step = pitch > 0.0f ? Time::unscaledDeltaTime() * pitch : 0.0f;
    if (playing_ && frame != playFrame_) {
        const float length = clip_->length();
        position_ += step;
        if (position_ >= length) {
            if (loop && length > 0.0f) {
                position_ = std::fmod(position_, length);
            } else {
                playing_ = false;
                position_ = 0.0f;
            }
        }
    }
    for (Voice& v : oneShots_)
        if (v.startFrame != frame) v.remaining -= step;
    std::erase_if(oneShots_,
                  [frame](const Voice& v) { return v.startFrame != frame && v.remaining <= 0.0f; });
}

}  // namespace dt
