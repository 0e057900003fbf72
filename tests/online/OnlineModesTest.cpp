// The online modes: the shared start of online missions (spawn points, the
// countdown when the master leaves) against a room server on loopback, and
// the free-ride chat's cleaning, flood control, list and badge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/state/GameState.h"
#include "online/Matchmaker.h"
#include "online/car/NetworkUtility.h"
#include "online/modes/OnlineFreeRide.h"
#include "online/modes/OnlineFreeRideUI.h"
#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/online/MatchmakingFixture.h"
#include "tests/platform/net/NetTestSupport.h"

namespace {

using namespace online_test;

// Each racer's mission object gets a NetworkView with this id on its own client, so the copies of
// the mission share one id across all clients.
constexpr std::int32_t kMissionView = 7;

// An online mission that starts the countdown once its room is full (as the
// online race does) and records where its car would go.
class CountdownMission : public OnlineMission {
public:
    using OnlineMission::OnlineMission;
    // One entry per CreateNetworkPlayer call. A size of 1 therefore means that this client has
    // received the countdown, and received it once.
    std::vector<int> spawnsAtCreation;
    void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) override {
        OnlineMission::OnMatchmakerEvent(e, arg);
        // The base class has handled the event by now. A mission that has not been started takes
        // no part in filling the room.
        if (!Started()) return;
        const dt::NetRoom* room = netClient().room();
        if (e == MatchmakerEventType::PLAYER_CONNECTED && room && netClient().isMasterClient() &&
            room->playerCount() == room->maxPlayers) {
            // The room is closed before the countdown is announced, so that nobody can join a race
            // that is already starting.
            netClient().CloseRoom();
            SendToAll("StartCountDown");
        }
    }
    void CreateNetworkPlayer() override { spawnsAtCreation.push_back(DecideSpawnIndex()); }
    // The spawn index is decided before the base class begins its countdown, while the players who
    // filled the room are still in it.
    void StartCountDown() override {
        CreateNetworkPlayer();
        OnlineMission::StartCountDown();
    }
    void OnReward() override {}
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

// The client is owned here, while the mission belongs to its GameObject and is only pointed to.
// The mission and its NetworkView hold the client's raw pointer, so the client has to stay at one
// address for as long as they use it.
struct Racer {
    std::unique_ptr<dt::NetClient> client;
    CountdownMission* mission = nullptr;
};

class OnlineMissionTest : public dt::test::EngineTest {
protected:
    // The server must be running before its address is read. A fatal failure here keeps the test
    // body from running.
    void SetUp() override {
        EngineTest::SetUp();
        dt::Prefs::Reset();
        ASSERT_TRUE(server.started());
        Matchmaker::Settings().address = server.address();
    }
    // The pump between disconnecting and clearing gives each client one more Receive, frame and
    // Send while it still exists. The matchmaker's settings are shared by the whole process, so
    // they are reset to keep this server's address out of the next test.
    void TearDown() override {
        for (auto& r : racers) r->client->Disconnect();
        Pump();
        racers.clear();
        Matchmaker::Settings() = {};
        EngineTest::TearDown();
    }
    // Builds the client, the view and the mission, fills in the mission's fields, and only then
    // starts it. It does not wait for a room: joining goes on during later pumps, so callers
    // follow it with Wait. Start("Ann", 3) makes the objects "Ann spawn 0" to "Ann spawn 2".
    Racer& Start(const std::string& name, int spawnPoints) {
        auto racer = std::make_unique<Racer>();
        racer->client = std::make_unique<dt::NetClient>(dt::test::FastClientOptions());
        racer->client->SetNickname(name);
        dt::GameObject* object = dt::GameObject::Create(name);
        object->AddComponent<dt::NetworkView>(kMissionView, racer->client.get());
        auto* mission = object->AddComponent<CountdownMission>(racer->client.get());
        mission->missionID = "race_test";
        mission->showAlways = true;
        for (int i = 0; i < spawnPoints; ++i)
            mission->spawn.emplace_back(dt::GameObject::Create(name + " spawn " + std::to_string(i)));
        racer->mission = mission;
        // The local pointer is empty after this move, which is why the return value comes from the
        // list.
        racers.push_back(std::move(racer));
        mission->StartMission();
        return *racers.back();
    }
    // Each pump: what arrived, a tenth of a second of game time, what is to send.
    void Pump() {
        // All clients receive before the shared frame runs, so no mission is a frame behind the
        // others. Sending last lets out in the same pump whatever that frame queued. The clock
        // handed to Send advances by the pump, not by real time.
        clock_ += 0.1;
        for (auto& r : racers) r->client->Receive();
        Frames(1, 0.1f);
        for (auto& r : racers) r->client->Send(clock_);
    }
    // Pumps until the condition holds or the time runs out, and returns whether it held. Without
    // these pumps nothing would arrive or be sent.
    bool Wait(const std::function<bool()>& done, double seconds = 8.0) {
        return dt::test::WaitUntil(
            done, [this] { Pump(); }, seconds);
    }

