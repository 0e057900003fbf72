#include "scenes/CityTutorial.h"

#include <functional>
#include <string>

#include "core/player/PlayerCar.h"
#include "interaction/objects/CarPartType.h"
#include "localization/LocalizableEntity.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"
#include "ui/Tutorial.h"
#include "vehicle/parts/CarBehaviour.h"
#include "vehicle/player/EnterExitCar.h"
#include "vehicle/player/FPSCanvas.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_tutorial_build {

// Over the overlays, the settings and the bonus panel; under the map and the pause menu.
constexpr int kTutorialOrder = 5;
constexpr float kNearCar = 1.5f;        // metres from the driver's get-out point that count as "at the car"
constexpr float kDrivingSpeed = 10.0f;  // km/h that count as driving off

using Goal = std::function<bool()>;

// A stage the player finishes in the world: its popup shows while it runs and
// it completes once its goal holds (looked at every frame, nothing allocated).
class CityTutorialGoalStage : public TutorialStage {
public:
    dt::Ref<dt::GameObject> popupUI;
    Goal goal;

    void Activate() override {
        TutorialStage::Activate();
        // Already done (a start in the car): nothing to explain.
        if (goal && goal()) {
            Complete();
            return;
        }
        if (dt::GameObject* popup = popupUI.get()) popup->SetActive(true);
    }
    void Complete() override {
        if (dt::GameObject* popup = popupUI.get()) popup->SetActive(false);
        TutorialStage::Complete();
    }
    void OnFrame() override {
        if (IsActive() && goal && goal()) Complete();
    }
};

// An on-screen stage that also completes when its goal is reached another way.
class CityTutorialScreenStage : public TutorialStageGUI {
public:
    Goal goal;

    void Activate() override {
        // Already done: the screen is never dimmed for it.
        if (goal && goal()) {
            TutorialStage::Activate();
            TutorialStage::Complete();
            return;
        }
        TutorialStageGUI::Activate();
    }

    void OnFrame() override {
        if (IsActive() && goal && goal()) Complete();
    }
};

bool InCar() {
    return PlayerCar::InCar();
}

bool AtCar() {
    if (InCar()) return true;
    const dt::GameObject* player = PlayerCar::Player();
    dt::GameObject* car = PlayerCar::Car();
    const EnterExitCar* seat = car ? car->GetComponentInChildren<EnterExitCar>(true) : nullptr;
    const dt::Transform* door = seat ? seat->getOutPosition.get() : nullptr;
    if (!player || !door) return false;
    const dt::Vec3 d = player->transform()->position() - door->position();
    return d.x * d.x + d.z * d.z <= kNearCar * kNearCar;
}

bool DoorOpen() {
    if (InCar()) return true;
    dt::GameObject* car = PlayerCar::Car();
    const CarBehaviour* parts = car ? car->GetComponent<CarBehaviour>() : nullptr;
    return parts && parts->IsCarPartOpened(CarPartType::DOOR_FL);
}

bool Driving() {
    const dt::VehicleController* car = PlayerCar::Controller();
    return InCar() && car && car->speed() >= kDrivingSpeed;
}

// The interface object at `path` under the canvas named `canvasName`, or null.
dt::GameObject* FindUi(const std::string& canvasName, const std::string& path) {
    for (dt::Canvas* canvas : dt::GameObject::FindAll<dt::Canvas>(true))
        if (canvas->gameObject()->name() == canvasName)
            if (dt::Transform* found = canvas->transform()->Find(path)) return found->gameObject();
    dt::Log::Warning("City tutorial: no '" + path + "' on the canvas '" + canvasName +
                     "'; its stage highlights nothing");
    return nullptr;
}

