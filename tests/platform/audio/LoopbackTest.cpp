// What the loopback device renders: sources are heard, positioned and
// attenuated as their settings say, and the global volume scales them all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Transform.h"

namespace dt {
namespace {

// Every test gets a reset engine, full global volume, the loopback device and one listener on a
// fresh object, so what is rendered depends on the sources the test adds.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().ResetForTests();
        // The volume is static and tests here lower it as far as 0, so it is set on both sides of
        // a test instead of counting on the engine reset.
        AudioListener::SetVolume(1.0f);
        test::UseLoopback();
        listener = GameObject::Create("Camera")->AddComponent<AudioListenerComponent>();
    }
    void TearDown() override {
        Engine::Instance().ResetForTests();
        AudioListener::SetVolume(1.0f);
    }

    // Builds a silent-until-played source: blend 0 makes it 2D, 1 makes it fully positional. The 2
    // s tone outlasts the few tenths of a second a test runs, so a level never includes the end of
    // the clip unless the test swaps in a shorter one.
    static AudioSource* Speaker(Vec3 position, float spatialBlend) {
        GameObject* object = GameObject::Create("Speaker");
        object->transform()->SetPosition(position);
        auto* source = object->AddComponent<AudioSource>();
        source->playOnCreation = false;
        source->spatialBlend = spatialBlend;
        source->minDistance = 1.0f;
        source->maxDistance = 50.0f;
        source->SetClip(test::ToneClip("tone", 2.0f));
        return source;
    }
    // Plays `source` alone for one frame of a tenth of a second and returns what was heard.
    static test::Level Hear(AudioSource* source) {
        // Play comes before the frame because the level is taken from the samples rendered at that
        // frame's start, and it must be read before another frame runs. Stop then rewinds the
        // source, so the next call hears the same stretch of tone and two levels can be divided by
        // each other.
        source->Play();
        Engine::Instance().Frame(0.1f);
        const test::Level level = test::RenderedLevel();
        source->Stop();
        return level;
    }

    AudioListenerComponent* listener = nullptr;
};

TEST_F(LoopbackTest, PlayingIsHeardAndStoppingFallsSilent) {
    AudioSource* source = Speaker(Vec3(0.0f), 0.0f);
    source->Play();
    Engine::Instance().Frame(0.1f);
    // The tone's root mean square is 0.5 / √2, about 0.35; a limit of 0.2 tells sound from silence
    // without fixing the mixer's exact gain.
    EXPECT_GT(test::RenderedLevel().both(), 0.2);
    source->Pause();
    Engine::Instance().Frame(0.1f);
    EXPECT_LT(test::RenderedLevel().both(), test::kSilence);
    source->UnPause();
    Engine::Instance().Frame(0.1f);
    EXPECT_GT(test::RenderedLevel().both(), 0.2);
    source->Stop();
    Engine::Instance().Frame(0.1f);
    EXPECT_LT(test::RenderedLevel().both(), test::kSilence);
}

TEST_F(LoopbackTest, EndOfAClipComesFromTheMixer) {
    AudioSource* source = Speaker(Vec3(0.0f), 0.0f);
    source->SetClip(test::ToneClip("blip", 0.15f));
    source->Play();
    Engine::Instance().Frame(0.1f);
    EXPECT_TRUE(source->isPlaying());
    Engine::Instance().Frame(0.1f);  // half of this frame is the clip's tail
    EXPECT_FALSE(source->isPlaying());
    const std::vector<float>& s = AudioDevice::renderedFrame();
    // 0.1 s at 44100 Hz is 4410 stereo frames, with left and right interleaved.
    ASSERT_EQ(s.size(), 2u * 4410u);
    double tail = 0.0;
    // The clip has 0.15 × 44100 = 6615 samples. The first frame used 4410, so 2205 are left for
    // this one; 2000 frames, or 4000 floats, lie well inside that tail.
    for (std::size_t i = 0; i < 2 * 2000; ++i) tail += double(s[i]) * s[i];
    EXPECT_GT(std::sqrt(tail / 4000.0), 0.2);
    // From frame 2300 on, a little past the 2205 of the tail, the output has to be exactly zero
    // and not merely quiet.
    for (std::size_t i = 2 * 2300; i < s.size(); ++i) ASSERT_EQ(s[i], 0.0f) << "frame " << i / 2;
}

