/*
 * Turns typed values into integers or text for dt::Prefs and back again. Number arrays pass
 * through WriteArray, which tags and flattens the elements into a byte block and stores it as
 * base64; ReadArray takes the same steps backwards. Single vectors, rotations and colours are
 * written and read as short float arrays, while bool and text arrays have layouts of their own.
 * Nothing is cached here, so a getter goes to the store on each call. Writer and reader of a
 * layout must change together, or values already stored stop decoding.
 */
#include "core/prefs/ExtendedPrefs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

#include "core/prefs/Utf16.h"
#include "platform/engine/Log.h"
#include "platform/prefs/Base64.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

using ArrayType = ExtendedPrefs::ArrayType;
using Block = std::vector<std::uint8_t>;

constexpr std::size_t kBoolHeader = 5;  // tag byte and 32-bit count
// The largest length that fits the single header byte each text gets in SetStringArray.
constexpr std::size_t kMaxTextUnits = 255;

void LogCorrupt(std::string_view key) {
    dt::Log::Error("Corrupt preference file for " + dt::Log::Clip(key));
}

// Stores `text`; false when the store refused it.
bool StoreText(std::string_view key, const std::string& text) {
    // Only PrefsError becomes false; another exception, such as a failed allocation, still reaches
    // the caller.
    try {
        dt::Prefs::SetString(key, text);
        return true;
    } catch (const dt::PrefsError&) {
        return false;
    }
}

