/*
 * Checks how the offered languages are read from JSON and how the user's language is chosen,
 * stored and switched. UserLanguage takes a stored choice if it is offered, then the device
 * language if offered, then the default, and writes the result to the preferences. The settings
 * are cached and the choice persists, so tests that go through several cases reset one or both
 * between them. lcAll plays the device's language, and LogCapture counts the lines that bad input
 * produces.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/LogCapture.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/localization/LocalizationFixture.h"

using namespace drivetown;

namespace localization_test {
namespace {

using Lexicor::Language;
using Lexicor::LocalizationSettings;
// The preferences key under which the chosen language is kept by name, such as "German".
constexpr const char* kKey = LocalizationSettings::kUserLanguageKey;

using SettingsTest = LocalizationTest;

TEST_F(SettingsTest, ReadsTheOfferedLanguagesOnceAndKeepsThem) {
    WriteSettings();
    const LocalizationSettings& settings = LocalizationSettings::GetSettings();
    EXPECT_EQ(settings.defaultLanguage, Language::English);
    EXPECT_EQ(settings.Languages(),
              (std::vector<Language>{Language::English, Language::Russian, Language::German}));
    // The states keep the order of the list, so index 2 is German, the third language offered.
    EXPECT_EQ(settings.LanguageStates[2].name, "Deutsch");
    EXPECT_EQ(settings.Icons().at(Language::Russian), "Icons/ru");
    // A language without an icon still has an entry, with an empty path, so at() does not throw.
    EXPECT_EQ(settings.Icons().at(Language::English), "");

    // The file changes after the first read. The same address and still three languages show that
    // it is not read again.
    Write("data/Settings.json", R"({"LanguageStates": [{"language": "German"}]})");
    EXPECT_EQ(&LocalizationSettings::GetSettings(), &settings);
    EXPECT_EQ(LocalizationSettings::GetSettings().Languages().size(), 3u) << "cached for the run";
}

TEST_F(SettingsTest, BadSettingsFallBackToWhatCanBeUsed) {
    struct Case {
        const char* json;
        std::vector<Language> offered;
        Language defaultLanguage;
    };
    // Unusable entries are dropped one by one, and a repeated language counts once: the fourth
    // case keeps a single German out of six entries. With no usable default the first offered
    // language is taken, which is why the last case gives Russian and not English. If nothing
    // usable is left, English alone is offered.
    const Case cases[] = {
        {"not json", {Language::English}, Language::English},
        {R"([1, 2])", {Language::English}, Language::English},
        {R"({"LanguageStates": []})", {Language::English}, Language::English},
        {R"({"LanguageStates": [{"language": "Klingon"}, {"name": 3}, 7, {"language": "German"},
             {"language": "German"}, {"language": "Unknown"}]})",
         {Language::German},
         Language::German},
        {R"({"defaultLanguage": "Elvish", "LanguageStates": [{"language": "English"}]})",
         {Language::English},
         Language::English},
        {R"({"defaultLanguage": "French", "LanguageStates": [{"language": "Russian"}, {"language": "English"}]})",
         {Language::Russian, Language::English},
         Language::Russian},
    };
    for (const Case& c : cases) {
        dt::LogCapture log;
        // FromJson returns a value of its own and leaves the cache unfilled, which the GetSettings
        // check at the end depends on.
        const LocalizationSettings settings = LocalizationSettings::FromJson(c.json, "test");
        EXPECT_EQ(settings.Languages(), c.offered) << c.json;
        EXPECT_EQ(settings.defaultLanguage, c.defaultLanguage) << c.json;
        EXPECT_FALSE(log.Lines().empty()) << c.json;
    }

    // No Settings.json was written in this test, so the first GetSettings falls back to English
    // and logs that once.
    dt::LogCapture log;
    EXPECT_EQ(LocalizationSettings::GetSettings().Languages(), std::vector<Language>{Language::English})
        << "no asset at all";
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(SettingsTest, ADefaultLanguageWithoutItsFolderGivesWayToEnglish) {
    struct Case {
        const char* offered;  // the LanguageStates list
        bool germanFolder;
        Language expected;
        std::size_t logLines;
    };
    const Case cases[] = {
        {R"([{"language": "English"}, {"language": "German"}])", false, Language::English, 1},
        {R"([{"language": "English"}, {"language": "German"}])", true, Language::German, 0},
        // Without English there is nothing to fall back to: said, and left as it is.
        {R"([{"language": "Russian"}, {"language": "German"}])", false, Language::German, 1},
    };
    // French is offered in none of the cases, so the device language never decides and the default
    // does.
    lcAll.Set("fr_FR.UTF-8");
    WriteTexts("English", "greeting", "Hello");
    for (const Case& c : cases) {
        // Both resets are needed: the cached settings would hide the new Settings.json, and the
        // language stored by the previous case would win over the default.
        LocalizationSettings::ResetForTests();
        dt::Prefs::Reset();
        // The second case creates this folder and the third needs it gone.
        std::filesystem::remove_all(root() / "data" / "German");
        if (c.germanFolder) WriteTexts("German", "greeting", "Hallo");
        Write("data/Settings.json",
              std::string(R"({"defaultLanguage": "German", "LanguageStates": )") + c.offered + "}");
        dt::LogCapture log;
        EXPECT_EQ(LocalizationSettings::UserLanguage(), c.expected) << c.offered << c.germanFolder;
        // Stops here on a wrong count, because the code below indexes the first line.
        ASSERT_EQ(log.Lines().size(), c.logLines) << c.offered << c.germanFolder;
        if (c.logLines > 0) {
            EXPECT_NE(log.Lines()[0].text.find("German"), std::string::npos);
        }
    }
}

TEST_F(SettingsTest, ChoosesTheLanguageOnceAndRemembersIt) {
    WriteSettings();
    struct Case {
        const char* device;
        Language expected;
    };
    // Stored nothing yet: the device language when offered, else the default.
    for (const Case& c : {Case{"de_DE.UTF-8", Language::German}, Case{"fr_FR.UTF-8", Language::English},
                          Case{"C", Language::English}}) {
        // Without this the language stored by the previous case would be returned again.
        dt::Prefs::Reset();
        lcAll.Set(c.device);
        EXPECT_EQ(LocalizationSettings::UserLanguage(), c.expected) << c.device;
        EXPECT_EQ(dt::Prefs::GetString(kKey), Lexicor::ToString(c.expected)) << c.device;
    }
    // Once stored, the device language no longer matters.
    lcAll.Set("ru_RU.UTF-8");
    // The last case above stored English, so English wins although the device now asks for
    // Russian, which is offered.
    EXPECT_EQ(LocalizationSettings::UserLanguage(), Language::English);
}

TEST_F(SettingsTest, AStoredLanguageThatIsNotOfferedCountsAsAbsent) {
    WriteSettings();
    lcAll.Set("de_DE.UTF-8");
    // Names must match exactly: other case, a trailing space, digits and paths are all refused.
    // Each is replaced in the store by the device's German, with one line logged.
    for (const char* stored : {"French", "russian", "Russian ", "2", "", "../German", "German/../../etc"}) {
        dt::Prefs::SetString(kKey, stored);
        dt::LogCapture log;
        EXPECT_EQ(LocalizationSettings::UserLanguage(), Language::German) << stored;
        EXPECT_EQ(dt::Prefs::GetString(kKey), "German") << stored;
        EXPECT_EQ(log.Lines().size(), 1u) << stored;
    }
    // A value of another type under the key is treated like an absent one.
    dt::Prefs::SetInt(kKey, 35);
    EXPECT_EQ(LocalizationSettings::UserLanguage(), Language::German) << "a number under the key";

    // An offered name is honoured, even against the German device.
    dt::Prefs::SetString(kKey, "Russian");
    EXPECT_EQ(LocalizationSettings::UserLanguage(), Language::Russian);
}

TEST_F(SettingsTest, ASwitchStoresAndAnnouncesOnlyOfferedLanguages) {
    WriteSettings();
    std::vector<Language> announced;
    // The listener list is static while the lambda refers to the local vector, so the listeners
    // are removed before the test returns.
    Lexicor::ILocalizationManager::onLanguageChanged.AddListener([&](Language l) { announced.push_back(l); });

    LocalizationSettings::SetUserLanguage(Language::Russian);
    EXPECT_EQ(LocalizationSettings::UserLanguage(), Language::Russian);
    {
        dt::LogCapture log;
        // French is a known language but not an offered one: one line is logged, the store keeps
        // Russian, and nothing is announced.
        LocalizationSettings::SetUserLanguage(Language::French);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_EQ(dt::Prefs::GetString(kKey), "Russian");
    EXPECT_EQ(announced, std::vector<Language>{Language::Russian});
    Lexicor::ILocalizationManager::onLanguageChanged.RemoveAllListeners();
}

}  // namespace
}  // namespace localization_test
