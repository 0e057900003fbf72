/*
 * Runs the playlist by polling: in the frame call, a source that has a clip but no longer plays is
 * taken to be at its end, and PlayNext moves on. held_ tells that end from a wanted stop, so Stop
 * and Pause must set it and a start must clear it. The instance is a process-wide reference that
 * OnCreate sets and the instance's own OnDestroy clears.
 */
#include "core/behaviours/StaticSoundManager.h"

#include <cstddef>

#include "platform/engine/GameObject.h"

namespace drivetown {

namespace {
dt::Ref<StaticSoundManager>& InstanceRef() {
    static dt::Ref<StaticSoundManager> instance;
    return instance;
}
}  // namespace

StaticSoundManager* StaticSoundManager::Instance() {
    return InstanceRef().get();
}

void StaticSoundManager::OnCreate() {
    audio_ = gameObject()->GetOrAddComponent<dt::AudioSource>();
    if (StaticSoundManager* existing = Instance(); existing && destroyInstance) {
        existing->Stop();  // its object goes at the end of the frame
        dt::GameObject::Destroy(existing->gameObject());
        // Destroy takes effect only at the end of the frame, so without this reset the check below
        // would still find the old player and this one would go too.
        InstanceRef().Reset();
    }
    if (StaticSoundManager* existing = Instance()) {
        if (overrideLoop) {
            existing->musicLoop = musicLoop;
            existing->playOnAwake = playOnAwake;
            existing->currentSoundIndex = 0;
            if (playOnAwake) existing->PlayCurrent();
        }
        // Silent until the object is gone at the end of the frame.
        audio_->Stop();
        dt::GameObject::Destroy(gameObject());
        return;
    }
    InstanceRef() = this;
    dt::GameObject::MakePersistent(gameObject());
    if (audio_->clip()) {
        if (stopSound)
            Stop();
        else
            Play();
    }
}

void StaticSoundManager::OnStart() {
    dt::AudioSource* audio = Audio();
    if (!IsInstance() || !audio) return;
    audio->bypassReverbZones = true;
    audio->bypassListenerEffects = true;
    audio->bypassEffects = true;
    audio->loop = false;
    if ((audio->clip() || !musicLoop.empty()) && playOnAwake && !stopSound) PlayCurrent();
}

void StaticSoundManager::OnFrame() {
    dt::AudioSource* audio = Audio();
    if (!IsInstance() || held_ || !audio || !audio->isActiveAndEnabled()) return;
    if (!audio->isPlaying() && audio->clip()) PlayNext();
}

// A replaced or surplus player is destroyed while another one is the instance, and must leave the
// reference alone.
void StaticSoundManager::OnDestroy() {
    if (IsInstance()) InstanceRef().Reset();
}

// Counts in 64 bits, so the largest index does not overflow. With three clips, index 2 gives (2 +
// 1) % 3 = 0 and -1 gives 0; an empty list gives -1, and PlayCurrent then keeps the clip already
// in the source.
void StaticSoundManager::PlayNext() {
    const auto count = static_cast<std::int64_t>(musicLoop.size());
    if (count == 0)
        currentSoundIndex = -1;
    else
        currentSoundIndex =
            static_cast<std::int32_t>(currentSoundIndex < 0 ? 0 : (currentSoundIndex + 1LL) % count);
    PlayCurrent();
}

void StaticSoundManager::PlayCurrent() {
    dt::AudioSource* audio = Audio();
    if (!audio) return;
    if (currentSoundIndex >= 0 && static_cast<std::size_t>(currentSoundIndex) < musicLoop.size())
        audio->SetClip(musicLoop[static_cast<std::size_t>(currentSoundIndex)]);
    held_ = false;
    audio->Play();
}

void StaticSoundManager::Reset() {
    currentSoundIndex = 0;
    if (playOnAwake) PlayCurrent();
}

void StaticSoundManager::Play() {
    dt::AudioSource* audio = Audio();
    if (!audio) return;
    if (!audio->clip()) {
        PlayCurrent();
        return;
    }
    held_ = false;
    audio->Play();
}

void StaticSoundManager::Stop() {
    held_ = true;
    if (dt::AudioSource* audio = Audio()) audio->Stop();
}

void StaticSoundManager::Pause() {
    held_ = true;
    if (dt::AudioSource* audio = Audio()) audio->Pause();
}

}  // namespace drivetown
