/*
 * Checks the mapping between floats in a range and whole-number codes from 0 to the step count,
 * and the bit width those codes need. Values outside the range and codes past the last step are
 * both clamped. Create refuses settings it cannot use, so its result is tested before it is used.
 */
#include "platform/bitpack/FloatQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/LogCapture.h"

namespace {

using dt::FloatQuantizer;

TEST(FloatQuantizerTest, UnitRangeAtOneThousandth) {
    const auto q = FloatQuantizer::Create(-1.0f, 1.0f, 0.001f);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->steps(), 2000u);
    EXPECT_EQ(q->bits(), 11);

    // (0.5 + 1) / 0.001 gives 1500, and -1 + 1500 * 0.001 gives 0.5 back.
    EXPECT_EQ(q->Quantize(0.5f), 1500u);
    EXPECT_NEAR(q->Dequantize(1500), 0.5f, 0.001f);
    EXPECT_EQ(q->Quantize(-1.0f), 0u);
    EXPECT_EQ(q->Quantize(1.0f), 2000u);

    EXPECT_EQ(q->Quantize(2.0f), 2000u);
    // Compared exactly: the ends of the range must come back as given, with no rounding error.
    EXPECT_EQ(q->Dequantize(q->Quantize(2.0f)), 1.0f);
    EXPECT_EQ(q->Quantize(-7.0f), 0u);
    EXPECT_EQ(q->Dequantize(0), -1.0f);
}

TEST(FloatQuantizerTest, WidthIsTheBitLengthOfTheSteps) {
    struct Case {
        float min, max, precision;
        std::uint32_t steps;
        int bits;
    };
    // Codes run from 0 to the step count itself, so 255 steps fit 8 bits but 256 need 9. A range
    // of no steps still takes one bit.
    const Case cases[] = {
        {0.0f, 0.0004f, 0.001f, 0, 1},  // range below the precision
        {0.0f, 1.0f, 1.0f, 1, 1},       //
        {0.0f, 2.0f, 1.0f, 2, 2},       //
        {0.0f, 255.0f, 1.0f, 255, 8},   //
        {0.0f, 256.0f, 1.0f, 256, 9},   //
        {-100.0f, 100.0f, 0.01f, 20000, 15},
        {0.0f, 4.0e9f, 1.0f, 4000000000u, 32},
    };
    for (const Case& c : cases) {
        const auto q = FloatQuantizer::Create(c.min, c.max, c.precision);
        ASSERT_TRUE(q) << c.max;
        EXPECT_EQ(q->steps(), c.steps) << c.max;
        EXPECT_EQ(q->bits(), c.bits) << c.max;
    }
}

TEST(FloatQuantizerTest, AnyFieldValueReadsBackInsideTheRange) {
    const auto q = FloatQuantizer::Create(-1.0f, 1.0f, 0.001f);
    ASSERT_TRUE(q);
    // 11 bits can carry up to 2047, past the 2000 steps.
    EXPECT_EQ(q->Dequantize(2047), 1.0f);
    for (std::uint32_t v = 0; v <= 2000; v += 125) {
        const float value = q->Dequantize(v);
        EXPECT_GE(value, -1.0f);
        EXPECT_LE(value, 1.0f);
        // Writing a value that was read gives the same code, so repeated trips do not drift.
        EXPECT_EQ(q->Quantize(value), v);
    }
}

TEST(FloatQuantizerTest, NaNIsWrittenAsTheMinimum) {
    const auto q = FloatQuantizer::Create(-1.0f, 1.0f, 0.001f);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Quantize(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(q->Quantize(std::numeric_limits<float>::infinity()), 2000u);
}

TEST(FloatQuantizerTest, UnusableSettingsAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float min, max, precision;
    };
    // The last two ask for more steps than 32 bits can count: 5e9 is above 4294967295, and 1 /
    // 1.0e-45 exceeds even the float range.
    const Case cases[] = {
        {-1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, -0.1f}, {1.0f, -1.0f, 0.001f}, {-inf, 1.0f, 0.1f},
        {-1.0f, nan, 0.1f},  {-1.0f, 1.0f, nan},   {0.0f, 5.0e9f, 1.0f},  {0.0f, 1.0f, 1.0e-45f},
    };
    for (const Case& c : cases) {
        dt::LogCapture log;
        EXPECT_FALSE(FloatQuantizer::Create(c.min, c.max, c.precision))
            << c.min << " " << c.max << " " << c.precision;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Error);
    }
}

}  // namespace
