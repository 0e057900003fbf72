// The online money-pickup contest against a room server on loopback: the room
// filled, the shared countdown, claims of items (one item pays one player,
// indices checked), starts only from the master, the time limit and the
// reward, and a master leaving during the countdown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/PlayerMoney.h"
#include "online/contest/MoneyPickupOnline.h"
#include "online/contest/MoneyPickupOnlineUI.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/online/MatchmakingFixture.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using namespace online_test;
using Stage = Mission::Stage;

constexpr std::int32_t kMissionView = 21;
constexpr int kItemMoney[] = {250, 100, 400};

// The contest without the catalogue's cars: it records where its car would go.
class TestContest : public MoneyPickupOnline {
public:
    using MoneyPickupOnline::MoneyPickupOnline;
    std::vector<int> carsAt;

protected:
    void CreateNetworkPlayer() override { carsAt.push_back(playerSpawnPosition); }
    void DestroyNetworkPlayer() override {}
};

struct Player {
    std::unique_ptr<dt::NetClient> client;
    TestContest* contest = nullptr;
    Stage stage() const { return contest->CurrentStage; }
    WorldPickupItem* item(int i) const { return contest->items[static_cast<std::size_t>(i)].get(); }
};

class ContestTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::Prefs::Reset();
        ASSERT_TRUE(server.started());
        Matchmaker::Settings().address = server.address();
    }
    void TearDown() override {
        for (auto& p : players) p->client->Disconnect();
        Pump();
        players.clear();
        Matchmaker::Settings() = {};
        EngineTest::TearDown();
    }
    // A player whose contest has `places` spawn points and three items, started.
    Player& Join(const std::string& name, int places, float missionTime = 60.0f, bool timerAtStart = false) {
        auto player = std::make_unique<Player>();
        player->client = std::make_unique<dt::NetClient>(dt::test::FastClientOptions());
        player->client->SetNickname(name);
        dt::GameObject* object = dt::GameObject::Create(name);
        object->AddComponent<dt::NetworkView>(kMissionView, player->client.get());
        for (int i = 0; i < 3; ++i) {
            dt::GameObject* item =
                dt::GameObject::Create(name + " item " + std::to_string(i), object->transform());
            item->AddComponent<MoneyPickupOnlineItem>()->money = kItemMoney[i];
        }
        for (int i = 0; i < places; ++i)
            dt::GameObject::Create(name + " spawn " + std::to_string(i), object->transform());
        auto* contest = object->AddComponent<TestContest>(player->client.get());
        contest->missionID = "contest_test";
        contest->showAlways = true;
        contest->missionTime = missionTime;
        contest->startTimerAtStart = timerAtStart;
        contest->successAtTimerEnd = true;
        for (int i = 0; i < places; ++i)
            contest->spawn.emplace_back(
                object->transform()->Find(name + " spawn " + std::to_string(i))->gameObject());
        player->contest = contest;
        players.push_back(std::move(player));
        contest->StartMission();
        return *players.back();
    }
    void Pump() {
        clock_ += 0.1;
        for (auto& p : players) p->client->Receive();
        Frames(1, 0.1f);
        for (auto& p : players) p->client->Send(clock_);
    }
    bool Wait(const std::function<bool()>& done, double seconds = 10.0) {
        return dt::test::WaitUntil(
            done, [this] { Pump(); }, seconds);
    }
    bool AllIn(Stage stage) {
        for (auto& p : players)
            if (p->stage() != stage) return false;
        return true;
    }
    // Every player in the room of `n` and playing.
    void PlayWith(const std::vector<Player*>& who) {
        for (Player* p : who) ASSERT_TRUE(Wait([&] { return p->client->inRoom(); }));
        ASSERT_TRUE(Wait([&] { return AllIn(Stage::PLAYING); }));
    }

    dt::test::TestServer server{MatchmakingConfig()};
    std::vector<std::unique_ptr<Player>> players;

private:
    double clock_ = 0.0;
};

