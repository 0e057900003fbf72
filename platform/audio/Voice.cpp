/*
 * Plays one clip either through an OpenAL source or, when no source or buffer is to be had, as a
 * plain clock. Start picks the mode: with source_ set, OpenAL keeps the position; with source_ at
 * 0, Advance moves position_ forward. Detach turns the first mode into the second without losing
 * the place. Pausing by the caller (paused_) and holding at pitch 0 (held_) are separate states,
 * and the source plays only when neither is set.
 */
#include <AL/al.h>

#include <cmath>
#include <utility>

#include "platform/audio/DeviceInternal.h"

namespace dt::audio_internal {

namespace {
ALint State(unsigned source) {
    // OpenAL leaves the variable alone when a query fails, so a failed query reads as stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}
}  // namespace

Voice::~Voice() {
    if (source_ != 0) ReleaseSource(source_);
}

void Voice::Start(AudioClipPtr clip, const VoiceParams& params) {
    clip_ = std::move(clip);
    started_ = true;
    paused_ = false;
    held_ = false;
    position_ = 0.0f;
    params_ = params;
    // Buffer 0 stands for no clip, no samples or no mixer; the voice then stays started and
    // Advance times it.
    const unsigned buffer = clip_ && clip_->hasSamples() && HasMixer() ? clip_->deviceBuffer() : 0;
    if (buffer == 0) {
        if (source_ != 0) ReleaseSource(source_);
        source_ = 0;
        return;
    }
    if (source_ == 0) source_ = AcquireSource();
    if (source_ == 0) return;  // no OpenAL source left: timed by the engine
    alSourceRewind(source_);   // the buffer may only change on a source that does not play
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
    SetProperties();
    held_ = !(params_.pitch > 0.0f);  // a pitch of 0 starts once the pitch rises
    if (!held_) alSourcePlay(source_);
}

void Voice::Apply(const VoiceParams& params) {
    params_ = params;
    if (source_ == 0) return;
    SetProperties();
    SyncHold();
}

void Voice::SetProperties() {
    alSourcef(source_, AL_GAIN, params_.gain);
    // Pitch 0 never reaches the source: it gets 1 here and SyncHold pauses it instead.
    alSourcef(source_, AL_PITCH, params_.pitch > 0.0f ? params_.pitch : 1.0f);
    alSourcei(source_, AL_LOOPING, params_.loop ? AL_TRUE : AL_FALSE);
    alSource3f(source_, AL_POSITION, params_.direction.x, params_.direction.y, params_.direction.z);
}

// A pitch of 0 holds the voice where it is: OpenAL itself would still creep on.
void Voice::SyncHold() {
    if (!active() || paused_) return;
    const bool hold = !(params_.pitch > 0.0f);
    if (hold == held_) return;
    held_ = hold;
    if (hold) {
        if (State(source_) == AL_PLAYING) alSourcePause(source_);
    } else {
        alSourcePlay(source_);
    }
}

void Voice::Pause() {
    if (!active() || paused_) return;
    paused_ = true;
    if (source_ != 0 && !held_) alSourcePause(source_);
}

void Voice::Resume() {
    if (!paused_) return;
    paused_ = false;
    // Apply cannot change the hold during a pause, because SyncHold returns early then. SyncHold
    // therefore runs after this line: it pauses again if the pitch fell to 0 meanwhile, or starts
    // a held voice whose pitch rose.
    if (source_ != 0 && started_ && !held_) alSourcePlay(source_);
    if (source_ != 0) SyncHold();
}

void Voice::Stop() {
    started_ = paused_ = held_ = false;
    position_ = 0.0f;
    if (source_ != 0) {
        alSourceRewind(source_);
        // OpenAL refuses to delete a buffer still attached to a source, so it is unhooked before
        // the clip reference goes.
        alSourcei(source_, AL_BUFFER, 0);
    }
    clip_.reset();
}

void Voice::Advance(float realSeconds) {
    if (source_ != 0 || !started_ || paused_) return;
    const float length = clip_ ? clip_->length() : 0.0f;
    position_ += params_.pitch > 0.0f ? realSeconds * params_.pitch : 0.0f;
    // At 1.9 s of a 2 s clip, 0.1 s at pitch 2 gives 2.1: a loop goes on at 0.1, another voice
    // ends. Without a clip the length is 0 and the voice ends at the first call.
    if (position_ < length) return;
    if (params_.loop && length > 0.0f) {
        position_ = std::fmod(position_, length);
    } else {
        started_ = false;
        position_ = 0.0f;
    }
}

void Voice::Detach() {
    if (source_ == 0) return;
    // Both values are asked of OpenAL, so they must be read before the source is released.
    const bool wasActive = active();
    const float at = time();
    ReleaseSource(source_);
    source_ = 0;
    held_ = false;
    started_ = wasActive;
    position_ = wasActive ? at : 0.0f;
}

bool Voice::active() const {
    if (!started_) return false;
    // OpenAL stops a voice at the end of its clip; held and paused voices cannot end.
    if (source_ != 0 && !paused_ && !held_ && State(source_) == AL_STOPPED) started_ = false;
    return started_;
}

float Voice::time() const {
    if (!active()) return 0.0f;
    if (source_ == 0) return position_;
    ALfloat seconds = 0.0f;
    alGetSourcef(source_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

}  // namespace dt::audio_internal
