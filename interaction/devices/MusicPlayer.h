#pragma once
// MusicPlayer: the car radio. Touching it toggles play and pause; while it
// plays it runs through its playlist, in order or at random, one clip after
// the other. Pausing keeps the place: playing again continues the paused clip
// from where it stopped, and the next clip comes once the rest of it is over.
//
// Raises GlobalEvents::OnCarMusic(this, playing) whenever it starts or pauses.
// Limits: the play time of a clip is counted in game time while the source
// plays, and the next clip waits in game time; disabling the radio stops the
// wait for the next clip.
#include <vector>

#include "interaction/objects/InteractiveObject.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class MusicPlayer : public InteractiveObject {
public:
    std::vector<dt::AudioClipPtr> playlist;
    bool randomize = false;
    // The audio source on the same object, found on creation.
    dt::Ref<dt::AudioSource> source;
    // The playlist entry playing now; -1 before the first.
    int index = -1;
    // Seconds of the current clip played so far.
    float playingTime = 0.0f;

    bool IsPlaying() const;

    void OnCreate() override;
    void OnFrame() override;

    // The next random entry: 0 with fewer than two clips, else any entry but `current`.
    int NextRandomIndex(int current) const;

protected:
    void StartInteraction() override;

private:
    void Play();
    void Pause();
    dt::Routine NextClip(float delay);

    dt::RoutineHandle nextClip_;
};

}  // namespace drivetown