TEST_F(ContestTest, AFullRoomCountsDownTogetherAndPlacesPlayersByActorNumber) {
    Player& ann = Join("Ann", 3);
    ASSERT_TRUE(Wait([&] { return ann.client->inRoom(); }));
    Player& bob = Join("Bob", 3);
    ASSERT_TRUE(Wait([&] { return bob.client->inRoom(); }));
    EXPECT_EQ(ann.stage(), Stage::CONNECTED) << "two of three places taken: nobody counts down yet";
    Player& cid = Join("Cid", 3);
    ASSERT_TRUE(Wait([&] { return AllIn(Stage::COUNTDOWN); }));
    EXPECT_FALSE(ann.client->room()->isOpen) << "the master closed the full room";
    ASSERT_TRUE(Wait([&] { return AllIn(Stage::PLAYING); }));

    // Each car at its own point, by actor number; the scores in that order on every client.
    EXPECT_EQ(ann.contest->carsAt, std::vector<int>{0});
    EXPECT_EQ(bob.contest->carsAt, std::vector<int>{1});
    EXPECT_EQ(cid.contest->carsAt, std::vector<int>{2});
    for (Player* p : {&ann, &bob, &cid}) {
        std::vector<std::string> names;
        for (const auto& s : p->contest->Scores()) names.push_back(s.nickname);
        EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    }
    EXPECT_EQ(ann.contest->MaxReward(), 750);
}

TEST_F(ContestTest, TwoCarsTakingOneItemAtOnceArePaidOnceAndBothClientsAgree) {
    Player& ann = Join("Ann", 2);
    ASSERT_TRUE(Wait([&] { return ann.client->inRoom(); }));
    Player& bob = Join("Bob", 2);
    PlayWith({&ann, &bob});

    // Both drive into item 0 before either hears of the other.
    ann.item(0)->Pickup();
    bob.item(0)->Pickup();
    ASSERT_TRUE(Wait([&] { return ann.contest->ItemOwner(0) != 0 && bob.contest->ItemOwner(0) != 0; }));
    for (int i = 0; i < 10; ++i) Pump();
    EXPECT_EQ(ann.contest->ItemOwner(0), bob.contest->ItemOwner(0)) << "both screens name the same taker";
    EXPECT_EQ(ann.contest->CurrentReward() + bob.contest->CurrentReward(), 250) << "paid to one player once";
    Player& winner = ann.contest->ItemOwner(0) == ann.client->localActorNumber() ? ann : bob;
    EXPECT_EQ(winner.contest->CurrentReward(), 250);
    for (Player* p : {&ann, &bob}) {
        EXPECT_FALSE(p->item(0)->gameObject()->activeSelf());
        const auto scores = p->contest->Scores();
        ASSERT_EQ(scores.size(), 2u);
        EXPECT_EQ(scores[0].money + scores[1].money, 250);
        EXPECT_EQ(scores[&winner == &ann ? 0 : 1].money, 250);
    }

    // Another item goes to the other player alone; each counts only its own.
    Player& other = &winner == &ann ? bob : ann;
    other.item(2)->Pickup();
    ASSERT_TRUE(Wait([&] { return winner.contest->ItemOwner(2) == other.client->localActorNumber(); }));
    EXPECT_FALSE(winner.item(2)->gameObject()->activeSelf()) << "hidden on every client";
    EXPECT_EQ(other.contest->CurrentReward(), 400);
    EXPECT_EQ(winner.contest->CurrentReward(), 250);
}