    // Declared before the racers, so it is destroyed after them. Each test has a fixture of its
    // own, and with it a fresh server.
    dt::test::TestServer server{MatchmakingConfig()};
    // Holds pointers rather than Racer values because the tests keep the references returned by
    // Start while more racers are added. Growing the list moves the pointers, not the racers.
    std::vector<std::unique_ptr<Racer>> racers;

private:
    double clock_ = 0.0;
};

TEST_F(OnlineMissionTest, EachCarHasASpawnPointOfItsOwnWhenMadeOnEntry) {
    Racer& one = Start("Ann", 3);
    // Waiting for each entry before the next start fixes the order Ann, Bob, Cid, on which the
    // expected indices 0, 1 and 2 depend. Started together, they could enter in any order.
    ASSERT_TRUE(Wait([&] { return one.client->inRoom(); }));
    Racer& two = Start("Bob", 3);
    ASSERT_TRUE(Wait([&] { return two.client->inRoom(); }));
    Racer& three = Start("Cid", 3);
    // Cid fills the room, which sets off the countdown. Each client gets the message in its own
    // time, so all three are waited for.
    ASSERT_TRUE(Wait([&] {
        return one.mission->spawnsAtCreation.size() == 1 && two.mission->spawnsAtCreation.size() == 1 &&
               three.mission->spawnsAtCreation.size() == 1;
    }));
    EXPECT_EQ(one.mission->spawnsAtCreation[0], 0);
    EXPECT_EQ(two.mission->spawnsAtCreation[0], 1);
    EXPECT_EQ(three.mission->spawnsAtCreation[0], 2);
}

TEST_F(OnlineMissionTest, WhenTheMasterLeavesDuringTheCountdownEveryoneStillStarts) {
    Racer& one = Start("Ann", 3);
    // Ann has to be in the room before the others start, so that she is its master. Bob and Cid
    // may then enter in either order.
    ASSERT_TRUE(Wait([&] { return one.client->inRoom(); }));
    Racer& two = Start("Bob", 3);
    Racer& three = Start("Cid", 3);
    ASSERT_TRUE(Wait([&] {
        return two.mission->CurrentStage == Mission::Stage::COUNTDOWN &&
               three.mission->CurrentStage == Mission::Stage::COUNTDOWN;
    }));
    ASSERT_TRUE(one.client->isMasterClient());
    // This leaves the countdown without the client that started it. The two who remain must still
    // reach PLAYING by themselves.
    one.client->Disconnect();
    ASSERT_TRUE(Wait([&] {
        return two.mission->CurrentStage == Mission::Stage::PLAYING &&
               three.mission->CurrentStage == Mission::Stage::PLAYING;
    }));
    EXPECT_FALSE(two.mission->LookingForGame());
}

// --- the chat

class ChatTest : public dt::test::EngineTest {
protected:
    // Builds eight rows, each with a name, a message and an avatar, and hands them to the chat in
    // order, so rows[0] is the top of the list. The rows are children of the screen object.
    void SetUp() override {
        EngineTest::SetUp();
        dt::GameObject* screen = dt::GameObject::Create("Free ride screen");
        for (int i = 0; i < 8; ++i) {
            dt::GameObject* row = dt::GameObject::Create("Row " + std::to_string(i), screen->transform());
            auto* holder = row->AddComponent<ChatMessageHolder>();
            holder->name = row->AddComponent<dt::Text>();
            dt::GameObject* text = dt::GameObject::Create("Message", row->transform());
            holder->message = text->AddComponent<dt::Text>();
            holder->avatar = dt::GameObject::Create("Avatar", row->transform())->AddComponent<dt::Image>();
            rows.push_back(holder);
        }
        ui = screen->AddComponent<OnlineFreeRideUI>();
        for (ChatMessageHolder* row : rows) ui->chatHolder.emplace_back(row);
        ui->newMessagesText = screen->AddComponent<dt::Text>();
        // The chat reads the fixture's time through this function, so a test moves time by setting
        // now and never has to sleep.
        ui->clock = [this] { return now; };
        ana.actorNumber = 2;
        ana.nickname = "Ana";
        // The property carries markup, so a row that shows a plain "Ana" has had it cleaned.
        ana.properties["nickname"] = dt::NetValue("<i>Ana</i>");
    }
    // Reports whether the chat took the message. Below fifty entries the list must grow. At fifty
    // it stays the same size, so the newest text is compared instead: a 51st message, "message
    // 51", has to be the last entry. For that case the text must be one that cleaning leaves
    // unchanged and must differ from the entry before it.
    bool Say(const std::string& text, double at, dt::NetPlayer& from) {
        now = at;
        const std::size_t before = ui->chatMessages.size();
        ui->Chat(text, from.actorNumber, {from.actorNumber, &from, nullptr});
        return ui->chatMessages.size() > before || (before == 50 && ui->chatMessages.back().text == text);
    }

