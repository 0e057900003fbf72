#pragma once
// StaticSoundManager: the one background music player of the process. The
// first one created becomes the instance and survives scene changes; one that
// a later scene brings either hands its playlist over (overrideLoop), replaces
// the instance (destroyInstance) or simply goes away.
//
// The playlist (musicLoop) plays clip after clip and starts over after the
// last: the audio source does not loop, so the end of a clip is what moves the
// playlist on. Stop() and Pause() hold the music until the next Play() (or
// PlayCurrent, PlayNext, Reset). With an empty playlist the source's own clip
// is the playlist and plays again when it ends.
//
// Limits: main thread only; the source on the same object is taken on creation
// (one is added when there is none).
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class StaticSoundManager : public dt::Component {
public:
    bool playOnAwake = true;  // play when the player starts and when the playlist is handed over
    std::vector<dt::AudioClipPtr> musicLoop;
    bool overrideLoop = false;     // a later player hands its playlist to the instance
    bool destroyInstance = false;  // a later player replaces the instance
    bool stopSound = false;        // start silent (held until Play)
    std::int32_t currentSoundIndex = 0;

    // The surviving player, or nullptr.
    static StaticSoundManager* Instance();
    dt::AudioSource* Audio() const { return audio_.get(); }

    void Play();
    void Stop();
    void Pause();
    // Back to the first clip; plays it when playOnAwake.
    void Reset();
    void PlayNext();
    void PlayCurrent();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    bool IsInstance() const { return Instance() == this; }

    dt::Ref<dt::AudioSource> audio_;
    bool held_ = false;  // stopped or paused on purpose: the end of a clip does not move on
};

}  // namespace drivetown