TEST_F(ContestTest, HostileCallsAreRefusedAndHonestPlayersGoOn) {
    Player& ann = Join("Ann", 2);
    ASSERT_TRUE(Wait([&] { return ann.client->inRoom(); }));
    // A second client in the contest's room that is not the master.
    Player& eve = Join("Eve", 2);
    PlayWith({&ann, &eve});

    // Out-of-range items through the server: ignored by everyone, nothing paid or hidden.
    for (std::int32_t bad : {-1, 3, 1 << 30})
        eve.contest->view()->Rpc("OnItemPickedUp", dt::net::RpcTarget::AllViaServer, bad);
    // A claim of the wrong type is dropped too.
    eve.contest->view()->Rpc("OnItemPickedUp", dt::net::RpcTarget::AllViaServer, std::string("0"));
    for (int i = 0; i < 10; ++i) Pump();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ann.contest->ItemOwner(i), 0) << i;
    EXPECT_EQ(ann.contest->CurrentReward() + eve.contest->CurrentReward(), 0);
    EXPECT_TRUE(ann.item(0)->gameObject()->activeSelf());

    // The honest player takes an item as before.
    ann.item(1)->Pickup();
    ASSERT_TRUE(Wait([&] { return eve.contest->ItemOwner(1) == ann.client->localActorNumber(); }));
    EXPECT_EQ(ann.contest->CurrentReward(), 100);
}

TEST_F(ContestTest, OnlyTheMastersStartCallsAreObeyed) {
    Player& ann = Join("Ann", 3);
    ASSERT_TRUE(Wait([&] { return ann.client->inRoom(); }));
    Player& bob = Join("Bob", 3);
    ASSERT_TRUE(Wait([&] { return bob.client->inRoom() && ann.client->room()->playerCount() == 2; }));
    ASSERT_TRUE(ann.client->isMasterClient());
    // Bob's calls, as if the server had let them through, reach Ann's contest.
    const dt::NetPlayer* bobThere = ann.client->room()->Player(bob.client->localActorNumber());
    ASSERT_NE(bobThere, nullptr);
    const dt::NetMessageInfo fromBob{bobThere->actorNumber, bobThere, ann.contest->view()};
    ann.contest->view()->DispatchRpc("StartCountDown", {}, fromBob);
    EXPECT_EQ(ann.stage(), Stage::CONNECTED);
    EXPECT_TRUE(ann.contest->carsAt.empty());
    // The master's own start is obeyed, once; a second one changes nothing.
    const dt::NetMessageInfo fromAnn{ann.client->localActorNumber(), &ann.client->localPlayer(),
                                     ann.contest->view()};
    ann.contest->view()->DispatchRpc("StartCountDown", {}, fromAnn);
    ann.contest->view()->DispatchRpc("StartCountDown", {}, fromAnn);
    EXPECT_EQ(ann.stage(), Stage::COUNTDOWN);
    EXPECT_EQ(ann.contest->carsAt.size(), 1u);
    ann.contest->view()->DispatchRpc("OnRaceStart", {}, fromBob);
    EXPECT_EQ(ann.stage(), Stage::COUNTDOWN);
    ann.contest->view()->DispatchRpc("OnRaceStart", {}, fromAnn);
    EXPECT_EQ(ann.stage(), Stage::PLAYING);

    // Through the server Bob's starts never reach anyone.
    const int before = static_cast<int>(bob.contest->carsAt.size());
    bob.contest->view()->Rpc("StartCountDown", dt::net::RpcTarget::AllViaServer);
    for (int i = 0; i < 10; ++i) Pump();
    EXPECT_EQ(bob.stage(), Stage::CONNECTED);
    EXPECT_EQ(static_cast<int>(bob.contest->carsAt.size()), before);
}

TEST_F(ContestTest, WhenTheMasterLeavesDuringTheCountdownTheNewMasterStartsTheRound) {
    Player& ann = Join("Ann", 3);
    ASSERT_TRUE(Wait([&] { return ann.client->inRoom(); }));
    Player& bob = Join("Bob", 3);
    ASSERT_TRUE(Wait([&] { return bob.client->inRoom(); }));
    Player& cid = Join("Cid", 3);
    ASSERT_TRUE(Wait([&] { return AllIn(Stage::COUNTDOWN); }));
    ASSERT_TRUE(ann.client->isMasterClient());
    // The master's game stalls: its countdown never ends there, while the others' do.
    ann.contest->gameObject()->SetActive(false);
    for (int i = 0; i < 50; ++i) Pump();
    EXPECT_EQ(bob.stage(), Stage::COUNTDOWN) << "the others wait for the master";
    EXPECT_EQ(cid.stage(), Stage::COUNTDOWN);
    // Then it leaves: the new master starts the round for everyone at once.
    ann.client->Disconnect();
    ASSERT_TRUE(Wait([&] { return bob.stage() == Stage::PLAYING && cid.stage() == Stage::PLAYING; }, 3.0));
    EXPECT_TRUE(bob.contest->IsTimerActive());
    EXPECT_TRUE(cid.contest->IsTimerActive());
}

