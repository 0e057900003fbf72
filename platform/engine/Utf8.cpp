/*
 * Decodes and encodes UTF-8 one code point at a time. Next is the only decoder here, and the
 * counting, cutting and cleaning functions walk a text by calling it, so they agree on what one
 * character is. It moves pos forward by at least one byte on each call, so those loops end on
 * malformed input too.
 */
#include "platform/engine/Utf8.h"

namespace dt::utf8 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

// Needs pos < text.size(), as the first byte is read without a check. Example: the bytes D0 94
// give extra = 1 and cp = 0x10, then (0x10 << 6) | 0x14 = 0x414.
char32_t Next(std::string_view text, std::size_t& pos, bool* valid) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        if (valid) *valid = true;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A stray continuation byte or a lead of 0xF8 and above; the negative count makes ok false
        // below.
        extra = -1;
    }
    // Every continuation byte must be there: pos + extra is the last one.
    bool ok = extra > 0 && pos + static_cast<std::size_t>(extra) < text.size();
    for (int i = 1; ok && i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        ok = IsContinuation(c);
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80.
    ok = ok && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (valid) *valid = ok;
    if (!ok) {
        // Only the lead is skipped, so a valid character right after a broken one is still
        // decoded.
        ++pos;
        return kReplacement;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example, 0x414 gives 0xC0 | 0x10 = D0, then 0x80 | 0x14 = 94.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) Next(text, pos);
    return count;
}

std::string Sanitize(std::string_view text, bool* dropped) {
    std::string out;
    out.reserve(text.size());
    bool any = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        bool valid = false;
        // The flag decides, not the returned value: a genuine U+FFFD in the text decodes to the
        // same code point and must be kept.
        Next(text, pos, &valid);
        if (valid)
            out.append(text.substr(start, pos - start));
        else
            any = true;
    }
    if (dropped) *dropped = any;
    return out;
}

std::string_view Prefix(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count && pos < text.size(); ++i) Next(text, pos);
    return text.substr(0, pos);
}

std::string_view DropLast(std::string_view text) {
    if (text.empty()) return text;
    // Start of the latest character decoded; after the walk it is where the last one begins.
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        last = pos;
        Next(text, pos);
    }
    return text.substr(0, last);
}

}  // namespace dt::utf8
