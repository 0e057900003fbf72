/*
 * Cleans text typed by players and decides which messages to refuse outright. Both jobs walk the
 * text one code point at a time and share the character classes defined first. SanitizeNickname
 * builds on SanitizeText, while IsHardRejectedMessage judges the raw text by its length and by
 * IsMostlyNoise.
 */
#include "core/text/ChatSanitizer.h"

#include <cstdint>

#include "platform/engine/Utf8.h"

namespace drivetown {

namespace {

// Lies above U+10FFFF, the last code point, so it cannot clash with a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point starting at `i` (advancing `i`), or kInvalid for a byte that
// does not start a well-formed sequence; `i` then moves past that one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    bool valid = false;
    const char32_t cp = dt::utf8::Next(text, i, &valid);
    return valid ? cp : kInvalid;
}

bool IsControl(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// U+200B is left out on purpose of the ranges: it counts as a formatting character, so
// SanitizeText drops it instead of making it a space.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

struct Range {
    char32_t first, last;
};

// Letters and decimal digits of the scripts players write in, by block.
constexpr Range kLettersAndDigits[] = {
    {'0', '9'},       {'A', 'Z'},       {'a', 'z'},         {0xAA, 0xAA},     {0xB5, 0xB5},
    {0xBA, 0xBA},     {0xC0, 0xD6},     {0xD8, 0xF6},       {0xF8, 0x2C1},    {0x370, 0x374},
    {0x376, 0x37D},   {0x37F, 0x37F},   {0x386, 0x386},     {0x388, 0x3FF},   {0x400, 0x481},
    {0x48A, 0x52F},   {0x531, 0x556},   {0x561, 0x587},     {0x5D0, 0x5EA},   {0x620, 0x64A},
    {0x660, 0x669},   {0x671, 0x6D3},   {0x6F0, 0x6F9},     {0x904, 0x939},   {0x966, 0x96F},
    {0xE01, 0xE30},   {0xE50, 0xE59},   {0x10A0, 0x10FF},   {0x1100, 0x11FF}, {0x1E00, 0x1FFF},
    {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3105, 0x312F},   {0x3131, 0x318E}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFF10, 0xFF19}, {0xFF21, 0xFF3A},
    {0xFF41, 0xFF5A}, {0xFF66, 0xFF9D}, {0x20000, 0x2FFFF},
};

// Both ends of a range are included. A script outside the table counts as neither letter nor digit
// and so adds to the noise share in IsMostlyNoise.
bool IsLetterOrDigit(char32_t c) {
    for (const Range& r : kLettersAndDigits)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

// Zero-width characters, direction marks, embeddings and isolates, and the byte order mark. U+200D
// is among them, so joined emoji come apart into their pieces.
bool ChatSanitizer::IsUnsafeFormattingChar(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0xFEFF;
}

// Removes each '<' to '>' span and folds white space: "a <b>x</b>  y" becomes "a x y". A '<' that
// is never closed swallows the rest of the text.
std::string ChatSanitizer::SanitizeText(std::string_view value, std::size_t maxLength) {
    std::string out;
    std::size_t length = 0;  // of `out`, in characters
    bool inSpan = false;
    bool lastWasSpace = false;
    // The limit counts characters written, before trimming. With a limit of 3, "  Bob" fills up as
    // " Bo" and returns "Bo".
    for (std::size_t i = 0; i < value.size() && length < maxLength;) {
        char32_t c = NextCodePoint(value, i);
        if (c == kInvalid) continue;
        if (inSpan) {
            if (c == '>') inSpan = false;
            continue;
        }
        if (c == '<') {
            inSpan = true;
            continue;
        }
        if (c == '>' || IsUnsafeFormattingChar(c)) continue;
        const bool space = IsWhiteSpace(c);
        // Tab and newline are both control and white space; the second test keeps them so they
        // turn into a space.
        if (IsControl(c) && !space) continue;
        if (space) {
            if (lastWasSpace) continue;
            c = ' ';
        }
        dt::utf8::Append(out, c);
        ++length;
        lastWasSpace = space;
    }
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string ChatSanitizer::SanitizeNickname(std::string_view value) {
    std::string clean = SanitizeText(value, NICKNAME_MAX_LENGTH);
    return clean.empty() ? std::string(DEFAULT_NICKNAME) : clean;
}

bool ChatSanitizer::IsHardRejectedMessage(std::optional<std::string_view> rawValue) {
    if (!rawValue) return true;
    std::size_t length = 0;
    // Each malformed byte counts as one character here, and so do hidden ones.
    for (std::size_t i = 0; i < rawValue->size(); ++length) NextCodePoint(*rawValue, i);
    return length > HARD_REJECT_LENGTH || IsMostlyNoise(*rawValue);
}

// True for 20 equal characters in a row, or for too few letters and digits among at least 40
// visible characters, ordinary spaces included. Of 40, 13 letters are noise (1300 < 1400) and 14
// are not (1400 < 1400 fails).
bool ChatSanitizer::IsMostlyNoise(std::string_view value) {
    std::size_t visible = 0;
    std::size_t lettersAndDigits = 0;
    char32_t previous = kInvalid;
    int run = 0;
    for (std::size_t i = 0; i < value.size();) {
        const char32_t c = NextCodePoint(value, i);
        if (c == kInvalid || IsControl(c) || IsUnsafeFormattingChar(c)) continue;
        ++visible;
        if (IsLetterOrDigit(c)) ++lettersAndDigits;
        // White space restarts the run at 1, so long gaps never trigger it. Characters skipped
        // above leave previous alone, so hiding them between equal letters does not break a run.
        run = (c == previous && !IsWhiteSpace(c)) ? run + 1 : 1;
        previous = c;
        if (run >= 20) return true;
    }
    // Below 35%, in whole numbers: no rounding at the edge.
    return visible >= 40 && lettersAndDigits * 100 < visible * 35;
}

}  // namespace drivetown
