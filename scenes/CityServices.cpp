/*
 * Builds the player-facing service features in two layers: one persistent object holding the
 * services, and a canvas made anew for each scene with an achievements panel and a rating dialog,
 * both hidden at first. Components that must answer while their panel is hidden sit on the canvas,
 * and the panels hold only what is seen. The menu adds a second canvas of buttons, whose presses
 * look up the running service or rater at that moment. Achievement ids come from shared constants,
 * so the unlocking side and the listed rows name the same entries.
 */
#include "scenes/CityServices.h"

#include <string>

#include "localization/LocalizableEntity.h"
#include "missions/DeliveryMission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "scenes/SceneUi.h"
#include "services/AnalyticsManager.h"
#include "services/GamesService.h"
#include "services/Rating.h"
#include "ui/BackButton.h"

namespace drivetown {

// A named namespace: the unity build puts this file beside the other city builders.
namespace city_services {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Place;

constexpr int kServicesOrder = 7;  // over the map and the panels

// Hands back the same text, so a call can wrap AddText directly; the empty strings passed there
// are placeholders for the text behind the id.
dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

// The caption is reached through the button's child "Label", so AddButton must have made that
// child with a Text on it before the id can be attached.
dt::Button* LocalizedButton(dt::GameObject* object, const char* id, float size = 26.0f) {
    dt::Button* button = AddButton(object, " ", size);
    Localized(button->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), id);
    return button;
}

// The listener keeps a Ref instead of the raw pointer, so a press after the panel is gone does
// nothing.
void Hides(dt::Button* button, dt::GameObject* panel) {
    const dt::Ref<dt::GameObject> ref(panel);
    button->onClick.AddListener([ref] {
        if (dt::GameObject* p = ref.get()) p->SetActive(false);
    });
}

void BuildAchievements(dt::Transform* canvas) {
    dt::GameObject* panel = Place("Achievements screen", canvas, 290.0f, 110.0f, 700.0f, 500.0f);
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.06f, 0.07f, 0.1f, 0.95f);
    dt::Transform* p = panel->transform();
    Localized(AddText(Place("Title", p, 20.0f, 440.0f, 660.0f, 44.0f), "", 32.0f, scene_ui::kLight, true),
              "services_achievements");
    dt::GameObject* list = Place("Achievement list", p, 20.0f, 110.0f, 660.0f, 320.0f);
    // On the canvas, which stays active: it hears the request while the panel is hidden.
    auto* screen = canvas->gameObject()->AddComponent<AchievementsScreen>();
    screen->panel = panel;
    screen->list = list->transform();
    // The order here is the order on screen: the row template picks its title by the row's
    // position in the list, not by the achievement id.
    screen->achievements = {{std::string(kRefuelAchievement), "services_achievement_refuel"},
                            {std::string(kBlinkerAchievement), "services_achievement_blinker"},
                            {std::string(kDeliveryAchievement), "services_achievement_delivery"}};
    // Rows top down, one every 70 units: a made row goes below the ones before it.
    screen->rowTemplate = dt::Template{
        "Achievement row", [screen](dt::Transform* parent) {
            // Read before Place adds the row, so the first row gets 250, the second 180 and the
            // third 110. A fourth would sit at 40; a fifth would start at -30, below the list's
            // bottom edge.
            const float y = 250.0f - 70.0f * static_cast<float>(parent->childCount());
            dt::GameObject* row = Place("Achievement row", parent, 0.0f, y, 660.0f, 60.0f);
            row->AddComponent<dt::Image>()->color = scene_ui::kPanel;
            dt::Transform* r = row->transform();
            // The new row is already counted now, hence the minus one: the first row sees a count
            // of 1 and takes index 0. This holds only while the list has no children other than
            // rows. A row beyond the known achievements gets an empty title id.
            const std::size_t index = static_cast<std::size_t>(parent->childCount() - 1);
            const char* title =
                index < screen->achievements.size() ? screen->achievements[index].titleTextId.c_str() : "";
            Localized(AddText(Place("Title", r, 16.0f, 8.0f, 420.0f, 44.0f), "", 26.0f), title);
            // "Unlocked" and "Locked" share one rectangle and both start active, so whoever fills
            // the row has to leave just one showing.
            Localized(AddText(Place("Unlocked", r, 450.0f, 8.0f, 200.0f, 44.0f), "", 24.0f,
                              dt::Vec4(0.5f, 0.95f, 0.45f, 1.0f)),
                      "services_unlocked");
            Localized(AddText(Place("Locked", r, 450.0f, 8.0f, 200.0f, 44.0f), "", 24.0f,
                              dt::Vec4(0.7f, 0.7f, 0.7f, 1.0f)),
                      "services_locked");
            return row;
        }};
    dt::Button* close =
        LocalizedButton(Place("Close achievements", p, 250.0f, 20.0f, 200.0f, 64.0f), "services_close");
    Hides(close, panel);
    // The back key closes the screen while it shows, before anything under it.
    close->gameObject()->AddComponent<BackButton>();
    panel->SetActive(false);
}