// The explanation of one stage under the in-car switches, with the skip button.
// Only the button takes touches: the controls and the view around and under
// the explanation stay within the player's reach.
dt::GameObject* Popup(dt::Transform* canvas, const std::string& name, const char* textId,
                      const dt::Ref<TutorialBehaviour>& tutorial) {
    dt::GameObject* popup = scene_ui::Place(name, canvas, 360.0f, 500.0f, 660.0f, 104.0f);
    auto* panel = popup->AddComponent<dt::Image>();
    panel->color = scene_ui::kPanel;
    panel->raycastTarget = false;
    dt::GameObject* title =
        scene_ui::Place("Tutorial title", popup->transform(), 16.0f, 68.0f, 480.0f, 30.0f);
    scene_ui::AddText(title, "", 24.0f, dt::Vec4(1.0f, 0.85f, 0.35f, 1.0f))->raycastTarget = false;
    title->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "tutorial_title";
    dt::GameObject* text = scene_ui::Place("Tutorial text", popup->transform(), 16.0f, 6.0f, 490.0f, 62.0f);
    scene_ui::AddText(text, "", 20.0f)->raycastTarget = false;
    text->AddComponent<Lexicor::TextLocalizableEntity>()->ID = textId;
    dt::GameObject* skip = scene_ui::Place("Skip tutorial", popup->transform(), 516.0f, 26.0f, 130.0f, 52.0f);
    scene_ui::AddButton(skip, "", 22.0f)->onClick.AddListener([tutorial] {
        if (TutorialBehaviour* t = tutorial.get()) t->Skip();
    });
    dt::GameObject* label = scene_ui::Fill("Label", skip->transform());
    scene_ui::AddText(label, "", 22.0f, scene_ui::kLight, true)->raycastTarget = false;
    label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = "tutorial_skip";
    popup->SetActive(false);
    return popup;
}

template <class Stage>
Stage* AddStage(TutorialBehaviour* tutorial, const std::string& name, Goal goal) {
    dt::GameObject* object = dt::GameObject::Create(name, tutorial->gameObject()->transform());
    Stage* stage = object->AddComponent<Stage>();
    stage->goal = std::move(goal);
    return stage;
}

}  // namespace city_tutorial_build

void BuildCityTutorial() {
    using namespace city_tutorial_build;
    dt::Canvas* canvas = scene_ui::CreateCanvas("Tutorial canvas", kTutorialOrder);
    dt::Transform* root = canvas->transform();
    // The dimming takes every touch: only the stand-ins above it and the popups are reached.
    dt::GameObject* dim = scene_ui::Fill("Tutorial overlay", root);
    dim->AddComponent<dt::Image>()->color = dt::Vec4(0.0f, 0.0f, 0.0f, 0.55f);
    auto* group = dim->AddComponent<GUIGroup>();
    group->fadeDuration = 0.2f;
    dim->SetActive(false);
    auto* overlay = canvas->gameObject()->AddComponent<TutorialCanvas>();
    overlay->overlay = group;

    dt::GameObject* object = dt::GameObject::Create("City tutorial");
    auto* tutorial = object->AddComponent<TutorialBehaviour>();
    tutorial->prefsTag = kCityTutorialKey;
    tutorial->runOnStart = true;
    tutorial->canvas = overlay;
    const dt::Ref<TutorialBehaviour> ref(tutorial);

    // The buttons the player is shown complete their stages.
    dt::GameObject* enter = nullptr;
    if (FPSCanvas* onFoot = dt::GameObject::FindFirst<FPSCanvas>(true); onFoot && onFoot->carEnterButton)
        enter = onFoot->carEnterButton->gameObject();
    else
        dt::Log::Warning("City tutorial: no car enter button; its stage highlights nothing");
    dt::GameObject* map = FindUi("Minimap canvas", "Map button");
    for (dt::GameObject* button : {enter, map})
        if (button) button->AddComponent<TutorialButton>();

    AddStage<CityTutorialGoalStage>(tutorial, "Walk to the car", AtCar)->popupUI =
        Popup(root, "Tutorial walk", "tutorial_walk", ref);
    AddStage<CityTutorialGoalStage>(tutorial, "Open the door", DoorOpen)->popupUI =
        Popup(root, "Tutorial door", "tutorial_door", ref);
    auto* getIn = AddStage<CityTutorialScreenStage>(tutorial, "Get in", InCar);
    getIn->highlightUI = enter;
    getIn->popupUI = Popup(root, "Tutorial get in", "tutorial_get_in", ref);
    AddStage<CityTutorialGoalStage>(tutorial, "Drive off", Driving)->popupUI =
        Popup(root, "Tutorial drive", "tutorial_drive", ref);
    const dt::Ref<dt::GameObject> fullMap(FindUi("City map canvas", "City map"));
    auto* openMap = AddStage<CityTutorialScreenStage>(tutorial, "Open the map", [fullMap] {
        const dt::GameObject* m = fullMap.get();
        return m && m->activeInHierarchy();
    });
    openMap->highlightUI = map;
    openMap->popupUI = Popup(root, "Tutorial map", "tutorial_map", ref);
}

}  // namespace drivetown
