/*
 * Checks the music player that outlives scene changes: how it steps through its playlist, how it
 * stops and resumes, and what happens when a later scene brings another player. Each test fills
 * the setups array first and then calls Load, whose scene builder reads the entry at that moment
 * and places a player from it. Load also runs one frame and returns the instance that remains.
 * Playing then reduces the audio source to a clip name, so that a test can follow the music by
 * name. Frames last 0.25 s and the clip lengths are multiples of that, which makes the ends fall
 * on exact frames.
 */
#include "core/behaviours/StaticSoundManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

using namespace drivetown;

namespace {

using dt::AudioClip;
using dt::AudioClipPtr;

AudioClipPtr Clip(std::string name, float seconds) {
    return std::make_shared<AudioClip>(std::move(name), seconds);
}

// What one scene's player is given. The defaults describe a plain player that starts by itself
// and, when an instance already exists, gives way to it.
struct PlayerSetup {
    std::vector<AudioClipPtr> musicLoop;
    AudioClipPtr sourceClip;  // the clip placed on the audio source in scene data
    bool playOnAwake = true;
    bool overrideLoop = false;
    bool destroyInstance = false;
    bool stopSound = false;
};

// Scenes whose builders place one music player each, as scene data would.
class StaticSoundManagerTest : public BehaviourTest {
protected:
    // The builders capture the index and read setups only when their scene is loaded, so tests may
    // fill the array after SetUp but must do so before Load.
    void SetUp() override {
        BehaviourTest::SetUp();
        std::vector<dt::SceneBuilder> builders;
        for (int i = 0; i < 3; ++i)
            builders.push_back({"Scene" + std::to_string(i), [this, i](dt::Scene&) { Place(setups[i]); }});
        dt::Engine::Instance().SetBuildList(std::move(builders));
    }

    static void Place(const PlayerSetup& setup) {
        dt::GameObject* object = dt::GameObject::Create("Music");
        auto* source = object->AddComponent<dt::AudioSource>();
        source->SetClip(setup.sourceClip);
        auto* player = object->AddComponent<StaticSoundManager>();
        player->musicLoop = setup.musicLoop;
        player->playOnAwake = setup.playOnAwake;
        player->overrideLoop = setup.overrideLoop;
        player->destroyInstance = setup.destroyInstance;
        player->stopSound = setup.stopSound;
    }

    static StaticSoundManager* Load(int scene) {
        dt::Engine::Instance().LoadScene(scene);
        // This frame already counts for the music: a clip started in it stands at 0.25 s when Load
        // returns.
        Frames(1);  // starts, and ends the frame in which a duplicate goes
        return StaticSoundManager::Instance();
    }

    // A missing player, a missing clip and a stopped or paused source all read as "(silent)", so
    // tests that need to tell them apart look at the source itself.
    static std::string Playing(const StaticSoundManager* player) {
        const dt::AudioSource* source = player ? player->Audio() : nullptr;
        if (!source || !source->isPlaying() || !source->clip()) return "(silent)";
        return source->clip()->name();
    }

