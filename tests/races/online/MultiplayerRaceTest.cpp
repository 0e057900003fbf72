// The online race: ranking (finished cars first, in the order the server
// relayed their finishes, then by distance), rewards by place, cars that
// drop out when their players leave, checkpoints and laps up to the finish
// and the single payment, and the race cars' progress: what the owner
// publishes and how often, and what every other client accepts of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "economy/PlayerMoney.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "races/RaceUI.h"
#include "races/online/MultiplayerRace.h"
#include "races/online/NetworkRaceCar.h"
#include "races/online/NetworkRacer.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/server/ServerHarness.h"

using namespace drivetown;

namespace {

// A race car that has covered a set distance.
class StandingCar : public RaceCar {
public:
    float distance = 0.0f;
    float GetTotalPassedDistance() const override { return distance; }
};

// Fixture for the race logic without a server: its client never connects, so the tests call by
// hand what a relayed message would trigger. SetUp() leaves one online race with three hidden
// checkpoints and no cars; the tests add cars with Car() and start the race with Play() if they
// need it running.
class MultiplayerRaceTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Stored preferences would carry a best lap from one test to the next, and the lap test
        // expects BestTime() to start at -1.
        dt::Prefs::Reset();
        client = std::make_unique<dt::NetClient>(dt::test::FastClientOptions());
        // Money() looks this component up by type and dereferences the result, so it has to exist
        // before a test asks for the balance.
        dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        dt::GameObject* object = dt::GameObject::Create("Online race");
        // The object stays inactive while its components, settings and checkpoints are put in
        // place, so that whatever runs on activation finds them complete.
        object->SetActive(false);
        object->AddComponent<dt::NetworkView>(23, client.get());
        race = object->AddComponent<MultiplayerRace>(client.get());
        race->missionID = "online_race_test";
        race->showAlways = true;
        race->startTimerAtStart = false;
        // Two laps are the fewest with both a lap that goes round and a final one; the lap and
        // panel tests count on this number.
        race->laps = 2;
        // The fixture does not fill raceWaypoints itself. Reach() and the lap test index that list
        // and expect these three in the order of creation, the last at index 2.
        for (int i = 0; i < 3; ++i) {
            dt::GameObject* checkpoint =
                dt::GameObject::Create("Checkpoint " + std::to_string(i + 1), object->transform());
            auto* waypoint = checkpoint->AddComponent<RaceWaypoint>();
            waypoint->arrow = dt::GameObject::Create("Arrow", checkpoint->transform());
            waypoint->finish = dt::GameObject::Create("Finish flag", checkpoint->transform());
            // Hidden from the start, so that a visible checkpoint in Reach() proves that the race
            // itself turned it on.
            checkpoint->SetActive(false);
        }
        object->SetActive(true);
    }
    void TearDown() override {
        race = nullptr;
        client.reset();
        EngineTest::TearDown();
    }
    // A car of the player with actor number `actor` (the player's own when `local`).
    StandingCar* Car(const std::string& name, std::int32_t actor, float distance, bool local = false) {
        dt::NetPlayer player;
        player.actorNumber = actor;
        player.nickname = name;
        player.properties["nickname"] = dt::NetValue(name);
        auto* car = dt::GameObject::Create(name + "'s car")->AddComponent<StandingCar>();
        car->distance = distance;
        // The car is fully described before AddRaceCar() hands it to the race: whose it is, how
        // far it has gone and which racer drives it.
        car->isPlayerCar = local;
        car->racer = std::make_shared<NetworkRacer>(&player, *client);
        race->AddRaceCar(car);
        return car;
    }
    // The race brought to PLAYING without a server: what the calls would do.
    void Play() {
        // The order matters: mission, connection, countdown, then the start. A failed ASSERT here
        // leaves only this helper, not the calling test, which would go on with a race that is not
        // running.
        race->StartMission();
        race->OnMissionStageChanged(Mission::Stage::CONNECTED);
        race->StartCountDown();
        race->OnRaceStart();
        ASSERT_EQ(race->CurrentStage, Mission::Stage::PLAYING);
    }
    // Reaches the checkpoint the race follows now (the player's car drove through it).
    void Reach() {
        // Read once before the event fires, because reaching a checkpoint moves currentWaypoint
        // on.
        const int current = race->currentWaypoint;
        RaceWaypoint* checkpoint = race->raceWaypoints[static_cast<std::size_t>(current)].get();
        ASSERT_TRUE(checkpoint->gameObject()->activeSelf()) << "checkpoint " << current + 1 << " shows";
        checkpoint->onWaypointReached.Invoke();
    }
    std::int64_t Money() const { return dt::GameObject::FindFirst<PlayerMoney>()->Money(); }

    std::unique_ptr<dt::NetClient> client;
    MultiplayerRace* race = nullptr;
};

