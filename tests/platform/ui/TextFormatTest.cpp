/*
 * Checks FormatText, which fills numbered placeholders in a string and takes an optional alignment
 * and number format for each. One table pairs good formats with their exact output, covering digit
 * patterns, standard format letters, rounding, text and escapes. The other lists malformed
 * formats, which must come back unchanged with a single warning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/engine/LogCapture.h"
#include "platform/ui/TextFormat.h"

namespace dt::test {
namespace {

// Holds the finished string rather than the format and its arguments, because the number and types
// of the arguments differ from row to row.
struct Case {
    const char* name;
    std::string result;
    const char* expected;
};

TEST(TextFormatTest, FormatsFillTheirArgumentsInTheUsualWay) {
    // NaN prints as "NaN" even under a digit pattern.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rounding works on the decimal digits as written, halves away from zero. The double nearest
    // 2.675 lies slightly below it, yet the row expects 2.68, and 0.95f likewise gives 1.0. A
    // comma just before the end of the digits divides by a thousand, so 12345 gives 12, while one
    // between digits groups them. A percent sign in the pattern multiplies by a hundred: 0.256
    // becomes 25.6, then 26%. A negative value that rounds to zero loses its sign.
    const Case cases[] = {
        {"plain integer", FormatText("{0}", 42), "42"},
        {"percent after", FormatText("{0}%", 90), "90%"},
        {"two digits", FormatText("{0:00}", 5), "05"},
        {"two digits, wider value", FormatText("{0:00}", 123), "123"},
        {"thousandths", FormatText(".{0:000}", 7), ".007"},
        {"odometer", FormatText("{0:000000}", 12), "000012"},
        {"odometer, negative", FormatText("{0:000000}", -12), "-000012"},
        {"one decimal", FormatText("{0:0.0}", 2.25), "2.3"},
        {"one decimal of a float", FormatText("{0:0.0}", 0.95f), "1.0"},
        {"halves away from zero", FormatText("{0:0}", -2.5), "-3"},
        {"as the digits read", FormatText("{0:0.00}km", 2.675), "2.68km"},
        {"distance", FormatText("{0:0.00}km", 1.0f), "1.00km"},
        {"kilometres", FormatText("{0:0.0}km", 12.34f), "12.3km"},
        {"clock", FormatText("{0}:{1:00}:{2:00}", 1, 2, 3), "1:02:03"},
        {"days", FormatText("{0} days {1}:{2:00}:{3:00}", 1, 1, 1, 1), "1 days 1:01:01"},
        {"timer", FormatText("{0:00}:{1:00}", 1, 14), "01:14"},
        {"integer with decimals", FormatText("{0:0.00}", 3), "3.00"},
        {"rounding carries", FormatText("{0:00}", 99.6), "100"},
        {"optional digits", FormatText("{0:#.##}", 0.5), ".5"},
        {"optional digits dropped", FormatText("{0:0.##}", 2.0), "2"},
        {"grouping", FormatText("{0:#,##0.##}", 1234567.891), "1,234,567.89"},
        {"scaling comma", FormatText("{0:0,}k", 12345), "12k"},
        {"percent pattern", FormatText("{0:0%}", 0.256), "26%"},
        {"quoted literal", FormatText("{0:0' pts'}", 7), "7 pts"},
        {"negative rounding to zero", FormatText("{0:0.0}", -0.04), "0.0"},
        {"shortest float", FormatText("{0}", 0.1f), "0.1"},
        {"shortest double", FormatText("{0}", 1.0 / 3.0), "0.3333333333333333"},
        {"whole float", FormatText("{0}", 50.0f), "50"},
        {"large double", FormatText("{0}", 1e15), "1E+15"},
        {"small double", FormatText("{0}", 0.00001), "1E-05"},
        {"not a number", FormatText("{0:0.0}", nan), "NaN"},
        {"fixed", FormatText("{0:F1}", 2.45), "2.5"},
        {"fixed default", FormatText("{0:F}", 2), "2.00"},
        {"number", FormatText("{0:N0}", 1234567.5), "1,234,568"},
        {"decimal", FormatText("{0:D3}", -5), "-005"},
        {"percent", FormatText("{0:P1}", 0.1234), "12.3 %"},
        {"significant", FormatText("{0:G3}", 3.14159), "3.14"},
        {"64-bit", FormatText("{0}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {"unsigned", FormatText("{0}", std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {"text", FormatText("Mission [{0}] : {1}", "Robbery", "Start"), "Mission [Robbery] : Start"},
        {"text ignores the format", FormatText("{0:00}", "ab"), "ab"},
        {"bool", FormatText("Finish {0}", true), "Finish True"},
        {"alignment", FormatText("[{0,4}|{1,-4}]", 7, "ab"), "[   7|ab  ]"},
        {"alignment counts letters", FormatText("[{0,4}]", "Юг"), "[  Юг]"},
        {"escaped braces", FormatText("{{{0}}}", 1), "{1}"},
        {"repeated argument", FormatText("{0}-{0}", 3), "3-3"},
        {"no placeholders", FormatText("plain"), "plain"},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TextFormatTest, ABadFormatGivesItsOwnTextAndOneWarning) {
    const char* bad[] = {
        "{0",          // unclosed
        "{0}}",        // a lone closing brace
        "{1}",         // beyond the one argument
        "{x}",         // no number
        "{0:Q}",       // unknown standard format
        "{0:0;(0)}",   // sections
        "{0:0.0E+0}",  // exponent pattern
        "{0:'open}",   // unclosed quote
        "{0,x}",       // bad alignment
        "{0:D}",       // D on a fraction
        "{0:F999}",    // precision beyond reason
    };
    // Every format gets the single argument 1.5, so {1} is out of range and D meets a fraction.
    for (const char* format : bad) {
        SCOPED_TRACE(format);
        // A new capture for each format keeps the count to that format's own warnings.
        LogCapture log;
        EXPECT_EQ(FormatText(format, 1.5), format);
        // This has to be an ASSERT: with no lines captured, the index below would read past the
        // end. A failure here also ends the test before the remaining formats.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    }
}

}  // namespace
}  // namespace dt::test
