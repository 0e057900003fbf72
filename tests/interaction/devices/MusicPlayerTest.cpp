/*
 * Plays silent clips of known length through a radio and follows its playlist index, its source
 * and the music events while time passes. Interact toggles between playing and pausing, and the
 * end of a clip moves the radio on to the next. The fixture records the flag of each onCarMusic
 * event, so tests can tell a change made by the player from a plain change of clip.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "interaction/devices/MusicPlayer.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

constexpr float kFrame = 0.1f;

class MusicPlayerTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GlobalEvents::ResetForTests();
        dt::test::UseLoopback();
        GlobalEvents::onCarMusic.Subscribe(GlobalEvents::GlobalDelegate<MusicPlayer*, bool>::Callable(
            this, [this](MusicPlayer*, bool playing) { events.push_back(playing); }));
    }
    void TearDown() override {
        // The subscription captures this fixture, so it has to go before the fixture does.
        GlobalEvents::ResetForTests();
        EngineTest::TearDown();
    }
    // A radio with silent clips of the given lengths in seconds.
    MusicPlayer* Radio(const std::vector<float>& lengths, bool randomize = false) {
        dt::GameObject* o = dt::GameObject::Create("radio");
        auto* source = o->AddComponent<dt::AudioSource>();
        source->playOnCreation = false;
        auto* radio = o->AddComponent<MusicPlayer>();
        radio->randomize = randomize;
        for (std::size_t i = 0; i < lengths.size(); ++i)
            radio->playlist.push_back(
                std::make_shared<dt::AudioClip>("song " + std::to_string(i), lengths[i]));
        return radio;
    }
    // Adding a half rounds to the nearest frame; a bare cast could lose one when the division
    // lands just below a whole number.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }
    const dt::AudioClip* Clip(MusicPlayer* radio) { return radio->source->clip().get(); }

    std::vector<bool> events;
};

TEST_F(MusicPlayerTest, PlaysThePlaylistInOrderAndResumesAPausedClipWhereItStopped) {
    MusicPlayer* radio = Radio({30.0f, 40.0f, 50.0f});
    EXPECT_EQ(radio->index, -1);
    radio->Interact();
    EXPECT_EQ(radio->index, 0);
    EXPECT_EQ(Clip(radio), radio->playlist[0].get());
    EXPECT_TRUE(radio->IsPlaying());

    // Half a second past the 30 s of clip 0, so clip 1 is already 0.5 s in.
    Seconds(30.5f);
    EXPECT_EQ(radio->index, 1);
    Seconds(19.5f);  // 20 s into clip 1
    radio->Interact();
    EXPECT_FALSE(radio->IsPlaying());
    const float pausedAt = radio->source->time();
    EXPECT_NEAR(pausedAt, 20.0f, 0.5f);

    Seconds(100.0f);  // a long pause changes nothing
    EXPECT_EQ(radio->index, 1);
    EXPECT_FLOAT_EQ(radio->source->time(), pausedAt);

    radio->Interact();
    EXPECT_TRUE(radio->IsPlaying());
    EXPECT_EQ(Clip(radio), radio->playlist[1].get());
    Seconds(1.0f);
    EXPECT_NEAR(radio->source->time(), pausedAt + 1.0f, 0.3f);  // went on, not from the start
    // The clip stands at 20 + 1 + 18.5 = 39.5 s of its 40; one more second takes it over the end.
    Seconds(18.5f);
    EXPECT_EQ(radio->index, 1);  // the rest of clip 1 is not over yet
    Seconds(1.0f);
    EXPECT_EQ(radio->index, 2);
    EXPECT_EQ(Clip(radio), radio->playlist[2].get());

    // One event for each Interact: moving on from clip to clip raises none.
    EXPECT_EQ(events, (std::vector<bool>{true, false, true}));
}

TEST_F(MusicPlayerTest, ARandomisedRadioWithOneClipRepeatsItAndWithTwoAlternates) {
    MusicPlayer* single = Radio({1.0f}, true);
    single->Interact();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(single->index, 0);
        Seconds(1.0f);
    }
    single->gameObject()->SetActive(false);

    MusicPlayer* pair = Radio({1.0f, 1.0f}, true);
    pair->Interact();
    int last = pair->index;
    for (int i = 0; i < 6; ++i) {
        Seconds(1.0f);
        // With two clips, never repeating the last one means strict alternation.
        EXPECT_NE(pair->index, last);
        last = pair->index;
    }
    std::vector<int> draws;
    // With one index to choose from the draw must still return, and can only give 0.
    for (int i = 0; i < 20; ++i) draws.push_back(pair->NextRandomIndex(1));
    EXPECT_EQ(draws, std::vector<int>(20, 0));
}

TEST_F(MusicPlayerTest, AnEmptyPlaylistPlaysNothing) {
    MusicPlayer* radio = Radio({});
    radio->Interact();
    Seconds(1.0f);
    EXPECT_FALSE(radio->IsPlaying());
    EXPECT_EQ(radio->index, -1);
    // The event is raised even though nothing could be played, and says so.
    EXPECT_EQ(events, std::vector<bool>{false});
}

TEST_F(MusicPlayerTest, DisablingTheRadioStopsTheWaitForTheNextClip) {
    MusicPlayer* radio = Radio({1.0f, 1.0f});
    radio->Interact();
    radio->SetEnabled(false);
    // Long enough for several 1 s clips to end, so an index still at 0 shows that the wait is
    // gone.
    Seconds(3.0f);
    EXPECT_EQ(radio->index, 0);
}

}  // namespace
