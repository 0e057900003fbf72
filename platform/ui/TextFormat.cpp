/*
 * Expands a composite format string by working on decimal digit strings, never on binary
 * fractions. Format scans the template and hands each placeholder to FormatOne, which turns a
 * number into a Decimal and prints it through Fixed or General for a standard letter, or through
 * ParsePattern and ApplyPattern for a custom pattern. Scaling only moves the exponent and rounding
 * only edits digits, so integers, floats and doubles share one path. A failure travels up as false
 * with a message, and FormatTextArgs alone decides what the caller then sees.
 */
#include "platform/ui/TextFormat.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Utf8.h"

namespace dt {

namespace {

// Largest precision, alignment and index a format may ask for; beyond them the
// format counts as bad (data should never need more, and the output stays small).
constexpr int kMaxPrecision = 50;
constexpr int kMaxAlignment = 1000;
constexpr int kMaxIndex = 1000;

// A decimal number: value = 0.d1 d2 d3 ... x 10^exponent, digits without
// leading or trailing zeros; no digits is zero.
struct Decimal {
    // May stay set after rounding has removed every digit, so the printing code checks `digits`
    // before it writes a minus.
    bool negative = false;
    std::string digits;
    // Number of digits before the point when positive: 123.45 is "12345" with 3, and 0.00123 is
    // "123" with -2.
    int exponent = 0;
};

// Restores the form described at Decimal after the digits change. A leading zero holds a place, so
// removing one lowers the exponent ("007" with 3 becomes "7" with 1); a trailing zero can go
// without touching it.
void Trim(Decimal& d) {
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    d.digits.erase(0, lead);
    d.exponent -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

// The exponent starts as the digit count, so 1200 becomes "1200" with 4 and is trimmed to "12"
// with 4. Zero is trimmed to no digits.
Decimal FromInteger(bool negative, std::uint64_t magnitude) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
    Decimal d{negative, std::string(buf, end), static_cast<int>(end - buf)};
    Trim(d);
    return d;
}

// From the shortest scientific form that reads back to the same value.
template <class F>
Decimal FromFloating(F value) {
    // The value must be finite, because the text of a NaN or infinity has no exponent part to
    // read; FormatOne filters those out first. F stays float for a float, so 0.1f yields the
    // single digit 1 and not the long tail of its double value.
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    Decimal d;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        d.negative = true;
        ++pos;
    }
    const std::size_t e = text.find('e');
    for (; pos < e; ++pos)
        if (text[pos] != '.') d.digits += text[pos];
    int exponent = 0;
    // from_chars does not accept a leading '+', which the scientific form writes for exponents of
    // zero and up.
    const char* first = text.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), exponent);
    // Scientific form has one digit before the point and Decimal has none, hence the extra one:
    // 2.675e+00 becomes "2675" with exponent 1.
    d.exponent = exponent + 1;
    Trim(d);
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void RoundDigits(Decimal& d, int keep) {
    // The first digit lies below the first dropped place, so the value is less than half a unit
    // and becomes zero: 0.004 to one decimal gives keep = -1. With keep = 0 it can still round up,
    // as 0.05 to one decimal does.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    if (static_cast<std::size_t>(keep) >= d.digits.size()) return;
    // The first dropped digit alone settles rounding half away from zero; the digits after it
    // cannot change the outcome.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // Carries through trailing nines. 9.99 to one decimal keeps "99", which turns to "00"; the
        // carry then runs off the front, giving "100" with exponent 2, trimmed to "1", that is 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    // Cutting or carrying can leave zeros at the end, or no digits at all, where the exponent must
    // return to 0.
    Trim(d);
}

void RoundToDecimals(Decimal& d, int decimals) {
    if (!d.digits.empty()) RoundDigits(d, d.exponent + decimals);
}

// Digits before the point ("" below one) and after it (all of them).
std::string IntegerDigits(const Decimal& d) {
    if (d.exponent <= 0) return {};
    std::string s = d.digits.substr(0, static_cast<std::size_t>(d.exponent));
    // Puts back the zeros that Trim removed: "12" with exponent 4 gives "1200".
    s.resize(static_cast<std::size_t>(d.exponent), '0');
    return s;
}