TEST_F(MultiplayerRaceTest, TheRewardHalvesWithEveryPlaceBehindFirst) {
    StandingCar* own = Car("Ann", 1, 0.0f, true);
    std::vector<StandingCar*> others;
    // Rivals stand at 100, 200, 300, 400 and 500 m, and the player is put halfway between them, so
    // there are no ties. For place 0 the player is at 550 m, ahead of all; for place 2 at 350 m,
    // behind 500 and 400; for place 5 at 50 m, last.
    for (int i = 0; i < 5; ++i) others.push_back(Car("Rival " + std::to_string(i), 2 + i, 100.0f * (i + 1)));
    // 500 halved once per place with the fraction dropped: 500 / 8 = 62.5 gives 62, and 500 / 32 =
    // 15.625 gives 15.
    const std::int32_t expected[] = {500, 250, 125, 62, 31, 15};
    for (int place = 0; place < 6; ++place) {
        SCOPED_TRACE(place);
        // Ahead of all but `place` rivals.
        own->distance = 100.0f * static_cast<float>(5 - place) + 50.0f;
        race->OnUpdateLeaderboard();
        EXPECT_EQ(race->PlayerPlace(), place);
        EXPECT_EQ(race->CurrentReward(), expected[place]);
    }
}

TEST_F(MultiplayerRaceTest, FinishedCarsRankFirstInTheOrderTheServerRelayedTheirFinishes) {
    Car("Ann", 1, 300.0f, true);
    Car("Bob", 2, 500.0f);
    StandingCar* cid = Car("Cid", 3, 100.0f);
    StandingCar* dan = Car("Dan", 4, 50.0f);
    race->OnUpdateLeaderboard();
    EXPECT_EQ(race->OrderText(), "Bob, Ann, Cid, Dan");

    // The flag is true in these tests only for the player's own car, actor 1. No
    // OnUpdateLeaderboard() follows, so the finish itself has to re-rank the cars: Dan goes from
    // last at 50 m to first.
    race->OnRacerFinished(4, false);
    EXPECT_TRUE(dan->Finished);
    EXPECT_EQ(race->OrderText(), "Dan, Bob, Ann, Cid") << "a finish beats any distance";
    // Cid now has the greatest distance of all, so a ranking of finishers by distance would
    // wrongly put him ahead of Dan.
    cid->distance = 2000.0f;
    race->OnRacerFinished(3, false);
    EXPECT_EQ(race->OrderText(), "Dan, Cid, Bob, Ann") << "two finishers by the order of their finishes";
    race->OnRacerFinished(3, false);
    race->OnRacerFinished(9, false);
    EXPECT_EQ(race->finishOrder, (std::vector<std::int32_t>{4, 3})) << "repeats and strangers change nothing";
    // Ann is fourth, place index 3, behind two finishers and Bob's 500 m: 500 halved three times
    // is 62.
    EXPECT_EQ(race->CurrentReward(), 62);
}