TEST_F(ContestTest, TheRoundGetsTheWholeTimeEndsPaidAndCanBePlayedAgain) {
    auto* account = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
    // One place: the own entry fills the room; a timer runs from the mission start.
    Player& ann = Join("Ann", 1, 8.0f, true);
    ASSERT_TRUE(Wait([&] { return ann.stage() == Stage::PLAYING; }));
    EXPECT_TRUE(ann.contest->IsTimerActive());
    EXPECT_EQ(ann.contest->MissionTimer(), 8.0f) << "the play phase starts a full timer";
    ann.item(0)->Pickup();
    ASSERT_TRUE(Wait([&] { return ann.contest->CurrentReward() == 250; }));
    ASSERT_TRUE(Wait([&] { return !ann.contest->Started(); }, 20.0));
    EXPECT_EQ(account->Money(), 250);
    EXPECT_EQ(ann.contest->CurrentReward(), 0) << "reset for the next round";
    EXPECT_TRUE(ann.item(0)->gameObject()->activeSelf());

    // Again: a new room, a new countdown, a timer of its own.
    ASSERT_TRUE(Wait([&] { return ann.client->state() == dt::NetState::Disconnected; }));
    ann.contest->StartMission();
    ASSERT_TRUE(Wait([&] { return ann.stage() == Stage::PLAYING; }));
    EXPECT_TRUE(ann.contest->IsTimerActive());
    EXPECT_EQ(ann.contest->MissionTimer(), 8.0f);
}

TEST_F(ContestTest, TheScreenShowsTheRangeTheCountdownTheMoneyAndTheScores) {
    dt::GameObject* screenObject = dt::GameObject::Create("Contest screen");
    auto* screen = screenObject->AddComponent<MoneyPickupOnlineUI>();
    const auto text = [&](const std::string& name) {
        return dt::GameObject::Create(name, screenObject->transform())->AddComponent<dt::Text>();
    };
    screen->reward = text("Range");
    screen->currentRewardText = text("Money");
    screen->countDownText = text("Countdown text");
    screen->countDownUI =
        dt::GameObject::Create("Countdown", screenObject->transform())->AddComponent<GUIGroup>();
    for (int i = 0; i < 2; ++i) screen->scoreRows.emplace_back(text("Row " + std::to_string(i)));

    // One place: the own entry fills the room.
    Player& ann = Join("Ann", 1);
    ann.contest->ui = screen;
    screen->AttachMission(ann.contest);
    std::vector<bool> countdownShown;
    ann.contest->onMissionStageChanged.AddListener([&](Stage stage, Mission*) {
        if (stage == Stage::COUNTDOWN || stage == Stage::PLAYING)
            countdownShown.push_back(screen->countDownUI->IsShown());
    });
    ASSERT_TRUE(Wait([&] { return ann.stage() == Stage::PLAYING; }));
    EXPECT_EQ(screen->reward->text(), "0 - 750");
    EXPECT_EQ(countdownShown, (std::vector<bool>{true, false})) << "shown exactly while counting down";
    EXPECT_EQ(screen->countDownText->text(), "GO");

    ann.item(2)->Pickup();
    ASSERT_TRUE(Wait([&] { return ann.contest->CurrentReward() == 400; }));
    Frames(1);
    EXPECT_EQ(screen->currentRewardText->text(), "400");
    EXPECT_EQ(screen->scoreRows[0]->text(), "* Ann  400");
    EXPECT_EQ(screen->scoreRows[0]->color, screen->playerColor);
    EXPECT_FALSE(screen->scoreRows[1]->gameObject()->activeSelf()) << "no second player";
}

}  // namespace
