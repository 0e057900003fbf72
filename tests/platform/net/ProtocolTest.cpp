// The wire protocol: every record survives an encode/decode round trip with
// every field set; the layout is pinned by a few exact byte vectors; whatever
// the decoder must refuse, it refuses, and the encoder refuses the same.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/net/Protocol.h"

namespace dt::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Eight entries, each of a different kind of value, down to the null in "gone". The text holds
// characters wider than one byte, and the byte array includes both 0 and 255, so code that stops
// at a zero or confuses characters with bytes is caught.
NetProperties SampleTable() {
    return {{"b", NetValue(true)},
            {"by", NetValue(std::uint8_t{6})},
            {"i", NetValue(std::int32_t{-123456})},
            {"f", NetValue(-2.5f)},
            {"s", NetValue("ünïcode text")},
            {"bytes", NetValue(NetBytes{0, 1, 254, 255})},
            {"v", NetValue(glm::vec3(1.5f, -2.0f, 3.25f))},
            {"gone", NetValue()}};
}

// Every field differs from its default, so a field that is skipped, swapped
// or truncated on the way shows up.
std::vector<ClientMessage> ClientSamples() {
    const Lobby lobby{"", 3};
    return {
        Hello{kProtocolVersion, "drivetown", "1.0.7"},
        JoinRandom{lobby, {{"room_type", NetValue(std::int32_t{6})}}, 10, "Nick", SampleTable()},
        CreateRoom{
            lobby, 12, false, false, SampleTable(), {"room_type", "room_map"}, "Nick", {{"k", NetValue(7)}}},
        LeaveRoom{},
        CloseRoom{},
        SetRoomProperties{SampleTable()},
        SetPlayerProperties{4, SampleTable()},
        Instantiate{"Car", {1.0f, 2.0f, -3.0f}, {0.5f, 0.5f, -0.5f, 0.5f}, {4001, 4002}},
        Destroy{4001},
        Rpc{RpcTarget::Master, 2001, "Chat", {NetValue("hi"), NetValue(std::int32_t{2})}},
        Stream{2001,
               {NetValue(NetBytes{9, 8, 7}), NetValue(std::int32_t{21}), NetValue(0.25f),
                NetValue(glm::vec3(0.0f, 90.0f, 359.5f))}},
    };
}