TEST_F(MultiplayerRaceTest, APlayerWhoLeavesDropsOutOfTheRanking) {
    dt::LogCapture log;
    Car("Ann", 1, 100.0f, true);
    StandingCar* bob = Car("Bob", 2, 300.0f);
    Car("Cid", 3, 200.0f);
    race->OnUpdateLeaderboard();
    ASSERT_EQ(race->PlayerPlace(), 2);

    // The server removes a leaver's networked car for everyone.
    dt::GameObject::Destroy(bob->gameObject());
    // The race has to notice the missing car during these frames, since the test does not ask for
    // a new ranking before the checks. The bob pointer must not be used from here on.
    Frames(2);
    EXPECT_EQ(race->leaderboard().size(), 2u);
    EXPECT_EQ(race->cars.size(), 2u);
    EXPECT_EQ(race->OrderText(), "Cid, Ann");
    EXPECT_EQ(race->PlayerPlace(), 1);
    EXPECT_EQ(race->CurrentReward(), 250);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Info, "Online race: Bob left the race; order: Cid, Ann"));
    // Ranking once more shows that the removed car does not come back from some other list.
    race->OnUpdateLeaderboard();
    EXPECT_EQ(race->OrderText(), "Cid, Ann");
}

TEST_F(MultiplayerRaceTest, TwoLapsOfCheckpointsFinishTheRaceAndPayOnceWhenTheFinishComesBack) {
    Play();
    StandingCar* own = Car("Ann", 1, 0.0f, true);
    Car("Bob", 2, 10.0f);
    ASSERT_EQ(race->BestTime(), -1.0f);

    // Lap 1: the last checkpoint shows its arrow, and reaching it goes round.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(race->raceWaypoints[2]->FinishShown());
        // Thirty frames before each of three checkpoints make a lap of 90 frames, which at 60
        // frames a second is the 1.5 s expected below.
        Frames(30);
        Reach();
    }
    // The third checkpoint takes the index from 2 back to 0 and the lap from 1 to 2.
    EXPECT_EQ(race->currentWaypoint, 0);
    EXPECT_EQ(race->CurrentLap(), 2);
    EXPECT_EQ(race->playerLaps, 2);
    EXPECT_NEAR(race->BestTime(), 1.5f, 0.05f) << "with no best lap stored, the first lap's time is kept";
    EXPECT_TRUE(race->raceWaypoints[2]->FinishShown()) << "the finish flag on the final lap";

    // Lap 2 ends at the line: the finish goes to the server; nothing is paid yet.
    for (int i = 0; i < 3; ++i) Reach();
    // With no server connected no answer comes by itself, so the race must wait here until the
    // test plays the relay with OnRacerFinished().
    EXPECT_EQ(race->CurrentStage, Mission::Stage::PLAYING);
    EXPECT_FALSE(own->Finished);
    EXPECT_EQ(Money(), 0);

    // It comes back: first to finish, though behind on distance.
    race->OnRacerFinished(1, true);
    EXPECT_TRUE(own->Finished);
    EXPECT_EQ(race->CurrentStage, Mission::Stage::FINISHED);
    EXPECT_EQ(race->PlayerPlace(), 0);
    EXPECT_EQ(Money(), 500);
    EXPECT_EQ(race->rewardsPaid, 1);
    race->OnRacerFinished(1, true);
    race->OnRacerFinished(2, false);
    EXPECT_EQ(Money(), 500) << "paid once";
    EXPECT_EQ(race->OrderText(), "Ann, Bob");
}

// The call is the one that ends the race in the test above, but here no checkpoint has been
// reached, so the race has no finish of its own to be confirmed.
TEST_F(MultiplayerRaceTest, AFinishOfThePlayerThatItNeverSentIsIgnored) {
    Play();
    StandingCar* own = Car("Ann", 1, 0.0f, true);
    race->OnRacerFinished(1, true);
    EXPECT_FALSE(own->Finished);
    EXPECT_EQ(race->CurrentStage, Mission::Stage::PLAYING);
    EXPECT_EQ(Money(), 0);
}

