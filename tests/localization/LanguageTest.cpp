/*
 * Checks the plain functions under the localization: turning locale strings and names into a
 * Language, finding the device language, deriving resource names and loading texts from the data
 * folder. The language tests need no files and change the environment only through ScopedEnv. The
 * resource tests use the fixture's temporary folder, where a name is first checked for its form
 * and only then used as a path.
 */
#include <gtest/gtest.h>

#include <string>

#include "localization/BuiltInResources.h"
#include "localization/Language.h"
#include "localization/LexicorUtil.h"
#include "platform/engine/LogCapture.h"
#include "tests/localization/LocalizationFixture.h"

using namespace drivetown;

namespace localization_test {
namespace {

using Lexicor::Language;

TEST(LanguageNames, LocalesGiveTheirLanguage) {
    struct Case {
        const char* locale;
        Language expected;
    };
    // Region, encoding, modifier and letter case do not matter, and both `_` and `-` separate the
    // region. A full name such as "english" is no locale code and gives Unknown.
    const Case cases[] = {
        {"ru_RU.UTF-8", Language::Russian}, {"de_AT.UTF-8@euro", Language::German},
        {"pt-BR", Language::Portuguese},    {"EN_gb", Language::English},
        {"iw_IL", Language::Hebrew},        {"nb_NO.UTF-8", Language::Norwegian},
        {"C", Language::Unknown},           {"C.UTF-8", Language::Unknown},
        {"POSIX", Language::Unknown},       {"", Language::Unknown},
        {"xx_XX", Language::Unknown},       {"english", Language::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Lexicor::LanguageFromLocale(c.locale), c.expected) << c.locale;
}

TEST(LanguageNames, OnlyExactEnumerationNamesParse) {
    EXPECT_EQ(Lexicor::ParseLanguage("Russian"), Language::Russian);
    EXPECT_EQ(Lexicor::ToString(Language::German), "German");
    // Numbers are refused too, so a stored "12" cannot turn into an enumeration value, and neither
    // can text shaped like a path.
    for (const char* text : {"russian", "RUSSIAN", " Russian", "12", "0", "", "../Russian", "Russian/Data"})
        EXPECT_FALSE(Lexicor::ParseLanguage(text).has_value()) << text;
}

TEST(LanguageNames, SystemLanguageReadsTheFirstSetLocaleVariable) {
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    ScopedEnv messages("LC_MESSAGES", "fr_FR.UTF-8");
    ScopedEnv lang("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(Lexicor::SystemLanguage(), Language::German);
    // An empty variable counts as not set, so the search moves on to LC_MESSAGES.
    all.Set("");
    EXPECT_EQ(Lexicor::SystemLanguage(), Language::French);
    messages.Set(nullptr);
    EXPECT_EQ(Lexicor::SystemLanguage(), Language::Russian);
    lang.Set(nullptr);
    EXPECT_EQ(Lexicor::SystemLanguage(), Language::Unknown);
}

TEST(LexicorUtilTest, ResourceNameIsThePathAfterResourcesUpToTheFirstDot) {
    EXPECT_EQ(Lexicor::LexicorUtil::GetResourceName("Assets/Resources/English/Data.xml"), "English/Data");
    // Cutting at the first dot drops both ".ru" and ".png".
    EXPECT_EQ(Lexicor::LexicorUtil::GetResourceName("Assets/Resources/Icons/flag.ru.png"), "Icons/flag");
    EXPECT_EQ(Lexicor::LexicorUtil::GetResourceName("Assets/Resources/Settings"), "Settings");
    // The folder must have something before it: a path that begins with "Resources/" gives an
    // empty name.
    EXPECT_EQ(Lexicor::LexicorUtil::GetResourceName("Resources/English/Data.xml"), "");
    EXPECT_EQ(Lexicor::LexicorUtil::GetResourceName("Assets/English/Data.xml"), "");
}

using ResourcesTest = LocalizationTest;

TEST_F(ResourcesTest, NamesThatCouldLeaveTheDataFolderAreRefused) {
    // Dots are refused only when they make up a whole path segment, so "..x" and "x..y" pass.
    for (const char* name : {"English/Data", "Settings", "a/b/c", "..x", "x..y"})
        EXPECT_TRUE(BuiltInResources::IsValidName(name)) << name;
    for (const char* name : {"", "/etc/passwd", "../x", "English/../../x", "English/./Data", "a//b", "a/",
                             "a\\..\\b", ".", ".."})
        EXPECT_FALSE(BuiltInResources::IsValidName(name)) << name;
    // The length is given because the constructor would otherwise stop at the null character and
    // pass on "English", a valid name: 7 letters, the null and 5 more characters make 13.
    EXPECT_FALSE(BuiltInResources::IsValidName(std::string("English\0/../x", 13)));
}

TEST_F(ResourcesTest, LoadsTextsByNameAndNeverOutsideTheFolder) {
    Write("data/English/Data.xml", "inside");
    // This file really exists beside the data folder, so the later failure comes from refusing the
    // name and not from a missing file.
    Write("secret/Data.xml", "outside");
    EXPECT_EQ(BuiltInResources::LoadText("English/Data", ".xml"), "inside");

    dt::LogCapture log;
    EXPECT_FALSE(BuiltInResources::LoadText("Russian/Data", ".xml").has_value());
    EXPECT_TRUE(log.Lines().empty()) << "an absent resource is the caller's to report";

    EXPECT_FALSE(BuiltInResources::LoadText("../secret/Data", ".xml").has_value());
    // Must stop the test on failure, as the next line reads the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Error);
}

}  // namespace
}  // namespace localization_test
