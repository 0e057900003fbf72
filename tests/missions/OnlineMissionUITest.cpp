// The shared panel of countdown missions: the nickname dialog on an online
// entry, the countdown and game groups following the attached mission's
// stage, the countdown text and the leave button.
#include "missions/OnlineMissionUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/scenes/SceneTransaction.h"
#include "core/state/GameTimer.h"
#include "missions/Mission.h"
#include "online/MatchmakerBehaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefsStore.h"

using namespace drivetown;

namespace {

// The hooks are empty because the tests either feed stages straight to OnMissionStageChanged or
// use the base class's own start and finish. Whatever the panel shows then comes from the base
// class and the panel, not from this subclass.
class StagedMission : public Mission {
public:
    void OnMissionStart() override {}
    void OnMissionEnd(bool) override {}
    void OnReward() override {}
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

class OnlineMissionUITest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after each test, and again for each row of the nickname table. All of this
    // state is process-wide, so an entry value stored by one row would otherwise still be there
    // for the row that expects none.
    static void Reset() {
        dt::Engine::Instance().ResetForTests();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        MatchmakerBehaviour::ResetForTests();
        SceneTransaction::ResetForTests();
    }

    // A panel with every group, built inactive so that its creation runs
    // once the fields are set.
    static OnlineMissionUI* MakePanel(bool forceShow = false) {
        dt::GameObject* root = dt::GameObject::Create("Panel");
        root->SetActive(false);
        auto* panel = root->AddComponent<OnlineMissionUI>();
        panel->forceShowOnlineUI = forceShow;
        const auto group = [root](const char* name) {
            auto* g = dt::GameObject::Create(name, root->transform())->AddComponent<GUIGroup>();
            // The tests read activeSelf straight after a call and run no frames, so a group has to
            // switch at once instead of fading.
            g->fade = false;
            return g;
        };
        panel->preloaderUI = group("Preloader");
        panel->mainUI = group("Main");
        panel->finishUI = group("Finished");
        panel->failUI = group("Failed");
        panel->countdownUI = group("Countdown");
        panel->gameUI = group("Game");
        panel->nicknameUI = group("Nickname");
        // These two start hidden, so finding one shown later proves that the panel switched it on.
        // The game group stays active here.
        for (GUIGroup* hidden : {panel->countdownUI.get(), panel->nicknameUI.get()})
            hidden->gameObject()->SetActive(false);
        panel->countdownText =
            dt::GameObject::Create("CountdownText", root->transform())->AddComponent<dt::Text>();
        root->SetActive(true);
        return panel;
    }
    static StagedMission* MakeMission(OnlineMissionUI* panel) {
        auto* mission = dt::GameObject::Create("Race")->AddComponent<StagedMission>();
        mission->missionID = "staged";
        mission->ui = panel;
        // The link is made in both directions: ui leads from the mission to the panel,
        // AttachMission from the panel to the mission. The detach test calls only
        // AttachMission(nullptr) and does not touch ui itself.
        panel->AttachMission(mission);
        return mission;
    }
    // An empty reference counts as not shown. Only the group's own flag is read, so the state of
    // its parents plays no part.
    static bool Shown(const dt::Ref<GUIGroup>& g) { return g.get() && g->gameObject()->activeSelf(); }
};

TEST_F(OnlineMissionUITest, TheGroupsFollowTheStagesFromCountdownToPlayingAndBack) {
    OnlineMissionUI* panel = MakePanel();
    StagedMission* mission = MakeMission(panel);

    mission->OnMissionStageChanged(Mission::Stage::STARTED);
    EXPECT_TRUE(Shown(panel->preloaderUI)) << "the mission panel's own handling runs first";

    mission->OnMissionStageChanged(Mission::Stage::COUNTDOWN);
    EXPECT_TRUE(Shown(panel->countdownUI));
    EXPECT_FALSE(Shown(panel->gameUI));
    EXPECT_FALSE(Shown(panel->preloaderUI));

    mission->OnMissionStageChanged(Mission::Stage::PLAYING);
    EXPECT_FALSE(Shown(panel->countdownUI));
    EXPECT_TRUE(Shown(panel->gameUI));

    mission->OnMissionStageChanged(Mission::Stage::FINISHED);
    EXPECT_TRUE(Shown(panel->gameUI)) << "the finish leaves the game group to the finish panels";

    // Both groups are switched on by hand so that DISABLED has something to hide, whatever the
    // finish itself left visible.
    panel->finishUI->SetVisible(true);
    panel->failUI->SetVisible(true);
    mission->OnMissionStageChanged(Mission::Stage::DISABLED);
    EXPECT_FALSE(Shown(panel->finishUI));
    EXPECT_FALSE(Shown(panel->failUI));

    // The game group was still on at FINISHED, so a new countdown must find it off even though no
    // stage of the second race has touched it yet.
    mission->OnMissionStageChanged(Mission::Stage::COUNTDOWN);
    EXPECT_TRUE(Shown(panel->countdownUI));
    EXPECT_FALSE(Shown(panel->gameUI)) << "a second race starts its countdown without the game group";
}

TEST_F(OnlineMissionUITest, ADetachedMissionNoLongerMovesThePanel) {
    OnlineMissionUI* panel = MakePanel();
    StagedMission* mission = MakeMission(panel);
    panel->AttachMission(nullptr);
    mission->OnMissionStageChanged(Mission::Stage::COUNTDOWN);
    EXPECT_FALSE(Shown(panel->countdownUI));
}

TEST_F(OnlineMissionUITest, TheNicknameDialogShowsOnAnOnlineEntryOrWhenForcedWithoutOne) {
    struct Case {
        const char* name;
        int online;  // -1: no value in the transaction
        bool force;
        bool shown;
    };
    // A stored entry value wins over the force flag: 0 with force stays hidden. The flag counts
    // only when the transaction holds nothing, as the two rows with -1 show.
    const std::vector<Case> cases = {
        {"offline entry", 0, false, false},         {"online entry", 1, false, true},
        {"offline entry, forced", 0, true, false},  {"no entry value", -1, false, false},
        {"no entry value, forced", -1, true, true},
    };
    for (const Case& c : cases) {
        Reset();
        // The value must be stored before MakePanel, because the dialog is checked directly after
        // creation with no frame in between. A row with 0 stores false, while a row with -1 stores
        // nothing at all.
        if (c.online >= 0) SceneTransaction::Instance().Put(SceneTransaction::ONLINE_TAG, c.online == 1);
        OnlineMissionUI* panel = MakePanel(c.force);
        EXPECT_EQ(Shown(panel->nicknameUI), c.shown) << c.name;
    }
}

TEST_F(OnlineMissionUITest, TheCountdownTextCountsDownToGo) {
    OnlineMissionUI* panel = MakePanel();
    std::vector<std::string> shown;
    // Five calls, n = 3, 2, 1, 0, -1. Zero and below both give GO, so a late extra tick does not
    // put a negative number on the screen.
    for (int n = 3; n >= -1; --n) {
        panel->SetCountdown(n);
        shown.push_back(panel->countdownText->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO", "GO"}));
}

TEST_F(OnlineMissionUITest, LeavingGivesTheRunningMissionUpAndAsksForTheMenu) {
    OnlineMissionUI* panel = MakePanel();
    StagedMission* mission = MakeMission(panel);
    // Every requested scene is recorded, so comparing with a one-element list checks both which
    // scene was asked for and that it was asked for once.
    std::vector<int> scenes;
    GlobalEvents::onIntentToSwitchScene.Subscribe(GlobalEvents::GlobalDelegate<int>::Callable(
        &scenes, [&scenes](int scene) { scenes.push_back(scene); }));
    mission->StartMission();
    // Stops the test here if the start failed, since leaving a mission that never ran would prove
    // nothing about giving it up.
    ASSERT_TRUE(mission->Started());
    panel->OnExitMission();
    EXPECT_TRUE(mission->Finished());
    EXPECT_FALSE(mission->Success());
    EXPECT_EQ(scenes, std::vector<int>{OnlineMissionUI::EXIT_SCENE});
}

}  // namespace