    OnlineFreeRideUI* ui = nullptr;
    std::vector<ChatMessageHolder*> rows;
    double now = 100.0;
    dt::NetPlayer ana;
};

TEST_F(ChatTest, FloodControlRefusesBurstsRepeatsAndMutesPersistentSenders) {
    // Five in ten seconds pass; the sixth is refused and counts as a violation.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Say("hello " + std::to_string(i), 100.0 + i, ana)) << i;
    // The accepted messages from 100 to 104 are all still less than ten seconds old.
    EXPECT_FALSE(Say("hello 5", 105.0, ana));
    EXPECT_EQ(ui->senderChatStates[2].violations, 1);
    // Two more violations, each within ten seconds of the previous: muted for a minute.
    EXPECT_FALSE(Say("again", 105.5, ana));
    EXPECT_FALSE(Say("once more", 106.0, ana));
    // The third violation came at 106.0, and sixty seconds later is 166.0.
    EXPECT_EQ(ui->senderChatStates[2].mutedUntil, 166.0);
    EXPECT_FALSE(Say("let me talk", 130.0, ana)) << "muted";
    EXPECT_TRUE(Say("back", 166.5, ana)) << "the mute has expired";
    // The slate is clean after the mute. If the three old violations still counted, the next slip
    // would mute the sender again.
    EXPECT_EQ(ui->senderChatStates[2].violations, 0);

    // The same text within five seconds is refused; after five it passes.
    dt::NetPlayer bo;
    bo.actorNumber = 3;
    EXPECT_TRUE(Say("gg", 200.0, bo));
    EXPECT_FALSE(Say("gg", 203.0, bo));
    // This is 5.5 seconds after the accepted "gg" but only 2.5 after the refused one, so a refused
    // repeat does not restart the five seconds.
    EXPECT_TRUE(Say("gg", 205.5, bo));
    EXPECT_FALSE(Say("quick", 206.0, bo)) << "half a second after the last";
    // Another sender is counted apart.
    EXPECT_TRUE(Say("hi", 205.6, ana));
}

TEST_F(ChatTest, ForgedNoisyAndEmptyMessagesAreNotShown) {
    dt::NetPlayer mallory;
    mallory.actorNumber = 4;
    now = 10.0;
    // The message claims to come from actor 2 while the sender is actor 4. Chat is called directly
    // here because Say passes the same actor number in both places.
    ui->Chat("I am Ana", 2, {4, &mallory, nullptr});
    ui->Chat("no sender", 2, {2, nullptr, nullptr});
    // The attempts are ten seconds apart, so it is the content that gets them refused and not the
    // flood control.
    EXPECT_FALSE(Say("<b></b>", 20.0, ana)) << "only markup cleans to nothing";
    EXPECT_FALSE(Say(std::string(1025, 'a'), 30.0, ana)) << "over-long";
    EXPECT_FALSE(Say(std::string(25, '!'), 40.0, ana)) << "a run of noise";
    // Also covers the two direct calls above, whose outcome was not checked at the time.
    EXPECT_TRUE(ui->chatMessages.empty());

    EXPECT_TRUE(Say("<color=red>hi</color> there", 50.0, ana));
    EXPECT_EQ(rows[0]->message->text(), "hi there");
    EXPECT_EQ(rows[0]->name->text(), "Ana") << "the nickname property, sanitized";
    // With rich text off, any tag that got past the cleaning would appear as plain characters
    // instead of styling the row.
    EXPECT_FALSE(rows[0]->message->richText);
    EXPECT_EQ(rows[0]->avatar->sprite.name, "") << "no avatars in a scene without the utility";

    // With the scene's utility the rows' avatars come from it.
    auto* utility = dt::GameObject::Create("Network utility")->AddComponent<NetworkUtility>();
    utility->imagePlaceholder.name = "someone";
    EXPECT_TRUE(Say("and again", 60.0, ana));
    // The first row was filled before the utility existed, so a new message must refresh the older
    // rows too.
    EXPECT_EQ(rows[0]->avatar->sprite.name, "someone");
    EXPECT_EQ(rows[1]->avatar->sprite.name, "someone");
}

TEST_F(ChatTest, TheListKeepsFiftyAndTheRowsShowTheNewest) {
    // At 2.5 seconds apart, no ten-second span holds more than the five messages that flood
    // control allows.
    for (int i = 1; i <= 51; ++i) ASSERT_TRUE(Say("message " + std::to_string(i), i * 2.5, ana)) << i;
    ASSERT_EQ(ui->chatMessages.size(), 50u);
    // The 51st message pushed out the first, leaving 2 to 51.
    EXPECT_EQ(ui->chatMessages.front().text, "message 2");
    // The newest eight of these are 44 to 51, oldest on top: row 0 shows "message 44" and row 7
    // "message 51".
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r]->message->text(), "message " + std::to_string(44 + r)) << r;
}