// 3D sources fade with distance by their roll-off; a 2D source does not.
TEST_F(LoopbackTest, DistanceAttenuatesOnlyThePositionalPart) {
    struct Case {
        const char* name;
        float blend;
        bool linear;
        double farOverNear;  // at most (3D) or at least (2D) this much of the near level
    };
    // Inverse roll-off from a minimum of 1 gives 1/50 = 0.02 even if the distance is held at
    // maxDistance, so 0.05 leaves room. Linear roll-off has to reach silence there, and a 2D
    // source may lose at most one percent.
    const Case cases[] = {
        {"3D logarithmic", 1.0f, false, 0.05},
        {"3D linear", 1.0f, true, test::kSilence},
        {"2D", 0.0f, false, 0.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* nearSource = Speaker(Vec3(0.0f, 0.0f, 1.0f), c.blend);
        AudioSource* farSource = Speaker(Vec3(0.0f, 0.0f, 400.0f), c.blend);  // far beyond maxDistance
        // Both sources take the same curve, so the ratio of the two levels shows distance alone.
        nearSource->linearRolloff = farSource->linearRolloff = c.linear;
        const double nearLevel = Hear(nearSource).both();
        const double farLevel = Hear(farSource).both();
        EXPECT_GT(nearLevel, 0.2);
        if (c.blend > 0.0f)
            EXPECT_LE(farLevel, nearLevel * c.farOverNear);
        else
            EXPECT_GE(farLevel, nearLevel * c.farOverNear);
    }
}

TEST_F(LoopbackTest, LogarithmicRollOffHalvesAtTwiceTheMinimumDistance) {
    const double atMin = Hear(Speaker(Vec3(0.0f, 0.0f, 1.0f), 1.0f)).both();
    // With a minimum distance of 1 the gain is 1/d, so a distance of 2 gives 0.5. Both sources lie
    // straight ahead, which keeps the left and right shares equal and out of the ratio.
    const double atTwice = Hear(Speaker(Vec3(0.0f, 0.0f, 2.0f), 1.0f)).both();
    EXPECT_NEAR(atTwice / atMin, 0.5, 0.02);
}

// The listener's own turn decides which ear hears a 3D source; pan places a 2D one.
TEST_F(LoopbackTest, DirectionFollowsTheListenerAndPan) {
    AudioSource* right = Speaker(Vec3(5.0f, 0.0f, 0.0f), 1.0f);
    test::Level heard = Hear(right);
    // Distance weakens both ears alike, so the test compares the ears with each other instead of
    // with a fixed level.
    EXPECT_GT(heard.right, heard.left * 2.0);

    listener->transform()->SetEulerAngles(Vec3(0.0f, 180.0f, 0.0f));  // now facing -Z: +X is on the left
    heard = Hear(right);
    EXPECT_GT(heard.left, heard.right * 2.0);

    AudioSource* panned = Speaker(Vec3(5.0f, 0.0f, 0.0f), 0.0f);
    panned->pan = -1.0f;
    heard = Hear(panned);
    EXPECT_GT(heard.left, heard.right * 2.0);
}

TEST_F(LoopbackTest, TheMostRecentlyEnabledListenerHears) {
    AudioSource* source = Speaker(Vec3(5.0f, 0.0f, 0.0f), 1.0f);
    GameObject* other = GameObject::Create("Other camera");
    other->transform()->SetPosition(Vec3(10.0f, 0.0f, 0.0f));  // the source is on its left
    // Adding the component enables it, which makes it the latest listener and takes hearing over
    // from the fixture's one.
    other->AddComponent<AudioListenerComponent>();
    EXPECT_EQ(AudioListener::Active(), other->GetComponent<AudioListenerComponent>());
    test::Level heard = Hear(source);
    EXPECT_GT(heard.left, heard.right * 2.0);

    // Switching the newer listener off hands hearing back to the earlier one, for which the source
    // at x = 5 is on the right again.
    other->SetActive(false);
    EXPECT_EQ(AudioListener::Active(), listener);
    heard = Hear(source);
    EXPECT_GT(heard.right, heard.left * 2.0);
}

TEST_F(LoopbackTest, GlobalVolumeScalesEverySource) {
    AudioSource* source = Speaker(Vec3(0.0f), 0.0f);
    const double full = Hear(source).both();
    AudioListener::SetVolume(0.5f);
    // Dividing by the level at full volume cancels the tone's amplitude and the device's own gain,
    // leaving the factor under test.
    EXPECT_NEAR(Hear(source).both() / full, 0.5, 0.01);
    AudioListener::SetVolume(0.0f);
    EXPECT_LT(Hear(source).both(), test::kSilence);
}

TEST_F(LoopbackTest, SourceVolumeAndOneShotScaleTheirVoice) {
    AudioSource* source = Speaker(Vec3(0.0f), 0.0f);
    const double full = Hear(source).both();
    source->volume = 0.25f;
    EXPECT_NEAR(Hear(source).both() / full, 0.25, 0.01);

    // Back to 1, so that the 0.5 passed with the shot is the only scale in the result.
    source->volume = 1.0f;
    source->PlayOneShot(test::ToneClip("shot", 0.5f), 0.5f);
    Engine::Instance().Frame(0.1f);
    EXPECT_NEAR(test::RenderedLevel().both() / full, 0.5, 0.01);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);  // the main clip did not start
}

// Closing the device leaves what plays where it was, timed by the engine from then on.
TEST_F(LoopbackTest, ClosingTheDeviceKeepsStateAndTime) {
    AudioSource* source = Speaker(Vec3(0.0f), 0.0f);
    source->Play();
    Engine::Instance().RunFrames(3, 0.1f);
    AudioDevice::Close();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3f, 1e-3f);
    // These two frames run without a device: the 0.3 s taken over at closing plus 2 × 0.1 s of
    // engine time gives 0.5 s.
    Engine::Instance().RunFrames(2, 0.1f);
    EXPECT_NEAR(source->time(), 0.5f, 1e-3f);
    EXPECT_TRUE(AudioDevice::renderedFrame().empty());
    test::UseLoopback();
}

TEST(AudioDeviceTest, OutOfRangeLoopbackRateFallsBackToTheDefault) {
    {
        LogCapture log;
        AudioDevice::Configure({.allowOutput = false, .loopbackSampleRate = 3});
        // The bad rate is reported by Configure itself, once and as a warning, before the device
        // is opened; Open then succeeds with the default rate.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    }
    EXPECT_EQ(AudioDevice::Open(), AudioBackend::Loopback);
    EXPECT_EQ(AudioDevice::sampleRate(), 44100);
}

}  // namespace
}  // namespace dt
