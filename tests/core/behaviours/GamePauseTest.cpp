// GamePause and its base MobileBehaviour.
#include "core/behaviours/GamePause.h"

#include <gtest/gtest.h>

#include <vector>

#include "BehaviourTestSupport.h"
#include "core/behaviours/MobileBehaviour.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"

using namespace drivetown;

namespace {

// Builds a pause object with its panel and records what the static pause event reports. The
// fixture's own address identifies its subscription, so it can be removed without keeping the
// callable.
class GamePauseTest : public BehaviourTest {
protected:
    GamePause* MakePause(bool pauseInMultiplayer) {
        panel = dt::GameObject::Create("PausePanel");
        dt::GameObject* object = dt::GameObject::Create("Pause");
        object->SetActive(false);  // fields first, as scene data sets them, then creation
        auto* pause = object->AddComponent<GamePause>();
        pause->pauseUI = panel;
        pause->audioVolumeAtPause = 0.2f;
        pause->pauseInMultiplayer = pauseInMultiplayer;
        object->SetActive(true);
        return pause;
    }
    void Listen() {
        GamePause::onGamePaused.Subscribe(GlobalEvents::GlobalDelegate<bool>::Callable(
            this, [this](bool value) { told.push_back(value); }));
    }
    void TearDown() override {
        // The event is static and outlives this fixture, so a subscription left behind would call
        // into a destroyed object. A null function is enough, as the owner identifies the entry.
        // This also runs for tests that did not subscribe.
        GamePause::onGamePaused.Unsubscribe(GlobalEvents::GlobalDelegate<bool>::Callable(this, nullptr));
        BehaviourTest::TearDown();
    }

    dt::GameObject* panel = nullptr;
    std::vector<bool> told;
};

TEST_F(GamePauseTest, CreationUnpausesTheGame) {
    // Time and volume start at wrong values, so the expected 1 can only come from creation
    // resetting them.
    dt::Time::SetTimeScale(0.0f);
    dt::AudioListener::SetVolume(0.5f);
    // Subscribing before creation is needed to catch the event that creation itself sends.
    Listen();
    MakePause(false);
    EXPECT_FALSE(GamePause::Paused());
    EXPECT_EQ(dt::Time::timeScale(), 1.0f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(dt::AudioListener::Volume(), 1.0f);
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(GamePauseTest, PauseAndResumeFollowTheOnlineRule) {
    struct Case {
        bool connected;
        bool pauseInMultiplayer;
        bool pause;
        float timeScale;
    };
    // All eight combinations of the three flags. Time stops when pausing offline, or online if
    // pauseInMultiplayer is set: {true, false, true} keeps the scale at 1 although the game counts
    // as paused.
    const Case cases[] = {
        {false, false, true, 0.0f}, {false, true, true, 0.0f},   {true, false, true, 1.0f},
        {true, true, true, 0.0f},   {false, false, false, 1.0f}, {false, true, false, 1.0f},
        {true, false, false, 1.0f}, {true, true, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << ", pauseInMultiplayer "
                                        << c.pauseInMultiplayer << ", pause " << c.pause);
        // Removes the previous round's pause object and panel, so that one GamePause at a time
        // reacts.
        dt::Engine::Instance().ResetForTests();
        GamePause::SetConnectionQuery([connected = c.connected] { return connected; });
        GamePause* pause = MakePause(c.pauseInMultiplayer);
        // Starts from the opposite state, so the call under test has to change the panel, volume
        // and flag.
        pause->SetPause(!c.pause);
        dt::Time::SetTimeScale(0.5f);  // whatever it was, SetPause decides
        // Clearing and subscribing only now leaves out the events from creation and from the
        // opposite state, so exactly one value is expected.
        told.clear();
        Listen();
        pause->SetPause(c.pause);
        // Each round subscribes again, so leaving this one in place could report later changes
        // twice.
        GamePause::onGamePaused.Unsubscribe(GlobalEvents::GlobalDelegate<bool>::Callable(this, nullptr));

        EXPECT_EQ(GamePause::Paused(), c.pause);
        EXPECT_EQ(dt::Time::timeScale(), c.timeScale);
        EXPECT_EQ(panel->activeSelf(), c.pause);  // shown while paused, online or not
        EXPECT_FLOAT_EQ(dt::AudioListener::Volume(), c.pause ? 0.2f : 1.0f);
        EXPECT_EQ(told, std::vector<bool>{c.pause});
    }
}

TEST_F(GamePauseTest, LosingFocusPausesUnlessTheKeyboardShowsOrItIsPausedAlready) {
    GamePause* pause = MakePause(false);
    dt::Input::SetOnScreenKeyboardVisible(true);
    // Focus is lost while the on-screen keyboard shows, as happens when the player types, so the
    // game must run on.
    dt::Engine::Instance().ApplicationFocus(false);
    EXPECT_FALSE(GamePause::Paused());
    EXPECT_EQ(dt::Time::timeScale(), 1.0f);

    dt::Input::SetOnScreenKeyboardVisible(false);
    Listen();
    dt::Engine::Instance().ApplicationFocus(false);
    EXPECT_TRUE(GamePause::Paused());
    EXPECT_EQ(dt::Time::timeScale(), 0.0f);
    dt::Engine::Instance().ApplicationFocus(false);
    dt::Engine::Instance().ApplicationFocus(true);  // resuming is the player's choice
    EXPECT_TRUE(GamePause::Paused());
    // One report for three focus calls: the second loss finds the game already paused, and
    // regaining focus changes nothing.
    EXPECT_EQ(told, std::vector<bool>{true});

    pause->SetPause(false);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(GamePauseTest, GameStaysOfflineWithoutAConnectionQuery) {
    // With pauseInMultiplayer off, a connected game would keep its time scale at 1, so the 0 below
    // shows that a missing query counts as offline.
    GamePause* pause = MakePause(false);
    pause->SetPause(true);
    EXPECT_EQ(dt::Time::timeScale(), 0.0f);
}

TEST_F(GamePauseTest, BackKeyReleaseCallsOnBackPressedOnce) {
    struct Back : MobileBehaviour {
        int presses = 0;
        void OnBackPressed() override { ++presses; }
    };
    auto* back = dt::GameObject::Create("BackButton")->AddComponent<Back>();
    dt::Input::InjectKeyDown(dt::Key::Escape);
    // Holding the key over several frames must not count as a press.
    Frames(3);
    EXPECT_EQ(back->presses, 0);  // on release, not on press
    dt::Input::InjectKeyUp(dt::Key::Escape);
    // Three frames after the release still give one press, so the release is not reported again in
    // later frames.
    Frames(3);
    EXPECT_EQ(back->presses, 1);
    // A full press and release of another key must leave the count at 1.
    dt::Input::InjectKeyDown(dt::Key::Q);
    dt::Input::InjectKeyUp(dt::Key::Q);
    Frames(1);
    EXPECT_EQ(back->presses, 1);
}

}  // namespace
