/*
 * Checks how a tuning state becomes one line of JSON, how that text is read back, and how it is
 * cut into keyed pieces for the network. Sample gives a state with awkward values; Serialize
 * writes it, and Create either rebuilds it or returns the default state with a warning. Publish
 * and Read play the sending and the receiving end: one files the pieces from SplitIntoPieces under
 * their keys, the other feeds them by index to JoinPieces until a key is not found. Joining comes
 * before parsing, so a lost piece shows up as broken JSON.
 */
#include "tuning/TuningState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "platform/engine/LogCapture.h"

using namespace drivetown;

namespace {

// The JSON names are not the C++ field names: ChassisColor is stored as "ChasisColor" and
// ClearanceFront as "ClirrensFront". Correcting a spelling in the writer would fail here, and
// texts stored under the old name would read back with that field at its default.
constexpr const char* kDefaultText =
    R"({"ChasisColor":0,"Wheel":0,"WheelColor":0,"EngineTear":0,"SuspensionTear":0,"BrakesTear":0,)"
    R"("NitroTear":0,"ClirrensFront":0.35,"ClirrensRear":0.35,"GlassTint":0.5,"Number":"PLAYER",)"
    R"("WheelCamber":0.0,"Spoiler":0,"Hood":0,"Door":0})";

// Each field differs from its default, so a field dropped by the writer or the reader shows up
// when two states are compared. The numbers sit at the ends of the int range or need many digits
// to survive as text.
TuningState Sample() {
    TuningState s;
    s.ChassisColor = 3;
    s.Wheel = 12;
    s.WheelColor = -1;
    s.EngineTear = 2;
    s.SuspensionTear = 1;
    s.BrakesTear = 4;
    s.NitroTear = 2147483647;
    s.ClearanceFront = 0.1f;
    s.ClearanceRear = 1.0e-7f;
    s.GlassTint = 123456.79f;
    s.Number = "AB 123";
    s.WheelCamber = -0.33333334f;
    s.Spoiler = 5;
    // The lowest int is written as a difference because 2147483648 does not fit an int, so
    // negating that literal would not be an int expression.
    s.Hood = -2147483647 - 1;
    s.Door = 1;
    return s;
}

TEST(TuningStateTest, TheDefaultTextIsCompactAndInFieldOrder) {
    EXPECT_EQ(TuningState().Serialize(), kDefaultText);
    EXPECT_EQ(TuningState().ToString(), kDefaultText);
    EXPECT_EQ(TuningState::Create(kDefaultText), TuningState());
}

TEST(TuningStateTest, RoundTripsEveryFieldExactly) {
    const TuningState s = Sample();
    const std::string text = s.Serialize();
    // The offset steps past the plate's own space: counted from the quote that opens "Number", A
    // is at 10, B at 11 and the space at 12, so the search begins at 14, inside the digits.
    EXPECT_EQ(text.find(' ', text.find("\"Number\"") + 14), std::string::npos);  // only the plate's space
    EXPECT_EQ(TuningState::Create(text), s);
    EXPECT_EQ(s.Clone(), s);
    // Widened to double before printing, 0.1f would come out as 0.10000000149011612 and make the
    // text longer for no gain.
    EXPECT_NE(text.find(R"("ClirrensFront":0.1,)"), std::string::npos);  // float digits, not double ones
}

TEST(TuningStateTest, MissingMembersKeepTheirDefaults) {
    TuningState expected;
    expected.Wheel = 2;
    EXPECT_EQ(TuningState::Create(R"({"Wheel":2})"), expected);
    expected.GlassTint = 1.0f;  // an integer is a number too
    EXPECT_EQ(TuningState::Create(R"({ "GlassTint" : 1, "Wheel":2, "Unknown":[1,{}]})"), expected);
}

// One bad member rejects the whole text, so a state is never half read. The numbers sit just past
// a limit: 2147483648 is one more than the largest int, and 1e39 is above the largest float, about
// 3.4e38. The last text holds bytes that are not valid UTF-8.
TEST(TuningStateTest, TextsThatAreNotAStateGiveTheDefaultState) {
    const char* texts[] = {
        "",
        "not json",
        "[1,2]",
        "5",
        R"({"Wheel":2,)",  // cut short, as when a piece is missing
        R"({"Wheel":"2"})",
        R"({"Wheel":2.5})",
        R"({"Wheel":2147483648})",
        R"({"Wheel":-2147483649})",
        R"({"Wheel":18446744073709551616})",
        R"({"GlassTint":1e39})",
        R"({"GlassTint":-1e400})",
        R"({"GlassTint":null})",
        R"({"GlassTint":"0.5"})",
        R"({"Number":5})",
        "{\"Number\":\"\xff\xfe\"}",
    };
    for (const char* text : texts) {
        // A fresh capture per text, so the count below covers a single call of Create.
        dt::LogCapture log;
        EXPECT_EQ(TuningState::Create(text), TuningState()) << text;
        ASSERT_EQ(log.Lines().size(), 1u) << text;
        EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Warning);
    }
}

// Tags and control characters vanish without leaving a gap, as does the zero-width space U+200B;
// runs of spaces shrink to one and the ends are trimmed. The cap is 16 characters, so the alphabet
// stops at P.
TEST(TuningStateTest, ThePlateIsCleanedAndCapped) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"Number":"<color=red>AB</color>12\n"})", "AB12"},
        {R"({"Number":"ABCDEFGHIJKLMNOPQRSTUVWXYZ"})", "ABCDEFGHIJKLMNOP"},
        {R"({"Number":"A\u0000\u0007B\u200bC"})", "ABC"},
        {R"({"Number":"  X   Y  "})", "X Y"},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(TuningState::Create(text).Number, number) << text;
}