    // In frames of 0.25 s, a lasts four, b two and c three.
    AudioClipPtr a = Clip("a", 1.0f), b = Clip("b", 0.5f), c = Clip("c", 0.75f);
    PlayerSetup setups[3];
};

TEST_F(StaticSoundManagerTest, PlaylistAdvancesWhenAClipEndsAndStartsOverAfterTheLast) {
    setups[0].musicLoop = {a, b, c};
    StaticSoundManager* player = Load(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Playing(player), "a");
    // The source must not loop by itself, or a clip would never end and the playlist could not
    // move on.
    EXPECT_FALSE(player->Audio()->loop);
    EXPECT_TRUE(player->Audio()->bypassEffects);
    EXPECT_TRUE(player->Audio()->bypassListenerEffects);
    EXPECT_TRUE(player->Audio()->bypassReverbZones);

    // Two steps lead from index 0 over b to c at index 2, and c starts from its beginning.
    player->PlayNext();
    player->PlayNext();
    EXPECT_EQ(Playing(player), "c");
    EXPECT_EQ(player->currentSoundIndex, 2);
    Frames(2);
    EXPECT_EQ(Playing(player), "c");
    Frames(1);  // 0.75 s: c ends, the first clip follows in the same frame
    EXPECT_EQ(Playing(player), "a");
    EXPECT_EQ(player->currentSoundIndex, 0);
    // Clip a takes 1 s, so b follows in the fourth frame.
    Frames(4);
    EXPECT_EQ(Playing(player), "b");
}

TEST_F(StaticSoundManagerTest, StopAndPauseHoldUntilTheNextPlay) {
    setups[0].musicLoop = {a, b, c};
    StaticSoundManager* player = Load(0);
    player->Stop();
    // Three seconds are longer than the whole playlist of 2.25 s, so a player that took the
    // silence for a clip's end would have moved on.
    Frames(12);
    EXPECT_EQ(Playing(player), "(silent)");
    EXPECT_EQ(player->currentSoundIndex, 0);
    player->Play();
    EXPECT_EQ(Playing(player), "a");
    // Stop rewinds, unlike Pause below, which keeps the position.
    EXPECT_EQ(player->Audio()->time(), 0.0f);

    // The clip was just restarted at zero, so two frames bring it to 0.5 s.
    Frames(2);
    player->Pause();
    Frames(12);
    EXPECT_EQ(Playing(player), "(silent)");
    player->Play();  // goes on where it was
    EXPECT_EQ(Playing(player), "a");
    EXPECT_FLOAT_EQ(player->Audio()->time(), 0.5f);
}

TEST_F(StaticSoundManagerTest, SurvivesSceneChangesAndALaterPlainPlayerGoesAway) {
    setups[0].musicLoop = {a, b};
    setups[1].musicLoop = {c};
    StaticSoundManager* first = Load(0);
    Frames(1);
    StaticSoundManager* after = Load(1);
    EXPECT_EQ(after, first);
    EXPECT_EQ(Playing(first), "a");
    EXPECT_EQ(first->musicLoop.size(), 2u);
    EXPECT_EQ(dt::GameObject::FindAll<StaticSoundManager>(true).size(), 1u);
    // Counting the sources as well shows that the later player's whole object went, not just its
    // component.
    EXPECT_EQ(dt::GameObject::FindAll<dt::AudioSource>(true).size(), 1u);
}

TEST_F(StaticSoundManagerTest, OverrideLoopHandsThePlaylistToTheInstance) {
    setups[0].musicLoop = {a, b};
    setups[1].musicLoop = {c, b};
    setups[1].overrideLoop = true;
    setups[2].musicLoop = {a};
    setups[2].overrideLoop = true;
    setups[2].playOnAwake = false;
    StaticSoundManager* first = Load(0);
    // Moving to b at index 1 first makes the return to index 0 below a visible effect of the
    // handover.
    first->PlayNext();
    EXPECT_EQ(Load(1), first);
    EXPECT_EQ(Playing(first), "c");
    EXPECT_EQ(first->currentSoundIndex, 0);
    ASSERT_EQ(first->musicLoop.size(), 2u);
    EXPECT_EQ(first->musicLoop[0], c);

    // Without playOnAwake the list changes but the music goes on.
    EXPECT_EQ(Load(2), first);
    // Clip c is 0.75 s long and only two frames old here, so it cannot have ended by itself.
    EXPECT_EQ(Playing(first), "c");
    // The flag is handed over along with the list.
    EXPECT_FALSE(first->playOnAwake);
    EXPECT_EQ(first->musicLoop.size(), 1u);
}

TEST_F(StaticSoundManagerTest, DestroyInstanceReplacesTheInstance) {
    setups[0].musicLoop = {a};
    setups[1].musicLoop = {b, c};
    setups[1].destroyInstance = true;
    // A Ref turns false when its object goes, whereas a raw pointer would dangle and could not be
    // tested.
    dt::Ref<StaticSoundManager> first = Load(0);
    StaticSoundManager* second = Load(1);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first);  // its object is gone
    EXPECT_EQ(Playing(second), "b");
    EXPECT_EQ(dt::GameObject::FindAll<StaticSoundManager>(true).size(), 1u);
    // Scene 2 has the default setup, so its own player gives way to the replacement.
    Load(2);  // the replacement is kept across the next change
    EXPECT_EQ(StaticSoundManager::Instance(), second);
}

TEST_F(StaticSoundManagerTest, StopSoundStartsSilentUntilPlay) {
    // The source has a clip as well as the playlist, so neither of them may start by itself.
    setups[0].sourceClip = a;
    setups[0].musicLoop = {a, b};
    setups[0].stopSound = true;
    StaticSoundManager* player = Load(0);
    Frames(8);
    EXPECT_EQ(Playing(player), "(silent)");
    player->Play();
    EXPECT_EQ(Playing(player), "a");
}

TEST_F(StaticSoundManagerTest, WithoutAPlaylistTheSourceClipPlaysAgainWhenItEnds) {
    setups[0].sourceClip = b;
    StaticSoundManager* player = Load(0);
    EXPECT_EQ(Playing(player), "b");
    EXPECT_FLOAT_EQ(player->Audio()->time(), 0.25f);
    Frames(1);  // 0.5 s: the end
    EXPECT_EQ(Playing(player), "b");
    // The clip ends and starts again within the same frame, so the time reads zero and not 0.25 s.
    EXPECT_EQ(player->Audio()->time(), 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(player->Audio()->time(), 0.25f);
}

}  // namespace
