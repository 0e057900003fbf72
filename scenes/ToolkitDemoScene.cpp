/*
 * Builds the toolkit demo scene in code and connects its parts. BuildToolkitDemoScene creates the
 * camera, the localization manager and one canvas, then hangs the widgets under that canvas
 * through small helpers that place, colour and localize them. The ToolkitDemo component on the
 * canvas object is the hub: the builder stores the timer and the version line in it, and the
 * button and timer callbacks reach it through dt::Ref handles that they test before use. Once
 * running, OnStart shows the popup and starts the timer, and the manager's language event makes
 * the component refill the version line.
 */
#include "scenes/ToolkitDemoScene.h"

#include <algorithm>
#include <vector>

#include "core/behaviours/RoutineUtility.h"
#include "localization/LocalizableEntity.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scenes/ToolkitDemoLayout.h"
#include "ui/FillWidgets.h"
#include "ui/TimedPopup.h"
#include "ui/UIPopup.h"

namespace drivetown {

namespace {

const dt::Vec4 kBackground{0.10f, 0.12f, 0.16f, 1.0f};
const dt::Vec4 kLight{0.95f, 0.95f, 0.92f, 1.0f};
const dt::Vec4 kAccent{1.0f, 0.85f, 0.35f, 1.0f};
const dt::Vec4 kButton{0.22f, 0.42f, 0.70f, 1.0f};
const dt::Vec4 kPanel{0.93f, 0.91f, 0.84f, 1.0f};
const dt::Vec4 kInk{0.12f, 0.12f, 0.14f, 1.0f};

// An interface object placed by its bottom-left corner in its parent's rect.
dt::GameObject* Place(const char* name, dt::Transform* parent, const DemoRect& r) {
    // With both anchors and the pivot at the parent's bottom-left corner, the anchored position is
    // the offset of this object's own bottom-left corner. kLanguageButton {40, 530, 300, 50} thus
    // covers 40 to 340 across and 530 to 580 up.
    dt::GameObject* object = dt::CreateUiObject(name, parent);
    auto* rect = object->GetComponent<dt::RectTransform>();
    rect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(0.0f));
    rect->SetPivot(dt::Vec2(0.0f));
    rect->SetSizeDelta(dt::Vec2(static_cast<float>(r.width), static_cast<float>(r.height)));
    rect->SetAnchoredPosition(dt::Vec2(static_cast<float>(r.x), static_cast<float>(r.y)));
    return object;
}

// An interface object filling its parent's rect.
dt::GameObject* Fill(const char* name, dt::Transform* parent) {
    dt::GameObject* object = dt::CreateUiObject(name, parent);
    auto* rect = object->GetComponent<dt::RectTransform>();
    // Anchors on opposite corners tie the size to the parent; the size delta is added on top, so
    // zero gives exactly the parent's size.
    rect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(1.0f));
    rect->SetSizeDelta(dt::Vec2(0.0f));
    rect->SetAnchoredPosition(dt::Vec2(0.0f));
    return object;
}

dt::Text* AddText(dt::GameObject* object, float size, const dt::Vec4& color,
                  dt::TextAnchor alignment = dt::TextAnchor::MiddleLeft) {
    auto* text = object->AddComponent<dt::Text>();
    text->fontSize = size;
    text->color = color;
    text->alignment = alignment;
    return text;
}

// The words come from the entry named by id, which is why AddText leaves the text itself unset.
// The callers add the Text to the object first.
void Localize(dt::GameObject* object, const char* id) {
    object->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
}

// Returns the Button rather than its object, so the caller can chain its onClick listener. The
// caption is a child filling the button, which lets it be centred and localized on its own.
dt::Button* AddButton(dt::Transform* parent, const char* name, const DemoRect& r, const char* labelId) {
    dt::GameObject* object = Place(name, parent, r);
    object->AddComponent<dt::Image>()->color = kButton;
    auto* button = object->AddComponent<dt::Button>();
    dt::GameObject* label = Fill("Label", object->transform());
    AddText(label, 24.0f, kLight, dt::TextAnchor::MiddleCenter);
    Localize(label, labelId);
    return button;
}