TEST_F(ChatTest, TheBadgeCountsUnreadMessagesUpToNinetyNinePlus) {
    for (int i = 0; i < 150; ++i) {
        dt::NetPlayer p;
        p.actorNumber = 10 + i;  // many senders, so flood control lets each through
        Say("hi from " + std::to_string(i), 1.0, p);
    }
    // The count stops at 100, the first value shown as "99+", although 150 messages came in. It is
    // separate from the list, which holds at most fifty.
    EXPECT_EQ(ui->newMessages, 100);
    EXPECT_EQ(ui->newMessagesText->text(), "99+");
    ui->ShowChat();
    EXPECT_EQ(ui->newMessages, 0);
    EXPECT_EQ(ui->newMessagesText->text(), "0");
    // Rows without a message are off.
    ui->ClearChat();
    // The row is switched off as a whole object, so its name and avatar go along with the text.
    EXPECT_FALSE(rows[0]->gameObject()->activeSelf());
}

// --- the players label and the nickname dialog

TEST_F(OnlineMissionTest, ThePlayersLabelShowsTheRoomOrADash) {
    auto* label = dt::GameObject::Create("Players")->AddComponent<dt::Text>();
    auto* players = label->gameObject()->AddComponent<NetworkPlayersText>();
    players->label = label;
    // There are no racers in this test, so the pump only runs a frame, in which the label gets its
    // text.
    Pump();
    EXPECT_EQ(label->text(), "-") << "not connected";

    // The shared client makes a room for ten; two more players join it.
    dt::NetClient& shared = dt::NetClient::Shared();
    // The shared client outlives single tests, so it is reset before use and again at the end.
    shared.ResetForTests();
    ASSERT_TRUE(shared.Connect(server.address(), "drivetown", "1.0"));
    // The fixture's Pump does not know the shared client, so it is served here first. The frame
    // inside Pump then comes after Receive, and the label already reflects what has just arrived.
    const auto pumpShared = [&] {
        shared.Receive();
        shared.Send(dt::Time::unscaledTime() + 100.0);
        Pump();
    };
    ASSERT_TRUE(dt::test::WaitUntil([&] { return shared.connected(); }, pumpShared));
    dt::RoomOptions room;
    room.maxPlayers = 10;
    ASSERT_TRUE(shared.CreateRoom(room));
    ASSERT_TRUE(dt::test::WaitUntil([&] { return shared.inRoom(); }, pumpShared));
    EXPECT_EQ(label->text(), "1 / 10");
    std::vector<std::unique_ptr<dt::NetClient>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(std::make_unique<dt::NetClient>(dt::test::FastClientOptions()));
        dt::NetClient& c = *others.back();
        ASSERT_TRUE(c.Connect(server.address(), "drivetown", "1.0"));
        ASSERT_TRUE(dt::test::WaitUntil(
            [&] {
                // These clients are not among the racers, so no pump reaches them. The condition
                // calls Receive itself to let them make progress.
                c.Receive();
                return c.connected();
            },
            pumpShared));
        // The server belongs to this test alone, so the shared client's room is the only one there
        // is to join.
        ASSERT_TRUE(c.JoinRandomRoom({}, 0));
        ASSERT_TRUE(dt::test::WaitUntil(
            [&] {
                c.Receive();
                return c.inRoom();
            },
            pumpShared));
    }
    ASSERT_TRUE(dt::test::WaitUntil([&] { return label->text() == "3 / 10"; }, pumpShared));
    // The revision tells a rewrite with the same text from no rewrite at all, which comparing the
    // text could not.
    const std::uint64_t revision = label->revision();
    pumpShared();
    EXPECT_EQ(label->revision(), revision) << "rewritten only when it changes";
    for (auto& c : others) c->Disconnect();
    shared.ResetForTests();
    Pump();
    EXPECT_EQ(label->text(), "-");
}

