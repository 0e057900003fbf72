#include "interaction/devices/MusicPlayer.h"

#include <algorithm>

#include "core/events/GlobalEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

namespace drivetown {

void MusicPlayer::OnCreate() {
    index = -1;
    dt::AudioSource* s = gameObject()->GetOrAddComponent<dt::AudioSource>();
    s->bypassListenerEffects = true;
    source = s;
}

bool MusicPlayer::IsPlaying() const {
    const dt::AudioSource* s = source.get();
    return s != nullptr && s->isPlaying();
}

void MusicPlayer::OnFrame() {
    if (IsPlaying()) playingTime += dt::Time::deltaTime();
}

void MusicPlayer::StartInteraction() {
    if (IsPlaying())
        Pause();
    else
        Play();
    InteractiveObject::StartInteraction();
}

void MusicPlayer::Pause() {
    StopRoutine(nextClip_);
    if (dt::AudioSource* s = source.get()) {
        s->Pause();
        // The source's own position is where playing again goes on from.
        if (s->clip()) playingTime = s->time();
    }
    GlobalEvents::OnCarMusic(this, IsPlaying());
}

void MusicPlayer::Play() {
    float delay = 0.0f;
    if (dt::AudioSource* s = source.get(); s != nullptr && s->clip()) {
        // A paused clip goes on from where it stopped, so only its rest is left to wait for.
        if (s->isPaused())
            s->UnPause();
        else
            s->Play();
        delay = std::max(s->clip()->length() - playingTime, 0.0f);
    }
    StopRoutine(nextClip_);
    nextClip_ = StartRoutine(NextClip(delay));
    GlobalEvents::OnCarMusic(this, IsPlaying());
}

dt::Routine MusicPlayer::NextClip(float delay) {
    // Without a clip left to finish the first one starts at once.
    if (delay > 0.0f) co_await dt::WaitSeconds(delay);
    for (;;) {
        dt::AudioSource* s = source.get();
        if (playlist.empty() || s == nullptr) co_return;
        const int count = static_cast<int>(playlist.size());
        index = randomize ? NextRandomIndex(index) : (std::max(index, -1) + 1) % count;
        const dt::AudioClipPtr& clip = playlist[static_cast<std::size_t>(index)];
        s->SetClip(clip);
        s->Play();
        playingTime = 0.0f;
        // An empty entry still waits a frame, so a list of them cannot spin.
        co_await dt::WaitSeconds(clip ? clip->length() : 0.0f);
    }
}

int MusicPlayer::NextRandomIndex(int current) const {
    const int count = static_cast<int>(playlist.size());
    if (count < 2) return 0;
    int next = current;
    while (next == current) next = dt::Random::Shared().Int(0, count);
    return next;
}

}  // namespace drivetown
