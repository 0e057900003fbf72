// The local analytics sink: one JSON line per event, rotated by size, and the
// remote booleans read from their file.
#include "platform/analytics/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using dt::Analytics;
using Json = nlohmann::json;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    // The sink's folder is static state, so each test gets one named after itself. Clearing it
    // first removes files that an interrupted earlier run may have left. The folder itself is not
    // created here, which leaves that to the sink.
    void SetUp() override {
        folder =
            std::filesystem::path(::testing::TempDir()) /
            ("analytics_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        Analytics::SetFolder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Json::parse throws on a malformed line, so reading the file also checks that each line is
    // complete JSON on its own. A missing file gives an empty list.
    static std::vector<Json> Lines(const std::filesystem::path& path) {
        std::vector<Json> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
        return lines;
    }
    // Creates the folder, since SetUp only removes it. The temporary stream closes at the end of
    // its statement, so the text is on disk before the test refreshes.
    void WriteRemote(const std::string& text) const {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / Analytics::kRemoteSettingsFileName) << text;
    }

    std::filesystem::path folder;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithItsParametersInOrderOfReporting) {
    ASSERT_TRUE(Analytics::CustomEvent("restart_pressed"));
    ASSERT_TRUE(Analytics::CustomEvent("car_music", {{"car", std::string("hatchback")}, {"playing", true}}));
    ASSERT_TRUE(Analytics::CustomEvent("score", {{"ms", std::int64_t{83456}}, {"share", 0.5}}));
    const std::vector<Json> lines = Lines(Analytics::FilePath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "restart_pressed");
    // An event without parameters has no "parameters" key at all, rather than an empty object.
    EXPECT_FALSE(lines[0].contains("parameters"));
    EXPECT_EQ(lines[1]["event"], "car_music");
    EXPECT_EQ(lines[1]["parameters"]["car"], "hatchback");
    EXPECT_EQ(lines[1]["parameters"]["playing"], true);
    EXPECT_EQ(lines[2]["parameters"]["ms"], 83456);
    EXPECT_DOUBLE_EQ(lines[2]["parameters"]["share"].get<double>(), 0.5);
    // Ten characters of date, the T, eight of time and the Z make 20, so fractions of a second or
    // a numeric offset would fail.
    EXPECT_EQ(lines[2]["utc"].get<std::string>().size(), 20u) << "2026-12-25T20:10:00Z";
}

TEST_F(AnalyticsTest, TextsFromOutsideStayOneBoundedValidLine) {
    const std::string newlines = "a\nb\"c\\d";
    // The bytes FF and FE never occur in UTF-8, and the JSON library's dump throws on invalid
    // UTF-8 by default. Only the line's validity is checked, not what becomes of the bytes.
    const std::string invalid = "\xff\xfe broken";
    const std::string longText(5000, 'x');
    ASSERT_TRUE(
        Analytics::CustomEvent(longText, {{"reason", newlines}, {"item", invalid}, {"long", longText}}));
    const std::vector<Json> lines = Lines(Analytics::FilePath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["parameters"]["reason"], newlines);
    EXPECT_EQ(lines[0]["event"].get<std::string>().size(), Analytics::kMaxTextBytes);
    EXPECT_EQ(lines[0]["parameters"]["long"].get<std::string>().size(), Analytics::kMaxTextBytes);
}

TEST_F(AnalyticsTest, AFullFileIsMovedAsideSoTheTwoFilesStayBounded) {
    Analytics::SetMaxFileBytes(1000);
    // Each line holds at least the name and a 20-character time, so 200 of them far exceed two
    // files of 1000 bytes. The file is moved aside several times and the oldest events are gone.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(Analytics::CustomEvent("event_" + std::to_string(i)));
    const auto current = std::filesystem::file_size(Analytics::FilePath());
    const auto old = std::filesystem::file_size(folder / Analytics::kOldFileName);
    EXPECT_LE(current, 1000u);
    EXPECT_LE(old, 1000u);
    // The newest events are in the current file, the ones before them in the old one, none lost between.
    const std::vector<Json> newer = Lines(Analytics::FilePath());
    const std::vector<Json> older = Lines(folder / Analytics::kOldFileName);
    ASSERT_FALSE(newer.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(newer.back()["event"], "event_199");
    // Skips the six characters of "event_" to leave the number: "event_57" gives 57. Consecutive
    // numbers across the two files show that the move lost and repeated nothing.
    const int lastOld = std::stoi(older.back()["event"].get<std::string>().substr(6));
    const int firstNew = std::stoi(newer.front()["event"].get<std::string>().substr(6));
    EXPECT_EQ(firstNew, lastOld + 1);
}

TEST_F(AnalyticsTest, WithoutAFolderNothingIsWrittenAndTheReportIsRefused) {
    Analytics::SetFolder({});
    EXPECT_FALSE(Analytics::CustomEvent("civilian_dead"));
    // A folder that is a file.
    std::filesystem::create_directories(folder.parent_path());
    // SetUp removed the folder, so the name is free for a plain file, and the sink cannot make a
    // directory there. The report must then return false rather than throw.
    std::ofstream(folder) << "not a folder";
    Analytics::SetFolder(folder);
    EXPECT_FALSE(Analytics::CustomEvent("civilian_dead"));
    std::filesystem::remove(folder);
}

TEST_F(AnalyticsTest, RemoteBooleansComeFromTheirFileWithDefaultsAndAnUpdateOnChange) {
    EXPECT_TRUE(Analytics::GetBool("show_bonus", true)) << "no file: the default";
    EXPECT_FALSE(Analytics::GetBool("show_bonus", false));
    int updates = 0;
    Analytics::onRemoteSettingsUpdated().AddListener([&updates] { ++updates; });
    WriteRemote(R"({"show_bonus": false, "ads_enabled": true, "count": 3})");
    Analytics::RefreshRemoteSettings();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(Analytics::GetBool("show_bonus", true));
    EXPECT_TRUE(Analytics::GetBool("ads_enabled", false));
    EXPECT_TRUE(Analytics::GetBool("count", true)) << "not a boolean: the default";
    Analytics::RefreshRemoteSettings();
    EXPECT_EQ(updates, 1) << "nothing changed";
    // Text that does not parse drops the earlier values. That is a change, so listeners hear of
    // it, and show_bonus goes from the stored false back to the caller's default.
    WriteRemote("{ not json");
    Analytics::RefreshRemoteSettings();
    EXPECT_EQ(updates, 2) << "the values went back to the defaults";
    EXPECT_TRUE(Analytics::GetBool("show_bonus", true));
}

}  // namespace