// The message popup: an always-active holder and the panel it shows.
void BuildPopup(dt::Transform* canvas) {
    dt::GameObject* holder = Fill("Popup", canvas);
    auto* popup = holder->AddComponent<UIPopup>();
    dt::GameObject* panel = Place("Panel", holder->transform(), toolkit_demo::kPopup);
    // Hidden before the Image and TimedPopup are added, so neither sits on an active object while
    // the popup is still being wired.
    panel->SetActive(false);
    panel->AddComponent<dt::Image>()->color = kPanel;
    popup->popupTransform = panel;
    popup->timedPopup = panel->AddComponent<TimedPopup>();
    const int width = toolkit_demo::kPopup.width;
    const int height = toolkit_demo::kPopup.height;
    // Both texts keep 24 units from the panel's sides. With a height of 240 the title covers 170
    // to 220 and the message 24 to 154, which leaves 16 units between them; changing one offset
    // means checking the other.
    popup->title =
        AddText(Place("Title", panel->transform(), {24, height - 70, width - 48, 50}), 32.0f, kInk);
    dt::Text* message = AddText(Place("Message", panel->transform(), {24, 24, width - 48, height - 110}),
                                24.0f, kInk, dt::TextAnchor::UpperLeft);
    popup->message = message;
}

}  // namespace

// Goes through UIPopup's static call, so this component needs no reference to the popup that
// BuildPopup creates.
void ToolkitDemo::ShowMessage() {
    UIPopup::ShowPopup("demo_popup_title", "demo_popup_message", true, 8.0f, 0.2f);
}

void ToolkitDemo::NextLanguage() {
    const std::vector<Lexicor::Language> offered = Lexicor::LocalizationSettings::GetSettings().Languages();
    // An empty list would make the remainder below divide by zero.
    if (offered.empty()) return;
    const auto current =
        std::find(offered.begin(), offered.end(), Lexicor::LocalizationSettings::UserLanguage());
    // Wraps round at the end: with three languages, index 2 gives (2 + 1) % 3 = 0. A current
    // language that is not offered starts again at the first.
    const std::size_t next = current == offered.end() ? 0 : (current - offered.begin() + 1) % offered.size();
    Lexicor::LocalizationSettings::SetUserLanguage(offered[next]);
}

void ToolkitDemo::OnEnable() {
    // The version line is filled when enabled; a language switch fills it again.
    dt::Ref<ToolkitDemo> self(this);
    // Remembered so that OnDisable removes the listener from the same manager it was added to.
    // Without a manager in the scene nothing is subscribed.
    manager_ = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>();
    if (Lexicor::TextLocalizationManager* manager = manager_.get())
        listener_ = manager->onLanguageUpdated.AddListener([self](Lexicor::Language) {
            // The listener captures a ref instead of this, and the version line is tested
            // separately, since either may be gone when the language changes.
            if (ToolkitDemo* demo = self.get())
                if (LocalizedFormatText* line = demo->version.get()) {
                    // Off and on again serves as a refresh. It leaves the line enabled, even if it
                    // was disabled before.
                    line->SetEnabled(false);
                    line->SetEnabled(true);
                }
        });
}

// Undoes OnEnable, so that disabling and enabling again leaves one listener and not two. The
// listener id means something only to the manager that issued it, hence the two are kept together.
void ToolkitDemo::OnDisable() {
    if (Lexicor::TextLocalizationManager* manager = manager_.get())
        manager->onLanguageUpdated.RemoveListener(listener_);
    manager_.Reset();
}

void ToolkitDemo::OnStart() {
    ShowMessage();
    // Only this first start passes the length; the restart set up by the builder calls StartTimer
    // without one.
    if (SliderTimer* t = timer.get()) t->StartTimer(kTimerSeconds);
}

