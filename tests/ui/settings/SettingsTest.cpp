/*
 * Builds a whole settings panel in code and checks how its widgets, the stored preferences and the
 * shared game settings follow one another. Stored choices are applied while the panel is being
 * built, even if it stays hidden; showing it puts them on the widgets, and a change made there is
 * stored and applied at once. The preferences outlive a simulated relaunch while the scene does
 * not, which is how tests prove that a choice was saved. Vehicle, quality, look and localization
 * settings are static, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "localization/BuiltInResources.h"
#include "localization/LocalizationSettings.h"
#include "platform/character/FirstPersonController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/ui/UiFixture.h"
#include "ui/GUIGroup.h"
#include "ui/settings/ControlsTypeSettings.h"
#include "ui/settings/GameSettings.h"
#include "ui/settings/GraphicSettings.h"
#include "ui/settings/LanguageDropDown.h"
#include "ui/settings/SentsivitySettings.h"
#include "ui/settings/SettingsToggle.h"

using namespace drivetown;

namespace ui_test {
namespace {

// The pieces of one settings panel, as a scene would lay them out: the
// panel object with its screen group as a child, and the widgets below it.
struct Panel {
    // BuildPanel fills these in. The scene owns the objects, so after Relaunch the pointers are
    // dead and a test has to use those of a newly built panel.
    GameSettings* settings = nullptr;
    GUIGroup* group = nullptr;
    SettingsToggle* inverse = nullptr;
    SettingsToggle* damage = nullptr;
    ControlsTypeSettings* controls = nullptr;
    SentsivitySettings* sensitivity = nullptr;
    GraphicSettings* graphics = nullptr;
};

struct PanelOptions {
    bool showInFirstLaunch = false;
    bool inverseByDefault = false;
    // With 0 the quality group has no options. A test that chooses a quality passes the number of
    // levels, so that a toggle's index is its level.
    int qualityToggles = 0;
};

// The key serves as object name and preference key. The toggle is added before the SettingsToggle
// that works with it on the same object.
SettingsToggle* AddSwitch(dt::Transform* parent, const std::string& key, bool byDefault) {
    dt::GameObject* object = dt::CreateUiObject(key, parent);
    object->AddComponent<dt::Toggle>();
    auto* toggle = object->AddComponent<SettingsToggle>();
    toggle->prefsTag = key;
    toggle->enabledByDefault = byDefault;
    return toggle;
}

dt::Slider* AddSlider(dt::Transform* parent, const std::string& name) {
    return dt::CreateUiObject(name, parent)->AddComponent<dt::Slider>();
}

// The group makes the options exclusive: pressing one turns off the one chosen before. They are
// created in index order, and the tests rely on that index being the stored value.
void AddOptionToggles(dt::Transform* parent, int count) {
    auto* group = parent->gameObject()->AddComponent<dt::ToggleGroup>();
    for (int i = 0; i < count; ++i)
        dt::CreateUiObject("Option " + std::to_string(i), parent)
            ->AddComponent<dt::Toggle>()
            ->SetGroup(group);
}

// Built as one template copy, so every widget exists before the panel is created.
Panel BuildPanel(const PanelOptions& options = {}) {
    // The template's function writes into this variable by reference, so it has to run before the
    // return; Instantiate below does that.
    Panel panel;
    dt::Template tpl{"Settings", [&](dt::Transform* parent) {
                         dt::GameObject* canvas = dt::GameObject::Create("Canvas", parent);
                         canvas->AddComponent<dt::Canvas>();
                         dt::GameObject* root = dt::CreateUiObject("Settings", canvas->transform());
                         panel.settings = root->AddComponent<GameSettings>();
                         // Has to be set while the template is being built: the panel decides
                         // whether to open when it is created, before BuildPanel returns.
                         panel.settings->showInFirstLaunch = options.showInFirstLaunch;
                         dt::GameObject* window = dt::CreateUiObject("Window", root->transform());
                         panel.group = window->AddComponent<GUIGroup>();
                         // Without a fade the shown state can be checked right after Show or Hide,
                         // with no frames in between.
                         panel.group->fade = false;
                         panel.settings->ui = panel.group;

                         panel.inverse =
                             AddSwitch(window->transform(), "inverse_look", options.inverseByDefault);
                         panel.damage = AddSwitch(window->transform(), "car_damage", false);
                         panel.settings->inverse = panel.inverse;
                         panel.settings->damage = panel.damage;

                         dt::GameObject* controls = dt::CreateUiObject("Controls", window->transform());
                         // The order gives the stored types: 0 steers by accelerometer, 1 with the
                         // arrows and 2 with the wheel. The options come before the component that
                         // collects them.
                         AddOptionToggles(controls->transform(), 3);
                         panel.controls = controls->AddComponent<ControlsTypeSettings>();

                         dt::GameObject* sliders = dt::CreateUiObject("Sensitivity", window->transform());
                         panel.sensitivity = sliders->AddComponent<SentsivitySettings>();
                         panel.sensitivity->fpsLook = AddSlider(sliders->transform(), "Look");
                         panel.sensitivity->carControls = AddSlider(sliders->transform(), "Steering");

                         dt::GameObject* quality = dt::CreateUiObject("Quality", window->transform());
                         AddOptionToggles(quality->transform(), options.qualityToggles);
                         panel.graphics = quality->AddComponent<GraphicSettings>();
                         return canvas;
                     }};
    dt::GameObject::Instantiate(tpl);
    return panel;
}

class SettingsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Reset();
    }
    void TearDown() override {
        // The scene goes first, so that no widget still alive can write into the static settings
        // after they have been reset.
        UiTest::TearDown();
        Reset();
    }
    // Covers static state that the base fixture leaves alone. Without it a sensitivity or steering
    // choice from one test would be found by the next.
    static void Reset() {
        GameSettings::ResetForTests();
        dt::VehicleSettings::ResetForTests();
        dt::QualitySettings::Reset();
        dt::FirstPersonController::SetSharedAimSensitivity(1.0f);
        GlobalEvents::ResetForTests();
        Lexicor::LocalizationSettings::ResetForTests();
    }
    // A new run of the game: the scene is gone, the store stays.
    void Relaunch() {
        dt::Engine::Instance().ResetForTests();
        // Vehicle and quality settings are left as they are; a test that must see them applied
        // afresh has to reset them itself.
        GameSettings::ResetForTests();
    }
};

// Showing the settings in a scene that has no panel must be harmless, as the static call has no
// instance to work on.
TEST_F(SettingsTest, WithoutAPanelThereIsNoInstanceAndShowingDoesNothing) {
    EXPECT_EQ(GameSettings::Instance(), nullptr);
    GameSettings::ShowSettings();
    EXPECT_FALSE(GameSettings::IsSettingsShown());
}

TEST_F(SettingsTest, FirstLaunchOpensThePanelOnceAndLaterLaunchesDoNot) {
    Panel first = BuildPanel({.showInFirstLaunch = true});
    EXPECT_EQ(GameSettings::Instance(), first.settings);
    EXPECT_TRUE(first.group->IsShown());
    // This stored mark, not anything in memory, is what keeps the panel closed after the relaunch
    // below.
    EXPECT_EQ(dt::Prefs::GetInt("settings_shown"), 1);

    Relaunch();
    Panel second = BuildPanel({.showInFirstLaunch = true});
    EXPECT_EQ(GameSettings::Instance(), second.settings);
    EXPECT_FALSE(second.group->gameObject()->activeSelf());
}

TEST_F(SettingsTest, APanelWithoutFirstLaunchStartsHiddenAndShowMarksItShown) {
    Panel panel = BuildPanel();
    EXPECT_FALSE(panel.group->gameObject()->activeSelf());
    EXPECT_FALSE(GameSettings::IsSettingsShown());
    GameSettings::ShowSettings();
    EXPECT_TRUE(panel.group->IsShown());
    EXPECT_TRUE(GameSettings::IsSettingsShown());

    // A deactivated panel gives up its place as the instance, so the static calls no longer reach
    // it.
    panel.settings->gameObject()->SetActive(false);
    EXPECT_EQ(GameSettings::Instance(), nullptr);
}

TEST_F(SettingsTest, ClosingThePanelNotifiesTheSceneThenTheListeners) {
    Panel panel = BuildPanel();
    std::vector<std::string> order;
    // The first listener belongs to this one panel, the second to a static event shared by the
    // whole game. Both write to one list, so the order of the calls can be compared.
    panel.settings->onClose.AddListener([&] { order.push_back("onClose"); });
    GameSettings::onSettingsClosed().AddListener([&] { order.push_back("closed"); });
    panel.settings->Show();
    panel.settings->Hide();
    EXPECT_FALSE(panel.group->IsShown());
    EXPECT_EQ(order, (std::vector<std::string>{"onClose", "closed"}));
}

TEST_F(SettingsTest, AnUnwrittenSwitchShowsItsDefaultAndAChangeIsStoredAtOnce) {
    Panel panel = BuildPanel({.inverseByDefault = true});
    panel.settings->Show();
    Frames();
    // Nothing is stored yet, so this state can come only from the switch's default.
    EXPECT_TRUE(panel.inverse->toggle->isOn());
    EXPECT_TRUE(panel.settings->InverseControl());
    EXPECT_FALSE(panel.settings->DamageEnabled());
    EXPECT_FALSE(panel.settings->ManualTransmission()) << "the panel has no transmission switch";

    // There is no Hide and no frame between the change and the check: the store is written in the
    // same call.
    panel.damage->toggle->SetIsOn(true);
    EXPECT_EQ(dt::Prefs::GetInt("car_damage"), 1);
    EXPECT_TRUE(panel.settings->DamageEnabled());
    panel.inverse->toggle->SetIsOn(false);
    // The fallback of -1 tells a stored 0 apart from a key that was never written. Without the
    // stored 0, the default of true would come back on the next launch.
    EXPECT_EQ(dt::Prefs::GetInt("inverse_look", -1), 0);
    EXPECT_FALSE(panel.settings->InverseControl());
}

TEST_F(SettingsTest, ASwitchTellsItsListenersItsStateWhenShownEvenUnchanged) {
    Panel panel = BuildPanel();
    std::vector<bool> heard;
    panel.damage->gameObject()->GetComponent<dt::Toggle>()->onValueChanged.AddListener(
        [&](bool on) { heard.push_back(on); });
    // Written behind the hidden panel's back, so the switch has to read the store again when it is
    // shown.
    dt::Prefs::SetInt("car_damage", 1);
    panel.settings->Show();
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    Frames();
    // The second call brings the same value. Listeners are told the state even when it did not
    // change, so they must cope with repeats.
    EXPECT_EQ(heard, (std::vector<bool>{true, true})) << "once more on start";
}

TEST_F(SettingsTest, TheStoredControlTypeSetsTheSteeringSwitchesBeforeThePanelOpens) {
    struct Case {
        int stored;
        bool accelerometer;
        bool wheel;
        int shownToggle;
    };
    // The last row holds a type that does not exist: 7 steers with the arrows, so both flags are
    // off, yet the panel marks the last toggle, index 2, because the index is limited to the
    // options there are.
    const Case cases[] = {
        {0, true, false, 0}, {1, false, false, 1}, {2, false, true, 2}, {7, false, false, 2}};
    for (const Case& c : cases) {
        dt::Prefs::SetInt("car_control_type", c.stored);
        dt::VehicleSettings::ResetForTests();
        // Both flags start out opposite to the expected result, so a flag the panel never touched
        // fails the check.
        dt::VehicleSettings::Instance().useAccelerometerForSteering = !c.accelerometer;
        dt::VehicleSettings::Instance().useSteeringWheelForSteering = !c.wheel;
        Panel panel = BuildPanel();
        // Read before Show: the stored type has to take effect in a scene where the player never
        // opens the settings.
        const dt::VehicleSettings& vehicle = dt::VehicleSettings::Instance();
        EXPECT_EQ(vehicle.useAccelerometerForSteering, c.accelerometer) << c.stored;
        EXPECT_EQ(vehicle.useSteeringWheelForSteering, c.wheel) << c.stored;

        panel.settings->Show();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(panel.controls->toggles[static_cast<std::size_t>(i)]->isOn(), i == c.shownToggle)
                << c.stored;
        // Removes this row's panel before the next one is built, so there is only one at a time.
        Relaunch();
    }
}

TEST_F(SettingsTest, AnUnknownStoredControlTypeIsLoggedAndSteersWithTheArrows) {
    dt::Prefs::SetInt("car_control_type", -3);
    // The capture has to exist before the panel is built, because the warning is logged during the
    // build.
    dt::LogCapture log;
    BuildPanel();
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning,
                             "ControlsTypeSettings: unknown control type -3, steering with the arrows"));
    EXPECT_FALSE(dt::VehicleSettings::Instance().useAccelerometerForSteering);
    EXPECT_FALSE(dt::VehicleSettings::Instance().useSteeringWheelForSteering);
}

TEST_F(SettingsTest, ChoosingAControlTypeStoresAndAppliesIt) {
    // With nothing stored the type falls back to the arrows, without any panel in the scene.
    EXPECT_EQ(ControlsTypeSettings::CurrentControlType(), ControlsTypeSettings::ARROWS) << "first launch";
    Panel panel = BuildPanel();
    panel.settings->Show();
    panel.controls->toggles[2]->Press();
    EXPECT_EQ(dt::Prefs::GetInt("car_control_type"), 2);
    EXPECT_TRUE(dt::VehicleSettings::Instance().useSteeringWheelForSteering);
    // Changing over has to clear the wheel flag as well as set the accelerometer flag, or two ways
    // of steering would be on together.
    panel.controls->toggles[0]->Press();
    EXPECT_EQ(dt::Prefs::GetInt("car_control_type"), 0);
    EXPECT_TRUE(dt::VehicleSettings::Instance().useAccelerometerForSteering);
    EXPECT_FALSE(dt::VehicleSettings::Instance().useSteeringWheelForSteering);

    // Hidden again, the widget stops listening but other listeners stay.
    int heard = 0;
    panel.controls->toggles[1]->onValueChanged.AddListener([&](bool) { ++heard; });
    panel.settings->Hide();
    // The toggle can still change while hidden. The test's own listener hears it, but the stored
    // type stays 0, so hiding removed only the widget's listener.
    panel.controls->toggles[1]->SetIsOn(true);
    EXPECT_EQ(dt::Prefs::GetInt("car_control_type"), 0);
    EXPECT_EQ(heard, 1);
}

TEST_F(SettingsTest, SensitivityMapsSliderPositionsOntoItsRanges) {
    struct Case {
        float position;
        float look;
        float car;
    };
    // Positions run from 0 to 1, and both ranges are 1.2 wide: at 0.5 the look gives 1 + 0.6 = 1.6
    // and the car 0.4 + 0.6 = 1.0. Positions outside are limited to the ends, so 3 gives the same
    // as 1, and NaN falls to the low end.
    const Case cases[] = {{-0.5f, 1.0f, 0.4f}, {0.0f, 1.0f, 0.4f}, {0.5f, 1.6f, 1.0f},
                          {1.0f, 2.2f, 1.6f},  {3.0f, 2.2f, 1.6f}, {NAN, 1.0f, 0.4f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SentsivitySettings::LookSensitivityFor(c.position), c.look, 1e-5f) << c.position;
        EXPECT_NEAR(SentsivitySettings::CarSensitivityFor(c.position), c.car, 1e-5f) << c.position;
    }
}

TEST_F(SettingsTest, FirstLaunchAppliesTheDefaultSensitivities) {
    Panel panel = BuildPanel();
    // Applied by building alone; the panel has not been shown and nothing is stored.
    EXPECT_NEAR(dt::FirstPersonController::SharedAimSensitivity(), SentsivitySettings::FPS_SENTS_DEF, 1e-5f);
    // The one car sensitivity goes to two settings, the gyro and the on-screen buttons, and both
    // have to be kept in step.
    EXPECT_NEAR(dt::VehicleSettings::Instance().gyroSensitivity, SentsivitySettings::CAR_SENTS_DEF, 1e-5f);
    EXPECT_NEAR(dt::VehicleSettings::Instance().uiButtonSensitivity, SentsivitySettings::CAR_SENTS_DEF,
                1e-5f);
    panel.settings->Show();
    // The slider's own range of 1 to 10 is neither the stored position nor the sensitivity. Code
    // that works with the setting has to use the normalized value, which opens in the middle.
    EXPECT_FLOAT_EQ(panel.sensitivity->fpsLook->minValue(), 1.0f);
    EXPECT_FLOAT_EQ(panel.sensitivity->fpsLook->maxValue(), 10.0f);
    EXPECT_NEAR(panel.sensitivity->fpsLook->normalizedValue(), 0.5f, 1e-5f);
}

TEST_F(SettingsTest, TheLookSliderInTheMiddleStoresHalfAndIsShownThereAgain) {
    // A stored position of 1 is the top of the look range, so building the panel applies 2.2.
    dt::Prefs::SetFloat("player_look_sentsivity", 1.0f);
    Panel panel = BuildPanel();
    EXPECT_NEAR(dt::FirstPersonController::SharedAimSensitivity(), 2.2f, 1e-5f);
    panel.settings->Show();
    // The middle of a slider from 1 to 10 is 5.5, but the stored number is the position 0.5, which
    // maps to a sensitivity of 1.6.
    panel.sensitivity->fpsLook->SetNormalizedValue(0.5f);
    EXPECT_NEAR(dt::Prefs::GetFloat("player_look_sentsivity"), 0.5f, 1e-5f);
    EXPECT_NEAR(dt::FirstPersonController::SharedAimSensitivity(), 1.6f, 1e-5f);

    panel.sensitivity->carControls->SetNormalizedValue(1.0f);
    EXPECT_NEAR(dt::Prefs::GetFloat("player_car_sentsivity"), 1.0f, 1e-5f);
    EXPECT_NEAR(dt::VehicleSettings::Instance().gyroSensitivity, 1.6f, 1e-5f);

    // The new panel can take the positions only from the preferences, so this shows that the
    // stored number and the shown position match both ways.
    Relaunch();
    Panel again = BuildPanel();
    again.settings->Show();
    EXPECT_NEAR(again.sensitivity->fpsLook->normalizedValue(), 0.5f, 1e-5f);
    EXPECT_NEAR(again.sensitivity->carControls->normalizedValue(), 1.0f, 1e-5f);
}

TEST_F(SettingsTest, AStoredSensitivityThatIsNotANumberCountsAsTheDefault) {
    dt::Prefs::SetFloat("player_car_sentsivity", NAN);
    dt::LogCapture log;
    BuildPanel();
    EXPECT_TRUE(
        log.Contains(dt::LogLevel::Warning,
                     "SentsivitySettings: stored player_car_sentsivity is not a number, using the default"));
    // The default of 1.0, not the 0.4 that the mapping returns for NaN: the stored value has to be
    // caught before it is mapped.
    EXPECT_NEAR(dt::VehicleSettings::Instance().gyroSensitivity, 1.0f, 1e-5f);
}

TEST_F(SettingsTest, AQualityToggleSetsTheLevelAndRaisesTheEvent) {
    // With a single level there would be no other toggle to press.
    ASSERT_GE(dt::QualitySettings::levelCount(), 2);
    const int count = dt::QualitySettings::levelCount();
    std::vector<int> raised;
    // Only the address is used, to identify the subscriber. Being static, it stays valid and
    // unique for as long as the subscription may last.
    static const char key = 0;
    GlobalEvents::onQualityLevelChanged.Subscribe(
        GlobalEvents::GlobalDelegate<int>::Callable(&key, [&](int level) { raised.push_back(level); }));
    // One toggle per level, so the index of a toggle can be compared directly with the quality
    // level.
    Panel panel = BuildPanel({.qualityToggles = count});
    panel.settings->Show();
    const int current = dt::QualitySettings::GetQualityLevel();
    EXPECT_TRUE(panel.graphics->toggles[static_cast<std::size_t>(current)]->isOn());

    // Picks a level that is not the current one, since pressing the chosen toggle again would
    // change nothing.
    const int other = current == 0 ? 1 : 0;
    panel.graphics->toggles[static_cast<std::size_t>(other)]->Press();
    EXPECT_EQ(dt::QualitySettings::GetQualityLevel(), other);
    // Exactly one event: showing the panel marks the current toggle without raising it, and the
    // toggle that the group switches off does not raise a second one.
    EXPECT_EQ(raised, (std::vector<int>{other}));
}

TEST_F(SettingsTest, TheLanguageListOffersEveryLanguageAndAChoiceBecomesThePlayers) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "drivetown-settings-test";
    // Succeeds as well when the folder is left over from an interrupted run; the settings file in
    // it is then overwritten.
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the settings are read from it.
    std::ofstream(folder / "Settings.json") << R"({ "defaultLanguage": "English", "LanguageStates": [
        { "name": "English", "language": "English", "icon": "" },
        { "name": "Deutsch", "language": "German", "icon": "" } ] })";
    // The folder has to be set before the first GetSettings call, which should find the two
    // languages written above.
    BuiltInResources::SetFolder(folder);
    const Lexicor::LocalizationSettings& offered = Lexicor::LocalizationSettings::GetSettings();
    ASSERT_GE(offered.LanguageStates.size(), 2u);
    // Starts from the first language, so the list has to open at index 0 and choosing index 1 is a
    // real change.
    Lexicor::LocalizationSettings::SetUserLanguage(offered.LanguageStates[0].language);

    dt::GameObject* object = dt::CreateUiObject("Language", nullptr);
    // The list is filled when the object is enabled, so it stays inactive until both the dropdown
    // and its language component are there.
    object->SetActive(false);
    auto* dropdown = object->AddComponent<dt::Dropdown>();
    object->AddComponent<LanguageDropDown>();
    object->SetActive(true);
    ASSERT_EQ(dropdown->options().size(), offered.LanguageStates.size());
    EXPECT_EQ(dropdown->options()[1].text, offered.LanguageStates[1].name);
    EXPECT_EQ(dropdown->value(), 0);

    dropdown->SetValue(1);
    EXPECT_EQ(Lexicor::LocalizationSettings::UserLanguage(), offered.LanguageStates[1].language);

    // Disabling empties the list again, so enabling it later does not add the languages a second
    // time.
    object->SetActive(false);
    EXPECT_TRUE(dropdown->options().empty());
    // The folder setting is static, so it is set back before the directory disappears and later
    // tests do not read from a missing place.
    BuiltInResources::SetFolder({});
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ui_test
