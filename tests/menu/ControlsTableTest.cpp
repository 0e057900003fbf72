// The controls table is the one source of the README's "Controls" section.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "menu/ControlsTable.h"

using namespace drivetown;

namespace menu_test {
namespace {

TEST(ControlsTable, TheReadmeSectionIsTheTable) {
    std::ifstream file(DT_SOURCE_DIR "/README.md");
    ASSERT_TRUE(file) << "README.md not found";
    std::stringstream all;
    all << file.rdbuf();
    const std::string readme = all.str();
    const std::size_t begin = readme.find("## Controls\n");
    ASSERT_NE(begin, std::string::npos) << "README.md has no \"Controls\" section";
    std::size_t end = readme.find("\n## ", begin);
    end = end == std::string::npos ? readme.size() : end + 1;
    // The section, without the blank line before the next heading.
    std::string section = readme.substr(begin, end - begin);
    while (section.size() > 1 && section.ends_with("\n\n")) section.pop_back();
    EXPECT_EQ(section, ControlsMarkdown()) << "write the section as ControlsMarkdown() gives it";
}

TEST(ControlsTable, EveryActionHasItsOwnTextAndSomeKey) {
    std::set<std::string> ids;
    for (const ControlRow& row : ControlsTable()) {
        EXPECT_TRUE(ids.insert(row.textId).second) << row.textId;
        EXPECT_TRUE(std::string(row.textId).starts_with("menu_ctl_")) << row.textId;
        EXPECT_FALSE(std::string(row.keys).empty()) << row.textId;
        EXPECT_FALSE(std::string(row.controller).empty()) << row.textId;
        // A bar would split the README's table row.
        for (const char* text : {row.action, row.keys, row.controller})
            EXPECT_EQ(std::string(text).find('|'), std::string::npos) << text;
    }
}

// Every key and button name reads in each language: the English one is the
// table's own, the others have one of their own.
TEST(ControlsTable, EveryKeyAndButtonNameIsInEachLanguage) {
    for (const char* language : {"English", "Russian", "German"}) {
        std::ifstream file(std::string(DT_SOURCE_DIR "/data/") + language + "/Data.xml");
        ASSERT_TRUE(file) << language;
        std::stringstream all;
        all << file.rdbuf();
        const std::string data = all.str();
        for (const ControlRow& row : ControlsTable())
            for (const auto& [suffix, english] :
                 {std::pair{"_keys", row.keys}, std::pair{"_pad", row.controller}}) {
                const std::string tag = std::string("<text id=\"") + row.textId + suffix + "\">";
                const std::size_t at = data.find(tag);
                ASSERT_NE(at, std::string::npos) << language << ": " << row.textId << suffix;
                const std::size_t end = data.find("</text>", at);
                const std::string value = data.substr(at + tag.size(), end - at - tag.size());
                EXPECT_FALSE(value.empty()) << language << ": " << row.textId << suffix;
                if (std::string(language) == "English") {
                    EXPECT_EQ(value, english) << row.textId << suffix;
                }
            }
    }
}

}  // namespace
}  // namespace menu_test
