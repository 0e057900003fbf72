/*
 * Runs the same play, pause, stop and end-of-clip checks on an audio source twice: with a clip
 * that has a length but no samples, and with a tone on the loopback device. The fixture resets the
 * engine singleton, opens the device for the mixed kind and builds a speaker holding a one second
 * clip; the tests then step the engine by frames of fixed length and read state and position. A
 * last test covers the global volume, which is static state and so is set back to 1 when it ends.
 */
#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <memory>

#include "AudioTestSupport.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace dt {
namespace {

// The same state rules hold for a clip without samples, timed by the engine,
// and for a clip mixed by OpenAL on the loopback device, whose state and
// position come from OpenAL.
enum class ClipKind { Silent, Mixed };

class AudioSourceTest : public ::testing::TestWithParam<ClipKind> {
protected:
    void SetUp() override {
        Engine::Instance().ResetForTests();
        if (GetParam() == ClipKind::Mixed) test::UseLoopback();
        source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        // The flag is on unless cleared, as the Pedestrian test relies on; cleared here, the
        // source starts only when a test calls Play.
        source->playOnCreation = false;
        source->SetClip(Clip("theme", 1.0f));
    }
    void TearDown() override { Engine::Instance().ResetForTests(); }

    static void Frames(int count, float seconds = 0.1f) { Engine::Instance().RunFrames(count, seconds); }
    static AudioClipPtr Clip(const char* name, float seconds) {
        if (GetParam() == ClipKind::Silent) return std::make_shared<AudioClip>(name, seconds);
        return test::ToneClip(name, seconds);
    }

    AudioSource* source = nullptr;
};

TEST_P(AudioSourceTest, AdvancesInRealTimeAndStopsAtTheEndOfTheClip) {
    Time::SetTimeScale(0.0f);  // a paused game: music goes on
    source->pitch = 2.0f;
    source->Play();
    // Two frames of 0.1 s at pitch 2 move the position by 2 × 0.1 × 2 = 0.4 s of clip.
    Frames(2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    Frames(3);  // 1.0 s of clip reached
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    Frames(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_P(AudioSourceTest, ZeroPitchHoldsThePositionUntilThePitchRises) {
    source->Play();
    Frames(2);
    source->pitch = 0.0f;
    Frames(3);
    EXPECT_TRUE(source->isPlaying());
    // The two frames at pitch 1 gave 0.2 s and the three at pitch 0 add nothing, yet the source
    // still counts as playing rather than paused.
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
    source->pitch = 1.0f;
    Frames(2);
    EXPECT_NEAR(source->time(), 0.4f, 1e-3f);
}

TEST_P(AudioSourceTest, LoopingClipWrapsAround) {
    source->loop = true;
    source->Play();
    Frames(13);
    EXPECT_TRUE(source->isPlaying());
    // 13 frames cover 1.3 s; one full pass of the 1.0 s clip leaves 0.3 s.
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
}

TEST_P(AudioSourceTest, PauseHoldsThePositionAndPlayOrUnPauseGoesOn) {
    source->Play();
    Frames(3);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    // These 2 s are twice the clip's length, so a position that kept running would have reached
    // the end.
    Frames(20);
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
    source->UnPause();
    Frames(1);
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    source->Pause();
    source->Play();  // resumes rather than restarting
    Frames(1);
    EXPECT_NEAR(source->time(), 0.5f, 1e-4f);
}

TEST_P(AudioSourceTest, StopRewindsAndPlayStartsOver) {
    source->Play();
    Frames(4);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    Frames(2);
    EXPECT_EQ(source->time(), 0.0f);
    source->Play();
    Frames(1);
    EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
}

TEST_P(AudioSourceTest, ClipStartedDuringAFrameAdvancesFromTheNextFrame) {
    // Calls Play from inside a running frame; that frame's 0.1 s must not count for the clip, so
    // the position is still 0 when it ends.
    struct Starter : Component {
        AudioSource* target = nullptr;
        void OnStart() override { target->Play(); }
    };
    source->gameObject()->AddComponent<Starter>()->target = source;
    Frames(1);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    Frames(1);
    EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
}

TEST_P(AudioSourceTest, NothingPlaysWithoutAClipOrWhenSwitchedOff) {
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());

    source->SetClip(Clip("theme", 1.0f));
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_P(AudioSourceTest, PlayOnCreationPlaysEachTimeTheSourceIsSwitchedOn) {
    GameObject* object = GameObject::Create("Pedestrian");
    auto* voice = object->AddComponent<AudioSource>();
    EXPECT_FALSE(voice->isPlaying());  // nothing to play yet
    voice->SetClip(Clip("steps", 5.0f));
    // Switching the object off and on again is the trigger, now that there is a clip.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_TRUE(voice->isPlaying());
    Frames(2);
    object->SetActive(false);
    EXPECT_FALSE(voice->isPlaying());
    object->SetActive(true);
    EXPECT_EQ(voice->time(), 0.0f);
    EXPECT_TRUE(voice->isPlaying());
}

TEST_P(AudioSourceTest, OneShotSoundsOverTheClipUntilItsLengthRanOut) {
    // At 0.25 s the shot still sounds after two frames (0.2 s) and is over after the third (0.3
    // s).
    source->PlayOneShot(Clip("horn", 0.25f));
    EXPECT_TRUE(source->isPlaying());
    Frames(2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);  // the main clip was not started
    Frames(1);
    EXPECT_FALSE(source->isPlaying());

    source->PlayOneShot(Clip("horn", 0.25f));
    source->Pause();
    // Half a second passes, twice the shot's length, so it would be over had the pause not held
    // it.
    Frames(5);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());  // held while paused
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Clips, AudioSourceTest, ::testing::Values(ClipKind::Silent, ClipKind::Mixed),
                         [](const auto& info) {
                             return info.param == ClipKind::Silent ? "Silent" : "Mixed";
                         });

TEST(AudioListenerTest, GlobalVolumeIsClampedAndNaNRefused) {
    AudioListener::SetVolume(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.3f);
    // NaN compares false with both bounds, so a plain clamp would let it through; the call has to
    // leave the earlier 0.3 in place.
    AudioListener::SetVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.3f);
    AudioListener::SetVolume(4.0f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 1.0f);
    AudioListener::SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.0f);
    AudioListener::SetVolume(1.0f);
}

}  // namespace
}  // namespace dt
