// The games service's local profile, and the system's links.
#include "platform/games_service/GamesService.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/games_service/SystemLinks.h"

using dt::GamesService;
using dt::SystemLinks;

namespace {

// Each test works in a profile folder named after itself, so no test can read what another has
// kept. The service is reached through static calls, so the folder has to be set before the first
// sign-in of every test.
class GamesServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("games_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Emptied before the test as well as after it: a run that was killed never reaches
        // TearDown, and its old profile would be read as this run's own.
        std::filesystem::remove_all(folder);
        GamesService::SetFolder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Turns the callback of Authenticate into a return value. The callback writes to locals of
    // this call, so it has to run before Authenticate returns; the check on answered tells a
    // sign-in that was refused from one that was never answered.
    static bool SignIn() {
        bool answered = false, result = false;
        GamesService::Authenticate([&](bool ok, const std::string&) {
            answered = true;
            result = ok;
        });
        EXPECT_TRUE(answered);
        return result;
    }

    std::filesystem::path folder;
};

TEST_F(GamesServiceTest, TheProfileKeepsItsUserAchievementsAndBestScoresAcrossARestart) {
    EXPECT_FALSE(GamesService::UnlockAchievement("refuel")) << "signed out";
    ASSERT_TRUE(SignIn());
    const std::string user = GamesService::UserId();
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test; the rest of the id is left open.
    EXPECT_EQ(user.rfind("local-", 0), 0u);
    EXPECT_TRUE(GamesService::UnlockAchievement("refuel"));
    EXPECT_TRUE(GamesService::UnlockAchievement("delivery"));
    EXPECT_TRUE(GamesService::UnlockAchievement("refuel")) << "again: stays unlocked once";
    // A lower score is accepted too, it just doesn't replace the best: after 83456, 90000 and
    // 70000 the best is 90000.
    EXPECT_TRUE(GamesService::ReportScore("desert", 83456));
    EXPECT_TRUE(GamesService::ReportScore("desert", 90000));
    EXPECT_TRUE(GamesService::ReportScore("desert", 70000));

    GamesService::SignOut();  // a restart
    EXPECT_TRUE(GamesService::UserId().empty());
    EXPECT_FALSE(GamesService::IsUnlocked("refuel"));
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(GamesService::UserId(), user);
    // Compared in order: first unlocked comes first, and the second "refuel" has neither added an
    // entry nor moved the old one.
    EXPECT_EQ(GamesService::UnlockedAchievements(), (std::vector<std::string>{"refuel", "delivery"}));
    EXPECT_EQ(GamesService::BestScore("desert"), 90000);
}

TEST_F(GamesServiceTest, AMalformedProfileStartsAgainAndNoFolderFailsTheSignIn) {
    std::filesystem::create_directories(folder);
    // Wrong twice over: the user id is a number and the text breaks off inside the list. The
    // folder is made first because a file stream creates no directories, and the temporary stream
    // closes at the end of the statement, before the sign-in reads the file.
    std::ofstream(GamesService::FilePath()) << "{\"user_id\": 7, \"achievements\": [1, \"x\"";
    ASSERT_TRUE(SignIn());
    EXPECT_FALSE(GamesService::UserId().empty());
    EXPECT_TRUE(GamesService::UnlockedAchievements().empty());
    GamesService::SignOut();
    GamesService::SetFolder({});
    EXPECT_FALSE(SignIn());
    EXPECT_FALSE(GamesService::IsSignedIn());
}

TEST(SystemLinksTest, OnlyWebAndMailAddressesOpenAndTheyReachTheOpenerAsOneArgument) {
    // Refused here are other schemes, addresses with nothing after the scheme or no host, and
    // those holding a space or a line break. The scheme is matched in either case.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/game?id=1", true},
        {"HTTP://example.com", true},
        {"mailto:support@example.com?subject=Drivetown%20v0.1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan", false},
        {"https://", false},
        {"https:///path", false},
        {"mailto:", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--new-window", false},
        {"--help", false},
        {"", false},
    };
    std::vector<std::vector<std::string>> launched;
    // Records the argument list in place of starting a program; true stands for a launch that
    // worked.
    SystemLinks::SetLauncherForTests([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    for (const auto& c : cases) {
        EXPECT_EQ(SystemLinks::IsAllowedUrl(c.url), c.allowed) << c.url;
        EXPECT_EQ(SystemLinks::OpenUrl(c.url), c.allowed) << c.url;
    }
    // Shell characters are nothing to the opener: the address is one argument as it is.
    ASSERT_TRUE(SystemLinks::OpenUrl("https://example.com/$(touch_x);rm"));
    // Three allowed rows and the address above make four, so no refused address got as far as the
    // launcher.
    ASSERT_EQ(launched.size(), 4u);
    EXPECT_EQ(launched.back(), (std::vector<std::string>{"xdg-open", "https://example.com/$(touch_x);rm"}));
}

TEST(SystemLinksTest, WithoutAnOpenerTheAddressIsPrinted) {
    std::vector<std::string> printed;
    SystemLinks::SetPrinterForTests([&printed](const std::string& line) { printed.push_back(line); });
    // No display in the test's environment: nothing to open with.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Printing the address counts as success, so the caller gets true here as well.
    EXPECT_TRUE(SystemLinks::OpenUrl("https://example.com"));
    EXPECT_EQ(printed, (std::vector<std::string>{"open: https://example.com"}));
}

TEST(SystemLinksTest, EncodingLeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(SystemLinks::Encode("Drivetown v0.1.0"), "Drivetown%20v0.1.0");
    EXPECT_EQ(SystemLinks::Encode("a&b=c?d#e/f+g"), "a%26b%3Dc%3Fd%23e%2Ff%2Bg");
    // Escapes are made byte by byte from the UTF-8 text: five Cyrillic letters of two bytes each
    // give ten escapes, the first letter being %D0%93.
    EXPECT_EQ(SystemLinks::Encode("Гонка"), "%D0%93%D0%BE%D0%BD%D0%BA%D0%B0");
}

}  // namespace
