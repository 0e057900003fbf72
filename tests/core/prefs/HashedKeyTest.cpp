#include "core/prefs/HashedKey.h"

#include <gtest/gtest.h>

#include <string>

using namespace drivetown;

namespace {

TEST(HashedKey, MatchesTheKnownKeys) {
    const std::pair<std::string, const char*> cases[] = {
        {"camera_mode", "1269701817"},
        {"charity_bonus", "-2080627186"},
        {"first_launch_date", "1538007639"},
        {"abc", "1099313834"},
        {std::string("ab\0cd", 5), "1093630535"},  // stops at the 0 in a first-of-pair position
        {std::string("a\0", 2), "372029373"},      // and in a second-of-pair position
        {"ab", "1093630535"},
        {"a", "372029373"},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(HashedKey(name), key) << name;
    EXPECT_EQ(HashedKeyHash("charity_bonus"), -2080627186);
}

TEST(HashedKey, HashesUtf16CodeUnitsOfUtf8Names) {
    EXPECT_EQ(HashedKeyHash("na\xc3\xafve \xf0\x9f\x9a\x97"), HashedKeyHash(u"na\u00efve \U0001F697"));
    EXPECT_NE(HashedKeyHash("na\xc3\xafve"), HashedKeyHash("naive"));
    // A malformed name hashes as if each bad byte were U+FFFD.
    EXPECT_EQ(HashedKeyHash("a\xff\xc3"), HashedKeyHash(u"a\uFFFD\uFFFD"));
}

}  // namespace