// A chosen star travels from the toggles through the RatingBar to the AppRater, which holds the
// dialog and its two follow-up buttons.
AppRater* BuildRating(dt::Transform* canvas) {
    dt::GameObject* panel = Place("Rating dialog", canvas, 340.0f, 180.0f, 600.0f, 360.0f);
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.06f, 0.07f, 0.1f, 0.95f);
    dt::Transform* p = panel->transform();
    Localized(AddText(Place("Title", p, 20.0f, 290.0f, 560.0f, 44.0f), "", 30.0f, scene_ui::kLight, true),
              "services_rate_title");
    auto* rater = canvas->gameObject()->AddComponent<AppRater>();
    rater->mainUI = panel;
    dt::GameObject* stars = Place("Stars", p, 50.0f, 180.0f, 500.0f, 80.0f);
    // Stars are 90 wide and 100 apart, so the fifth spans 400 to 490 and fits the 500 wide strip.
    // Names count from one: i = 0 makes "Star 1".
    for (int i = 0; i < 5; ++i) {
        dt::Toggle* star = scene_ui::AddToggle(
            Place("Star " + std::to_string(i + 1), stars->transform(), 100.0f * i, 0.0f, 90.0f, 80.0f), " ",
            30.0f);
        Localized(star->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), "services_star");
    }
    auto* bar = stars->AddComponent<RatingBar>();
    const dt::Ref<AppRater> ref(rater);
    bar->onRatingChanged.AddListener([ref](int rating) {
        if (AppRater* r = ref.get()) r->OnRatingChanged(rating);
    });
    dt::Button* mail =
        LocalizedButton(Place("Write to us", p, 40.0f, 90.0f, 250.0f, 64.0f), "services_rate_mail", 22.0f);
    mail->onClick.AddListener([ref] {
        if (AppRater* r = ref.get()) r->SendEmail();
    });
    rater->emailButton = mail->gameObject();
    dt::Button* store = LocalizedButton(Place("Rate in the store", p, 310.0f, 90.0f, 250.0f, 64.0f),
                                        "services_rate_store", 22.0f);
    store->onClick.AddListener([ref] {
        if (AppRater* r = ref.get()) r->OpenMarketPage();
    });
    rater->rateButton = store->gameObject();
    // Neither follow-up button shows until the rater, which now holds both objects, turns one on.
    // They sit side by side (40 to 290 and 310 to 560), so showing both would not overlap.
    mail->gameObject()->SetActive(false);
    store->gameObject()->SetActive(false);
    dt::Button* close =
        LocalizedButton(Place("Close rating", p, 200.0f, 16.0f, 200.0f, 60.0f), "services_close");
    Hides(close, panel);
    close->gameObject()->AddComponent<BackButton>();
    panel->SetActive(false);
    return rater;
}

}  // namespace city_services

// Finding an AnalyticsManager, even an inactive one, stands for the whole set being there, so
// every scene may call this and only the first call builds anything.
void BuildPlatformServices() {
    if (dt::GameObject::FindFirst<AnalyticsManager>(true)) return;
    dt::GameObject* services = dt::GameObject::Create("Platform services");
    dt::GameObject::MakePersistent(services);
    services->AddComponent<AnalyticsManager>();
    services->AddComponent<GamesServiceInstance>();
    auto* achievements = services->AddComponent<GamesServiceAchievements>();
    achievements->refuelAchievement = std::string(kRefuelAchievement);
    achievements->blinkerAchievement = std::string(kBlinkerAchievement);
    // Pairs a test on a mission with the achievement it earns; another kind of mission gets its
    // own entry in this list.
    achievements->missionRules.push_back({[](const Mission& m) { return IsExactly<DeliveryMission>(&m); },
                                          std::string(kDeliveryAchievement),
                                          "",
                                          {}});
}

// Has no guard against a second call, unlike the services: each call makes another canvas, so call
// it once per scene.
void BuildServiceScreens() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Services canvas", city_services::kServicesOrder);
    canvas->gameObject()->AddComponent<GamesServicePrefs>();
    city_services::BuildAchievements(canvas->transform());
    city_services::BuildRating(canvas->transform());
}

void BuildCityServices() {
    BuildPlatformServices();
    BuildServiceScreens();
}

// Buttons are added last, once the service and the rater they call on have been built.
void BuildMenuServices() {
    using namespace city_services;
    BuildPlatformServices();
    BuildServiceScreens();
    // One order below the panels' canvas (6 against 7), so an open achievements screen or rating
    // dialog covers these buttons.
    dt::Canvas* canvas = scene_ui::CreateCanvas("Services buttons", kServicesOrder - 1);
    // Top left, under the title: the car row runs along the bottom.
    dt::Transform* c = canvas->transform();
    // The three buttons form one row with gaps of 10: 20 to 240, 250 to 410 and 420 to 580.
    LocalizedButton(Place("Achievements button", c, 20.0f, 560.0f, 220.0f, 60.0f), "services_achievements",
                    22.0f)
        ->onClick.AddListener([] {
            if (GamesServiceInstance* service = GamesServiceInstance::Instance()) service->ShowAchievements();
        });
    LocalizedButton(Place("Rate button", c, 250.0f, 560.0f, 160.0f, 60.0f), "services_rate", 22.0f)
        ->onClick.AddListener([] {
            if (AppRater* rater = AppRater::Instance()) rater->Show();
        });
    dt::Button* share =
        LocalizedButton(Place("Share button", c, 420.0f, 560.0f, 160.0f, 60.0f), "services_share", 22.0f);
    // The sharing component lives on its own button, so it lasts exactly as long as the button
    // that triggers it.
    auto* native = share->gameObject()->AddComponent<NativeShare>();
    const dt::Ref<NativeShare> ref(native);
    share->onClick.AddListener([ref] {
        if (NativeShare* s = ref.get()) s->Share();
    });
}

}  // namespace drivetown