TEST_F(OnlineMissionTest, TheNicknameDialogStoresTheNameAndStartsTheMission) {
    dt::NetClient client(dt::test::FastClientOptions());
    dt::GameObject* object = dt::GameObject::Create("Unstarted");
    object->AddComponent<dt::NetworkView>(kMissionView, &client);
    auto* unstarted = object->AddComponent<CountdownMission>(&client);
    unstarted->missionID = "race_other";
    unstarted->showAlways = true;
    auto* panel = dt::GameObject::Create("Panel")->AddComponent<MissionUI>();
    // The dialog is given only the panel, so this link is how EnterNickname gets to the mission it
    // starts.
    panel->AttachMission(unstarted);
    dt::GameObject* dialogObject = dt::GameObject::Create("Dialog");
    auto* dialog = dialogObject->AddComponent<EnterNicknameDialog>();
    dialog->ui = panel;
    dialog->nicknameField = dialogObject->AddComponent<dt::InputField>();
    // The tags go, the outer spaces are trimmed and each inner run of spaces becomes one, which
    // leaves "Zed the driver".
    dialog->nicknameField->SetText("  <b>Zed</b>   the   driver  ");
    dialog->EnterNickname();
    EXPECT_EQ(GameState::Nickname(), "Zed the driver");
    EXPECT_TRUE(unstarted->Started());
    client.Disconnect();
}

