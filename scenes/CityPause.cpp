/*
 * Builds the pause canvas and ties the rest of the city's interface to it. The buttons act through
 * GamePause, which shows and hides the menu, while the panel inside the menu steps aside for the
 * settings and returns when they close. The settings panel gains a music slider and a page of
 * controls, and each on-foot and in-car overlay gets a pause button. All these are looked up in
 * the scene, so they must exist before BuildCityPause runs. Button handlers hold checked
 * references and do nothing once their target is gone.
 */
#include "scenes/CityPause.h"

#include "core/behaviours/GamePause.h"
#include "core/events/GlobalEvents.h"
#include "interaction/hud/CarCanvas.h"
#include "localization/LocalizableEntity.h"
#include "menu/ControlsTable.h"
#include "menu/MusicVolume.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "scenes/BuildList.h"
#include "scenes/CityKeys.h"
#include "scenes/CityLabels.h"
#include "scenes/SceneMusic.h"
#include "scenes/SceneUi.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/player/FPSCanvas.h"

namespace drivetown {

namespace {

// Closing the settings opened from the pause menu brings the menu back.
class PauseSettingsReturn : public dt::Component {
public:
    // The group that the "Pause settings" button hides and this component shows again.
    dt::Ref<GUIGroup> panel;

    // The handler captures `this`, so it is registered only while the component is enabled. The id
    // is kept because OnDisable needs it to remove exactly this handler.
    void OnEnable() override {
        listener_ = GameSettings::onSettingsClosed().AddListener([this] {
            // The settings can also be opened during play. The pause check leaves the panel alone
            // then, so closing them does not bring up the menu.
            if (GUIGroup* g = panel.get(); g && GamePause::Paused()) g->Show();
        });
    }
    void OnDisable() override { GameSettings::onSettingsClosed().RemoveListener(listener_); }

private:
    dt::Notification<>::ListenerId listener_ = 0;
};

// Over every other canvas of the city; the panel hides while the settings show.
constexpr int kPauseOrder = 6;

// A menu button whose caption starts empty and is filled from the text `id`. At x 100 and 300 wide
// it is centred in the 500 wide pause box; only the height differs from button to button.
dt::Button* PauseButton(const std::string& name, dt::Transform* parent, float y, const std::string& id) {
    dt::GameObject* object = scene_ui::Place(name, parent, 100.0f, y, 300.0f, 64.0f);
    dt::Button* button = scene_ui::AddButton(object, "", 28.0f);
    dt::GameObject* label = scene_ui::Fill("Label", object->transform());
    scene_ui::AddText(label, "", 28.0f, scene_ui::kLight, true);
    label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return button;
}

// Leaving the scene: the game runs again first, so the next scene does not start stopped.
void Unpause(const dt::Ref<GamePause>& pause) {
    // Takes a reference that may be empty; then there is nothing to resume and the caller goes on
    // to leave the scene.
    if (GamePause* p = pause.get()) p->SetPause(false);
}

void AddPauseButton(dt::Transform* overlay, const dt::Ref<GamePause>& pause) {
    // Anchored to the top right in line with the settings button and the hints toggle. Its top
    // edge is at -330 + 50 = -280, 20 units below the toggle's bottom edge at -260.
    dt::GameObject* object =
        scene_ui::Place("Pause button", overlay, -130.0f, -330.0f, 110.0f, 50.0f, dt::Vec2(1.0f));
    dt::Button* button = scene_ui::AddButton(object, "", 20.0f);
    dt::GameObject* label = scene_ui::Fill("Label", object->transform());
    scene_ui::AddText(label, "", 20.0f, scene_ui::kLight, true);
    label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "menu_pause";
    // With nothing else open, the back key pauses.
    object->AddComponent<BackButton>();
    button->onClick.AddListener([pause] {
        if (GamePause* p = pause.get()) p->SetPause(true);
    });
}

// The music volume beside the language, in the settings panel's free corner.
void AddMusicSlider(dt::Transform* panel) {
    dt::GameObject* label = scene_ui::Place("Music label", panel, 560.0f, 140.0f, 90.0f, 40.0f);
    scene_ui::AddText(label, "", 22.0f);
    label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "menu_music_volume";
    // Label and slider share a centre line: 140 + 20 and 146 + 14 are both 160. The slider starts
    // at 650, where the label ends.
    dt::GameObject* slider = scene_ui::Place("Music", panel, 650.0f, 146.0f, 130.0f, 28.0f);
    slider->AddComponent<MusicVolumeSlider>()->slider = scene_ui::AddSlider(slider);
}

// The Controls page over the settings panel: every row of the controls table.
void AddControlsPage(dt::Transform* settingsPanel) {
    // The button first, so the page covers it.
    dt::GameObject* open = scene_ui::Place("Controls button", settingsPanel, 540.0f, 30.0f, 200.0f, 60.0f);
    dt::Button* openButton = scene_ui::AddButton(open, "", 26.0f);
    dt::GameObject* label = scene_ui::Fill("Label", open->transform());
    scene_ui::AddText(label, "", 26.0f, scene_ui::kLight, true);
    label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "menu_controls";
    dt::GameObject* page = scene_ui::Fill("Controls page", settingsPanel);
    page->AddComponent<dt::Image>()->color = dt::Vec4(0.06f, 0.07f, 0.09f, 0.97f);
    auto* group = page->AddComponent<GUIGroup>();
    group->fade = false;
    dt::Transform* p = page->transform();
    dt::GameObject* title = scene_ui::Place("Controls title", p, 20.0f, 548.0f, 760.0f, 44.0f);
    scene_ui::AddText(title, "", 30.0f);
    title->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "menu_controls";
    // Rows are 26 high and 27 apart. The Back button's top is at 16 + 64 = 80, so sixteen rows
    // fit: the sixteenth is at 510 - 15 * 27 = 105, a seventeenth would be at 78 and touch the
    // button.
    float y = 510.0f;
    for (const ControlRow& row : ControlsTable()) {
        dt::GameObject* action =
            scene_ui::Place(std::string("Control ") + row.textId, p, 20.0f, y, 340.0f, 26.0f);
        scene_ui::AddText(action, "", 17.0f);
        action->AddComponent<Lexicor::TextLocalizableEntity>()->ID = row.textId;
        // The keys and buttons by their names in the player's language ("Space" is "Leertaste").
        dt::GameObject* keys = scene_ui::Place("Keys", action->transform(), 345.0f, 0.0f, 210.0f, 26.0f);
        // Each row needs three texts: its own id, the id with "_keys" and the id with "_pad". The
        // table's strings are set first, and the localized ones are found by these ids.
        scene_ui::AddText(keys, row.keys, 17.0f);
        keys->AddComponent<Lexicor::TextLocalizableEntity>()->ID = std::string(row.textId) + "_keys";
        dt::GameObject* pad = scene_ui::Place("Controller", action->transform(), 560.0f, 0.0f, 220.0f, 26.0f);
        scene_ui::AddText(pad, row.controller, 17.0f);
        pad->AddComponent<Lexicor::TextLocalizableEntity>()->ID = std::string(row.textId) + "_pad";
        y -= 27.0f;
    }
    dt::Button* back = PauseButton("Controls back", p, 0.0f, "menu_back");
    // PauseButton places for the pause box, so the button is moved here: 250 on either side of its
    // 300 centres it in a panel 800 wide.
    back->gameObject()->GetComponent<dt::RectTransform>()->SetAnchoredPosition(dt::Vec2(250.0f, 16.0f));
    back->gameObject()->AddComponent<BackButton>();
    const dt::Ref<GUIGroup> ref(group);
    back->onClick.AddListener([ref] {
        if (GUIGroup* g = ref.get()) g->Hide();
    });
    // The page starts closed; the controls button opens it through the group, and Back closes it
    // the same way.
    page->SetActive(false);
    openButton->onClick.AddListener([ref] {
        if (GUIGroup* g = ref.get()) g->Show();
    });
}

}  // namespace

void BuildCityPause() {
    AddBackgroundMusic();
    dt::Canvas* canvas = scene_ui::CreateCanvas("Pause canvas", kPauseOrder);
    // Two levels, as two things hide the menu: GamePause works on "Pause menu" as a whole, the
    // settings button only on the panel inside it.
    dt::GameObject* menu = scene_ui::Fill("Pause menu", canvas->transform());
    dt::GameObject* panel = scene_ui::Fill("Pause panel", menu->transform());
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.0f, 0.0f, 0.0f, 0.55f);
    auto* panelGroup = panel->AddComponent<GUIGroup>();
    panelGroup->fade = false;
    // Centred on the 1280 x 720 screen: 390 + 500 + 390 across and 150 + 420 + 150 up.
    dt::GameObject* box = scene_ui::Place("Pause box", panel->transform(), 390.0f, 150.0f, 500.0f, 420.0f);
    box->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    dt::Transform* b = box->transform();
    dt::GameObject* title = scene_ui::Place("Pause title", b, 0.0f, 350.0f, 500.0f, 60.0f);
    scene_ui::AddText(title, "", 36.0f, scene_ui::kLight, true);
    title->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "menu_pause_title";

