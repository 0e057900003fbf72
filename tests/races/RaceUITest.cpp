// The race panel: lap timer and best lap texts, distance keys and texts, and
// the leaderboard rows following a race's standings without rewriting texts
// that did not change.
#include "races/RaceUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "core/state/GameTimer.h"
#include "missions/Mission.h"
#include "online/MatchmakerBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "races/RaceCar.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

// Stands in for a racer so a test can choose its name and connection. No test here fills picture,
// so GetAvatar returns null and a row has to fall back to the panel's placeholder.
class NamedRacer : public BaseRacer {
public:
    NamedRacer(std::string n, bool connected) : name(std::move(n)), connected(connected) {}
    std::string name;
    bool connected;
    std::optional<dt::Sprite> picture;
    std::string GetName() const override { return name; }
    // The pointer aims into the optional, so it holds only while this racer lives and picture
    // keeps its value.
    const dt::Sprite* GetAvatar() const override { return picture ? &*picture : nullptr; }
    bool IsConnected() const override { return connected; }
};

// A race reduced to its standings: cars whose distances the test sets.
class StandingsRace : public Mission, public RaceStandings {
public:
    // Standings() hands out a reference to this vector, so a test can reorder the race in place
    // and the panel sees it at its next read, with no event sent.
    std::vector<dt::Ref<RaceCar>> order;
    dt::Ref<RaceCar> own;
    int lap = 0, laps = 3;
    // ExitRace just counts here and moves the race to no other stage. A test that needs the stage
    // to change after leaving has to send it itself.
    int exits = 0;
    const std::vector<dt::Ref<RaceCar>>& Standings() const override { return order; }
    RaceCar* StandingsPlayerCar() const override { return own.get(); }
    int CurrentLap() const override { return lap; }
    int LapCount() const override { return laps; }
    void ExitRace() override { ++exits; }
    void OnMissionStart() override {}
    void OnMissionEnd(bool) override {}
    void OnReward() override {}
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

class RaceUITest : public dt::test::EngineTest {
protected:
    // The engine fixture is set up first, then the state shared between tests is reset, so prefs,
    // game timer, events, player car and matchmaker do not carry over from one test to the next.
    void SetUp() override {
        EngineTest::SetUp();
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        MatchmakerBehaviour::ResetForTests();
    }