// With exponent 3, "12345" gives "45". A negative exponent stands for zeros right after the point,
// so "7" with -2 gives "007".
std::string FractionDigits(const Decimal& d) {
    if (d.exponent >= 0)
        return static_cast<std::size_t>(d.exponent) < d.digits.size()
                   ? d.digits.substr(static_cast<std::size_t>(d.exponent))
                   : std::string();
    return std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
}

// Expects bare digits without a sign. A comma follows a digit when the number of digits to its
// right is a positive multiple of three, so 1234567 gets one after the 1 and one after the 4.
std::string Grouped(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        const std::size_t fromRight = digits.size() - 1 - i;
        if (fromRight > 0 && fromRight % 3 == 0) out += ',';
    }
    return out;
}

std::string Fixed(Decimal d, int decimals, bool grouping) {
    RoundToDecimals(d, decimals);
    std::string whole = IntegerDigits(d);
    if (whole.empty()) whole = "0";
    // Tested after rounding, so -0.004 with two decimals prints "0.00" without a minus.
    std::string out = (d.negative && !d.digits.empty()) ? "-" : "";
    out += grouping ? Grouped(whole) : whole;
    if (decimals > 0) {
        std::string fraction = FractionDigits(d);
        // Only ever pads, since rounding has left no more than `decimals` fraction digits.
        fraction.resize(static_cast<std::size_t>(decimals), '0');
        out += '.';
        out += fraction;
    }
    return out;
}