    // Sits on the canvas, outside the menu it controls, so hiding the menu does not switch off the
    // component that has to show it again.
    auto* pause = canvas->gameObject()->AddComponent<GamePause>();
    pause->pauseUI = menu;
    const dt::Ref<GamePause> ref(pause);

    // Buttons step down by 80 from here: 270, 190, 110 and 30, which leaves 16 between them at a
    // height of 64.
    dt::Button* resume = PauseButton("Resume", b, 270.0f, "menu_resume");
    resume->gameObject()->AddComponent<BackButton>();
    resume->onClick.AddListener([ref] {
        if (GamePause* p = ref.get()) p->SetPause(false);
    });
    const dt::Ref<GUIGroup> panelRef(panelGroup);
    PauseButton("Pause settings", b, 190.0f, "menu_settings")->onClick.AddListener([panelRef] {
        // The panel goes first, since this canvas lies over the settings. The game stays paused
        // meanwhile, which is what PauseSettingsReturn checks when they close.
        if (GUIGroup* g = panelRef.get()) g->Hide();
        GameSettings::ShowSettings();
    });
    PauseButton("Restart", b, 110.0f, "menu_restart")->onClick.AddListener([ref] {
        Unpause(ref);
        GlobalEvents::OnRestartPressed();
    });
    PauseButton("To main menu", b, 30.0f, "menu_to_main_menu")->onClick.AddListener([ref] {
        Unpause(ref);
        GlobalEvents::OnIntentToSwitchScene(build_index::kMenu);
    });