// Appends the lowest byte first by shifting, so the stored order does not depend on the machine:
// 0x01020304 goes in as 04 03 02 01.
void PutU32(Block& block, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Does no range check: the caller must make sure that at + 3 lies inside the block. Each byte is
// widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does not run into a
// sign bit.
std::uint32_t GetU32(const Block& block, std::size_t at) {
    return std::uint32_t{block[at]} | std::uint32_t{block[at + 1]} << 8 | std::uint32_t{block[at + 2]} << 16 |
           std::uint32_t{block[at + 3]} << 24;
}

// How each numeric element kind maps to its tag and its numbers, in stored order.
template <typename T>
struct Numbers;

// Has no Components or Make, because ToBits and FromBits handle integers in a branch of their own.
template <>
struct Numbers<std::int32_t> {
    static constexpr ArrayType kTag = ArrayType::Int32;
    static constexpr std::size_t kCount = 1;
};
template <>
struct Numbers<float> {
    static constexpr ArrayType kTag = ArrayType::Float;
    static constexpr std::size_t kCount = 1;
    static std::array<float, 1> Components(float v) { return {v}; }
    static float Make(const std::array<float, 1>& f) { return f[0]; }
};
template <>
struct Numbers<glm::vec2> {
    static constexpr ArrayType kTag = ArrayType::Vector2;
    static constexpr std::size_t kCount = 2;
    static std::array<float, 2> Components(const glm::vec2& v) { return {v.x, v.y}; }
    static glm::vec2 Make(const std::array<float, 2>& f) { return {f[0], f[1]}; }
};
template <>
struct Numbers<glm::vec3> {
    static constexpr ArrayType kTag = ArrayType::Vector3;
    static constexpr std::size_t kCount = 3;
    static std::array<float, 3> Components(const glm::vec3& v) { return {v.x, v.y, v.z}; }
    static glm::vec3 Make(const std::array<float, 3>& f) { return {f[0], f[1], f[2]}; }
};
template <>
struct Numbers<glm::quat> {
    static constexpr ArrayType kTag = ArrayType::Quaternion;
    static constexpr std::size_t kCount = 4;
    static std::array<float, 4> Components(const glm::quat& v) { return {v.x, v.y, v.z, v.w}; }
    // The stored order is x, y, z, w, but this constructor takes w before the rest, so the stored
    // numbers 0, 0, 0, 1 must be passed as (1, 0, 0, 0) to give the identity.
    static glm::quat Make(const std::array<float, 4>& f) {
        return glm::quat(f[3], f[0], f[1], f[2]);
    }  // w first
};
// An element is as wide as a quaternion, so the length of a block cannot tell the two kinds apart;
// only the tag does.
template <>
struct Numbers<glm::vec4> {
    static constexpr ArrayType kTag = ArrayType::Color;
    static constexpr std::size_t kCount = 4;
    static std::array<float, 4> Components(const glm::vec4& v) { return {v.r, v.g, v.b, v.a}; }
    static glm::vec4 Make(const std::array<float, 4>& f) { return {f[0], f[1], f[2], f[3]}; }
};

template <typename T>
using Bits = std::array<std::uint32_t, Numbers<T>::kCount>;

// Gives the raw bit pattern of each number, not a converted value: 1.0f becomes 0x3F800000, and
// the integer -1 becomes 0xFFFFFFFF. Floats therefore come back exactly, with no rounding through
// text.
template <typename T>
Bits<T> ToBits(const T& value) {
    // The branch must be chosen at compile time, since the other one calls Components, which the
    // integer specialisation lacks.
    if constexpr (std::is_same_v<T, std::int32_t>) {
        return {static_cast<std::uint32_t>(value)};
    } else {
        Bits<T> bits{};
        const auto f = Numbers<T>::Components(value);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = std::bit_cast<std::uint32_t>(f[i]);
        return bits;
    }
}

// The inverse of ToBits; the numbers must arrive in the order in which Components gave them.
template <typename T>
T FromBits(const Bits<T>& bits) {
    if constexpr (std::is_same_v<T, std::int32_t>) {
        return static_cast<std::int32_t>(bits[0]);
    } else {
        std::array<float, Numbers<T>::kCount> f{};
        for (std::size_t i = 0; i < bits.size(); ++i) f[i] = std::bit_cast<float>(bits[i]);
        return Numbers<T>::Make(f);
    }
}

// An empty array still stores its tag byte, so the key exists afterwards and the getters with a
// default return an empty array, not the default.
template <typename T>
bool WriteArray(std::string_view key, const std::vector<T>& array) {
    using N = Numbers<T>;
    Block block;
    // The tag plus four bytes per number: two Vector3 elements take 1 + 4 * 3 * 2 = 25 bytes.
    block.reserve(1 + 4 * N::kCount * array.size());
    block.push_back(static_cast<std::uint8_t>(N::kTag));
    for (const T& element : array)
        for (std::uint32_t number : ToBits(element)) PutU32(block, number);
    return StoreText(key, dt::Base64Encode(block));
}

// The decoded block under `key`, or nullopt (logged) when the text is not base64.
std::optional<Block> ReadBlock(std::string_view key, std::string_view text) {
    std::optional<Block> block = dt::Base64Decode(text);
    if (!block) LogCorrupt(key);
    return block;
}

// Checks run from the outside in: key present, text decodes, length fits, tag matches. Whichever
// fails, the caller gets an empty vector, and only a missing key does so without a log line.
template <typename T>
std::vector<T> ReadArray(std::string_view key) {
    using N = Numbers<T>;
    if (!dt::Prefs::HasKey(key)) return {};
    const std::optional<Block> block = ReadBlock(key, dt::Prefs::GetString(key));
    if (!block) return {};
    constexpr std::size_t kElementBytes = 4 * N::kCount;
    // After the tag only whole elements may follow. For Vector2, at 8 bytes each, a block of 17
    // bytes holds two, while 13 bytes leave a remainder of 4 and are refused. The empty test has
    // to come first, because size() - 1 would wrap round on an empty block.
    if (block->empty() || (block->size() - 1) % kElementBytes != 0) {
        LogCorrupt(key);
        return {};
    }
    // Reached only when the length fits, so some arrays of another kind are logged as corrupt
    // instead. One stored integer (5 bytes) read as Vector2 fails the length test; two integers (9
    // bytes) pass it and are named as the wrong kind here.
    if ((*block)[0] != static_cast<std::uint8_t>(N::kTag)) {
        dt::Log::Error(dt::Log::Clip(key) + " is not a " +
                       std::string(ExtendedPrefs::ArrayTypeName(N::kTag)) + " array");
        return {};
    }
    std::vector<T> out;
    out.reserve((block->size() - 1) / kElementBytes);
    // Starts past the tag. The remainder test above guarantees that every step has a full element
    // left, which GetU32 relies on.
    for (std::size_t at = 1; at < block->size(); at += kElementBytes) {
        Bits<T> bits{};
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = GetU32(*block, at + 4 * i);
        out.push_back(FromBits<T>(bits));
    }
    return out;
}

// defaultSize matters only for a missing key; a present but damaged value gives an empty vector,
// not the defaults.
template <typename T>
std::vector<T> ReadArray(std::string_view key, const T& defaultValue, std::size_t defaultSize) {
    if (!dt::Prefs::HasKey(key)) return std::vector<T>(defaultSize, defaultValue);
    return ReadArray<T>(key);
}

// The first N floats of the float array under `key`, or `fallback` when it holds fewer.
template <typename T, std::size_t N>
T ReadFloats(std::string_view key, const T& fallback) {
    // A missing key, undecodable text and another tag all come back as an empty vector, so the one
    // size test below covers them too. Floats beyond the first N are ignored: a stored Vector3
    // read as a Vector2 gives its x and y.
    const std::vector<float> f = ReadArray<float>(key);
    if (f.size() < N) return fallback;
    std::array<float, N> first{};
    std::copy_n(f.begin(), N, first.begin());
    return Numbers<T>::Make(first);
}

// The block carries the Float tag, not the tag of T. GetFloatArray can therefore read a single
// vector, whereas GetVector3Array refuses a value written by SetVector3 because the tag differs.
template <typename T, std::size_t N>
bool WriteFloats(std::string_view key, const T& value) {
    const std::array<float, N> f = Numbers<T>::Components(value);
    return WriteArray<float>(key, std::vector<float>(f.begin(), f.end()));
}

// The arguments are w, x, y, z, so this is the rotation that changes nothing.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

// ShowArrayType casts whatever byte is stored to ArrayType, so values outside the enum do arrive
// here and fall through to the empty result. The names are string literals, so the returned view
// stays valid.
std::string_view ExtendedPrefs::ArrayTypeName(ArrayType type) {
    switch (type) {
        case ArrayType::Float:
            return "Float";
        case ArrayType::Int32:
            return "Int32";
        case ArrayType::Bool:
            return "Bool";
        case ArrayType::String:
            return "String";
        case ArrayType::Vector2:
            return "Vector2";
        case ArrayType::Vector3:
            return "Vector3";
        case ArrayType::Quaternion:
            return "Quaternion";
        case ArrayType::Color:
            return "Color";
    }
    return {};
}

bool ExtendedPrefs::SetBool(std::string_view name, bool value) {
    try {
        dt::Prefs::SetInt(name, value ? 1 : 0);
        return true;
    } catch (const dt::PrefsError&) {
        return false;
    }
}

bool ExtendedPrefs::GetBool(std::string_view name) {
    return dt::Prefs::GetInt(name, 0) == 1;
}

// The default stands in only for a missing integer; a stored 2 reads as false even when
// defaultValue is true.
bool ExtendedPrefs::GetBool(std::string_view name, bool defaultValue) {
    return dt::Prefs::GetInt(name, defaultValue ? 1 : 0) == 1;
}

// The value is split as unsigned bits: 5000000000 (0x12A05F200) is stored as low 705032704 and
// high 1, and -2 as low -2 and high -1. Nothing is written under the bare key, so HasKey(key) does
// not tell whether a long is stored.
void ExtendedPrefs::SetLong(std::string_view key, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    dt::Prefs::SetInt(std::string(key) + "_lowBits",
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    dt::Prefs::SetInt(std::string(key) + "_highBits",
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
}

std::int64_t ExtendedPrefs::GetLong(std::string_view key) {
    return GetLong(key, 0);
}

// Splits the default the same way as SetLong, so with both halves missing the join below rebuilds
// defaultValue exactly.
std::int64_t ExtendedPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
    const auto bits = static_cast<std::uint64_t>(defaultValue);
    const std::int32_t low = dt::Prefs::GetInt(std::string(key) + "_lowBits",
                                               static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    const std::int32_t high = dt::Prefs::GetInt(
        std::string(key) + "_highBits", static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
    // Both halves go through uint32_t before they are widened. A low half of -2 would otherwise be
    // sign-extended to 64 bits, and its leading ones would overwrite the high half.
    return static_cast<std::int64_t>(std::uint64_t{static_cast<std::uint32_t>(high)} << 32 |
                                     static_cast<std::uint32_t>(low));
}

bool ExtendedPrefs::SetVector2(std::string_view key, glm::vec2 value) {
    return WriteFloats<glm::vec2, 2>(key, value);
}
bool ExtendedPrefs::SetVector3(std::string_view key, glm::vec3 value) {
    return WriteFloats<glm::vec3, 3>(key, value);
}
bool ExtendedPrefs::SetQuaternion(std::string_view key, glm::quat value) {
    return WriteFloats<glm::quat, 4>(key, value);
}
bool ExtendedPrefs::SetColor(std::string_view key, glm::vec4 value) {
    return WriteFloats<glm::vec4, 4>(key, value);
}

glm::vec2 ExtendedPrefs::GetVector2(std::string_view key) {
    return ReadFloats<glm::vec2, 2>(key, glm::vec2(0.0f));
}
glm::vec3 ExtendedPrefs::GetVector3(std::string_view key) {
    return ReadFloats<glm::vec3, 3>(key, glm::vec3(0.0f));
}
// The fallback is the identity because a quaternion of four zeros is not a rotation.
glm::quat ExtendedPrefs::GetQuaternion(std::string_view key) {
    return ReadFloats<glm::quat, 4>(key, kIdentity);
}
glm::vec4 ExtendedPrefs::GetColor(std::string_view key) {
    return ReadFloats<glm::vec4, 4>(key, glm::vec4(0.0f));
}

// The key is tested here because the one-argument getter returns the same zero for a missing key
// as for a short value. The three getters below do the same.
glm::vec2 ExtendedPrefs::GetVector2(std::string_view key, glm::vec2 defaultValue) {
    return dt::Prefs::HasKey(key) ? GetVector2(key) : defaultValue;
}
glm::vec3 ExtendedPrefs::GetVector3(std::string_view key, glm::vec3 defaultValue) {
    return dt::Prefs::HasKey(key) ? GetVector3(key) : defaultValue;
}
glm::quat ExtendedPrefs::GetQuaternion(std::string_view key, glm::quat defaultValue) {
    return dt::Prefs::HasKey(key) ? GetQuaternion(key) : defaultValue;
}
glm::vec4 ExtendedPrefs::GetColor(std::string_view key, glm::vec4 defaultValue) {
    return dt::Prefs::HasKey(key) ? GetColor(key) : defaultValue;
}

// The element type of the vector picks the Numbers specialisation, and with it the tag and the
// width, here and in the setters below.
bool ExtendedPrefs::SetIntArray(std::string_view key, const std::vector<std::int32_t>& array) {
    return WriteArray(key, array);
}
bool ExtendedPrefs::SetFloatArray(std::string_view key, const std::vector<float>& array) {
    return WriteArray(key, array);
}
bool ExtendedPrefs::SetVector2Array(std::string_view key, const std::vector<glm::vec2>& array) {
    return WriteArray(key, array);
}
bool ExtendedPrefs::SetVector3Array(std::string_view key, const std::vector<glm::vec3>& array) {
    return WriteArray(key, array);
}
bool ExtendedPrefs::SetQuaternionArray(std::string_view key, const std::vector<glm::quat>& array) {
    return WriteArray(key, array);
}
bool ExtendedPrefs::SetColorArray(std::string_view key, const std::vector<glm::vec4>& array) {
    return WriteArray(key, array);
}

std::vector<std::int32_t> ExtendedPrefs::GetIntArray(std::string_view key) {
    return ReadArray<std::int32_t>(key);
}
std::vector<float> ExtendedPrefs::GetFloatArray(std::string_view key) {
    return ReadArray<float>(key);
}
std::vector<glm::vec2> ExtendedPrefs::GetVector2Array(std::string_view key) {
    return ReadArray<glm::vec2>(key);
}
std::vector<glm::vec3> ExtendedPrefs::GetVector3Array(std::string_view key) {
    return ReadArray<glm::vec3>(key);
}
std::vector<glm::quat> ExtendedPrefs::GetQuaternionArray(std::string_view key) {
    return ReadArray<glm::quat>(key);
}
std::vector<glm::vec4> ExtendedPrefs::GetColorArray(std::string_view key) {
    return ReadArray<glm::vec4>(key);
}

std::vector<std::int32_t> ExtendedPrefs::GetIntArray(std::string_view key, std::int32_t defaultValue,
                                                     std::size_t defaultSize) {
    // T is deduced from defaultValue, so its type must match the element type of the returned
    // vector.
    return ReadArray(key, defaultValue, defaultSize);
}
std::vector<float> ExtendedPrefs::GetFloatArray(std::string_view key, float defaultValue,
                                                std::size_t defaultSize) {
    return ReadArray(key, defaultValue, defaultSize);
}
std::vector<glm::vec2> ExtendedPrefs::GetVector2Array(std::string_view key, glm::vec2 defaultValue,
                                                      std::size_t defaultSize) {
    return ReadArray(key, defaultValue, defaultSize);
}
std::vector<glm::vec3> ExtendedPrefs::GetVector3Array(std::string_view key, glm::vec3 defaultValue,
                                                      std::size_t defaultSize) {
    return ReadArray(key, defaultValue, defaultSize);
}
std::vector<glm::quat> ExtendedPrefs::GetQuaternionArray(std::string_view key, glm::quat defaultValue,
                                                         std::size_t defaultSize) {
    return ReadArray(key, defaultValue, defaultSize);
}
std::vector<glm::vec4> ExtendedPrefs::GetColorArray(std::string_view key, glm::vec4 defaultValue,
                                                    std::size_t defaultSize) {
    return ReadArray(key, defaultValue, defaultSize);
}

// The count is stored because the bytes alone do not give it: 9 to 16 elements all take two bytes.
// Ten elements make a block of 5 + 2 = 7 bytes.
bool ExtendedPrefs::SetBoolArray(std::string_view key, const std::vector<bool>& array) {
    Block block;
    block.reserve(kBoolHeader + (array.size() + 7) / 8);
    block.push_back(static_cast<std::uint8_t>(ArrayType::Bool));
    PutU32(block, static_cast<std::uint32_t>(array.size()));
    // Adds the bit bytes as zeros, so the loop has to set only the true elements and unused bits
    // of the last byte stay 0. Element 9 is bit 1 of byte 5 + 1 = 6, which adds 2 to that byte.
    block.resize(kBoolHeader + (array.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i]) block[kBoolHeader + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    return StoreText(key, dt::Base64Encode(block));
}

std::vector<bool> ExtendedPrefs::GetBoolArray(std::string_view key) {
    if (!dt::Prefs::HasKey(key)) return {};
    const std::optional<Block> block = ReadBlock(key, dt::Prefs::GetString(key));
    if (!block) return {};
    // Must come before the tag and the count are read, as GetU32 reads bytes 1 to 4 unchecked.
    // Exactly five bytes is a valid empty array.
    if (block->size() < kBoolHeader) {
        LogCorrupt(key);
        return {};
    }
    if ((*block)[0] != static_cast<std::uint8_t>(ArrayType::Bool)) {
        dt::Log::Error(std::string(key) + " is not a boolean array");
        return {};
    }
    // Read as signed, so a stored count of 2^31 or more turns negative and is refused outright,
    // unlike smaller excessive counts, which are cut down below.
    const auto count = static_cast<std::int32_t>(GetU32(*block, 1));
    if (count < 0) {
        LogCorrupt(key);
        return {};
    }
    // A count beyond the stored bits can only come from a damaged block; the
    // bits are all it really holds, and a count of up to 2^31 must not decide
    // how much is allocated.
    const std::size_t storedBits = 8 * (block->size() - kBoolHeader);
    std::size_t n = static_cast<std::size_t>(count);
    // A block of 6 bytes holds 8 bits, so a count of 20 is logged and cut to 8. Within a valid
    // last byte the padding bits lie beyond the count and are never returned.
    if (n > storedBits) {
        LogCorrupt(key);
        n = storedBits;
    }
    std::vector<bool> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = ((*block)[kBoolHeader + i / 8] >> (i % 8)) & 1;
    return out;
}

std::vector<bool> ExtendedPrefs::GetBoolArray(std::string_view key, bool defaultValue,
                                              std::size_t defaultSize) {
    if (!dt::Prefs::HasKey(key)) return std::vector<bool>(defaultSize, defaultValue);
    return GetBoolArray(key);
}

// Header and texts grow side by side, and the store is touched only by the last line, so a refused
// entry halfway leaves the earlier value under the key as it was.
bool ExtendedPrefs::SetStringArray(std::string_view key,
                                   const std::vector<std::optional<std::string>>& array) {
    Block header;
    header.reserve(array.size() + 1);
    header.push_back(static_cast<std::uint8_t>(ArrayType::String));
    std::string texts;
    for (const std::optional<std::string>& entry : array) {
        if (!entry) {
            dt::Log::Error("Can't save null entries in the string array when setting " + dt::Log::Clip(key));
            return false;
        }
        // Lengths count UTF-16 units, not bytes: "é" is two bytes of UTF-8 but one unit, and a
        // character above U+FFFF is four bytes but two units.
        const std::u16string units = Utf8ToUtf16(*entry);
        if (units.size() > kMaxTextUnits) {
            dt::Log::Error("Strings cannot be longer than 255 characters when setting " + dt::Log::Clip(key));
            return false;
        }
        header.push_back(static_cast<std::uint8_t>(units.size()));
        // Re-encoded, so the lengths just counted are the ones a reader counts.
        texts += Utf16ToUtf8(units);
    }
    // The texts "ab" and "c" give the header bytes 3, 2, 1 and the stored text "AwIB|abc". An
    // empty array stores the tag alone, followed by the bar.
    return StoreText(key, dt::Base64Encode(header) + "|" + texts);
}

std::vector<std::string> ExtendedPrefs::GetStringArray(std::string_view key) {
    if (!dt::Prefs::HasKey(key)) return {};
    const std::string stored = dt::Prefs::GetString(key);
    const std::size_t bar = stored.find('|');
    // Base64 of even one byte takes 4 characters.
    if (bar == std::string::npos || bar < 4) {
        LogCorrupt(key);
        return {};
    }
    const std::optional<Block> header = ReadBlock(key, std::string_view(stored).substr(0, bar));
    if (!header) return {};
    if ((*header)[0] != static_cast<std::uint8_t>(ArrayType::String)) {
        dt::Log::Error(std::string(key) + " is not a string array");
        return {};
    }
    // Converts all the texts at once, because the header lengths are offsets in UTF-16 units and
    // cannot be applied to the UTF-8 bytes.
    const std::u16string units = Utf8ToUtf16(std::string_view(stored).substr(bar + 1));
    std::vector<std::string> out;
    // The header has one length byte per text after its tag, so empty texts are kept as entries of
    // length 0.
    out.reserve(header->size() - 1);
    std::size_t at = 0;
    for (std::size_t i = 1; i < header->size(); ++i) {
        const std::size_t length = (*header)[i];
        // A length that runs past the end drops the whole array, including texts already read.
        // With "AwIB|ab" the first text takes both units, and the second needs 2 + 1 = 3 of 2.
        // Units left over after the last length are ignored.
        if (at + length > units.size()) {
            LogCorrupt(key);
            return {};
        }
        out.push_back(Utf16ToUtf8(std::u16string_view(units).substr(at, length)));
        at += length;
    }
    return out;
}

// Once the key exists the defaults play no part, even if its value turns out to be corrupt.
std::vector<std::string> ExtendedPrefs::GetStringArray(std::string_view key, std::string_view defaultValue,
                                                       std::size_t defaultSize) {
    if (!dt::Prefs::HasKey(key)) return std::vector<std::string>(defaultSize, std::string(defaultValue));
    return GetStringArray(key);
}

// Handles every array layout with one read: without a bar, find returns npos and substr takes the
// whole text. Single vectors, rotations and colours show up as Float arrays, since that is how
// they are stored.
void ExtendedPrefs::ShowArrayType(std::string_view key) {
    if (!dt::Prefs::HasKey(key)) return;
    const std::string stored = dt::Prefs::GetString(key);
    if (stored.empty()) return;
    // Text arrays keep their block before the first "|"; base64 never holds one.
    const std::optional<Block> block = ReadBlock(key, std::string_view(stored).substr(0, stored.find('|')));
    if (!block) return;
    // An empty block and an unknown tag both end up as an empty name, so the one test below
    // reports either as corrupt.
    const std::string_view name =
        block->empty() ? std::string_view{} : ArrayTypeName(static_cast<ArrayType>((*block)[0]));
    if (name.empty()) {
        LogCorrupt(key);
        return;
    }
    dt::Log::Info(dt::Log::Clip(key) + " is a " + std::string(name) + " array");
}

}  // namespace drivetown
