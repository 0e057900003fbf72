/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, splitting and joining the
 * surrogate pairs that stand for values above U+FFFF.
 */
#include "core/prefs/Utf16.h"

#include "platform/engine/Utf8.h"

namespace drivetown {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Next also moves i past the bytes it read, so the loop has no step of its own.
        const char32_t cp = dt::utf8::Next(text, i);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            dt::utf8::Append(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // Skips the low half just used, or it would be appended again as U+FFFD.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            dt::utf8::Append(out, kReplacement);
        } else {
            dt::utf8::Append(out, unit);
        }
    }
    return out;
}

}  // namespace drivetown
