/*
 * Runs the path from the stored language to the text on a label: the settings announce a switch,
 * the manager loads that language's file, and the entities look up their ids in it and write to
 * their Text. The tests use real files in a temporary folder, so they can remove, break or plant
 * them. They also cover parts that are disabled during a switch, created in either order, or left
 * without usable data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/LocalizableEntity.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Text.h"
#include "tests/localization/LocalizationFixture.h"

using namespace drivetown;

namespace localization_test {
namespace {

using Lexicor::Language;
using Lexicor::LocalizationSettings;
using Lexicor::TextLocalizableEntity;
using Lexicor::TextLocalizationManager;

constexpr const char* kNotInitialized =
    "LocalizationData has not been initialized! Call Create method first.";

// Three languages share the one id "greeting" with different texts, so the text shown tells which
// file was loaded. The device language is English unless a test changes it.
class ManagerTest : public LocalizationTest {
protected:
    void SetUp() override {
        // The base set-up creates the temporary folder that the writes below go into.
        LocalizationTest::SetUp();
        WriteSettings();
        WriteTexts("English", "greeting", "Hello");
        WriteTexts("Russian", "greeting", "Привет");
        WriteTexts("German", "greeting", "Hallo");
    }
    TextLocalizationManager* MakeManager() {
        return dt::GameObject::Create("Localization")->AddComponent<TextLocalizationManager>();
    }
    // A label with a text and an entity showing `id`.
    TextLocalizableEntity* MakeLabel(const std::string& name, const std::string& id) {
        dt::GameObject* object = dt::GameObject::Create(name);
        object->AddComponent<dt::Text>("old");
        auto* entity = object->AddComponent<TextLocalizableEntity>();
        entity->ID = id;
        // Added outside a build it was enabled before its id was set.
        entity->Apply();
        return entity;
    }
    static std::string Shown(const TextLocalizableEntity* entity) {
        return entity->gameObject()->GetComponent<dt::Text>()->text();
    }
};

TEST_F(ManagerTest, LabelsShowThePlayersLanguageAndFollowASwitch) {
    TextLocalizationManager* manager = MakeManager();
    std::vector<Language> updates;
    // Added after the manager has done its first load, so the list holds later switches only.
    manager->onLanguageUpdated.AddListener([&](Language l) { updates.push_back(l); });
    TextLocalizableEntity* label = MakeLabel("Label", "greeting");
    EXPECT_EQ(manager->GetFileName(Language::German), "German/Data");
    EXPECT_EQ(Shown(label), "Hello");
    EXPECT_EQ(manager->GetValue("greeting"), "Hello");

    LocalizationSettings::SetUserLanguage(Language::Russian);
    EXPECT_EQ(Shown(label), "Привет");
    EXPECT_EQ(manager->GetValue("greeting"), "Привет");
    LocalizationSettings::SetUserLanguage(Language::German);
    EXPECT_EQ(Shown(label), "Hallo");
    EXPECT_EQ(updates, (std::vector<Language>{Language::Russian, Language::German}));

    // Disabled parts stay as they were.
    label->SetEnabled(false);
    // The label is off but the manager is not, so the manager moves on to English while the label
    // keeps the German text.
    LocalizationSettings::SetUserLanguage(Language::English);
    EXPECT_EQ(Shown(label), "Hallo");
    manager->SetEnabled(false);
    LocalizationSettings::SetUserLanguage(Language::Russian);
    // English is the last language the manager loaded before it was disabled; the switch to
    // Russian did not reach it.
    EXPECT_EQ(manager->GetValue("greeting"), "Hello");
}

TEST_F(ManagerTest, AManagerEnabledAgainAfterASwitchLoadsTheNewLanguage) {
    TextLocalizationManager* manager = MakeManager();
    std::vector<Language> updates;
    manager->onLanguageUpdated.AddListener([&](Language l) { updates.push_back(l); });
    TextLocalizableEntity* label = MakeLabel("Label", "greeting");
    // An edit of the loaded document shows whether the file was read again.
    manager->AddRawValue("edited", "kept");
    // Off and on with no switch between: the edit survives only if the loaded document is kept.
    manager->SetEnabled(false);
    manager->SetEnabled(true);
    EXPECT_EQ(manager->GetValue("edited"), "kept") << "the same language is not read again";

    manager->SetEnabled(false);
    // The manager is disabled and misses this event, so it has to compare languages when it is
    // enabled again.
    LocalizationSettings::SetUserLanguage(Language::Russian);
    manager->SetEnabled(true);
    EXPECT_EQ(updates.back(), Language::Russian);
    EXPECT_EQ(manager->GetValue("greeting"), "Привет");
    EXPECT_EQ(Shown(label), "Привет") << "the announced language is the one shown";
    // The edit lived in the English document, which the Russian one has replaced.
    EXPECT_FALSE(manager->GetValue("edited").has_value());
}

TEST_F(ManagerTest, ASceneBuiltInAnyOrderShowsTheTexts) {
    // The label is built before the manager it depends on, so a lookup made while the label is
    // being created would find none.
    engine.SetBuildList({{"Scene", [](dt::Scene&) {
                              dt::GameObject* label = dt::GameObject::Create("Label");
                              label->AddComponent<dt::Text>();
                              label->AddComponent<TextLocalizableEntity>()->ID = "greeting";
                              dt::GameObject::Create("Localization")->AddComponent<TextLocalizationManager>();
                          }}});
    // Stored before the scene is loaded, so German is the first language read and no switch is
    // needed.
    dt::Prefs::SetString(LocalizationSettings::kUserLanguageKey, "German");
    engine.LoadScene(0);
    // The pointer made in the scene builder is local to it, so the entity is looked up again.
    auto* label = dt::GameObject::FindFirst<TextLocalizableEntity>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Shown(label), "Hallo");
}

TEST_F(ManagerTest, AMissingIdShowsAnEmptyText) {
    MakeManager();
    TextLocalizableEntity* label = MakeLabel("Label", "no_such_id");
    // The label held "old" before. An id missing from a loaded document clears the text, whereas a
    // document that failed to load leaves it alone.
    EXPECT_EQ(Shown(label), "");
    EXPECT_FALSE(label->GetItem("no_such_id").has_value());
}

TEST_F(ManagerTest, MissingOrMalformedFilesGiveEmptyTextsWithOneLogLine) {
    // In order: no file at all, a text element closed by the wrong tag, a root that is never
    // closed, text that is not XML, and well-formed XML with another root element.
    const char* const files[] = {nullptr, "<data><text id=\"greeting\">Hello</data>", "<data>", "plain text",
                                 "<other><text id=\"greeting\">Hello</text></other>"};
    for (const char* file : files) {
        std::error_code ec;
        // The error_code overload reports a problem through `ec` instead of throwing.
        std::filesystem::remove(root() / "data/English/Data.xml", ec);
        if (file) Write("data/English/Data.xml", file);
        const std::string what = file ? file : "(missing)";

        // Capturing starts before the manager is made, because the load and its log line happen
        // during creation.
        dt::LogCapture log;
        TextLocalizationManager* manager = MakeManager();
        EXPECT_FALSE(manager->IsAvailable()) << what;
        EXPECT_EQ(log.Lines().size(), 1u) << what << ": one line for the load";

        // Cleared so that the line from the load is not counted with the one from the lookup.
        log.Clear();
        EXPECT_FALSE(manager->GetValue("greeting").has_value()) << what;
        ASSERT_EQ(log.Lines().size(), 1u) << what;
        EXPECT_TRUE(log.Contains(dt::LogLevel::Error, kNotInitialized)) << what;

        // Each case needs a manager of its own, so this one is destroyed and a frame run before
        // the next file is tried.
        dt::GameObject::Destroy(manager->gameObject());
        Frames();
    }
}

TEST_F(ManagerTest, AnEntityWithoutDataKeepsItsTextAndSaysWhy) {
    std::error_code ec;
    // Russian is still offered in the settings, so the switch is accepted and only the load fails.
    std::filesystem::remove(root() / "data/Russian/Data.xml", ec);
    MakeManager();
    TextLocalizableEntity* label = MakeLabel("Label", "greeting");
    ASSERT_EQ(Shown(label), "Hello");

    dt::LogCapture log;
    LocalizationSettings::SetUserLanguage(Language::Russian);
    // The old text stays, although it is now in the wrong language, rather than being blanked.
    EXPECT_EQ(Shown(label), "Hello");
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Error,
                     "LocalizableEntity - Label : LocalizationManager is not assigned or not available."));
}

TEST_F(ManagerTest, AnEntityWithoutAManagerSaysSo) {
    dt::LogCapture log;
    dt::GameObject* object = dt::GameObject::Create("Lonely");
    object->AddComponent<dt::Text>("kept");
    // The object is active, so the entity is enabled and logs inside AddComponent, before its id
    // is assigned.
    object->AddComponent<TextLocalizableEntity>()->ID = "greeting";
    EXPECT_TRUE(log.Contains(dt::LogLevel::Error,
                             "LocalizableEntity - Lonely : LocalizationManager is not assigned!"));
    EXPECT_EQ(object->GetComponent<dt::Text>()->text(), "kept");
}

TEST_F(ManagerTest, AnotherDataSetAndEditsOfTheLoadedDocument) {
    Write("data/English/Menu.xml", "<data><text id=\"play\">Play</text></data>");
    dt::GameObject* object = dt::GameObject::Create("Menu texts");
    // Kept inactive until fileName is set; otherwise the manager would load the default "Data"
    // file on being added.
    object->SetActive(false);
    auto* menu = object->AddComponent<TextLocalizationManager>();
    menu->fileName = "Menu";
    object->SetActive(true);
    EXPECT_EQ(menu->GetValue("play"), "Play");
    // The manager holds only its own file, here English/Menu, and does not fall back to
    // English/Data.
    EXPECT_FALSE(menu->GetValue("greeting").has_value());

    menu->AddValue("quit", "Quit");
    EXPECT_EQ(menu->GetValue("quit"), "Quit");
    EXPECT_TRUE(menu->RemoveValue("play"));
    EXPECT_FALSE(menu->GetValue("play").has_value());
    // Editing changes the loaded document only: the file is read again as it was.
    menu->SynchronizeData();
    // Reading the file again undoes both edits: the removed entry is back and the added one is
    // gone.
    EXPECT_EQ(menu->GetValue("play"), "Play");
    EXPECT_FALSE(menu->GetValue("quit").has_value());
}

TEST_F(ManagerTest, TheStoredLanguageNeverBecomesAPath) {
    // A language file planted outside the data folder, where a stored text could point.
    Write("evil/Data.xml", "<data><text id=\"greeting\">planted</text></data>");
    // Used as a folder name, this would give "../evil/Data", which leads from the data folder to
    // the planted file.
    dt::Prefs::SetString(LocalizationSettings::kUserLanguageKey, "../evil");
    TextLocalizationManager* manager = MakeManager();
    // The stored text is no language name, so English is used instead.
    EXPECT_EQ(manager->GetValue("greeting"), "Hello");
    // The bad value is also overwritten in the preferences, so it is not met again at the next
    // start.
    EXPECT_EQ(dt::Prefs::GetString(LocalizationSettings::kUserLanguageKey), "English");
}

}  // namespace
}  // namespace localization_test
