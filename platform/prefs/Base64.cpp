/*
 * Converts bytes to base64 text and back, three bytes to four characters at a time, through a
 * 24-bit group. Both directions share one alphabet: encoding indexes it directly, and decoding
 * uses a reverse table built from it at compile time. Decoding returns nullopt at the first fault,
 * so a caller never receives partial output.
 */
#include "platform/prefs/Base64.h"

#include <array>

namespace dt {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeReverse() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    // Stops at 64 so that the string's terminating zero is not entered as a digit.
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<std::uint8_t, 256> kReverse = MakeReverse();
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length is a non-zero multiple of 4 here, so the second-last character exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            std::uint8_t d = 0;
            // Padding places count as zero bits and are not looked up. An "=" anywhere else is
            // looked up, is not in the alphabet and fails the decode.
            if (j < digits) {
                d = kReverse[static_cast<unsigned char>(text[i + j])];
                if (d == kInvalid) return std::nullopt;
            }
            v = (v << 6) | d;
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        // With fewer than four digits, the bits below the last whole byte must be zero, so each
        // byte sequence has one accepted text. "TQ==" gives 0x4D0000 and decodes to 0x4D; "TR=="
        // gives 0x4D1000 and is refused.
        if (digits == 4) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        } else if (digits == 3) {
            if ((v & 0xFF) != 0) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        } else if ((v & 0xFFFF) != 0) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace dt