// The race panel fed by the online race: a row per ranked car with its
// player's name, the disconnected marker once the player has left the room,
// the distance to the player's car, and the lap counter.
TEST_F(MultiplayerRaceTest, ThePanelShowsTheOnlineRacersAndTheLap) {
    dt::GameObject* root = dt::GameObject::Create("Race panel");
    root->SetActive(false);
    auto* panel = root->AddComponent<RaceUI>();
    const auto text = [](dt::GameObject* parent, const char* name) {
        return dt::GameObject::Create(name, parent->transform())->AddComponent<dt::Text>();
    };
    panel->lapText = text(root, "Lap");
    panel->placeText = text(root, "Place");
    // One row more than there are cars, so that the panel has a spare row to hide.
    for (int i = 0; i < 4; ++i) {
        dt::GameObject* o = dt::GameObject::Create("Row", root->transform());
        auto* row = o->AddComponent<PlayerUI>();
        row->name = text(o, "Name");
        row->number = text(o, "Number");
        row->distance = text(o, "Distance");
        row->disconnected = dt::GameObject::Create("Disconnected", o->transform());
        row->group = o->AddComponent<dt::CanvasGroup>();
    }
    root->SetActive(true);
    race->ui = panel;
    panel->AttachMission(race);
    Play();
    Car("Ann", 1, 100.0f, true);
    Car("Bob", 2, 250.0f);
    Car("Cid", 3, 40.0f);
    race->OnUpdateLeaderboard();
    // Only the actor number is filled in, so the event has to find Cid's row by that number. His
    // car is not destroyed, which is why he keeps his place in the ranking.
    dt::NetPlayer cid;
    cid.actorNumber = 3;
    race->OnMatchmakerEvent(MatchmakerEventType::PLAYER_DISCONNECTED, &cid);
    panel->RefreshLeaderboard();

    const auto row = [&](std::size_t i) -> PlayerUI& { return *panel->leaderboard[i]; };
    EXPECT_EQ(row(0).name->text(), "Bob");
    EXPECT_EQ(row(1).name->text(), "Ann");
    EXPECT_EQ(row(2).name->text(), "Cid");
    EXPECT_FALSE(row(3).gameObject()->activeSelf());
    // The player's distance minus the rival's: 100 - 250 = -150 for Bob ahead, 100 - 40 = 60 for
    // Cid behind. The player's own row stays blank.
    EXPECT_EQ(row(0).distance->text(), "-150m");
    EXPECT_EQ(row(1).distance->text(), "");
    EXPECT_EQ(row(2).distance->text(), "60m");
    EXPECT_FALSE(row(0).disconnected->activeSelf());
    EXPECT_TRUE(row(2).disconnected->activeSelf()) << "cid has left the room";
    EXPECT_FLOAT_EQ(row(2).group->alpha, 0.5f);
    EXPECT_EQ(panel->lapText->text(), "1 / 2");
    // Ann's place index is 1, shown counting from one, out of three ranked cars.
    EXPECT_EQ(panel->placeText->text(), "2 / 3");
}

// --- the race car's progress

TEST_F(MultiplayerRaceTest, ARemoteDistanceThatIsNotFiniteOrIsNegativeIsIgnored) {
    // One car serves all the cases, so each starts from the last accepted distance: 120.5 survives
    // NaN, -4 and infinity, 130 replaces it, and an empty value leaves 130 standing.
    auto* car = dt::GameObject::Create("Bob's car")->AddComponent<NetworkRaceCar>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        dt::NetValue published;
        float seen;
    };
    const Case cases[] = {{dt::NetValue(120.5f), 120.5f}, {dt::NetValue(nan), 120.5f},
                          {dt::NetValue(-4.0f), 120.5f},  {dt::NetValue(inf), 120.5f},
                          {dt::NetValue(130.0f), 130.0f}, {dt::NetValue(), 130.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.published.Describe());
        dt::NetPlayer bob;
        bob.actorNumber = 2;
        bob.properties["passed_distance"] = c.published;
        car->player = PlayerHolder::With(&bob, *client);
        EXPECT_EQ(car->GetTotalPassedDistance(), c.seen);
    }
}

