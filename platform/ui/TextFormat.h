#pragma once
// FormatText: fills a format text such as "{0}:{1:00}" or "{0:0.00}km" with its
// arguments, in the usual composite-format meaning:
//   {index[,alignment][:format]}      "{{" and "}}" stand for literal braces
//
// Numbers take a standard format (one letter and an optional precision n):
//   D  integers only: at least n digits        F  n decimals (default 2)
//   N  like F, with thousands separators       P  times 100, n decimals, then " %"
//   G  n significant digits (shortest when n is 0 or left out)
// or a custom pattern: 0 (a digit, zero when there is none), # (a digit when
// there is one), . (the decimal point), , (thousands separators between digit
// placeholders; each one right before the point, or after the last
// placeholder, divides by 1000), % (times 100), ‰ (times 1000), \c and 'quoted'
// or "quoted" literals; every other character is copied as it stands.
// Without a format, integers print in plain decimal and floating-point numbers
// in the shortest form that reads back to the same value ("0.1", "1E+15";
// exponents from 15 digits for double, 7 for float, and from 1E-05 down). Texts
// ignore the format. The alignment pads with spaces to at least that many
// characters: on the left when positive, on the right when negative.
//
// Rounding is half away from zero and applies to the shortest decimal form of
// the value, the digits a reader sees: 2.675 with "0.00" gives "2.68" although
// the binary value lies just below. A result that shows only zeros carries no
// minus sign. Separators are always "." and "," (no locale).
//
// Formats come from data, so a bad one (unbalanced braces, an index beyond the
// arguments, an unknown standard format, D on a fraction, or the unsupported
// section separator ';' and exponent patterns such as "0.0E+0") gives the
// format text unchanged and one warning in the log. Nothing here throws.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace dt {

// One argument of FormatText: an integer, a float, a double, a bool (shown as
// True or False) or a text. Texts are viewed, not copied: an argument lives
// only for the call it is made for.
class FormatArg {
public:
    enum class Kind { Integer, Float, Double, Bool, Text };

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
             !std::is_same_v<T, wchar_t>) FormatArg(T value)
        : kind_(Kind::Integer),
          negative_(value < 0),
          magnitude_(value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value)) {}
    FormatArg(bool value) : kind_(Kind::Bool), negative_(false), magnitude_(value ? 1 : 0) {}
    FormatArg(float value) : kind_(Kind::Float), float_(value) {}
    FormatArg(double value) : kind_(Kind::Double), double_(value) {}
    FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const char* text)
        : kind_(Kind::Text), text_(text ? std::string_view(text) : std::string_view()) {}

    Kind kind() const { return kind_; }
    bool negative() const { return negative_; }
    std::uint64_t magnitude() const { return magnitude_; }
    float floatValue() const { return float_; }
    double doubleValue() const { return double_; }
    std::string_view text() const { return text_; }

private:
    Kind kind_;
    bool negative_ = false;
    std::uint64_t magnitude_ = 0;
    float float_ = 0.0f;
    double double_ = 0.0;
    std::string_view text_;
};

std::string FormatTextArgs(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
std::string FormatText(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatTextArgs(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatTextArgs(format, list);
    }
}

}  // namespace dt