    // The panel is assigned after the component has been added. That is early enough, as the
    // handler reads it only when the settings close.
    canvas->gameObject()->AddComponent<PauseSettingsReturn>()->panel = panelGroup;
    // Without settings, or settings without a panel, the slider and the controls page are left out
    // and the pause menu is still built.
    if (GameSettings* settings = dt::GameObject::FindFirst<GameSettings>(true)) {
        if (GUIGroup* ui = settings->ui.get()) {
            dt::Transform* settingsPanel = ui->transform();
            if (dt::Transform* close = settingsPanel->Find("Close"))
                close->gameObject()->AddComponent<BackButton>();
            AddMusicSlider(settingsPanel);
            AddControlsPage(settingsPanel);
        }
    }
    auto* keys = canvas->gameObject()->AddComponent<CityKeys>();
    keys->pause = pause;
    // The keys work with one overlay of each kind, the first found, while the loops below give a
    // pause button to every one.
    keys->onFoot = dt::GameObject::FindFirst<FPSCanvas>(true);
    keys->inCar = dt::GameObject::FindFirst<CarCanvas>(true);
    for (FPSCanvas* overlay : dt::GameObject::FindAll<FPSCanvas>(true))
        AddPauseButton(overlay->transform(), ref);
    for (CarCanvas* overlay : dt::GameObject::FindAll<CarCanvas>(true))
        AddPauseButton(overlay->transform(), ref);
    // Comes last, when the labels built above are already in the scene.
    LocalizeCityLabels();
}

}  // namespace drivetown