// One sample for each server message. ExpectRoundTrips fails if an alternative of the variant has
// none, so a new message type needs an entry here, just as a client one does in ClientSamples.
std::vector<ServerMessage> ServerSamples() {
    return {
        Welcome{kProtocolVersion},
        Error{MsgType::Stream, NetError::NotOwner, 3001, "stream of view 3001 owned by actor 3"},
        Joined{"room-7",
               2,
               1,
               10,
               false,
               false,
               SampleTable(),
               {"room_type"},
               {{1, "First", SampleTable()}, {2, "Second", {}}}},
        Left{},
        PlayerJoined{{5, "Late", SampleTable()}},
        PlayerLeft{3},
        MasterChanged{2},
        RoomPropertiesChanged{1, SampleTable()},
        PlayerPropertiesChanged{2, SampleTable()},
        RoomStateChanged{false, false},
        Created{2, "Car", {4.0f, -5.0f, 6.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {2001}},
        Destroyed{2001},
        RpcEvent{3, 7, "OnItemPickedUp", {NetValue(std::int32_t{4})}},
        StreamEvent{3, 3001, {NetValue(1.0f), NetValue(std::int32_t{-1})}},
        GoToServer{"127.0.0.1:7801"},
    };
}

// Works for both directions: the samples decide the variant, and the caller passes the decoder
// that belongs to it. It has to return void because the fatal ASSERT macros leave the function
// with a plain return.
template <class Variant, class Decode>
void ExpectRoundTrips(const std::vector<Variant>& samples, Decode decode) {
    std::vector<bool> covered(std::variant_size_v<Variant>, false);
    for (const Variant& sample : samples) {
        // Marks the alternative by its index in the variant. The loop at the end then reports
        // those that no sample reached, so coverage does not depend on someone remembering to
        // extend the lists.
        covered[sample.index()] = true;
        Bytes bytes;
        ASSERT_TRUE(Encode(sample, bytes)) << ToString(TypeOf(sample));
        const auto decoded = decode(bytes);
        // This has to be fatal, since the next line dereferences the decoded message.
        ASSERT_TRUE(decoded.message) << ToString(TypeOf(sample)) << ": " << decoded.reason;
        EXPECT_TRUE(*decoded.message == sample) << ToString(TypeOf(sample));
    }
    for (std::size_t i = 0; i < covered.size(); ++i)
        EXPECT_TRUE(covered[i]) << "no sample of alternative " << i;
}

TEST(ProtocolTest, EveryClientMessageRoundTrips) {
    ExpectRoundTrips(ClientSamples(), DecodeClientMessage);
}

TEST(ProtocolTest, EveryServerMessageRoundTrips) {
    ExpectRoundTrips(ServerSamples(), DecodeServerMessage);
}

TEST(ProtocolTest, LayoutIsPinned) {
    Bytes rpc;
    ASSERT_TRUE(Encode(ClientMessage{Rpc{RpcTarget::Others, 2001, "Lights", {NetValue(true)}}}, rpc));
    // Type 10, target 0, view 2001 as the little-endian bytes D1 07 00 00 (0x7D1), a 16-bit name
    // length of 6 and the name, then one argument: tag 1 for a boolean and its value 1. Reordering
    // fields or enum values breaks this even where a round trip would still pass.
    EXPECT_EQ(rpc, (Bytes{10, 0, 0xD1, 0x07, 0, 0, 6, 0, 'L', 'i', 'g', 'h', 't', 's', 1, 1, 1}));

    Bytes stream;
    ASSERT_TRUE(
        Encode(ServerMessage{StreamEvent{2, 2001, {NetValue(1.0f), NetValue(NetBytes{0xAB})}}}, stream));
    // After type 77 come the sender and the view, four bytes each, and an item count of 2. Tag 4
    // is a float, with 1.0 stored as 0x3F800000 low byte first; tag 6 is a byte array with a
    // 16-bit length of 1 and the byte AB.
    EXPECT_EQ(stream, (Bytes{77, 2, 0, 0, 0, 0xD1, 0x07, 0, 0, 2, 4, 0x00, 0x00, 0x80, 0x3F, 6, 1, 0, 0xAB}));

    Bytes hello;
    ASSERT_TRUE(Encode(ClientMessage{Hello{kProtocolVersion, "a", "1"}}, hello));
    // The version takes two bytes, low byte first. The high byte is written here as 0, so this
    // vector fits versions up to 255.
    EXPECT_EQ(hello, (Bytes{1, kProtocolVersion, 0, 1, 0, 'a', 1, 0, '1'}));
}

TEST(ProtocolTest, EveryTruncationAndTrailingByteIsRefused) {
    for (const ClientMessage& sample : ClientSamples()) {
        Bytes bytes;
        ASSERT_TRUE(Encode(sample, bytes));
        // Tries each proper prefix, from no bytes up to one short of the full message. A decoder
        // that filled in defaults for absent fields at the end would accept some of them.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(DecodeClientMessage({bytes.data(), n}).message)
                << ToString(TypeOf(sample)) << " cut to " << n << " bytes";
        // The decoder must consume the buffer exactly: one extra zero after a complete message
        // makes it malformed.
        bytes.push_back(0);
        const auto decoded = DecodeClientMessage(bytes);
        EXPECT_FALSE(decoded.message) << ToString(TypeOf(sample)) << " with a trailing byte";
        EXPECT_EQ(decoded.error, NetError::Malformed);
    }
    for (const ServerMessage& sample : ServerSamples()) {
        Bytes bytes;
        ASSERT_TRUE(Encode(sample, bytes));
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(DecodeServerMessage({bytes.data(), n}).message)
                << ToString(TypeOf(sample)) << " cut to " << n << " bytes";
    }
}

TEST(ProtocolTest, EachSideRefusesTheOthersTypesAndUnknownOnes) {
    Bytes welcome, hello;
    ASSERT_TRUE(Encode(ServerMessage{Welcome{}}, welcome));
    ASSERT_TRUE(Encode(ClientMessage{Hello{kProtocolVersion, "a", "1"}}, hello));
    // Both sides number their messages from one shared space, so a message sent in the wrong
    // direction is reported as an unknown type and not misread as something else.
    EXPECT_EQ(DecodeClientMessage(welcome).error, NetError::UnknownType);
    EXPECT_EQ(DecodeServerMessage(hello).error, NetError::UnknownType);
    // These values probe the edges of the numbering: client types run from 1 (Hello) to 11
    // (Stream), and server types begin at 64 (Welcome). The zeros that follow must not matter,
    // because the type is judged first.
    for (std::uint8_t type : {0, 12, 63, 79, 255}) {
        const Bytes bytes{type, 0, 0, 0, 0};
        EXPECT_EQ(DecodeClientMessage(bytes).error, NetError::UnknownType) << int(type);
        EXPECT_EQ(DecodeServerMessage(bytes).error, NetError::UnknownType) << int(type);
    }
}

TEST(ProtocolTest, AnotherProtocolVersionIsToldApart) {
    // A later version may lay out its hello differently: only the version counts.
    const Bytes hello{1, kProtocolVersion + 1, 0, 9, 9, 9};
    const auto decoded = DecodeClientMessage(hello);
    EXPECT_FALSE(decoded.message);
    // The trailing 9s do not form valid strings: read as a length, two of them would ask for 2313
    // bytes. Getting ProtocolMismatch and not Malformed shows that the version is judged before
    // the rest is parsed.
    EXPECT_EQ(decoded.error, NetError::ProtocolMismatch);
    // Version 0 is refused as well, so the accepted versions have a lower bound as well as an
    // upper one.
    EXPECT_EQ(DecodeClientMessage(Bytes{1, 0, 0, 0, 0, 0, 0}).error, NetError::ProtocolMismatch);
}

TEST(ProtocolTest, TheFirstVersionIsStillSpoken) {
    // A client of version 1 says hello as it always did and reads its welcome.
    const auto hello = DecodeClientMessage(Bytes{1, 1, 0, 1, 0, 'a', 1, 0, '1'});
    ASSERT_TRUE(hello.message) << hello.reason;
    EXPECT_EQ(std::get<Hello>(*hello.message).protocol, 1);
    Bytes welcome;
    ASSERT_TRUE(Encode(ServerMessage{Welcome{1}}, welcome));
    // The encoder writes the version held in the message, not the current constant, which lets a
    // server answer an older client in that client's own version.
    EXPECT_EQ(welcome, (Bytes{64, 1, 0}));
    EXPECT_TRUE(DecodeServerMessage(welcome).message);
}

// A stream message of one item, laid out by hand: [Stream][view 2001][1 item][tag][payload].
Bytes StreamWithItem(std::uint8_t tag, const Bytes& payload) {
    Bytes bytes{11, 0xD1, 0x07, 0, 0, 1, tag};
    for (std::uint8_t b : payload) bytes.push_back(b);
    return bytes;
}

// An rpc with one string argument whose bytes are given.
Bytes RpcWithText(const std::string& text) {
    // Target 0, view 7, the name "x" and one argument with tag 5, a string. Its length is split
    // into two bytes, low first: 257 bytes of text give 1 and 1, and 768 give 0 and 3. The text is
    // copied unchecked so that invalid UTF-8 reaches the decoder.
    Bytes bytes{10,
                0,
                7,
                0,
                0,
                0,
                1,
                0,
                'x',
                1,
                5,
                static_cast<std::uint8_t>(text.size()),
                static_cast<std::uint8_t>(text.size() >> 8)};
    for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

TEST(ProtocolTest, MalformedFieldsAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The float 0x7FC00000, a quiet NaN, with its low byte first as on the wire.
    const Bytes nan = {0x00, 0x00, 0xC0, 0x7F};
    const Bytes inf = {0x00, 0x00, 0x80, 0x7F};
    // Most entries are complete messages with one bad field. In the duplicate key case, type 6 has
    // a count of 2 and then "k" with a null value twice. Among the text cases, C0 80 spells U+0000
    // in two bytes instead of one, ED A0 80 would give U+D800, and E2 82 is a euro sign without
    // its last byte.
    const std::vector<Case> cases = {
        {"empty message", {}},
        {"NaN float item", StreamWithItem(4, nan)},
        {"infinite vector component",
         StreamWithItem(7, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xFF})},
        {"text item in a stream", StreamWithItem(5, {1, 0, 'a'})},
        {"unknown value type", StreamWithItem(8, {})},
        {"byte array past its limit", StreamWithItem(6, {0x01, 0x04})},
        {"boolean 2", Bytes{10, 0, 7, 0, 0, 0, 1, 0, 'x', 1, 1, 2}},
        {"rpc target 3", Bytes{10, 3, 7, 0, 0, 0, 1, 0, 'x', 0}},
        {"view id 0", Bytes{10, 0, 0, 0, 0, 0, 1, 0, 'x', 0}},
        {"empty rpc name", Bytes{10, 0, 7, 0, 0, 0, 0, 0, 0}},
        {"nine rpc arguments", Bytes{10, 0, 7, 0, 0, 0, 1, 0, 'x', 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"overlong UTF-8", RpcWithText("\xC0\x80")},
        {"UTF-16 surrogate in UTF-8", RpcWithText("\xED\xA0\x80")},
        {"cut UTF-8 sequence", RpcWithText("a\xE2\x82")},
        {"lone continuation byte", RpcWithText("\x80")},
        {"257 characters", RpcWithText(std::string(257, 'a'))},
        {"duplicate key", Bytes{6, 2, 0, 1, 0, 'k', 0, 1, 0, 'k', 0}},
        {"empty key", Bytes{6, 1, 0, 0, 0, 0}},
        {"non-finite position",
         Bytes{8, 1, 0, 'C', 0, 0, 0xC0, 0x7F, 0, 0, 0, 0,    0,    0, 0,    0,    0, 0, 0,
               0, 0, 0, 0,   0, 0, 0,    0,    0, 0, 0, 0x80, 0x3F, 1, 0xA1, 0x0F, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeClientMessage(c.bytes);
        EXPECT_FALSE(decoded.message) << c.what;
        EXPECT_EQ(decoded.error, NetError::Malformed) << c.what;
        // A refusal must also carry a reason in words, in addition to the error code.
        EXPECT_FALSE(decoded.reason.empty()) << c.what;
    }
    // The limits themselves are allowed: 256 characters of any width.
    std::string wide;
    // This makes 256 characters in 768 bytes. It passes while 257 plain letters fail above, so the
    // limit counts characters and not bytes.
    for (int i = 0; i < 256; ++i) wide += "\xE2\x82\xAC";  // the euro sign, 3 bytes
    EXPECT_TRUE(DecodeClientMessage(RpcWithText(wide)).message);
}

TEST(ProtocolTest, EncoderRefusesWhatTheDecoderWould) {
    // The buffer starts with a marker byte and is shared by all the cases, so a single byte left
    // behind by a refused message shows up in the comparison.
    Bytes out{42};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Limits are exceeded by exactly one through the constants, so these cases follow if a limit
    // changes. The two byte arrays are each within the limit for one array and are refused for
    // their combined size.
    const std::vector<ClientMessage> refused = {
        Stream{7, {NetValue(nan)}},
        Stream{7, {NetValue("text")}},
        Stream{7, NetArgs(kMaxStreamItems + 1, NetValue(std::int32_t{1}))},
        Stream{7,
               {NetValue(NetBytes(kMaxByteArray, 0)), NetValue(NetBytes(100, 0))}},  // over the stream budget
        Rpc{RpcTarget::Others, 7, std::string(kMaxNameChars + 1, 'n'), {}},
        Rpc{RpcTarget::Others, 7, "x", NetArgs(kMaxRpcArgs + 1)},
        Rpc{RpcTarget::Others, 0, "x", {}},
        SetRoomProperties{{{std::string(kMaxKeyChars + 1, 'k'), NetValue(1)}}},
        SetRoomProperties{{{"k", NetValue(std::string(kMaxStringChars + 1, 'v'))}}},
        Instantiate{"Car", {0.0f, std::numeric_limits<float>::infinity(), 0.0f}, {1, 0, 0, 0}, {2001}},
        Hello{kProtocolVersion, "", "1"},
    };
    for (const ClientMessage& m : refused) {
        EXPECT_FALSE(Encode(m, out)) << ToString(TypeOf(m));
        EXPECT_EQ(out, Bytes{42}) << "a refused encoding leaves the buffer as it was";
    }
}

TEST(ProtocolTest, PropertyLimits) {
    NetProperties table;
    // Fills the table to exactly the allowed number of keys, which must pass; one more key tips it
    // over. The check returns an empty string for a good table and an explanation otherwise.
    for (int i = 0; i < kMaxPlayerKeys; ++i) table["k" + std::to_string(i)] = NetValue(i);
    EXPECT_EQ(CheckPlayerProperties(table), "");
    table["one more"] = NetValue(1);
    EXPECT_NE(CheckPlayerProperties(table), "");

    // 129 full tuning slices and a few other keys fit in the byte budget; 170 do not.
    NetProperties tuning;
    // The slices alone hold 129 times 255, or 32895, characters. With the nickname there are 130
    // entries, so the player key limit cannot be lower than that.
    for (int i = 0; i < 129; ++i)
        tuning[std::string(kTuningSlicePrefix) + std::to_string(i)] = NetValue(std::string(255, 'x'));
    tuning["nickname"] = NetValue(std::string(24, 'n'));
    EXPECT_EQ(CheckPlayerProperties(tuning), "");
    // Adds 40 values of 256 characters, 10240 more, which brings the table to 170 entries.
    for (int i = 0; i < 40; ++i) tuning["big" + std::to_string(i)] = NetValue(std::string(256, 'x'));
    EXPECT_NE(CheckPlayerProperties(tuning), "");

    // Slices follow stricter rules than ordinary properties: they must be strings, and of at most
    // 255 characters, although a string may otherwise have 256.
    EXPECT_NE(CheckPlayerProperties({{"tuning_state_part0", NetValue(std::string(256, 'x'))}}), "");
    EXPECT_NE(CheckPlayerProperties({{"tuning_state_part3", NetValue(std::int32_t{3})}}), "");
    EXPECT_EQ(CheckPlayerProperties({{"tuning_state_part0", NetValue(std::string(255, 'x'))}}), "");

    NetProperties room;
    // The `<=` is deliberate: it creates one key more than the limit.
    for (int i = 0; i <= kMaxRoomKeys; ++i) room["r" + std::to_string(i)] = NetValue(i);
    EXPECT_NE(CheckRoomProperties(room), "");
}

TEST(ProtocolTest, TextHelpers) {
    EXPECT_EQ(Utf8Length("abc"), 3);
    // Length is counted in code points: two accented letters of two bytes each and a "t" make 3,
    // and the four-byte sequence on the next line makes 1. Invalid text yields -1, so a caller
    // must check for that before comparing with a limit.
    EXPECT_EQ(Utf8Length("\xC3\xA9t\xC3\xA9"), 3);
    EXPECT_EQ(Utf8Length("\xF0\x9F\x9A\x97"), 1);
    EXPECT_EQ(Utf8Length("\xF4\x90\x80\x80"), -1);  // past U+10FFFF
    EXPECT_EQ(Utf8Length("\xE0\x80\x80"), -1);      // overlong
    // Line breaks are escaped so that a logged value cannot start a new line, and quotes so that
    // the closing one stays unambiguous.
    EXPECT_EQ(QuoteForLog("a\nb'c"), "'a\\x0ab\\x27c'");
    // With a limit of 4, the text is cut after four characters and the dots mark the cut.
    EXPECT_EQ(QuoteForLog(std::string(10, 'z'), 4), "'zzzz...'");
}

TEST(ProtocolTest, ChangeSetsDeleteWithNull) {
    NetProperties table{{"keep", NetValue(1)}, {"drop", NetValue(2)}};
    // A null value erases its key, and a null for a key that is not there does nothing; neither is
    // stored as a null entry. This is why null has to survive the wire, as "gone" in SampleTable
    // checks.
    ApplyPropertyChanges(table, {{"drop", NetValue()}, {"new", NetValue("x")}, {"absent", NetValue()}});
    EXPECT_EQ(table, (NetProperties{{"keep", NetValue(1)}, {"new", NetValue("x")}}));
}

}  // namespace
}  // namespace dt::net
