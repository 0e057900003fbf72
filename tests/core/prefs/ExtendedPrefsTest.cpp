/*
 * Checks that typed values written through the static preference functions are stored in an exact
 * format, come back unchanged, and fail in a defined way when the stored text is damaged or of
 * another type. Arrays become base64 text whose first byte is a type tag; text arrays add a bar
 * and the joined texts, a bool is one integer and a 64-bit number is two. The fixture installs an
 * in-memory store and captures the log, so tests can plant raw values, inspect the result and
 * count the errors.
 */
#include "core/prefs/ExtendedPrefs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/prefs/Base64.h"
#include "platform/prefs/MemoryPrefsStore.h"

using namespace drivetown;

namespace {

using Bytes = std::vector<std::uint8_t>;

class ExtendedPrefsTest : public testing::Test {
protected:
    void SetUp() override { dt::Prefs::SetStore(&store); }
    // The preferences were given the address of a fixture member, so they must let go of it before
    // the fixture is destroyed.
    void TearDown() override { dt::Prefs::Reset(); }

    // The decoded block stored under `key`.
    Bytes Block(const std::string& key) {
        // Text that does not decode becomes a single 0xEE byte. That is none of the tags expected
        // in these tests, so a comparison fails with a readable value instead of reading an absent
        // one.
        return dt::Base64Decode(store.GetString(key)).value_or(Bytes{0xEE});
    }
    void StoreBlock(const std::string& key, const Bytes& block) {
        store.SetString(key, dt::Base64Encode(block));
    }
    // The only line logged, or a note that there was not exactly one.
    std::string OnlyError() const {
        // The problem is returned as text, so a failing comparison prints how many lines were
        // logged or what the unexpected line said.
        if (log.Lines().size() != 1) return "<" + std::to_string(log.Lines().size()) + " lines>";
        if (log.Lines()[0].level != dt::LogLevel::Error) return "<not an error: " + log.Lines()[0].text + ">";
        return log.Lines()[0].text;
    }