// `precision` significant digits (0: as many as there are); scientific notation
// from `exponentLimit` integer digits on, and from 1E-05 down.
std::string General(Decimal d, int precision, int exponentLimit) {
    // Rounding comes before the choice of notation because a carry can raise the power: 999.6 with
    // precision 3 and limit 3 becomes 1000, whose power 3 reaches the limit, and prints as
    // "1E+03".
    if (precision > 0) RoundDigits(d, precision);
    if (d.digits.empty()) return "0";
    std::string out = d.negative ? "-" : "";
    const int power = d.exponent - 1;  // of the first digit
    // 0.0001 has power -4 and stays plain, while 0.00001 has -5 and prints as "1E-05".
    if (power >= exponentLimit || power < -4) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += power < 0 ? "E-" : "E+";
        const int magnitude = power < 0 ? -power : power;
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    const std::string whole = IntegerDigits(d);
    out += whole.empty() ? "0" : whole;
    const std::string fraction = FractionDigits(d);
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

// --- custom patterns

struct Token {
    // Zero and Hash are used on both sides of the point; their position relative to the Point
    // token decides whether they take integer or fraction digits.
    enum Kind { Zero, Hash, Point, Comma, Literal } kind;
    std::string text;  // for literals
};

// The tokens keep the order of the pattern for output, while the counts sum up its integer and
// fraction placeholders so that ApplyPattern can round and pad before it emits anything.
struct Pattern {
    std::vector<Token> tokens;
    int scale = 0;  // decimal exponent added (percent, per mille, scaling commas)
    int integerPlaceholders = 0;
    int minInteger = 0;
    int maxDecimals = 0;
    int minDecimals = 0;
    bool grouping = false;
};

// Works in two stages: the first loop splits the text into tokens, and the later ones derive the
// counts once the position of the point is known. On failure it sets `error` and returns nothing.
std::optional<Pattern> ParsePattern(std::string_view spec, std::string& error) {
    Pattern p;
    // Extends a preceding literal, so the bytes of a multi-byte character, which the default case
    // copies one at a time, end up in one token.
    auto literal = [&p](std::string_view text) {
        if (!p.tokens.empty() && p.tokens.back().kind == Token::Literal)
            p.tokens.back().text += text;
        else
            p.tokens.push_back({Token::Literal, std::string(text)});
    };
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const char c = spec[i];
        switch (c) {
            case '0':
                p.tokens.push_back({Token::Zero, {}});
                break;
            case '#':
                p.tokens.push_back({Token::Hash, {}});
                break;
            case '.':
                p.tokens.push_back({Token::Point, {}});
                break;
            case ',':
                p.tokens.push_back({Token::Comma, {}});
                break;
            case '%':
                // Each percent sign both scales and prints, so two of them multiply by 10000.
                p.scale += 2;
                literal("%");
                break;
            case ';':
                error = "sections (';') are not supported";
                return std::nullopt;
            case '\\':
                if (++i >= spec.size()) {
                    error = "the format ends with '\\'";
                    return std::nullopt;
                }
                literal(spec.substr(i, 1));
                break;
            case '\'':
            case '"': {
                // Only the same kind of quote closes the literal, so the other kind can stand
                // inside it; a backslash has no special meaning there.
                const std::size_t close = spec.find(c, i + 1);
                if (close == std::string_view::npos) {
                    error = "a quoted literal is not closed";
                    return std::nullopt;
                }
                literal(spec.substr(i + 1, close - i - 1));
                i = close;
                break;
            }
            case 'E':
            case 'e': {
                // An 'e' counts as an exponent only when a '0' follows, directly or after a sign.
                // Otherwise it is plain text, so a unit name containing an 'e' works unquoted.
                const std::size_t next =
                    i + 1 < spec.size() && (spec[i + 1] == '+' || spec[i + 1] == '-') ? i + 2 : i + 1;
                if (next < spec.size() && spec[next] == '0') {
                    error = "exponent patterns are not supported";
                    return std::nullopt;
                }
                literal(spec.substr(i, 1));
                break;
            }
            default:
                if (spec.substr(i, 3) == "\u2030") {
                    p.scale += 3;
                    literal("\u2030");
                    // The sign takes three bytes in UTF-8; two are skipped here and the loop steps
                    // over the third.
                    i += 2;
                } else {
                    literal(spec.substr(i, 1));
                }
        }
    }
    // Only the first point counts; later ones are dropped.
    std::size_t point = p.tokens.size();
    // `point` equal to the token count means there is no point: the integer loops below then cover
    // all tokens and the fraction loop covers none. Extra points become empty literals instead of
    // being erased, which keeps the token indices steady.
    for (std::size_t i = 0; i < p.tokens.size(); ++i) {
        if (p.tokens[i].kind != Token::Point) continue;
        if (point == p.tokens.size())
            point = i;
        else
            p.tokens[i] = {Token::Literal, {}};
    }
    // Counts placeholders, not tokens, unlike lastPlaceholder.
    int firstZero = -1;
    int lastPlaceholder = -1;  // token index of the last integer placeholder
    for (std::size_t i = 0; i < point; ++i) {
        const Token::Kind k = p.tokens[i].kind;
        if (k == Token::Zero || k == Token::Hash) {
            if (k == Token::Zero && firstZero < 0) firstZero = p.integerPlaceholders;
            ++p.integerPlaceholders;
            lastPlaceholder = static_cast<int>(i);
        }
    }
    // From the first '0' on, every placeholder demands a digit, even a '#': "#0#0" gives 4 - 1 =
    // 3, so 5 prints as "005".
    p.minInteger = firstZero < 0 ? 0 : p.integerPlaceholders - firstZero;
    // Commas between integer placeholders group; those after the last one scale.
    bool seenPlaceholder = false;
    // In "#,##0" the comma stands before the last placeholder and turns grouping on. In "0,," both
    // stand after it, so the scale is -6 and 12000000 prints as "12". A comma ahead of the first
    // placeholder has no effect.
    for (std::size_t i = 0; i < point; ++i) {
        const Token::Kind k = p.tokens[i].kind;
        if (k == Token::Zero || k == Token::Hash) seenPlaceholder = true;
        if (k != Token::Comma) continue;
        if (static_cast<int>(i) > lastPlaceholder && seenPlaceholder)
            p.scale -= 3;
        else if (seenPlaceholder)
            p.grouping = true;
    }
    int fractionIndex = 0;
    for (std::size_t i = point + 1; i < p.tokens.size(); ++i) {
        const Token::Kind k = p.tokens[i].kind;
        if (k != Token::Zero && k != Token::Hash) continue;
        ++fractionIndex;
        // The last '0' sets the minimum, including any '#' before it: "0.0#0#" shows at least
        // three decimals and at most four.
        if (k == Token::Zero) p.minDecimals = fractionIndex;
    }
    p.maxDecimals = fractionIndex;
    return p;
}