TEST(TuningStateTest, TheTextIsPlainAsciiWhateverThePlate) {
    TuningState s;
    s.Number = "Жук 7";
    const std::string text = s.Serialize();
    for (char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
    // The cast matters where char is signed: a byte such as 0xD0 would be negative there and pass
    // a plain comparison with 0x80.
    for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << text;
    EXPECT_EQ(TuningState::Create(text).Number, "Жук 7");
}

// A plate set without cleaning (a long paste, markup) is cleaned and capped
// when the state is written, so the text stays one or two pieces long.
TEST(TuningStateTest, WritingCleansAndCapsThePlate) {
    TuningState s;
    s.Number = std::string(40000, 'W');
    const std::string text = s.Serialize();
    EXPECT_LE(TuningState::SplitIntoPieces(text).size(), 2u) << text.size();
    EXPECT_EQ(TuningState::Create(text).Number, std::string(TuningState::NUMBER_MAX_LENGTH, 'W'));

    // A line break inside the plate turns into a space, while one at the end is trimmed away.
    s.Number = "<b>AB</b>\n12";
    EXPECT_NE(s.Serialize().find(R"("Number":"AB 12")"), std::string::npos) << s.Serialize();
}

// One value that is not finite must not cost the stored purchases: the text
// still reads back, with that field at its default.
TEST(TuningStateTest, ANonFiniteFloatIsWrittenAsItsDefault) {
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        TuningState s = Sample();
        s.GlassTint = bad;
        // Negating covers minus infinity as well; a negated NaN is still a NaN. JSON has no number
        // for any of them.
        s.WheelCamber = -bad;
        dt::LogCapture log;
        const TuningState read = TuningState::Create(s.Serialize());
        TuningState expected = Sample();
        expected.GlassTint = TuningState().GlassTint;
        expected.WheelCamber = TuningState().WheelCamber;
        EXPECT_EQ(read, expected) << s.Serialize();
        // Both bad fields may log, so the lines are searched for the field's name instead of being
        // counted.
        bool named = false;
        for (const auto& line : log.Lines()) named |= line.text.find("GlassTint") != std::string::npos;
        EXPECT_TRUE(named);
    }
}

// --- network pieces

std::map<std::string, std::string> Publish(const std::string& text) {
    std::map<std::string, std::string> properties;
    for (const auto& [key, piece] : TuningState::SplitIntoPieces(text)) properties[key] = piece;
    return properties;
}

std::string Read(const std::map<std::string, std::string>& properties) {
    // An empty optional is how the reader says there is no such piece, which ends the joining.
    return TuningState::JoinPieces([&](std::size_t i) -> std::optional<std::string> {
        const auto it = properties.find(TuningState::PieceKey(i));
        if (it == properties.end()) return std::nullopt;
        return it->second;
    });
}

TEST(TuningStateTest, PiecesOf255Characters) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    // An empty text makes no pieces at all, and an exact 255 does not leave an empty second one.
    // 600 splits into 255 + 255 + 90.
    const Case cases[] = {{0, {}}, {1, {1}}, {255, {255}}, {256, {255, 1}}, {600, {255, 255, 90}}};
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const auto pieces = TuningState::SplitIntoPieces(text);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.length;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].first, "tuning_state_part" + std::to_string(i));
            EXPECT_EQ(pieces[i].second.size(), c.pieces[i]);
        }
        EXPECT_EQ(Read(Publish(text)), text) << c.length;
    }
}

TEST(TuningStateTest, AStateWithAMissingPieceReadsAsTheDefault) {
    const TuningState s = Sample();
    auto properties = Publish(s.Serialize());
    ASSERT_EQ(properties.size(), 2u);  // a state's text is a little over one piece
    EXPECT_EQ(TuningState::Create(Read(properties)), s);

    // What remains is the first 255 characters, an object without its closing brace, which Create
    // turns down as a whole.
    properties.erase("tuning_state_part1");
    dt::LogCapture log;
    EXPECT_EQ(TuningState::Create(Read(properties)), TuningState());
}

TEST(TuningStateTest, JoiningStopsAt129PiecesAnd32768Characters) {
    std::map<std::string, std::string> shortPieces, fullPieces;
    // 300 pieces are more than either limit allows, so it is a limit and not a missing key that
    // ends the joining. With full pieces, 128 of them make 32640 characters and the 129th adds
    // only 128 more.
    for (std::size_t i = 0; i < 300; ++i) {
        shortPieces[TuningState::PieceKey(i)] = std::string(10, 'a');
        fullPieces[TuningState::PieceKey(i)] = std::string(255, 'b');
    }
    EXPECT_EQ(Read(shortPieces).size(), 129u * 10u);
    EXPECT_EQ(Read(fullPieces).size(), 32768u);  // 129 x 255 would be 32895

    std::size_t asked = 0;
    TuningState::JoinPieces([&](std::size_t) -> std::optional<std::string> {
        ++asked;
        return std::string(40000, 'c');
    });
    EXPECT_EQ(asked, 1u);  // the first piece already fills the text
}

}  // namespace