    static dt::Text* AddText(dt::GameObject* parent, const char* name) {
        return dt::GameObject::Create(name, parent->transform())->AddComponent<dt::Text>();
    }
    // Builds the panel under an inactive root and activates it once the texts, the game group and
    // the rows are wired, so nothing that runs on activation meets a half-built panel. The
    // leaderboard is not filled here: the panel gathers its PlayerUI rows itself, and the
    // standings test checks that it found four.
    RaceUI* MakePanel(int rows) {
        dt::GameObject* root = dt::GameObject::Create("RacePanel");
        root->SetActive(false);
        auto* panel = root->AddComponent<RaceUI>();
        panel->timer = AddText(root, "Timer");
        panel->timerMillsText = AddText(root, "TimerMills");
        panel->bestLapText = AddText(root, "BestLap");
        panel->bestLapMillsText = AddText(root, "BestLapMills");
        panel->lapText = AddText(root, "Lap");
        panel->placeText = AddText(root, "Place");
        panel->gameUI = dt::GameObject::Create("Game", root->transform())->AddComponent<GUIGroup>();
        // Without a fade the group switches on and off at once, which the leave tests rely on:
        // they read activeSelf straight after a call, with no frame run in between.
        panel->gameUI->fade = false;
        // The name serves as a marker: a row whose sprite carries it shows the placeholder and not
        // a racer's picture.
        panel->avatarPlaceholder.name = "placeholder";
        for (int i = 0; i < rows; ++i) {
            dt::GameObject* o = dt::GameObject::Create("Row", root->transform());
            auto* row = o->AddComponent<PlayerUI>();
            row->avatar = dt::GameObject::Create("Avatar", o->transform())->AddComponent<dt::Image>();
            row->name = AddText(o, "Name");
            row->number = AddText(o, "Number");
            row->distance = AddText(o, "Distance");
            row->disconnected = dt::GameObject::Create("Disconnected", o->transform());
            row->group = o->AddComponent<dt::CanvasGroup>();
        }
        root->SetActive(true);
        return panel;
    }
    // isPlayer sets just the flag on the car. The race's own pointer is separate, and a test that
    // needs a player's car must set that too.
    RaceCar* MakeCar(const std::string& racer, float distance, bool isPlayer = false, bool connected = true) {
        auto* car = dt::GameObject::Create(racer)->AddComponent<RaceCar>();
        car->isPlayerCar = isPlayer;
        car->racer = std::make_shared<NamedRacer>(racer, connected);
        car->totalWaypointsPassedDistance = distance;
        return car;
    }
    // The index is the place in the standings counted from 0, not a fixed car, and must be below
    // the number of rows the panel was made with.
    static PlayerUI& Row(RaceUI* panel, std::size_t i) { return *panel->leaderboard[i]; }
};

// A distance becomes text in two steps: GetDistanceKey folds the float into an integer, and
// DistanceText writes that integer out. Equal keys mean equal texts, so comparing keys is enough
// to tell whether a row needs rewriting.
TEST(RaceUIDistanceTest, DistancesShowInMetresUpTo200AndInHundredthsOfAKilometreAbove) {
    struct Case {
        float distance;
        std::string text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Metres are cut towards zero, so 150.4 gives 150m and -0.7 gives 0m without a minus sign. The
    // limit is tested before cutting: 200.9 is already above 200 and becomes 0.20km. Kilometres
    // are rounded instead: 999 m is 99.9 hundredths and gives 1.00km. Negative distances stay in
    // metres however large. The huge values are clamped, since converting a float outside the
    // integer's range is undefined in C++.
    const std::vector<Case> cases = {
        {150.4f, "150m"},
        {1234.0f, "1.23km"},
        {-300.0f, "-300m"},
        {nan, "0m"},
        {0.0f, "0m"},
        {-0.7f, "0m"},
        {200.0f, "200m"},
        {200.9f, "0.20km"},
        {1005.0f, "1.01km"},
        {1994.0f, "1.99km"},
        {999.0f, "1.00km"},
        {2000000.0f, "2000.00km"},
        {1e12f, "1000000.00km"},
        {-1e12f, "-1000000000m"},
        {std::numeric_limits<float>::infinity(), "1000000.00km"},
    };
    for (const Case& c : cases) {
        const std::int32_t key = RaceUI::GetDistanceKey(c.distance);
        EXPECT_EQ(RaceUI::DistanceText(key), c.text) << c.distance;
        // The two reserved keys must not come out of a real distance, or a row holding one could
        // not be told from a row showing that distance.
        EXPECT_NE(key, RaceUI::DISTANCE_KEY_NONE);
        EXPECT_NE(key, RaceUI::DISTANCE_KEY_EMPTY);
    }
    // NaN has a key of its own although its text is the same 0m as for zero.
    EXPECT_EQ(RaceUI::GetDistanceKey(nan), RaceUI::DISTANCE_KEY_NAN);
    // The clamped text reads -1000000000m while the key is twice that figure, so a key is not a
    // plain count of metres and should be read through DistanceText.
    EXPECT_EQ(RaceUI::GetDistanceKey(-1e12f), -2'000'000'000);
    EXPECT_EQ(RaceUI::DistanceText(RaceUI::DISTANCE_KEY_EMPTY), "");
}

TEST_F(RaceUITest, TheLapTimerShowsMinutesSecondsAndThousandthsAndTheBestLapOrNone) {
    struct Case {
        float current, best;
        std::string timer, mills, bestLap, bestMills;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Times are cut, not rounded: 59.9996 stays 0:59 and .999, where rounding to thousandths would
    // reach 60 seconds. Negative and NaN times show as zero. A best lap of zero, below zero or NaN
    // means there is none yet, but the oversized 2e9 still counts as a lap and shows 0:00.
    const std::vector<Case> cases = {
        {59.9996f, 0.0f, "0:59", ".999", "-:-", ""},     {12.3456f, 75.25f, "0:12", ".345", "1:15", ".250"},
        {125.0f, 61.0f, "2:05", ".000", "1:01", ".000"}, {-3.0f, -1.0f, "0:00", ".000", "-:-", ""},
        {nan, nan, "0:00", ".000", "-:-", ""},           {2e9f, 2e9f, "0:00", ".000", "0:00", ".000"},
    };
    for (const Case& c : cases) {
        // A new panel for each case, because a panel remembers what it last showed and would carry
        // that into the next one.
        RaceUI* panel = MakePanel(0);
        panel->OnUpdateTimer(c.current, c.best);
        EXPECT_EQ(panel->timer->text(), c.timer) << c.current;
        EXPECT_EQ(panel->timerMillsText->text(), c.mills) << c.current;
        EXPECT_EQ(panel->bestLapText->text(), c.bestLap) << c.best;
        EXPECT_EQ(panel->bestLapMillsText->text(), c.bestMills) << c.best;
    }
}

TEST_F(RaceUITest, TheTimerRewritesItsSecondsAndBestLapOnlyWhenTheyChange) {
    RaceUI* panel = MakePanel(0);
    panel->OnUpdateTimer(10.1f, 50.0f);
    // The revision shows whether a text was written again, which comparing strings cannot:
    // rewriting 0:10 with 0:10 looks the same.
    const std::uint32_t seconds = panel->timer->revision(), best = panel->bestLapText->revision();
    panel->OnUpdateTimer(10.2f, 50.0f);
    // 10.1, 10.2 and 10.75 share the same whole second, so just the thousandths may move. 10.75 is
    // exact in binary, so cutting it gives .750 for sure.
    panel->OnUpdateTimer(10.75f, 50.0f);
    EXPECT_EQ(panel->timer->revision(), seconds);
    EXPECT_EQ(panel->bestLapText->revision(), best);
    EXPECT_EQ(panel->timerMillsText->text(), ".750");
    panel->OnUpdateTimer(11.0f, 49.5f);
    EXPECT_EQ(panel->timer->text(), "0:11");
    EXPECT_EQ(panel->bestLapText->text(), "0:49");
    EXPECT_EQ(panel->bestLapMillsText->text(), ".500");
}

// The distance in a row is the player's minus that car's: 65.6 - 1300 is -1234.4, shown as -1234m,
// and 65.6 - 0 is shown as 65m. The colours describe the player and not the row's car, so a car in
// front gets BEHIND_COLOR.
TEST_F(RaceUITest, TheRowsFollowTheStandingsWithPlaceNameColourAndDistanceToThePlayer) {
    RaceUI* panel = MakePanel(4);
    auto* race = dt::GameObject::Create("Race")->AddComponent<StandingsRace>();
    RaceCar* ahead = MakeCar("Liza", 1300.0f);
    RaceCar* own = MakeCar("Me", 65.6f, true);
    RaceCar* behind = MakeCar("Ben", 0.0f, false, false);
    race->own = own;
    race->order = {ahead, own, behind};
    race->lap = 2;
    panel->AttachMission(race);
    race->OnMissionStageChanged(Mission::Stage::PLAYING);
    Frames(3, 1.0f / 60.0f);  // past the first 1/30 s wait

    ASSERT_EQ(panel->leaderboard.size(), 4u);
    EXPECT_FALSE(Row(panel, 3).gameObject()->activeSelf()) << "a row beyond the standings is put away";
    const std::vector<std::string> names = {Row(panel, 0).name->text(), Row(panel, 1).name->text(),
                                            Row(panel, 2).name->text()};
    EXPECT_EQ(names, (std::vector<std::string>{"Liza", "Me", "Ben"}));
    EXPECT_EQ(Row(panel, 0).number->text(), "1");
    EXPECT_EQ(Row(panel, 2).number->text(), "3");
    EXPECT_EQ(Row(panel, 0).distance->text(), "-1234m") << "1234.4 m ahead of the player";
    EXPECT_EQ(Row(panel, 0).distance->color, RaceUI::BEHIND_COLOR);
    EXPECT_EQ(Row(panel, 1).distance->text(), "") << "no distance to oneself";
    EXPECT_EQ(Row(panel, 2).distance->text(), "65m");
    EXPECT_EQ(Row(panel, 2).distance->color, RaceUI::AHEAD_COLOR);
    EXPECT_EQ(Row(panel, 1).name->color, panel->playerColor);
    EXPECT_EQ(Row(panel, 0).name->color, panel->defaultColor);
    EXPECT_TRUE(Row(panel, 2).disconnected->activeSelf());
    EXPECT_FALSE(Row(panel, 0).disconnected->activeSelf());
    EXPECT_FLOAT_EQ(Row(panel, 2).group->alpha, 0.5f);
    EXPECT_EQ(Row(panel, 0).avatar->sprite.name, "placeholder");
    // Lap and place happen to read alike here, lap 2 of 3 and second of three cars. The later
    // check for 3 / 3 tells the place apart from the lap, which stays at 2.
    EXPECT_EQ(panel->lapText->text(), "2 / 3");
    EXPECT_EQ(panel->placeText->text(), "2 / 3");

    // A steady leaderboard rewrites nothing.
    std::vector<std::uint32_t> revisions;
    for (std::size_t i = 0; i < 3; ++i)
        for (dt::Text* t :
             {Row(panel, i).name.get(), Row(panel, i).number.get(), Row(panel, i).distance.get()})
            revisions.push_back(t->revision());
    // Ten frames last about 0.17 s, several times the 1/30 s wait, so the rows come up for
    // refreshing while their contents stay equal.
    Frames(10, 1.0f / 60.0f);
    std::vector<std::uint32_t> after;
    for (std::size_t i = 0; i < 3; ++i)
        for (dt::Text* t :
             {Row(panel, i).name.get(), Row(panel, i).number.get(), Row(panel, i).distance.get()})
            after.push_back(t->revision());
    EXPECT_EQ(after, revisions);

    // The one behind passes the player and goes ahead in the standings.
    behind->totalWaypointsPassedDistance = 1500.0f;
    // Rows belong to places, so the first row changes from Liza to Ben and the player's empty
    // distance moves to the third. Another three frames, 0.05 s, let the panel read the new order.
    race->order = {behind, ahead, own};
    Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(Row(panel, 0).name->text(), "Ben");
    EXPECT_EQ(Row(panel, 0).distance->text(), "-1434m");
    EXPECT_EQ(Row(panel, 2).distance->text(), "");
    EXPECT_EQ(panel->placeText->text(), "3 / 3");

    race->OnMissionStageChanged(Mission::Stage::FINISHED);
    // Were the rows still refreshed, the first would now show 65.6 - 10, that is 55m.
    behind->totalWaypointsPassedDistance = 10.0f;
    Frames(5, 1.0f / 60.0f);
    EXPECT_EQ(Row(panel, 0).distance->text(), "-1434m") << "the rows stand still after the finish";
}

TEST_F(RaceUITest, LeavingTakesThePlayerOutOfTheRace) {
    RaceUI* panel = MakePanel(0);
    auto* race = dt::GameObject::Create("Race")->AddComponent<StandingsRace>();
    panel->AttachMission(race);
    std::vector<int> scenes;
    GlobalEvents::onIntentToSwitchScene.Subscribe(GlobalEvents::GlobalDelegate<int>::Callable(
        &scenes, [&scenes](int scene) { scenes.push_back(scene); }));
    race->OnMissionStageChanged(Mission::Stage::PLAYING);
    // Checked first, since finding the group off at the end proves nothing unless it was on during
    // the race.
    ASSERT_TRUE(panel->gameUI->gameObject()->activeSelf());
    panel->OnLeaveRace();
    EXPECT_EQ(race->exits, 1);
    // Sent by hand, as the test race's ExitRace does not end the race.
    race->OnMissionStageChanged(Mission::Stage::DISABLED);
    EXPECT_FALSE(panel->gameUI->gameObject()->activeSelf()) << "nothing of the race stays on screen";
    EXPECT_TRUE(scenes.empty()) << "a single-player race leaves the player in the city";
}

// After a race ends at the start lot of another one, the shared panel shows
// that race's offer; leaving still leaves the race the player drove.
TEST_F(RaceUITest, LeavingLeavesTheRaceThePlayerEnteredWhateverThePanelShowsSince) {
    RaceUI* panel = MakePanel(0);
    auto* driven = dt::GameObject::Create("Race driven")->AddComponent<StandingsRace>();
    auto* offered = dt::GameObject::Create("Race offered")->AddComponent<StandingsRace>();
    panel->AttachMission(driven);
    // These stages make driven the race the player entered. The offered one is merely attached and
    // gets no stage, so the panel has to keep the two apart.
    driven->OnMissionStageChanged(Mission::Stage::COUNTDOWN);
    driven->OnMissionStageChanged(Mission::Stage::PLAYING);
    driven->OnMissionStageChanged(Mission::Stage::FINISHED);
    panel->AttachMission(offered);
    panel->OnLeaveRace();
    EXPECT_EQ(driven->exits, 1);
    EXPECT_EQ(offered->exits, 0);
    // No DISABLED stage is sent in this test, so the group has to be off without one.
    EXPECT_FALSE(panel->gameUI->gameObject()->activeSelf()) << "nothing of the race left stays on screen";
    // Once left, a leave without a race entered is the attached one's.
    panel->OnLeaveRace();
    EXPECT_EQ(offered->exits, 1);
}

}  // namespace
