/*
 * Drives a horn and a siren and checks whether the audio source behind them is playing. A Horn
 * takes the source on its own object, and a Siren looks for a Horn among its children and switches
 * it along with its own state, so the tests build source, horn and siren in that order. Either one
 * must also work with its partner absent.
 */
#include <gtest/gtest.h>

#include <memory>

#include "interaction/devices/Horn.h"
#include "interaction/devices/Siren.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

class HornSirenTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::test::UseLoopback();
    }
    // A horn object with a looping source of a long clip.
    dt::AudioSource* HornSource(dt::GameObject* o) {
        auto* source = o->AddComponent<dt::AudioSource>();
        source->playOnCreation = false;
        source->loop = true;
        source->SetClip(std::make_shared<dt::AudioClip>("horn", 2.0f));
        return source;
    }
};

TEST_F(HornSirenTest, TheHornStartsAndStopsItsSource) {
    dt::GameObject* o = dt::GameObject::Create("horn");
    dt::AudioSource* source = HornSource(o);
    // The source has to be on the object first, as the horn has already picked it up when it is
    // added.
    Horn* horn = o->AddComponent<Horn>();
    ASSERT_EQ(horn->source, source);
    horn->Play();
    Frames(3);
    EXPECT_TRUE(source->isPlaying());
    horn->Stop();
    EXPECT_FALSE(source->isPlaying());

    // Once: the one-shot ends with its clip even though the source loops.
    source->loop = false;
    // The clip is short enough for the 20 frames below to outlast it, so it ends without a call to
    // Stop.
    source->SetClip(std::make_shared<dt::AudioClip>("beep", 0.1f));
    horn->PlayOnShot();
    EXPECT_TRUE(source->isPlaying());
    Frames(20);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(HornSirenTest, AHornWithoutASourceDoesNothing) {
    Horn* horn = dt::GameObject::Create("mute horn")->AddComponent<Horn>();
    // None of the three calls may touch the missing source.
    horn->Play();
    horn->PlayOnShot();
    horn->Stop();
    EXPECT_FALSE(horn->source);
}

TEST_F(HornSirenTest, TheSirenPlaysItsHornWhileActiveAndStartsOffWhenEnabled) {
    dt::GameObject* car = dt::GameObject::Create("police car");
    dt::GameObject* speaker = dt::GameObject::Create("siren speaker", car->transform());
    dt::AudioSource* source = HornSource(speaker);
    source->playOnCreation = true;  // would sound at once if the siren did not switch it off
    speaker->AddComponent<Horn>();
    speaker->SetActive(false);  // found even while inactive
    Siren* siren = car->AddComponent<Siren>();
    ASSERT_TRUE(siren->horn);
    speaker->SetActive(true);
    // Waking the speaker can start the source through playOnCreation, so enabling the siren has to
    // silence the horn as well as clear its own state.
    siren->SetEnabled(false);
    siren->SetEnabled(true);
    EXPECT_FALSE(siren->Active());
    EXPECT_FALSE(source->isPlaying());

    siren->SetActive(true);
    Frames(2);
    EXPECT_TRUE(siren->Active());
    EXPECT_TRUE(source->isPlaying());
    siren->SetActive(false);
    EXPECT_FALSE(siren->Active());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(HornSirenTest, ASirenWithoutAHornOnlyKeepsItsState) {
    Siren* siren = dt::GameObject::Create("siren")->AddComponent<Siren>();
    siren->SetActive(true);
    EXPECT_TRUE(siren->Active());
    EXPECT_EQ(Siren::LIFE_TIME, 300.0f);
}

}  // namespace
