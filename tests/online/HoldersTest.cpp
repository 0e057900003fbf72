// The property formats of rooms and players, between real clients where the
// server carries them and on detached records where it would refuse them.
#include <cmath>
#include <limits>

#include "online/Matchmaker.h"
#include "online/PlayerHolder.h"
#include "online/RoomHolder.h"
#include "tests/online/MatchmakingFixture.h"
#include "tuning/TuningState.h"

using namespace drivetown;

namespace online_test {
namespace {

using dt::NetValue;

// The record belongs to no client or room, so its properties reach the holder exactly as written,
// wrong types and lengths included. Holders take a pointer to it, so callers keep the result in a
// local for as long as they use the holder.
dt::NetPlayer Detached(dt::NetProperties properties) {
    dt::NetPlayer player;
    player.actorNumber = 9;
    player.properties = std::move(properties);
    return player;
}

TEST(MatchmakerTest, RoomOptionsAndLobby) {
    const dt::RoomOptions options = Matchmaker::GenerateRoomOptions(RoomType::TIME_TRIAL, "mission_7", 6);
    EXPECT_EQ(options.maxPlayers, 6);
    EXPECT_EQ(options.lobbyKeys, (std::vector<std::string>{"room_type", "room_map"}));
    ASSERT_EQ(options.customProperties.size(), 2u);
    // The type travels as a number: TIME_TRIAL is 5 here and GENERIC is 6 in the read rules below.
    // Renumbering RoomType therefore changes what clients tell each other.
    EXPECT_EQ(options.customProperties.at("room_type"), NetValue(std::int32_t{5}));
    EXPECT_EQ(options.customProperties.at("room_map"), NetValue("mission_7"));
    EXPECT_EQ(Matchmaker::Lobby(), (dt::NetLobby{"", 3}));
}

// A remote player's properties may hold anything, so each bad value falls back to its own default
// and none fails the read. All five records must give the same result: the name "Player", empty
// texts and a distance of 0.
TEST(PlayerHolderTest, MalformedPropertiesReadAsDefaults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One character over the limit: 257 is refused here, while 256 is accepted further down.
    const std::string longText(257, 'x');
    // The wrong types are not converted: the integer 12 does not become a distance of 12.
    // "<b></b>" is acceptable text, but nothing is left once its tags are removed, so it too ends
    // as "Player"; "\xff" is not valid UTF-8.
    const dt::NetPlayer cases[] = {
        Detached({}),
        Detached({{"nickname", NetValue(std::int32_t{5})},
                  {"player_car", NetValue(longText)},
                  {"gp_id", NetValue(true)},
                  {"passed_distance", NetValue(-3.0f)}}),
        Detached({{"nickname", NetValue(longText)}, {"passed_distance", NetValue(nan)}}),
        Detached({{"nickname", NetValue("<b></b>")}, {"passed_distance", NetValue(inf)}}),
        Detached({{"nickname", NetValue("\xff")}, {"passed_distance", NetValue(std::int32_t{12})}}),
    };
    for (const dt::NetPlayer& player : cases) {
        const PlayerHolder holder = PlayerHolder::With(&player);
        EXPECT_EQ(holder.Nickname(), "Player");
        EXPECT_EQ(holder.Car(), "");
        EXPECT_EQ(holder.GamesServiceID(), "");
        EXPECT_EQ(holder.PassedDistance(), 0.0f);
        EXPECT_EQ(holder.GetTuningState(), "");
    }
    // Two separate limits apply to the name. 256 characters pass the length check on reading, and
    // the result is then cut to 24.
    const dt::NetPlayer good = Detached({{"nickname", NetValue(std::string(256, 'n'))},
                                         {"player_car", NetValue("sedan")},
                                         {"passed_distance", NetValue(120.5f)}});
    const PlayerHolder holder = PlayerHolder::With(&good);
    EXPECT_EQ(holder.Nickname(), std::string(24, 'n'));  // accepted, then sanitized
    EXPECT_EQ(holder.Car(), "sedan");
    EXPECT_EQ(holder.PassedDistance(), 120.5f);
    // With() staged what it read.
    EXPECT_EQ(holder.carId, "sedan");
    EXPECT_EQ(holder.passedDistance, 120.5f);
}

// Pieces are read by number from part0 on. The integer in part2 ends the reading, so "ef" in part3
// is not added even though it is text.
TEST(PlayerHolderTest, TheTuningTextIsJoinedUpToTheFirstPieceThatIsNotText) {
    const dt::NetPlayer player = Detached({{"tuning_state_part0", NetValue("ab")},
                                           {"tuning_state_part1", NetValue("cd")},
                                           {"tuning_state_part2", NetValue(std::int32_t{3})},
                                           {"tuning_state_part3", NetValue("ef")}});
    EXPECT_EQ(PlayerHolder::With(&player).GetTuningState(), "abcd");
}

TEST(PlayerHolderTest, GeneratedPropertiesAreSanitizedAndPublishable) {
    // A holder without a player still works as a place to stage values, which GenerateProperties
    // then turns into a property set.
    PlayerHolder holder = PlayerHolder::With(nullptr);
    holder.SetCar("pickup");
    // Writing the field directly goes round SetNickname, so the cleaning checked below must happen
    // in GenerateProperties: the tags go, then the outer spaces, leaving "Ace".
    holder.nickname = "  <i>Ace</i>  ";
    holder.SetPassedDistance(std::numeric_limits<float>::quiet_NaN());
    // A slice holds at most 255 characters, so 300 become 255 in part0 and 45 in part1.
    holder.SetTuningState(std::string(300, 't'));
    const dt::NetProperties p = holder.GenerateProperties();
    EXPECT_EQ(p.at("player_car"), NetValue("pickup"));
    EXPECT_EQ(p.at("nickname"), NetValue("Ace"));
    EXPECT_TRUE(p.at("gp_id").isNull());  // not signed in: absent
    EXPECT_EQ(p.at("passed_distance"), NetValue(0.0f));
    EXPECT_EQ(p.at("tuning_state_part0"), NetValue(std::string(255, 't')));
    EXPECT_EQ(p.at("tuning_state_part1"), NetValue(std::string(45, 't')));
    // Car, nickname, gp_id, distance and two tuning slices make six. The null gp_id still counts
    // as an entry.
    EXPECT_EQ(p.size(), 6u);
    EXPECT_EQ(dt::net::CheckPlayerProperties(p), "");

    // The setter cleans at once, so the staged field already holds the default name before
    // anything is generated.
    holder.SetNickname("<b></b>");
    EXPECT_EQ(holder.nickname, "Player");
    // Signed in: the others learn that much, never the account id.
    holder.SetGamesServiceID("g123");
    const dt::NetProperties signedIn = holder.GenerateProperties();
    EXPECT_EQ(signedIn.at("gp_id"), NetValue("signed_in"));
    // Looking at every value, not just gp_id, also catches the id if it slips out under another
    // key.
    for (const auto& [key, value] : signedIn) EXPECT_FALSE(value == NetValue("g123")) << key;
}

TEST(RoomHolderTest, ReadRules) {
    // An empty optional stands for a property the room does not have; the loop hands it to
    // ReadRoomType as a null pointer.
    struct Case {
        std::optional<NetValue> value;
        RoomType type;
    };
    // Both integer widths are accepted for 6, but 0, 7 and -1 read as UNDEFINED. A float or a text
    // is refused even when it spells a valid number.
    const Case types[] = {{std::nullopt, RoomType::UNDEFINED},
                          {NetValue(std::int32_t{6}), RoomType::GENERIC},
                          {NetValue(std::uint8_t{6}), RoomType::GENERIC},
                          {NetValue(std::int32_t{0}), RoomType::UNDEFINED},
                          {NetValue(std::int32_t{7}), RoomType::UNDEFINED},
                          {NetValue(std::int32_t{-1}), RoomType::UNDEFINED},
                          {NetValue(std::uint8_t{7}), RoomType::UNDEFINED},
                          {NetValue(6.0f), RoomType::UNDEFINED},
                          {NetValue("6"), RoomType::UNDEFINED}};
    for (const Case& c : types) EXPECT_EQ(RoomHolder::ReadRoomType(c.value ? &*c.value : nullptr), c.type);

    const NetValue longMap(std::string(257, 'm')), fullMap(std::string(256, 'm')), number(std::int32_t{1});
    EXPECT_EQ(RoomHolder::ReadMap(nullptr), "map_undefined");
    EXPECT_EQ(RoomHolder::ReadMap(&longMap), "map_undefined");
    EXPECT_EQ(RoomHolder::ReadMap(&number), "map_undefined");
    EXPECT_EQ(RoomHolder::ReadMap(&fullMap), std::string(256, 'm'));
    // A holder without a room can still be asked: it is not full and has no properties, so callers
    // need no null check first.
    EXPECT_FALSE(RoomHolder::With(nullptr).Full());
    EXPECT_EQ(RoomHolder::With(nullptr).TryGetProperty("room_type"), nullptr);
}

// --- through the server

TEST_F(MatchmakingTest, TuningSlicesReachTheOthersAndShorterTextsClearOldSlices) {
    Peer& a = EnterRoom("Ann");
    Peer& b = EnterRoom("Ben");
    // Ann is looked up again on each call, so a polling Wait sees the newest properties that have
    // reached Ben.
    const auto annSeenByBen = [&] {
        return PlayerHolder::With(b.net().room()->Player(a.net().localActorNumber()), b.net());
    };

    TuningState state;
    state.Wheel = 3;
    state.Number = std::string(16, 'Q');
    std::string longText = state.Serialize();
    // The padding brings the text to exactly 600 characters: the key and quotes around it take 10,
    // which is why 10 is subtracted. That gives slices of 255, 255 and 90, so part2 exists. The
    // state's own text must stay below 590, or the unsigned subtraction wraps.
    longText.insert(1, R"("Note":")" + std::string(600 - longText.size() - 10, 'n') + R"(",)");
    ASSERT_EQ(longText.size(), 600u);

    PlayerHolder mine = Matchmaker::Player(a.net());
    mine.SetCar("sedan");
    mine.SetNickname("Ann the Fast");
    mine.SetTuningState(longText);
    mine.Save();
    ASSERT_TRUE(Wait([&] { return annSeenByBen().GetTuningState() == longText; }));
    const PlayerHolder seen = annSeenByBen();
    EXPECT_EQ(seen.Car(), "sedan");
    EXPECT_EQ(seen.Nickname(), "Ann the Fast");
    // The added Note entry must not disturb parsing: the state read back equals the one without
    // it.
    EXPECT_EQ(TuningState::Create(seen.TuningState()), state);
    EXPECT_TRUE(seen.Player()->properties.contains("tuning_state_part2"));

    const std::string shortText = state.Serialize();  // two slices
    mine.SetTuningState(shortText);
    mine.Save();
    ASSERT_TRUE(Wait([&] { return annSeenByBen().GetTuningState() == shortText; }));
    // Save has to remove the old third slice. Readers join slices until one is not text, so a
    // leftover part2 would be appended to the new, shorter text.
    EXPECT_FALSE(annSeenByBen().Player()->properties.contains("tuning_state_part2"));
    EXPECT_FALSE(a.net().localPlayer().properties.contains("tuning_state_part2"));
    // The spawn index is not the holder's: it stays.
    EXPECT_EQ(a.Spawn(), 0);
}

TEST_F(MatchmakingTest, HoldersFollowTheLivePlayerAndRememberOneWhoLeft) {
    Peer& a = EnterRoom("Ann");
    Peer& b = EnterRoom("Ben");
    const dt::NetPlayer* ben = a.net().room()->Player(b.net().localActorNumber());
    ASSERT_NE(ben, nullptr);
    const PlayerHolder holder = PlayerHolder::With(ben, a.net());
    // The number is copied while Ben is still in the room, because his record there need not
    // outlive his leaving.
    const std::int32_t benActor = ben->actorNumber;

    // Ben publishes through his client, not through a holder. The holder made earlier must still
    // show the change, so it reads the live record and not the values it staged.
    b.net().SetLocalPlayerProperties({{"passed_distance", NetValue(42.0f)}, {"nickname", NetValue("Benny")}});
    ASSERT_TRUE(Wait([&] { return holder.PassedDistance() == 42.0f; }));
    EXPECT_EQ(holder.Nickname(), "Benny");

    // A remote holder cannot publish for the other player.
    PlayerHolder forged = holder;
    forged.SetNickname("Forged");
    forged.Save();
    // Nothing signals that an update was not sent, so the test allows time for a forged one to
    // arrive before it looks at Ben's own client.
    Settle();
    EXPECT_EQ(PlayerHolder::With(&b.net().localPlayer(), b.net()).Nickname(), "Benny");

    b.net().LeaveRoom();
    ASSERT_TRUE(Wait([&] { return a.net().room()->playerCount() == 1; }));
    EXPECT_EQ(holder.Player()->actorNumber, benActor);
    EXPECT_EQ(holder.Nickname(), "Player");  // as wrapped: no nickname property yet
}

TEST_F(MatchmakingTest, RoomHolderReadsTheLiveRoomAndTheMasterSavesIt) {
    // With two places, Ben's entry fills the room, which is what Full() reports below.
    Peer& a = EnterRoom("Ann", RoomType::GENERIC, "race_1", 2);
    Peer& b = EnterRoom("Ben", RoomType::GENERIC, "race_1", 2);
    std::optional<RoomHolder> seenByBen = Matchmaker::Room(b.net());
    ASSERT_TRUE(seenByBen);
    EXPECT_EQ(seenByBen->Type(), RoomType::GENERIC);
    EXPECT_EQ(seenByBen->Map(), "race_1");
    EXPECT_TRUE(seenByBen->Full());
    EXPECT_NE(seenByBen->ToString().find("GENERIC"), std::string::npos);

    RoomHolder mine = *Matchmaker::Room(a.net());
    mine.SetType(RoomType::LAP_RACE);
    mine.SetMap("race_9");
    mine.Save();
    // Only the map is waited for, and the type is checked right after, so Save must send both in
    // one update.
    ASSERT_TRUE(Wait([&] { return seenByBen->Map() == "race_9"; }));
    EXPECT_EQ(seenByBen->Type(), RoomType::LAP_RACE);

    // These writes bypass RoomHolder. The server passes on the out-of-range 7, so the reader has
    // to turn it into UNDEFINED.
    a.net().SetRoomProperties({{"room_type", NetValue(std::int32_t{7})}});
    ASSERT_TRUE(Wait([&] { return seenByBen->Type() == RoomType::UNDEFINED; }));
    a.net().SetRoomProperties({{"room_type", NetValue(std::uint8_t{6})}});
    ASSERT_TRUE(Wait([&] { return seenByBen->Type() == RoomType::GENERIC; }));
}

}  // namespace
}  // namespace online_test
