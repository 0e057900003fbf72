/*
 * Generates the game's sounds and measures their samples directly: format, length, loudness and,
 * for loops, the seam where the end meets the start. A last test plays one clip through an
 * AudioSource on the loopback device, stepping the engine by hand and reading the rendered level.
 * The engine is one shared instance, so that test resets it before and after, and picks the
 * loopback device before it creates the source.
 */
#include "content/sounds/SynthesizedSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "tests/platform/audio/AudioTestSupport.h"

using namespace drivetown;

namespace {

// Root mean square with 16-bit samples scaled to -1..1: a clip holding a constant 16384 gives 0.5.
// A clip without samples gives NaN, which fails the loudness check.
double Rms(const dt::AudioClip& clip) {
    double sum = 0.0;
    for (std::int16_t s : clip.samples()) sum += (s / 32768.0) * (s / 32768.0);
    return std::sqrt(sum / static_cast<double>(clip.samples().size()));
}

// The largest step between neighbouring samples inside the clip.
int LargestStep(const dt::AudioClip& clip) {
    // Samples are promoted to int before subtracting, so even the full swing from -32768 to 32767
    // fits. A clip with fewer than two samples gives 0.
    const auto& s = clip.samples();
    int largest = 0;
    for (std::size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    return largest;
}

TEST(SynthesizedSoundsTest, EveryClipHasItsLengthAndIsHeard) {
    struct Case {
        const char* name;
        dt::AudioClipPtr clip;
        float seconds;
        bool loops;
    };
    std::vector<Case> cases = {
        {"engine_loop", SynthesizedSounds::EngineLoop(), 1.0f, true},
        {"horn", SynthesizedSounds::Horn(), 1.0f, false},
        {"siren", SynthesizedSounds::Siren(), 2.0f, true},
        {"alarm_bell", SynthesizedSounds::AlarmBell(), 1.0f, true},
        {"car_alarm", SynthesizedSounds::CarAlarm(), 1.0f, true},
        {"indicator_tick", SynthesizedSounds::IndicatorTick(), 0.06f, false},
        {"door_open", SynthesizedSounds::DoorOpen(), 0.5f, false},
        {"door_close", SynthesizedSounds::DoorClose(), 0.35f, false},
    };
    const auto music = SynthesizedSounds::MusicLoops();
    ASSERT_EQ(music.size(), static_cast<std::size_t>(SynthesizedSounds::kMusicLoopCount));
    for (const auto& loop : music) cases.push_back({loop->name().c_str(), loop, 8.0f, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.clip, nullptr);
        EXPECT_EQ(c.clip->name(), c.name);
        EXPECT_EQ(c.clip->sampleRate(), SynthesizedSounds::kSampleRate);
        EXPECT_EQ(c.clip->channels(), 1);
        // The tolerance is the duration of one sample, which leaves room for rounding the length
        // to whole samples.
        EXPECT_NEAR(c.clip->length(), c.seconds, 1.0f / SynthesizedSounds::kSampleRate);
        EXPECT_GT(Rms(*c.clip), 0.01);
        if (c.loops) {
            // Repeating must not click: the wrap from the last sample to the
            // first is no bigger a step than the clip takes anywhere inside.
            const auto& s = c.clip->samples();
            EXPECT_LE(std::abs(s.front() - s.back()), LargestStep(*c.clip));
        }
    }
}

TEST(SynthesizedSoundsTest, MusicLoopsDiffer) {
    const auto music = SynthesizedSounds::MusicLoops();
    // Each later loop is compared with the first one, not with its other neighbours.
    for (std::size_t i = 1; i < music.size(); ++i) EXPECT_NE(music[i]->samples(), music[0]->samples());
}

// The horn on the loopback device: heard at full volume, silent once stopped.
TEST(SynthesizedSoundsTest, HornIsHeardOnTheLoopbackDeviceUntilStopped) {
    dt::Engine::Instance().ResetForTests();
    dt::test::UseLoopback();
    auto* horn = dt::GameObject::Create("Horn")->AddComponent<dt::AudioSource>();
    // With automatic playing off, the explicit Play below is what starts the horn, after its clip
    // is set.
    horn->playOnCreation = false;
    horn->SetClip(SynthesizedSounds::Horn());
    horn->Play();
    // Five frames of 0.1 s make 0.5 s, half of the horn's one second, so it must still be playing.
    dt::Engine::Instance().RunFrames(5, 0.1f);
    EXPECT_GT(dt::test::RenderedLevel().both(), 0.1);
    EXPECT_TRUE(horn->isPlaying());
    horn->Stop();
    dt::Engine::Instance().Frame(0.1f);
    EXPECT_LT(dt::test::RenderedLevel().both(), dt::test::kSilence);
    dt::Engine::Instance().ResetForTests();
}

}  // namespace
