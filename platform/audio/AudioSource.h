#pragma once
// AudioSource: a component that plays clips, heard from the active listener
// (AudioListener.h) through the device (AudioDevice.h).
//
// Timing: positions move in real time (times the pitch), so music keeps going
// while the game is paused with a time scale of 0. On the loopback device and
// without a device a clip that starts during a frame begins advancing with the
// next frame; on an output device OpenAL's mixer moves it as it plays. A
// non-looping clip stops (and rewinds) at its end; a looping one wraps.
// Switching the component off stops it; switching it on plays its clip again
// when playOnCreation is set (so pooled objects sound again when reused).
//
// Settings are read at the start of every frame and when a clip starts. The
// heard volume is volume x the distance attenuation (blended in by
// spatialBlend) x AudioListener::Volume(). Distance attenuation, with d the
// distance to the listener clamped to [minDistance, maxDistance]:
//   linearRolloff:  1 - (d - minDistance) / (maxDistance - minDistance)
//   otherwise:      minDistance / d (logarithmic; it holds beyond maxDistance)
// Direction: a 2D source is placed by pan, a 3D one by where it is from the
// listener; spatialBlend mixes the two.
//
// Limits: main thread only. A pitch of 0 or below holds the position (no
// reverse playback); pitches above 10 count as 10. Stereo clips keep their
// channels (pan and direction move mono clips only; attenuation applies to
// both). The bypass flags are kept for the mix's effects, which this mixer
// does not have: they change nothing heard. No Doppler shift.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/DeviceInternal.h"
#include "platform/engine/Component.h"

namespace dt {

class AudioSource : public Component {
public:
    // --- settings (the defaults of a new source)
    bool loop = false;
    float volume = 1.0f;         // 0..1
    float pitch = 1.0f;          // playback speed
    float minDistance = 1.0f;    // metres; full volume up to here
    float maxDistance = 500.0f;  // metres; attenuation ends here
    float spatialBlend = 0.0f;   // 0 plain stereo (2D) .. 1 fully positional (3D)
    float pan = 0.0f;            // -1 left .. 1 right (2D part)
    bool linearRolloff = false;  // else logarithmic (inverse distance)
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    bool playOnCreation = true;  // play the clip whenever the source is switched on

    AudioSource();
    ~AudioSource() override;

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
    // Plays `clip` once over whatever plays, at volume x volumeScale, without
    // touching the main clip.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    // The main clip or a one-shot is sounding (not paused).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Position in the main clip, in seconds.
    float time() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class audio_internal::FrameHook;
    struct OneShot {
        std::unique_ptr<audio_internal::Voice> voice;
        float volumeScale;
    };

    audio_internal::VoiceParams Params(const audio_internal::ListenerPose& listener, float volumeScale) const;
    // Called by the frame hook.
    void ApplySettings(const audio_internal::ListenerPose& listener);
    void Advance(float realSeconds);
    void DetachVoices();

    AudioClipPtr clip_;
    audio_internal::Voice main_;
    std::vector<OneShot> oneShots_;
    bool paused_ = false;
};

}  // namespace dt