// The online settings' server: stored and used when it is an address, forgotten
// when empty, refused (nothing stored, the mission not started) otherwise.
TEST_F(OnlineMissionTest, TheOnlineSettingsStoreTheServerOnlyWhenItIsAnAddress) {
    struct Address {
        const char* text;
        bool valid;
    };
    // The port may be left out, but if given it must be a whole number from 1 to 65535, hence the
    // cases on both sides of each limit. An empty host, a space and a bracketed IPv6 address are
    // refused.
    for (const Address a :
         {Address{"play.example.org:7777", true}, Address{"10.0.0.5", true}, Address{"host:65535", true},
          Address{"host:0", false}, Address{"host:65536", false}, Address{":7777", false},
          Address{"host:", false}, Address{"a b:7777", false}, Address{"host:77x", false},
          Address{"[::1]:7777", false}})
        EXPECT_EQ(EnterNicknameDialog::IsServerAddress(a.text), a.valid) << a.text;

    // Kept to show that a refused entry leaves the live address alone, and to put it back at the
    // end.
    const std::string before = Matchmaker::Settings().address;
    auto* panel = dt::GameObject::Create("Panel")->AddComponent<MissionUI>();
    dt::GameObject* dialogObject = dt::GameObject::Create("Dialog");
    auto* dialog = dialogObject->AddComponent<EnterNicknameDialog>();
    // No mission is attached to this panel, so EnterNickname is tried here for its handling of the
    // server alone.
    dialog->ui = panel;
    dialog->serverField =
        dt::GameObject::Create("Server", dialogObject->transform())->AddComponent<dt::InputField>();
    dialog->serverInvalid = dt::GameObject::Create("Invalid", dialogObject->transform());
    dialog->serverInvalid->SetActive(false);

    dt::Prefs::SetString(EnterNicknameDialog::SERVER_KEY, "stored.example.org:7000");
    // The dialog was already active when the key was stored. Switching it off and on makes it run
    // its enabling step again, which is where the field is filled from the stored value.
    dialogObject->SetActive(false);
    dialogObject->SetActive(true);
    EXPECT_EQ(dialog->serverField->text(), "stored.example.org:7000") << "shows the stored server";

    {
        dt::LogCapture log;
        dialog->serverField->SetText("not a server!");
        dialog->EnterNickname();
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(dt::Prefs::GetString(EnterNicknameDialog::SERVER_KEY), "stored.example.org:7000");
        EXPECT_TRUE(dialog->serverInvalid->activeSelf());
        // A refusal changes neither the stored server nor the one in use. It only shows the notice
        // and logs one line.
        EXPECT_EQ(Matchmaker::Settings().address, before);
    }
    dialog->serverField->SetText("play.example.org:7777");
    dialog->EnterNickname();
    EXPECT_EQ(dt::Prefs::GetString(EnterNicknameDialog::SERVER_KEY), "play.example.org:7777");
    EXPECT_EQ(Matchmaker::Settings().address, "play.example.org:7777");
    // Empty is a valid entry here, unlike text that is no address: it clears the stored server.
    dialog->serverField->SetText("");
    dialog->EnterNickname();
    EXPECT_EQ(dt::Prefs::GetString(EnterNicknameDialog::SERVER_KEY), "");
    Matchmaker::Settings().address = before;
}

}  // namespace
