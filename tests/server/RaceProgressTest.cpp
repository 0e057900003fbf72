// The online race's progress on the server: a "passed_distance" that no car
// can have (negative; not a number and infinite ones never decode) is refused
// with an error and a log line and reaches nobody; honest distances, in the
// same room at the same time, go through.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "server/RaceProgress.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerHarness.h"

namespace dt::test {
namespace {

using namespace dt::net;

TEST(RaceProgressTest, OnlyFiniteDistancesOfZeroOrMorePass) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        NetValue value;
        bool refused;
    };
    const Case cases[] = {{NetValue(0.0f), false}, {NetValue(1234.5f), false},
                          {NetValue(), false},     {NetValue(-0.5f), true},
                          {NetValue(nan), true},   {NetValue(inf), true},
                          {NetValue(-inf), true},  {NetValue(std::int32_t{-3}), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.Describe());
        const std::string why = server::CheckRaceProgress({{"passed_distance", c.value}});
        EXPECT_EQ(!why.empty(), c.refused) << why;
    }
    EXPECT_EQ(server::CheckRaceProgress({{"nickname", NetValue(-1.0f)}}), "")
        << "only the distance is judged";
}

TEST(RaceProgressTest, TheServerRefusesAnImpossibleDistanceAndRelaysHonestOnes) {
    TestServer server;
    ASSERT_TRUE(server.started());
    RawClient honest, hostile;
    const auto pump = [&] {
        honest.Pump();
        hostile.Pump();
    };
    for (RawClient* c : {&honest, &hostile}) {
        c->Connect(server.port());
        ASSERT_TRUE(WaitUntil([&] { return c->connected; }, pump));
        c->Send(Hello{kProtocolVersion, "drivetown", "1.0"});
        ASSERT_TRUE(WaitUntil([&] { return c->Count<Welcome>() == 1; }, pump));
    }
    honest.Send(CreateRoom{{}, 3, true, true, {}, {}, "honest", {}});
    ASSERT_TRUE(WaitUntil([&] { return honest.Count<Joined>() == 1; }, pump));
    hostile.Send(JoinRandom{{}, {}, 0, "hostile", {}});
    ASSERT_TRUE(WaitUntil([&] { return hostile.Count<Joined>() == 1; }, pump));

    const int logged = server.Count("passed_distance");
    const int errors = hostile.Count<Error>();
    hostile.Send(SetPlayerProperties{2, {{"passed_distance", NetValue(-12.0f)}}});
    ASSERT_TRUE(WaitUntil([&] { return hostile.Count<Error>() > errors; }, pump));
    EXPECT_EQ(hostile.Last<Error>()->code, NetError::NotAllowed);
    EXPECT_EQ(server.Count("passed_distance"), logged + 1) << "the refusal is logged with its reason";

    // Not a number cannot even be written by an honest encoder: the bytes of 7.0 made NaN.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Encode(ClientMessage{SetPlayerProperties{2, {{"passed_distance", NetValue(7.0f)}}}}, bytes));
    const std::uint8_t seven[] = {0x00, 0x00, 0xE0, 0x40};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(seven), std::end(seven));
    ASSERT_NE(at, bytes.end());
    const std::uint8_t nan[] = {0x00, 0x00, 0xC0, 0x7F};
    std::copy(std::begin(nan), std::end(nan), at);
    hostile.SendBytes(bytes);
    ASSERT_TRUE(WaitUntil([&] { return hostile.Count<Error>() > errors + 1; }, pump));
    EXPECT_EQ(hostile.Last<Error>()->code, NetError::Malformed);

    hostile.Send(SetPlayerProperties{2, {{"passed_distance", NetValue(40.0f)}}});
    honest.Send(SetPlayerProperties{1, {{"passed_distance", NetValue(55.0f)}}});
    ASSERT_TRUE(WaitUntil([&] { return honest.Count<PlayerPropertiesChanged>() == 1; }, pump));
    ASSERT_TRUE(WaitUntil([&] { return hostile.Count<PlayerPropertiesChanged>() == 1; }, pump));
    // The only change the honest player saw is the hostile one's honest distance.
    EXPECT_EQ(honest.Last<PlayerPropertiesChanged>()->changes.at("passed_distance"), NetValue(40.0f));
    EXPECT_EQ(hostile.Last<PlayerPropertiesChanged>()->changes.at("passed_distance"), NetValue(55.0f));
}

}  // namespace
}  // namespace dt::test