// Fixture with two real clients on a test server: the owner creates a room and publishes, the
// watcher joins and shows what arrives. Pump() drives both clients and the engine, so nothing
// moves unless a test pumps or waits.
class NetworkRaceCarTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(server.started());
        for (auto* c : {&owner, &watcher}) {
            *c = std::make_unique<dt::NetClient>(dt::test::FastClientOptions());
            ASSERT_TRUE((*c)->Connect(server.address(), "drivetown", "1.0"));
        }
        ASSERT_TRUE(Wait([&] { return owner->connected() && watcher->connected(); }));
        dt::RoomOptions options;
        options.maxPlayers = 2;
        ASSERT_TRUE(owner->CreateRoom(options));
        ASSERT_TRUE(Wait([&] { return owner->inRoom(); }));
        // Joining comes only after the owner is in its room; before that there might be no room to
        // find.
        ASSERT_TRUE(watcher->JoinRandomRoom({}, 0));
        // Both sides are awaited, because the owner may learn of the second player later than the
        // watcher learns that it has joined.
        ASSERT_TRUE(Wait([&] { return watcher->inRoom() && owner->room()->playerCount() == 2; }));
    }
    void TearDown() override {
        owner->Disconnect();
        watcher->Disconnect();
        Pump();
        EngineTest::TearDown();
    }
    void Pump(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            clock_ += 1.0 / 60.0;
            // Receive, then the game frame, then send: the frame sees fresh messages, and what it
            // publishes can go out in the same step.
            owner->Receive();
            watcher->Receive();
            Frames(1);
            owner->Send(clock_);
            watcher->Send(clock_);
        }
    }
    bool Wait(const std::function<bool()>& done, double seconds = 5.0) {
        return dt::test::WaitUntil(
            done, [this] { Pump(); }, seconds);
    }
    // The owner's distance as the watcher knows it, or -1 when the room, the player, the property
    // or a float value in it is absent. That keeps "nothing yet" apart from a published 0.
    float Seen() const {
        const dt::NetPlayer* p =
            watcher->room() ? watcher->room()->Player(owner->localPlayer().actorNumber) : nullptr;
        // Without a player the iterator is only a placeholder; the next line tests p first, so it
        // is never compared or read.
        const auto it = p ? p->properties.find("passed_distance") : decltype(p->properties.end()){};
        return p && it != p->properties.end() && it->second.Get<float>() ? *it->second.Get<float>() : -1.0f;
    }

    // Declared before the clients and so destroyed after them.
    dt::test::TestServer server;
    std::unique_ptr<dt::NetClient> owner, watcher;

private:
    double clock_ = 0.0;
};

TEST_F(NetworkRaceCarTest, TheOwnerPublishesAtMostEveryFifthOfASecondAndOnlyChanges) {
    // The master's scene view is its own: its car publishes.
    dt::GameObject* object = dt::GameObject::Create("Own car");
    // Inactive until passedDistance is set, so that the first value the car can publish is already
    // the negative one.
    object->SetActive(false);
    object->AddComponent<dt::NetworkView>(40, owner.get());
    auto* car = object->AddComponent<NetworkRaceCar>();
    car->passedDistance = -3.0f;  // behind the first waypoint on the grid
    object->SetActive(true);
    ASSERT_TRUE(car->IsOwn());
    ASSERT_TRUE(Wait([&] { return Seen() == 0.0f; })) << "published as 0, which the server takes";

    // Still: nothing more to tell.
    const int still = car->publishedUpdates;
    Pump(120);
    EXPECT_EQ(car->publishedUpdates, still);

    // Moving every frame for two seconds: about ten updates, never more than one a fifth of a second.
    const int before = car->publishedUpdates;
    for (int i = 0; i < 120; ++i) {
        car->passedDistance += 0.5f;
        Pump();
    }
    const int updates = car->publishedUpdates - before;
    // 120 frames of 1/60 s are two seconds, and at one update per 0.2 s that makes ten; one either
    // way allows for where in the interval the movement starts.
    EXPECT_GE(updates, 9);
    EXPECT_LE(updates, 11);
    // The car went 60 m, from -3 to 57. It stands still now, but waiting keeps pumping, so a last
    // change held back by the interval can still arrive.
    ASSERT_TRUE(Wait([&] { return std::abs(Seen() - car->passedDistance) <= 5.0f; }));
    EXPECT_EQ(server.Count("refused"), 0);
}

}  // namespace
