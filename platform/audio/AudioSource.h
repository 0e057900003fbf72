#pragma once
// AudioSource: a component that plays clips. It keeps the playback state (what
// plays, where, paused or not) and the settings a sound device reads; the
// position advances in its frame call by the frame's real time times the
// pitch, so music keeps going while the game is paused with a time scale of 0.
//
// A clip that starts during a frame begins advancing with the next frame. A
// non-looping clip stops (and rewinds) at its end; a looping one wraps.
// Switching the component off stops it; switching it on plays its clip again
// when playOnCreation is set (so pooled objects sound again when reused).
//
// Limits: state only, no sound device yet; a pitch of 0 or below holds the
// position (no reverse playback); main thread only.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"

namespace dt {

class AudioSource : public Component {
public:
    // --- settings (read by the sound device; the defaults of a new source)
    bool loop = false;
    float volume = 1.0f;  // 0..1, scaled by AudioListener::Volume()
    float pitch = 1.0f;   // playback speed
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float spatialBlend = 0.0f;   // 0 plain stereo (2D) .. 1 fully positional (3D)
    float pan = 0.0f;            // -1 left .. 1 right
    bool linearRolloff = false;  // else the volume falls off with the inverse distance
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    bool playOnCreation = true;  // play the clip whenever the source is switched on

    const AudioClipPtr& clip() const { return clip_; }
    // Stops the main clip and rewinds; the new clip plays on the next Play().
    void SetClip(AudioClipPtr clip);

    // From the start (also when it already plays), or from where it was
    // paused. Without a clip, or on a source that is switched off, nothing plays.
    void Play();
    // Holds the clip and the one-shots where they are until UnPause or Play.
    void Pause();
    void UnPause();
    // Stops the clip and the one-shots and rewinds.
    void Stop();
    // Plays `clip` once over whatever plays, without touching the main clip.
    void PlayOneShot(AudioClipPtr clip);

    // The main clip or a one-shot is sounding (not paused).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Position in the main clip, in seconds.
    float time() const { return position_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    AudioClipPtr clip_;
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0.0f;
    std::int64_t playFrame_ = -1;  // frame in which the main clip (re)started
    struct Voice {
        float remaining;
        std::int64_t startFrame;
    };
    std::vector<Voice> oneShots_;
};

}  // namespace dt
