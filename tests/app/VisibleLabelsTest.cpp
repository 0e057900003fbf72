// Every label a player reads in the menu and the city has a text id, so the
// language chosen in the settings reaches it; readouts of values (money,
// speed, key caps, the product's name) are not labels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/behaviours/GamePause.h"
#include "core/controller/GameController.h"
#include "localization/LocalizableEntity.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/Application.h"
#include "platform/ui/Text.h"
#include "tests/app/SceneTestFixture.h"
#include "ui/LocalizedFormatText.h"

using namespace drivetown;

namespace app_test {
namespace {

// Loads the menu and the city, taps through their panels and collects the shown texts that carry
// no localization component, so a label stuck in one language fails with its object's path. The
// scan sees the scene as it stands at that moment, which is why it is repeated after the taps that
// open another screen. A component alone does not prove that a translation arrives, so two further
// tests switch the language and compare exact words on a few texts.
class VisibleLabelsTest : public CitySceneFixture {
protected:
    // The shown texts without a text id, by their object's path.
    static std::vector<std::string> Unlocalized() {
        // Matched by the object's own name, wherever it stands in the scene. Renaming a readout
        // object gets it reported, and a real label named "Time" would slip past the scan.
        static const std::set<std::string> readouts = {
            "Amount",   "Speed",       "Odometer",  "Dashboard",   "Keys",       "Controller", "Caption",
            "Price",    "Engine type", "Power",     "Max speed",   "Lock timer", "Seconds",    "Time",
            "Distance", "Reward",      "Time left", "Bonus ready", "Day",        "Progress"};
        std::vector<std::string> found;
        for (dt::Text* text : dt::GameObject::FindAll<dt::Text>()) {
            dt::GameObject* object = text->gameObject();
            if (text->text().empty() || readouts.contains(object->name())) continue;
            // The product's name is exempt by its content, whichever object shows it.
            if (text->text() == dt::Application::productName()) continue;
            // Either component is enough. The scan checks that one is present, not that its text
            // id has a translation.
            if (object->GetComponent<Lexicor::TextLocalizableEntity>() ||
                object->GetComponent<LocalizedFormatText>())
                continue;
            // Parents are put in front while walking up to the root, so a "Label" under "Close"
            // under "Panel" reads Panel/Close/Label, followed by the text in quotes.
            std::string path = object->name();
            for (dt::Transform* t = object->transform()->parent(); t; t = t->parent())
                path = t->gameObject()->name() + "/" + path;
            found.push_back(path + " \"" + text->text() + "\"");
        }
        return found;
    }
    static std::string Join(const std::vector<std::string>& list) {
        std::string all;
        for (const std::string& s : list) all += "\n  " + s;
        return all;
    }
    // EXPECT and not ASSERT: the test goes on to the later screens, so one run lists the missing
    // ids of them all.
    void ExpectAllLocalized(const char* where) {
        const std::vector<std::string> found = Unlocalized();
        EXPECT_TRUE(found.empty()) << where << ":" << Join(found);
    }
};

TEST_F(VisibleLabelsTest, EveryShownLabelOfTheMenuHasATextId) {
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames(2);
    ExpectAllLocalized("the showroom with the privacy panel");
    for (const char* car : {"Car sedan", "Car pickup", "Car sports"}) {
        // A tap that misses must end the test, because the scan would otherwise look at the
        // previous screen again and pass without having seen the new one.
        ASSERT_TRUE(TapNamed(car));
        ExpectAllLocalized(car);
    }
    ASSERT_TRUE(TapNamed("Car hatchback"));
    ASSERT_TRUE(TapNamed("Drive button"));
    Frames();
    ExpectAllLocalized("the level selection");
}

TEST_F(VisibleLabelsTest, EveryShownLabelOfTheCityHasATextId) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    ExpectAllLocalized("on foot");
    ASSERT_TRUE(TapNamed("Settings button"));
    ExpectAllLocalized("the settings");
    ASSERT_TRUE(TapNamed("Controls button"));
    ExpectAllLocalized("the controls page");
    // The pages are left in the reverse of the order they were opened, back to the street, before
    // the pause button is tapped.
    ASSERT_TRUE(TapNamed("Controls back"));
    ASSERT_TRUE(TapNamed("Close"));
    ASSERT_TRUE(TapNamed("Pause button"));
    ExpectAllLocalized("the pause menu");
    ASSERT_TRUE(TapNamed("Resume"));

    // The flag is stored before the scene is loaded again, and the assertion below confirms that
    // it took effect. Without that the last scan could just repeat the one on foot.
    dt::Prefs::SetInt(GameController::PLAYER_IN_CAR_KEY, 1);
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    ASSERT_TRUE(dt::GameObject::FindFirst<GameController>()->IsPlayerInCar());
    ExpectAllLocalized("in the car");
}

TEST_F(VisibleLabelsTest, TheCityLabelsFollowTheChosenLanguage) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    // Returns the first "Label" that is a direct child of the named button. If there is none it
    // returns an empty string, which fails the comparisons below.
    auto labelOf = [](const char* button) -> std::string {
        for (dt::Text* text : dt::GameObject::FindAll<dt::Text>())
            if (text->gameObject()->name() == "Label" && text->transform()->parent() &&
                text->transform()->parent()->gameObject()->name() == button)
                return text->text();
        return "";
    };
    EXPECT_EQ(labelOf("Settings button"), "Settings");
    // The language changes while the scene is running and nothing is reloaded, so labels already
    // on screen have to change.
    Lexicor::LocalizationSettings::SetUserLanguage(Lexicor::Language::Russian);
    Frames();
    EXPECT_EQ(labelOf("Settings button"), "Настройки");
    Lexicor::LocalizationSettings::SetUserLanguage(Lexicor::Language::German);
    Frames();
    EXPECT_EQ(labelOf("Settings button"), "Optionen");
}

// The showroom's engine type and the Controls page's key and button names
// read in the chosen language too.
TEST_F(VisibleLabelsTest, EngineTypesAndKeyNamesFollowTheChosenLanguage) {
    // A null parent accepts the first object of that name. The controls page needs the parent,
    // since the row's name tells which control a "Keys" or "Controller" text belongs to. These
    // names and "Engine type" are in the readouts list, so the scan above passes them over and
    // their wording is checked here.
    auto textOf = [](const char* name, const char* parent) -> std::string {
        for (dt::Text* text : dt::GameObject::FindAll<dt::Text>())
            if (text->gameObject()->name() == name &&
                (!parent || (text->transform()->parent() &&
                             text->transform()->parent()->gameObject()->name() == parent)))
                return text->text();
        return "";
    };
    // Set before the scene loads, unlike in the test above, so this covers texts that are first
    // shown in the chosen language. The switch to Russian at the end covers the open page.
    Lexicor::LocalizationSettings::SetUserLanguage(Lexicor::Language::German);
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    Frames(2);
    EXPECT_EQ(textOf("Engine type", nullptr), "1,4 Benzin, Frontantrieb");

    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    ASSERT_TRUE(TapNamed("Settings button"));
    ASSERT_TRUE(TapNamed("Controls button"));
    Frames(2);
    EXPECT_EQ(textOf("Keys", "Control menu_ctl_handbrake"), "Leertaste");
    EXPECT_EQ(textOf("Controller", "Control menu_ctl_look"), "Rechter Stick");
    Lexicor::LocalizationSettings::SetUserLanguage(Lexicor::Language::Russian);
    Frames();
    EXPECT_EQ(textOf("Keys", "Control menu_ctl_handbrake"), "Пробел");
}

}  // namespace
}  // namespace app_test