// The scene argument is not used: objects are made through the engine's create calls. Order
// matters inside, as a parent must exist before its children, and the ToolkitDemo component before
// the callbacks that capture it.
void BuildToolkitDemoScene(dt::Scene&) {
    auto* camera = dt::GameObject::Create("Camera")->AddComponent<dt::Camera>();
    camera->clearMode = dt::CameraClear::SolidColor;
    camera->backgroundColor = kBackground;
    dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();

    dt::GameObject* canvasObject = dt::CreateUiObject("Canvas", nullptr);
    auto* canvas = canvasObject->AddComponent<dt::Canvas>();
    canvas->referenceResolution = dt::Vec2(toolkit_demo::kReferenceWidth, toolkit_demo::kReferenceHeight);
    // Halfway between following the window's width and its height, so neither decides the scale
    // alone.
    canvas->matchWidthOrHeight = 0.5f;
    dt::Transform* root = canvasObject->transform();
    auto* demo = canvasObject->AddComponent<ToolkitDemo>();

    dt::GameObject* title = Place("Title", root, toolkit_demo::kTitle);
    AddText(title, 40.0f, kLight);
    Localize(title, "demo_title");
    dt::GameObject* label = Place("Language label", root, toolkit_demo::kLanguageLabel);
    AddText(label, 28.0f, kAccent);
    Localize(label, "demo_language_label");

    // The callbacks capture this ref and not the raw pointer, so a click after the component is
    // gone does nothing.
    const dt::Ref<ToolkitDemo> demoRef(demo);
    AddButton(root, "Language button", toolkit_demo::kLanguageButton, "demo_switch_language")
        ->onClick.AddListener([demoRef] {
            if (demoRef) demoRef->NextLanguage();
        });
    AddButton(root, "Message button", toolkit_demo::kShowPopupButton, "demo_show_popup")
        ->onClick.AddListener([demoRef] {
            if (demoRef) demoRef->ShowMessage();
        });

    // The timer holds the bar and the time text; it empties the bar over its time.
    dt::GameObject* timerObject = Fill("Timer", root);
    // Kept inactive while its flags, text, slider and callback are still being set up below.
    timerObject->SetActive(false);
    auto* timer = timerObject->AddComponent<SliderTimer>();
    timer->inverse = true;
    timer->inverseTimer = true;
    demo->timer = timer;
    dt::GameObject* timeLabel = Place("Time label", timerObject->transform(), toolkit_demo::kTimeLabel);
    AddText(timeLabel, 24.0f, kLight);
    Localize(timeLabel, "demo_time_label");
    timer->timerText =
        AddText(Place("Time", timerObject->transform(), toolkit_demo::kTimerText), 28.0f, kLight);

    dt::GameObject* bar = Place("Bar", timerObject->transform(), toolkit_demo::kSlider);
    bar->AddComponent<dt::Image>()->color = dt::Vec4(0.25f, 0.27f, 0.32f, 1.0f);
    auto* slider = bar->AddComponent<dt::Slider>();
    // The bar only displays the time left; input must not move it while the timer drives it.
    slider->interactable = false;
    dt::GameObject* fill = Fill("Fill", bar->transform());
    fill->AddComponent<dt::Image>();
    slider->SetFillRect(fill->GetComponent<dt::RectTransform>());
    // The stops run from red at empty through yellow at half to green at full, so the bar turns
    // from green to red as the time runs out.
    fill->AddComponent<SliderFillGradient>()->gradient = dt::Gradient({{dt::Vec3(0.85f, 0.20f, 0.15f), 0.0f},
                                                                       {dt::Vec3(0.95f, 0.80f, 0.20f), 0.5f},
                                                                       {dt::Vec3(0.25f, 0.75f, 0.30f), 1.0f}},
                                                                      {});
    // Once empty, the bar fills again after a second.
    timer->onFinished.AddListener([demoRef] {
        // The component is tested here because the delayed call runs on it, and tested again
        // inside with the timer, as either may disappear during the second of waiting.
        if (ToolkitDemo* d = demoRef.get())
            RoutineUtility::Do(
                d,
                [demoRef] {
                    if (demoRef && demoRef->timer) demoRef->timer->StartTimer();
                },
                1.0f);
    });

    dt::GameObject* versionObject = Place("Version", root, toolkit_demo::kVersion);
    AddText(versionObject, 22.0f, kLight, dt::TextAnchor::MiddleRight);
    auto* version = versionObject->AddComponent<LocalizedFormatText>();
    // The localized format holds the wording and arg the program's version, so translations need
    // no change when the version does.
    version->formatId = "demo_version_format";
    version->arg = dt::Application::version();
    demo->version = version;

    BuildPopup(root);
}

}  // namespace drivetown
