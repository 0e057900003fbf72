#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/AudioListener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace dt {
namespace {

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().ResetForTests();
        source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->playOnCreation = false;
        source->SetClip(std::make_shared<AudioClip>("theme", 1.0f));
    }
    void TearDown() override { Engine::Instance().ResetForTests(); }

    static void Frames(int count, float seconds = 0.1f) { Engine::Instance().RunFrames(count, seconds); }

    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, AdvancesInRealTimeAndStopsAtTheEndOfTheClip) {
    Time::SetTimeScale(0.0f);  // a paused game: music goes on
    source->pitch = 2.0f;
    source->Play();
    Frames(2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    Frames(3);  // 1.0 s of clip reached
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    Frames(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, LoopingClipWrapsAround) {
    source->loop = true;
    source->Play();
    Frames(13);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndPlayOrUnPauseGoesOn) {
    source->Play();
    Frames(3);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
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

TEST_F(AudioSourceTest, StopRewindsAndPlayStartsOver) {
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

TEST_F(AudioSourceTest, ClipStartedDuringAFrameAdvancesFromTheNextFrame) {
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

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipOrWhenSwitchedOff) {
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());

    source->SetClip(std::make_shared<AudioClip>("theme", 1.0f));
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnCreationPlaysEachTimeTheSourceIsSwitchedOn) {
    GameObject* object = GameObject::Create("Pedestrian");
    auto* voice = object->AddComponent<AudioSource>();
    EXPECT_FALSE(voice->isPlaying());  // nothing to play yet
    voice->SetClip(std::make_shared<AudioClip>("steps", 5.0f));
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

TEST_F(AudioSourceTest, OneShotSoundsOverTheClipUntilItsLengthRanOut) {
    source->PlayOneShot(std::make_shared<AudioClip>("horn", 0.25f));
    EXPECT_TRUE(source->isPlaying());
    Frames(2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);  // the main clip was not started
    Frames(1);
    EXPECT_FALSE(source->isPlaying());

    source->PlayOneShot(std::make_shared<AudioClip>("horn", 0.25f));
    source->Pause();
    Frames(5);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());  // held while paused
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST(AudioListenerTest, GlobalVolumeIsClampedAndNaNRefused) {
    AudioListener::SetVolume(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.3f);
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
