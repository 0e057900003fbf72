/*
 * Checks gradient colours at chosen points, both blended and in fixed mode, comparing channel by
 * channel within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Gradient.h"

namespace dt::test {
namespace {

void ExpectColor(const Vec4& actual, const Vec4& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "channel " << i;
}

TEST(GradientTest, EvaluateBlendsBetweenTheKeysAroundT) {
    // Red to green to blue, keys given out of order; alpha fades from 1 to 0 over the first half.
    const Gradient g({{{0, 0, 1}, 1.0f}, {{1, 0, 0}, 0.0f}, {{0, 1, 0}, 0.5f}}, {{1.0f, 0.0f}, {0.0f, 0.5f}});
    struct Case {
        float t;
        Vec4 expected;
    };
    // At 0.25, halfway from red at 0 to green at 0.5, colour and alpha are both half blended.
    // Points outside 0 to 1 take the nearest end key, and NaN takes the first.
    const Case cases[] = {
        {0.0f, {1, 0, 0, 1}},        {0.25f, {0.5f, 0.5f, 0, 0.5f}}, {0.5f, {0, 1, 0, 0}},
        {0.75f, {0, 0.5f, 0.5f, 0}}, {1.0f, {0, 0, 1, 0}},           {-3.0f, {1, 0, 0, 1}},
        {7.0f, {0, 0, 1, 0}},        {std::nanf(""), {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(g.Evaluate(c.t), c.expected);
    }
}

TEST(GradientTest, FixedModeTakesTheNextKeyAndNoKeysMeanOpaqueWhite) {
    // In fixed mode 0.3 takes the key at 0.6, while 0.9, past the last key, keeps that key's
    // green.
    Gradient g({{{1, 0, 0}, 0.2f}, {{0, 1, 0}, 0.6f}}, {}, Gradient::Mode::Fixed);
    ExpectColor(g.Evaluate(0.1f), {1, 0, 0, 1});
    ExpectColor(g.Evaluate(0.3f), {0, 1, 0, 1});
    ExpectColor(g.Evaluate(0.9f), {0, 1, 0, 1});
    ExpectColor(Gradient().Evaluate(0.5f), {1, 1, 1, 1});
    ExpectColor(Gradient::Between({0, 0, 0, 0}, {1, 1, 1, 1}).Evaluate(0.25f), {0.25f, 0.25f, 0.25f, 0.25f});
}

}  // namespace
}  // namespace dt::test