    dt::MemoryPrefsStore store;
    dt::LogCapture log;
};

// --- Exact stored texts: what saved games already hold -------------------------

TEST_F(ExtendedPrefsTest, WritesTheExactStoredTexts) {
    ExtendedPrefs::SetIntArray("ints", {1, -2});
    ExtendedPrefs::SetFloatArray("floats", {1.5f, -2.0f, 0.25f});
    ExtendedPrefs::SetVector2("v2", {1.5f, -2.0f});
    // The constructor takes w first, but the stored order is x, y, z, w. The components are all
    // different, so a swapped order would change the expected text.
    ExtendedPrefs::SetQuaternion("q", glm::quat(4.0f, 1.0f, 2.0f, 3.0f));  // w = 4
    // One rotation stored alone and an array of one rotation hold the same four numbers but differ
    // in the tag: a single value is stored as a float array with tag 0, a rotation array has tag
    // 6.
    ExtendedPrefs::SetQuaternionArray("qs", {glm::quat(4.0f, 1.0f, 2.0f, 3.0f)});
    ExtendedPrefs::SetColorArray("colors", {{0.25f, 0.5f, 0.75f, 1.0f}});
    ExtendedPrefs::SetBoolArray("bools", {true, false, true});
    ExtendedPrefs::SetStringArray("texts", {"a|b", ""});
    ExtendedPrefs::SetBool("flag", true);
    // Two integers take one tag byte and 2 * 4 number bytes, 9 in all, which is 12 base64
    // characters without padding.
    EXPECT_EQ(store.GetString("ints"), "AQEAAAD+////");
    EXPECT_EQ(store.GetString("floats"), "AAAAwD8AAADAAACAPg==");
    EXPECT_EQ(store.GetString("v2"), "AAAAwD8AAADA");
    EXPECT_EQ(store.GetString("q"), "AAAAgD8AAABAAABAQAAAgEA=");
    EXPECT_EQ(store.GetString("qs"), "BgAAgD8AAABAAABAQAAAgEA=");
    EXPECT_EQ(store.GetString("colors"), "BwAAgD4AAAA/AABAPwAAgD8=");
    EXPECT_EQ(store.GetString("bools"), "AgMAAAAF");
    EXPECT_EQ(store.GetString("texts"), "AwMA|a|b");
    EXPECT_EQ(store.GetInt("flag"), 1);
    EXPECT_TRUE(log.Lines().empty());
}

// --- Numeric arrays -------------------------------------------------------------

template <typename T>
struct Kind;
// Each specialization gives the typed tests the tag, the count of 32-bit numbers per element,
// sample values and the functions to call. The general template is declared but not defined, so an
// element type without a specialization fails to compile.
template <>
struct Kind<std::int32_t> {
    static constexpr std::uint8_t kTag = 1;
    static constexpr std::size_t kNumbers = 1;
    // Every sample needs at least two elements that differ: the defaults test uses the first as
    // the default and stores the second. The extremes here exercise all four bytes of an integer,
    // including the sign bit.
    static std::vector<std::int32_t> Sample() {
        return {std::numeric_limits<std::int32_t>::min(), -1, 0, 7, std::numeric_limits<std::int32_t>::max()};
    }
    static bool Set(const char* k, const std::vector<std::int32_t>& v) {
        return ExtendedPrefs::SetIntArray(k, v);
    }
    static std::vector<std::int32_t> Get(const char* k) { return ExtendedPrefs::GetIntArray(k); }
    static std::vector<std::int32_t> Get(const char* k, std::int32_t d, std::size_t n) {
        return ExtendedPrefs::GetIntArray(k, d, n);
    }
};
template <>
struct Kind<float> {
    static constexpr std::uint8_t kTag = 0;
    static constexpr std::size_t kNumbers = 1;
    // Values that a detour through decimal text or a plain == could get wrong: negative zero
    // equals zero, and the smallest denormal may be flushed to zero.
    static std::vector<float> Sample() {
        return {-0.0f, 0.1f, std::numeric_limits<float>::denorm_min(),
                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
    }
    static bool Set(const char* k, const std::vector<float>& v) { return ExtendedPrefs::SetFloatArray(k, v); }
    static std::vector<float> Get(const char* k) { return ExtendedPrefs::GetFloatArray(k); }
    static std::vector<float> Get(const char* k, float d, std::size_t n) {
        return ExtendedPrefs::GetFloatArray(k, d, n);
    }
};
template <>
struct Kind<glm::vec2> {
    // Two numbers per element, so the two sample vectors make a block of 1 + 4 * 2 * 2 = 17 bytes.
    static constexpr std::uint8_t kTag = 4;
    static constexpr std::size_t kNumbers = 2;
    static std::vector<glm::vec2> Sample() { return {{1.0f, -2.0f}, {0.5f, 1e30f}}; }
    static bool Set(const char* k, const std::vector<glm::vec2>& v) {
        return ExtendedPrefs::SetVector2Array(k, v);
    }
    static std::vector<glm::vec2> Get(const char* k) { return ExtendedPrefs::GetVector2Array(k); }
    static std::vector<glm::vec2> Get(const char* k, glm::vec2 d, std::size_t n) {
        return ExtendedPrefs::GetVector2Array(k, d, n);
    }
};
template <>
struct Kind<glm::vec3> {
    // Three numbers per element, so the block for the two samples is 1 + 4 * 3 * 2 = 25 bytes.
    static constexpr std::uint8_t kTag = 5;
    static constexpr std::size_t kNumbers = 3;
    static std::vector<glm::vec3> Sample() { return {{1.0f, 2.0f, 3.0f}, {-4.0f, 0.0f, 0.125f}}; }
    static bool Set(const char* k, const std::vector<glm::vec3>& v) {
        return ExtendedPrefs::SetVector3Array(k, v);
    }
    static std::vector<glm::vec3> Get(const char* k) { return ExtendedPrefs::GetVector3Array(k); }
    static std::vector<glm::vec3> Get(const char* k, glm::vec3 d, std::size_t n) {
        return ExtendedPrefs::GetVector3Array(k, d, n);
    }
};
template <>
struct Kind<glm::quat> {
    static constexpr std::uint8_t kTag = 6;
    static constexpr std::size_t kNumbers = 4;
    static std::vector<glm::quat> Sample() {
        // The constructor order is w, x, y, z, so the second sample is the identity rotation.
        return {glm::quat(0.5f, -0.5f, 0.5f, -0.5f), glm::quat(1, 0, 0, 0)};
    }
    static bool Set(const char* k, const std::vector<glm::quat>& v) {
        return ExtendedPrefs::SetQuaternionArray(k, v);
    }
    static std::vector<glm::quat> Get(const char* k) { return ExtendedPrefs::GetQuaternionArray(k); }
    static std::vector<glm::quat> Get(const char* k, glm::quat d, std::size_t n) {
        return ExtendedPrefs::GetQuaternionArray(k, d, n);
    }
};
template <>
struct Kind<glm::vec4> {
    // Same element size as a rotation, so the tag is all that tells a colour block from a rotation
    // block.
    static constexpr std::uint8_t kTag = 7;
    static constexpr std::size_t kNumbers = 4;
    static std::vector<glm::vec4> Sample() { return {{1.0f, 0.92156863f, 0.015686275f, 1.0f}, {0, 0, 0, 0}}; }
    static bool Set(const char* k, const std::vector<glm::vec4>& v) {
        return ExtendedPrefs::SetColorArray(k, v);
    }
    static std::vector<glm::vec4> Get(const char* k) { return ExtendedPrefs::GetColorArray(k); }
    static std::vector<glm::vec4> Get(const char* k, glm::vec4 d, std::size_t n) {
        return ExtendedPrefs::GetColorArray(k, d, n);
    }
};

// Bit-exact comparison, so -0 and the float limits count.
template <typename T>
std::vector<std::uint32_t> BitsOf(const std::vector<T>& values) {
    std::vector<std::uint32_t> bits;
    for (const T& v : values) {
        // The branches must be chosen at compile time, because integers and floats have neither
        // length() nor an index operator and the last branch would not compile for them.
        if constexpr (std::is_same_v<T, std::int32_t>) {
            bits.push_back(static_cast<std::uint32_t>(v));
        } else if constexpr (std::is_same_v<T, float>) {
            bits.push_back(std::bit_cast<std::uint32_t>(v));
        } else {
            // Components are taken in index order. Both sides of a comparison go through this
            // function, so the order in which the library lays out a rotation does not matter.
            for (int i = 0; i < T::length(); ++i) bits.push_back(std::bit_cast<std::uint32_t>(v[i]));
        }
    }
    return bits;
}

template <typename T>
class NumericArrays : public ExtendedPrefsTest {};
using NumericKinds = testing::Types<std::int32_t, float, glm::vec2, glm::vec3, glm::quat, glm::vec4>;
// Every test of this suite is built once for each of the six element types, so a new type needs a
// Kind specialization and an entry in the list.
TYPED_TEST_SUITE(NumericArrays, NumericKinds);

TYPED_TEST(NumericArrays, RoundTripInATaggedBlock) {
    using K = Kind<TypeParam>;
    const auto sample = K::Sample();
    ASSERT_TRUE(K::Set("k", sample));
    EXPECT_EQ(BitsOf(K::Get("k")), BitsOf(sample));
    // The fixture is a template whose base members are not found by plain name lookup here, hence
    // the explicit this.
    const Bytes block = this->Block("k");
    // For the five sample integers this is 1 + 4 * 1 * 5 = 21 bytes. The element count is not
    // stored; it follows from the size of the block.
    EXPECT_EQ(block.size(), 1 + 4 * K::kNumbers * sample.size());
    EXPECT_EQ(block[0], K::kTag);

    ASSERT_TRUE(K::Set("empty", {}));
    // An empty array is stored as its tag alone. That keeps it distinct from an empty text, which
    // is reported as corrupt, and from a missing key, which gives the default.
    EXPECT_EQ(this->Block("empty"), Bytes{K::kTag});
    EXPECT_TRUE(K::Get("empty").empty());
    EXPECT_TRUE(this->log.Lines().empty());
}

TYPED_TEST(NumericArrays, DefaultsApplyOnlyToAMissingKey) {
    using K = Kind<TypeParam>;
    const TypeParam d = K::Sample()[0];
    EXPECT_TRUE(K::Get("missing").empty());
    EXPECT_EQ(BitsOf(K::Get("missing", d, 3)), BitsOf(std::vector<TypeParam>(3, d)));
    K::Set("k", {K::Sample()[1]});
    // The stored array has one element and three were asked for. The result keeps one element: the
    // count belongs to the default and does not pad a stored array.
    EXPECT_EQ(BitsOf(K::Get("k", d, 3)), BitsOf(std::vector<TypeParam>{K::Sample()[1]}));
    EXPECT_TRUE(this->log.Lines().empty());
}

// --- Stored values that are not what the reader expects ----------------------------

struct BadValue {
    // Serves as the test name too, after its other characters are replaced, so names must remain
    // distinct after that.
    const char* name;
    std::string stored;
    std::function<std::size_t()> read;  // size of what the reader yields
    std::string error;
};

std::string Encoded(const Bytes& block) {
    return dt::Base64Encode(block);
}

// The rows also fix the order of the checks. Three floats have 12 bytes of numbers, not a multiple
// of the 8 in a Vector2, so the block is called corrupt before its tag is looked at. As Int32
// values, 12 divides by 4 and the tag check gives the "is not a" message. The four integers fill
// exactly one colour of 16 bytes, so they too reach the tag check. The last row has no size to
// return, so its reader yields 0 for a zero vector and 1 otherwise.
const BadValue kBadValues[] = {
    {"three floats as a Vector2 array", "AAAAwD8AAADAAACAPg==",
     [] { return ExtendedPrefs::GetVector2Array("k").size(); }, "Corrupt preference file for k"},
    {"three floats as an Int32 array",
     "AAAAwD8AAADAAACAPg==", [] { return ExtendedPrefs::GetIntArray("k").size(); }, "k is not a Int32 array"},
    {"integers as a Color array", Encoded({1, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}),
     [] { return ExtendedPrefs::GetColorArray("k").size(); }, "k is not a Color array"},
    {"an empty text as a Float array", "", [] { return ExtendedPrefs::GetFloatArray("k").size(); },
     "Corrupt preference file for k"},
    {"not base64 as an Int32 array", "AQE@", [] { return ExtendedPrefs::GetIntArray("k").size(); },
     "Corrupt preference file for k"},
    {"unpadded base64 as an Int32 array", "AQEAAAA", [] { return ExtendedPrefs::GetIntArray("k").size(); },
     "Corrupt preference file for k"},
    {"a bool block of 4 bytes", Encoded({2, 1, 0, 0}), [] { return ExtendedPrefs::GetBoolArray("k").size(); },
     "Corrupt preference file for k"},
    {"an integer block as a bool array", Encoded({1, 1, 0, 0, 0, 0}),
     [] { return ExtendedPrefs::GetBoolArray("k").size(); }, "k is not a boolean array"},
    {"not base64 as a bool array", "Ag==AA==", [] { return ExtendedPrefs::GetBoolArray("k").size(); },
     "Corrupt preference file for k"},
    {"a bool block with a negative count", Encoded({2, 0xFF, 0xFF, 0xFF, 0xFF, 0}),
     [] { return ExtendedPrefs::GetBoolArray("k").size(); }, "Corrupt preference file for k"},
    {"a text array without its bar", "AwMA", [] { return ExtendedPrefs::GetStringArray("k").size(); },
     "Corrupt preference file for k"},
    {"a text array with its bar too early", "AwM|ab",
     [] { return ExtendedPrefs::GetStringArray("k").size(); }, "Corrupt preference file for k"},
    {"a text array with another tag", "AQA=|a", [] { return ExtendedPrefs::GetStringArray("k").size(); },
     "k is not a string array"},
    {"a text array header that is not base64", "A@MA|abc",
     [] { return ExtendedPrefs::GetStringArray("k").size(); }, "Corrupt preference file for k"},
    {"a text array shorter than its header", "AwIB|ab",
     [] { return ExtendedPrefs::GetStringArray("k").size(); }, "Corrupt preference file for k"},
    {"a float array of the wrong tag as a 3D vector", "AQEAAAACAAAAAwAAAA==",
     [] { return ExtendedPrefs::GetVector3("k") == glm::vec3(0.0f) ? 0u : 1u; }, "k is not a Float array"},
};

class BadStoredValue : public ExtendedPrefsTest, public testing::WithParamInterface<BadValue> {};

TEST_P(BadStoredValue, IsLoggedAndReadsAsEmpty) {
    // Writes past the typed setters, which would not produce such a text.
    store.SetString("k", GetParam().stored);
    EXPECT_EQ(GetParam().read(), 0u);
    // Exactly one error line is accepted, so a reader that reports the same problem twice fails as
    // well.
    EXPECT_EQ(OnlyError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStoredValue, testing::ValuesIn(kBadValues), [](const auto& info) {
    std::string name = info.param.name;
    // The test framework accepts just letters, digits and underscores in these names, so "not
    // base64 as a bool array" becomes "not_base64_as_a_bool_array". The cast matters because
    // isalnum is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// --- Bool arrays -----------------------------------------------------------------

TEST_F(ExtendedPrefsTest, BoolArraysPackEightToAByte) {
    // The lengths sit on both sides of the byte boundaries, where rounding up to whole bytes goes
    // wrong first.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 17u}) {
        std::vector<bool> values(n);
        // The pattern repeats every three entries, so it does not line up with the eight bits of a
        // byte and consecutive bytes differ.
        for (std::size_t i = 0; i < n; ++i) values[i] = i % 3 != 1;
        ASSERT_TRUE(ExtendedPrefs::SetBoolArray("k", values));
        const Bytes block = Block("k");
        // The five extra bytes are the tag and a four-byte count. For n = 9 that gives (9 + 7) / 8
        // + 5 = 7 bytes, two of them holding bits.
        EXPECT_EQ(block.size(), (n + 7) / 8 + 5) << n;
        EXPECT_EQ(block[0], 2);
        // The count is stored with its lowest byte first. Unlike in the numeric arrays it has to
        // be stored, because the last byte alone cannot tell how many of its bits are used.
        EXPECT_EQ(block[1] | block[2] << 8 | block[3] << 16 | block[4] << 24, static_cast<int>(n));
        // With n = 9 the last byte holds one bit, so shifting it right by 1 must leave nothing.
        // Multiples of 8 have no spare bits, and for n = 0 the last byte belongs to the count.
        if (n % 8 != 0) {
            EXPECT_EQ(block.back() >> (n % 8), 0) << "unused high bits must be 0, n = " << n;
        }
        EXPECT_EQ(ExtendedPrefs::GetBoolArray("k"), values) << n;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ExtendedPrefsTest, ABoolCountBeyondTheStoredBitsYieldsOnlyTheStoredBits) {
    StoreBlock("huge", {2, 0xFF, 0xFF, 0xFF, 0x7F, 0xAA});  // count 2^31 - 1, one byte of bits
    // Bits are read from the lowest up, so 0xAA, binary 10101010, starts with false. The result
    // stops at the 8 bits present instead of growing to the stored count.
    EXPECT_EQ(ExtendedPrefs::GetBoolArray("huge"),
              (std::vector<bool>{false, true, false, true, false, true, false, true}));
    EXPECT_EQ(OnlyError(), "Corrupt preference file for huge");

    log.Clear();
    StoreBlock("short", {2, 3, 0, 0, 0, 0x05, 0xFF});  // count 3 with a spare byte: the count rules
    // 0x05 is binary 101, which gives true, false, true. The spare byte is ignored and, unlike a
    // count that is too large, is not an error.
    EXPECT_EQ(ExtendedPrefs::GetBoolArray("short"), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ExtendedPrefsTest, BoolArrayDefaultsApplyOnlyToAMissingKey) {
    EXPECT_EQ(ExtendedPrefs::GetBoolArray("missing", true, 2), (std::vector<bool>{true, true}));
    ExtendedPrefs::SetBoolArray("k", {false});
    EXPECT_EQ(ExtendedPrefs::GetBoolArray("k", true, 2), std::vector<bool>{false});
}

// --- Bools and 64-bit integers ---------------------------------------------------------

TEST_F(ExtendedPrefsTest, ABoolIsTrueOnlyForExactlyOne) {
    struct Case {
        // No value stands for a key that was not stored.
        std::optional<std::int32_t> stored;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {{std::nullopt, false, false},
                          {std::nullopt, true, true},
                          {1, false, true},
                          {0, true, false},
                          {2, true, false},
                          {-1, true, false}};
    for (const Case& c : cases) {
        // Without this the integer of the previous row would still be there when a row expects a
        // missing key.
        store.Clear();
        if (c.stored) store.SetInt("b", *c.stored);
        EXPECT_EQ(ExtendedPrefs::GetBool("b", c.defaultValue), c.expected) << c.stored.value_or(99);
        // The short form has false as its default, so it can be compared just with the rows that
        // use that default.
        if (!c.defaultValue) {
            EXPECT_EQ(ExtendedPrefs::GetBool("b"), c.expected);
        }
    }
    ASSERT_TRUE(ExtendedPrefs::SetBool("b", false));
    // Reading with 7 as the fallback tells a stored 0 from a key that was never written.
    EXPECT_EQ(store.GetInt("b", 7), 0);
}

TEST_F(ExtendedPrefsTest, LongsSplitIntoTwoHalves) {
    // The values put set and clear top bits into either half. With 1 << 31 the low half reads as a
    // negative 32-bit integer while the high half is 0, so joining the halves without first making
    // the low one unsigned would turn the result negative.
    const std::int64_t values[] = {0,
                                   1,
                                   -1,
                                   std::int64_t{1} << 31,
                                   std::int64_t{1} << 32,
                                   -(std::int64_t{1} << 31),
                                   0x123456789ABCDEF0,
                                   std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t v : values) {
        ExtendedPrefs::SetLong("t", v);
        EXPECT_EQ(ExtendedPrefs::GetLong("t"), v);
        EXPECT_EQ(ExtendedPrefs::GetLong("t", 42), v);
        EXPECT_EQ(store.GetInt("t_lowBits"), static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        // The shift is done on the unsigned value, so zeros come in from the left. For -1 both
        // halves are stored as -1.
        EXPECT_EQ(store.GetInt("t_highBits"), static_cast<std::int32_t>(static_cast<std::uint64_t>(v) >> 32));
    }
    EXPECT_EQ(store.GetInt("t_lowBits", 5), -1);  // the low half of INT64_MAX has its top bit set
}

TEST_F(ExtendedPrefsTest, MissingHalvesReadAsTheDefaultsHalves) {
    EXPECT_EQ(ExtendedPrefs::GetLong("missing", -1), -1);
    EXPECT_EQ(ExtendedPrefs::GetLong("missing", 0x1234567887654321), 0x1234567887654321);
    EXPECT_EQ(ExtendedPrefs::GetLong("missing"), 0);
    store.SetInt("half_lowBits", 5);
    // Each half falls back on its own. The low half is the stored 5 and the high half comes from
    // the default -1, which is 0xFFFFFFFF.
    EXPECT_EQ(ExtendedPrefs::GetLong("half", -1), static_cast<std::int64_t>(0xFFFFFFFF00000005));
}

// --- Single vectors, rotations and colours ------------------------------------------

TEST_F(ExtendedPrefsTest, ShortFloatArraysGiveZeroOrIdentityNotTheDefault) {
    ExtendedPrefs::SetVector3("v3", {1.0f, 2.0f, 3.0f});
    // Three floats are stored and a rotation needs four, so the identity comes back, and for a
    // colour all zeros. A Vector2 needs two and takes the first two of the three.
    EXPECT_EQ(ExtendedPrefs::GetQuaternion("v3"), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ExtendedPrefs::GetColor("v3"), glm::vec4(0.0f));
    EXPECT_EQ(ExtendedPrefs::GetVector2("v3"), glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(ExtendedPrefs::GetVector3("v3"), glm::vec3(1.0f, 2.0f, 3.0f));

    ExtendedPrefs::SetFloatArray("one", {5.0f});
    // The key exists but holds one float, so the result is zero and the given default is not used.
    // The next line shows the default applying when the key is absent.
    EXPECT_EQ(ExtendedPrefs::GetVector2("one", {7.0f, 8.0f}), glm::vec2(0.0f));
    EXPECT_EQ(ExtendedPrefs::GetVector2("missing", {7.0f, 8.0f}), glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(ExtendedPrefs::GetQuaternion("missing"), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ExtendedPrefs::GetColor("missing", {1, 1, 1, 1}), glm::vec4(1.0f));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ExtendedPrefsTest, SingleValuesAreFloatArrays) {
    const glm::quat q(0.5f, 0.1f, -0.2f, 0.3f);
    const glm::vec4 c(1.0f, 0.5f, 0.25f, 0.125f);
    ExtendedPrefs::SetQuaternion("q", q);
    ExtendedPrefs::SetColor("c", c);
    ExtendedPrefs::SetVector2("v", {3.0f, 4.0f});
    EXPECT_EQ(ExtendedPrefs::GetQuaternion("q", glm::quat(1, 0, 0, 0)), q);
    EXPECT_EQ(ExtendedPrefs::GetColor("c"), c);
    // w was given first as 0.5 and is stored last.
    EXPECT_EQ(ExtendedPrefs::GetFloatArray("q"), (std::vector<float>{0.1f, -0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(ExtendedPrefs::GetFloatArray("v"), (std::vector<float>{3.0f, 4.0f}));
}

// --- Text arrays --------------------------------------------------------------------

TEST_F(ExtendedPrefsTest, TextArraysRoundTripWithBarsAndEmptyTexts) {
    // The base64 alphabet has no bar, so the first bar ends the header and later ones are plain
    // data. Together with the empty text this shows that entries are cut by length, not by a
    // separator.
    const std::vector<std::string> texts = {
        "a|b", "", "||", "\xc3\xbcn\xc3\xaf", "\xf0\x9f\x9a\x97\xf0\x9f\x9a\x97", "x"};
    ASSERT_TRUE(ExtendedPrefs::SetStringArray(
        "k", std::vector<std::optional<std::string>>(texts.begin(), texts.end())));
    EXPECT_EQ(ExtendedPrefs::GetStringArray("k"), texts);
    // Lengths count UTF-16 code units: the two cars take two units each.
    const std::string stored = store.GetString("k");
    // The header is tag 3 followed by one length byte per entry: 3, 0, 2, 3, 4 and 1 code units.
    EXPECT_EQ(dt::Base64Decode(stored.substr(0, stored.find('|'))), (Bytes{3, 3, 0, 2, 3, 4, 1}));
    EXPECT_EQ(ExtendedPrefs::GetStringArray("missing", "d", 2), (std::vector<std::string>{"d", "d"}));
    EXPECT_EQ(ExtendedPrefs::GetStringArray("k", "d", 2), texts);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ExtendedPrefsTest, TextsOfUpTo255CodeUnitsAreStored) {
    std::string cars;
    // Each car is four UTF-8 bytes but two code units, so 127 cars and one letter make 255 units
    // in 509 bytes. A limit counted in bytes would refuse this text.
    for (int i = 0; i < 127; ++i) cars += "\xf0\x9f\x9a\x97";
    ASSERT_TRUE(ExtendedPrefs::SetStringArray("k", {std::string(255, 'a'), cars + "a"}));
    EXPECT_EQ(ExtendedPrefs::GetStringArray("k"),
              (std::vector<std::string>{std::string(255, 'a'), cars + "a"}));

    // Both texts have 256 units, one more than a single length byte can hold: 256 letters, or 128
    // cars of two units.
    for (const std::string& tooLong : {std::string(256, 'a'), cars + "\xf0\x9f\x9a\x97"}) {
        log.Clear();
        // One entry that is too long refuses the whole array, including the entry before it, and
        // nothing is written.
        EXPECT_FALSE(ExtendedPrefs::SetStringArray("k", {"fine", tooLong}));
        EXPECT_EQ(OnlyError(), "Strings cannot be longer than 255 characters when setting k");
        EXPECT_EQ(ExtendedPrefs::GetStringArray("k").size(), 2u) << "the earlier value stays";
    }
}

TEST_F(ExtendedPrefsTest, AMissingEntryIsRefusedAndNothingIsStored) {
    EXPECT_FALSE(ExtendedPrefs::SetStringArray("k", {"a", std::nullopt, "b"}));
    EXPECT_EQ(OnlyError(), "Can't save null entries in the string array when setting k");
    // The entry before the missing one must not be stored on its own, so the key does not appear
    // at all.
    EXPECT_FALSE(store.HasKey("k"));
}

TEST_F(ExtendedPrefsTest, MalformedUtf8IsStoredAsReplacementCharacters) {
    // The literals are split because a hex escape takes in every hex digit after it: "\xffa" would
    // be read as one escape. The second entry is a three-byte sequence cut short, and each of its
    // two bytes becomes a replacement character of its own.
    ASSERT_TRUE(ExtendedPrefs::SetStringArray("k", {"\xff"
                                                    "a",
                                                    "\xe2\x82", "b"}));
    EXPECT_EQ(ExtendedPrefs::GetStringArray("k"),
              (std::vector<std::string>{"\xef\xbf\xbd"
                                        "a",
                                        "\xef\xbf\xbd\xef\xbf\xbd", "b"}));
    // Raw bad bytes in a stored text cannot shift the entries after them either.
    store.SetString("raw",
                    "AwEC|\xff"
                    "ab");
    // The bad byte counts as one code unit, so the second entry still starts at its own first
    // letter.
    EXPECT_EQ(ExtendedPrefs::GetStringArray("raw"), (std::vector<std::string>{"\xef\xbf\xbd", "ab"}));
}

// --- Diagnostics and refused writes ------------------------------------------------

TEST_F(ExtendedPrefsTest, ShowArrayTypeNamesTheStoredTag) {
    ExtendedPrefs::SetIntArray("ints", {1});
    ExtendedPrefs::SetVector3("v3", {1, 2, 3});
    ExtendedPrefs::SetQuaternionArray("qs", {});
    ExtendedPrefs::SetBoolArray("bools", {true});
    ExtendedPrefs::SetStringArray("texts", {"a|b"});
    store.SetString("empty", "");
    store.SetString("garbage", "@@@@");
    store.SetString("unknown", "CQAAAAA=");
    for (const char* key : {"ints", "v3", "qs", "bools", "texts", "empty", "missing", "garbage", "unknown"})
        ExtendedPrefs::ShowArrayType(key);
    std::vector<std::string> lines;
    for (const auto& line : log.Lines())
        lines.push_back(std::string(dt::ToString(line.level)) + ": " + line.text);
    // Nine keys give seven lines: the empty text and the missing key log nothing. The single
    // vector is named a Float array because that is how it is stored, and the empty rotation array
    // is still recognised by its tag.
    EXPECT_EQ(lines, (std::vector<std::string>{"info: ints is a Int32 array", "info: v3 is a Float array",
                                               "info: qs is a Quaternion array",
                                               "info: bools is a Bool array", "info: texts is a String array",
                                               "error: Corrupt preference file for garbage",
                                               "error: Corrupt preference file for unknown"}));
}

// A store that refuses every write, as a full or failing one would.
class RefusingStore final : public dt::PrefsStore {
public:
    // Reads answer as an empty store would, by returning the given default, while the setters
    // throw the exception that the tests below expect to be turned into a false result.
    std::int32_t GetInt(std::string_view, std::int32_t def) const override { return def; }
    void SetInt(std::string_view, std::int32_t) override { throw dt::PrefsError("refused"); }
    float GetFloat(std::string_view, float def) const override { return def; }
    void SetFloat(std::string_view, float) override { throw dt::PrefsError("refused"); }
    std::string GetString(std::string_view, std::string_view def) const override { return std::string(def); }
    void SetString(std::string_view, std::string_view) override { throw dt::PrefsError("refused"); }
    bool HasKey(std::string_view) const override { return false; }
    void Commit() override {}
};

TEST_F(ExtendedPrefsTest, SettersReturnFalseWhenTheStoreRefuses) {
    RefusingStore refusing;
    dt::Prefs::SetStore(&refusing);
    EXPECT_FALSE(ExtendedPrefs::SetBool("k", true));
    EXPECT_FALSE(ExtendedPrefs::SetIntArray("k", {1}));
    EXPECT_FALSE(ExtendedPrefs::SetColorArray("k", {glm::vec4(1.0f)}));
    EXPECT_FALSE(ExtendedPrefs::SetVector3("k", glm::vec3(1.0f)));
    EXPECT_FALSE(ExtendedPrefs::SetBoolArray("k", {true}));
    EXPECT_FALSE(ExtendedPrefs::SetStringArray("k", {"a"}));
    // Here the exception reaches the caller, so code that stores a 64-bit number has to handle a
    // refused write differently from the setters above.
    EXPECT_THROW(ExtendedPrefs::SetLong("k", 1), dt::PrefsError);

    // The size check below needs a store that accepts ordinary writes, and the refusing one is a
    // local that ends with this test.
    dt::Prefs::SetStore(&store);
    // An array whose text is over the store's size limit is refused the same way.
    EXPECT_FALSE(ExtendedPrefs::SetIntArray("big", std::vector<std::int32_t>(300000, 1)));
    // The array makes a block of 1,200,001 bytes, or 1,600,004 base64 characters. The refused
    // write must not leave a shortened text under the key.
    EXPECT_FALSE(store.HasKey("big"));
}

}  // namespace