std::string ApplyPattern(const Pattern& p, Decimal d) {
    // Must precede rounding, so that the decimals refer to the scaled value: 0.125 with "0%"
    // becomes 12.5 and prints "13%". Zero is left out because its exponent has to stay 0.
    if (!d.digits.empty()) d.exponent += p.scale;
    RoundToDecimals(d, p.maxDecimals);
    std::string whole = IntegerDigits(d);
    if (static_cast<int>(whole.size()) < p.minInteger)
        whole.insert(0, static_cast<std::size_t>(p.minInteger) - whole.size(), '0');
    std::string fraction = FractionDigits(d);
    // Pads to the maximum, then drops the optional zeros: 1.5 with "0.0##" goes from "500" back to
    // "5".
    fraction.resize(static_cast<std::size_t>(p.maxDecimals), '0');
    while (static_cast<int>(fraction.size()) > p.minDecimals && fraction.back() == '0') fraction.pop_back();

    // The minus leads the whole output, ahead of any literal the pattern starts with: -5 with "x0"
    // prints "-x5".
    std::string out = (d.negative && !d.digits.empty()) ? "-" : "";
    const int length = static_cast<int>(whole.size());
    // Groups by the distance from the right end of `whole`, so the commas fall correctly whichever
    // placeholder emits the digit.
    auto emitDigit = [&](int i) {
        out += whole[static_cast<std::size_t>(i)];
        const int fromRight = length - 1 - i;
        if (p.grouping && fromRight > 0 && fromRight % 3 == 0) out += ',';
    };
    int integerIndex = 0;
    int fractionIndex = 0;
    bool afterPoint = false;
    bool wholeShown = false;
    for (const Token& t : p.tokens) {
        if (t.kind == Token::Literal) {
            out += t.text;
            continue;
        }
        if (t.kind == Token::Comma) continue;
        if (t.kind == Token::Point) {
            // A pattern without integer placeholders still shows the whole part.
            if (p.integerPlaceholders == 0 && !wholeShown) {
                // 12.5 with ".00" prints "12.50", and 0.5 prints ".50" because `whole` is then
                // empty.
                for (int i = 0; i < length; ++i) emitDigit(i);
                wholeShown = true;
            }
            afterPoint = true;
            // Leaves out the point when no decimals remain, so 3 with "0.##" prints "3".
            if (!fraction.empty()) out += '.';
            continue;
        }
        if (afterPoint) {
            if (fractionIndex < static_cast<int>(fraction.size()))
                out += fraction[static_cast<std::size_t>(fractionIndex)];
            ++fractionIndex;
            continue;
        }
        // Lines the digits up with the placeholders from the right. For 1234 and "0-0" the slots
        // are 2 and 3; the first placeholder also emits digits 0 and 1 ahead of its own, giving
        // "123-4".
        const int slot = length - p.integerPlaceholders + integerIndex;
        if (integerIndex == 0) {
            // Digits beyond the placeholders go where the first one stands.
            for (int i = 0; i < slot; ++i) emitDigit(i);
            wholeShown = true;
        }
        // A negative slot is a '#' with no digit to show. It cannot be a '0', since `whole` was
        // padded to minInteger.
        if (slot >= 0) emitDigit(slot);
        ++integerIndex;
    }
    return out;
}

// --- one argument with its format

std::optional<Decimal> NumberOf(const FormatArg& arg) {
    switch (arg.kind()) {
        case FormatArg::Kind::Integer:
            return FromInteger(arg.negative(), arg.magnitude());
        case FormatArg::Kind::Float:
            return FromFloating(arg.floatValue());
        case FormatArg::Kind::Double:
            return FromFloating(arg.doubleValue());
        default:
            return std::nullopt;
    }
}

// "NaN" or "Infinity" for a floating-point argument that is not finite.
std::optional<std::string> NotFinite(const FormatArg& arg) {
    // Stays 0 for an integer argument, so both tests below fail and the result is empty.
    double v = 0.0;
    if (arg.kind() == FormatArg::Kind::Float)
        v = arg.floatValue();
    else if (arg.kind() == FormatArg::Kind::Double)
        v = arg.doubleValue();
    if (std::isnan(v)) return std::string("NaN");
    if (std::isinf(v)) return std::string(v < 0 ? "-Infinity" : "Infinity");
    return std::nullopt;
}

// Replaces `out` on success and sets `error` on failure. Texts and bools return before the spec is
// examined, so even a malformed one is accepted for them.
bool FormatOne(const FormatArg& arg, std::string_view spec, std::string& out, std::string& error) {
    if (arg.kind() == FormatArg::Kind::Text) {
        out = arg.text();
        return true;
    }
    if (arg.kind() == FormatArg::Kind::Bool) {
        out = arg.magnitude() ? "True" : "False";
        return true;
    }
    const bool integer = arg.kind() == FormatArg::Kind::Integer;
    // One ASCII letter followed by nothing but digits. "F2" and a lone "x" qualify, the latter
    // then failing as unknown, while "km" is a custom pattern made of literals.
    const bool isStandard = !spec.empty() &&
                            ((spec[0] >= 'A' && spec[0] <= 'Z') || (spec[0] >= 'a' && spec[0] <= 'z')) &&
                            spec.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
    int precision = -1;
    if (isStandard && spec.size() > 1) {
        // At most two precision digits are accepted, counting leading zeros, so "F007" is refused.
        if (spec.size() > 3) {
            error = "the precision is too large";
            return false;
        }
        std::from_chars(spec.data() + 1, spec.data() + spec.size(), precision);
        if (precision > kMaxPrecision) {
            error = "the precision is too large";
            return false;
        }
    }
    // Clearing this bit turns an ASCII lowercase letter into uppercase. A custom pattern gets 0,
    // which matches no letter below.
    const char letter = isStandard ? static_cast<char>(spec[0] & ~0x20) : 0;
    if (isStandard && letter != 'D' && letter != 'F' && letter != 'N' && letter != 'P' && letter != 'G') {
        error = "unknown format '" + std::string(spec) + "'";
        return false;
    }
    if (letter == 'D' && !integer) {
        error = "'D' needs an integer";
        return false;
    }
    // Has to come before NumberOf, which needs a finite value. It also comes before the pattern is
    // parsed, so NaN with any custom pattern prints "NaN".
    if (auto special = NotFinite(arg)) {
        out = *special;
        return true;
    }
    // The result always holds a number here, because texts and bools have returned above.
    Decimal d = *NumberOf(arg);
    const int exponentLimit = arg.kind() == FormatArg::Kind::Float ? 7 : 15;
    if (spec.empty()) {
        // An integer has at most 20 digits, so a limit of 1 << 30 keeps it out of scientific
        // notation.
        out = integer ? General(d, 0, 1 << 30) : General(d, 0, exponentLimit);
        return true;
    }
    if (isStandard) {
        switch (letter) {
            case 'D': {
                std::string digits = IntegerDigits(d);
                if (digits.empty()) digits = "0";
                // The width does not count the sign: -5 with "D3" gives "-005".
                if (static_cast<int>(digits.size()) < precision)
                    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
                out = (d.negative && !d.digits.empty()) ? "-" + digits : digits;
                return true;
            }
            case 'F':
                out = Fixed(d, precision < 0 ? 2 : precision, false);
                return true;
            case 'N':
                out = Fixed(d, precision < 0 ? 2 : precision, true);
                return true;
            case 'P':
                // Shifts the point before Fixed rounds: 0.1256 with "P1" becomes 12.56 and prints
                // "12.6 %".
                if (!d.digits.empty()) d.exponent += 2;
                out = Fixed(d, precision < 0 ? 2 : precision, false) + " %";
                return true;
            default:
                // A given precision is also the limit for plain notation, so 1234 with "G2" prints
                // "1.2E+03".
                out = General(d, precision < 0 ? 0 : precision,
                              precision > 0 ? precision : (integer ? 1 << 30 : exponentLimit));
                return true;
        }
    }
    std::optional<Pattern> pattern = ParsePattern(spec, error);
    if (!pattern) return false;
    out = ApplyPattern(*pattern, d);
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a non-negative number at format[pos]; false when there is none or it exceeds `limit`.
bool ReadNumber(std::string_view format, std::size_t& pos, int limit, int& value) {
    if (pos >= format.size() || !IsDigit(format[pos])) return false;
    value = 0;
    while (pos < format.size() && IsDigit(format[pos])) {
        value = value * 10 + (format[pos++] - '0');
        // Checked after each digit, so a long run of digits stops before `value` can overflow.
        if (value > limit) return false;
    }
    return true;
}

void SkipSpaces(std::string_view format, std::size_t& pos) {
    while (pos < format.size() && format[pos] == ' ') ++pos;
}

// Appends to `out` as it goes, so after a failure it holds a partial result that the caller must
// discard. Scanning byte by byte is fine for UTF-8, where a brace byte never occurs inside a
// multi-byte character.
bool Format(std::string_view format, std::span<const FormatArg> args, std::string& out, std::string& error) {
    for (std::size_t pos = 0; pos < format.size();) {
        const char c = format[pos];
        if (c == '}') {
            if (pos + 1 < format.size() && format[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            error = "a '}' without its '{'";
            return false;
        }
        if (c != '{') {
            out += c;
            ++pos;
            continue;
        }
        // Doubled braces are handled before a number is expected, so "{{0}}" prints "{0}" and uses
        // no argument.
        if (pos + 1 < format.size() && format[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        ++pos;
        int index = 0;
        if (!ReadNumber(format, pos, kMaxIndex, index)) {
            error = "a '{' without an argument number";
            return false;
        }
        SkipSpaces(format, pos);
        int alignment = 0;
        if (pos < format.size() && format[pos] == ',') {
            ++pos;
            SkipSpaces(format, pos);
            const bool left = pos < format.size() && format[pos] == '-';
            if (left) ++pos;
            if (!ReadNumber(format, pos, kMaxAlignment, alignment)) {
                error = "a bad alignment";
                return false;
            }
            // A negative alignment puts the item on the left and the padding after it.
            if (left) alignment = -alignment;
            SkipSpaces(format, pos);
        }
        std::string_view spec;
        if (pos < format.size() && format[pos] == ':') {
            // The spec ends at the first brace of either kind, even inside quotes, so a custom
            // pattern cannot contain one. Stopping at '{' makes the check below fail.
            const std::size_t start = ++pos;
            while (pos < format.size() && format[pos] != '}' && format[pos] != '{') ++pos;
            spec = format.substr(start, pos - start);
        }
        if (pos >= format.size() || format[pos] != '}') {
            error = "a '{' without its '}'";
            return false;
        }
        ++pos;
        // ReadNumber only caps the index at kMaxIndex; this check is what keeps the access to
        // `args` in range.
        if (static_cast<std::size_t>(index) >= args.size()) {
            error = "argument {" + std::to_string(index) + "} is beyond the " + std::to_string(args.size()) +
                    " given";
            return false;
        }
        std::string item;
        if (!FormatOne(args[static_cast<std::size_t>(index)], spec, item, error)) return false;
        const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        // Compared in utf8::Length units rather than bytes, as a Cyrillic letter takes two bytes
        // and would otherwise get too little padding. An item wider than the alignment is not cut.
        const std::size_t length = utf8::Length(item);
        if (length < width) {
            const std::string pad(width - length, ' ');
            item = alignment < 0 ? item + pad : pad + item;
        }
        out += item;
    }
    return true;
}

}  // namespace

// The partial `out` is dropped on failure, so the caller gets either the full result or the
// untouched format.
std::string FormatTextArgs(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    std::string error;
    if (Format(format, args, out, error)) return out;
    Log::Warning("Text format " + Log::Quote(format) + " is malformed (" + error + "); shown as it is");
    return std::string(format);
}

}  // namespace dt
