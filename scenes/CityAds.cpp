/*
 * Builds the advert canvas in code, creates the ad manager, and connects adverts to the garage and
 * to a close button. BuildAds makes the advert first and the manager second, and the manager's
 * existence marks both as done. The garage and button hooks look the manager up when they run, so
 * they hold no pointer to it and do nothing while there is none.
 */
#include "scenes/CityAds.h"

#include "ads/AdsManager.h"
#include "ads/FullScreenAdvert.h"
#include "localization/LocalizableEntity.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/SceneUi.h"
#include "service/MenuService.h"
#include "vehicle/catalogue/CarSettings.h"

namespace drivetown {
namespace {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Fill;
using scene_ui::Place;

constexpr int kAdvertOrder = 1000;  // over every overlay and panel

// Lays out a full-canvas panel with a card and a close button, then adds FullScreenAdvert to the
// canvas object and fills in its references. The headline and countdown texts start empty.
void BuildAdvert() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Advert canvas", kAdvertOrder);
    dt::GameObject::MakePersistent(canvas->gameObject());
    dt::GameObject* panel = Fill("Advert", canvas->transform());
    panel->AddComponent<dt::Image>()->color = dt::Vec4(0.06f, 0.07f, 0.12f, 0.97f);
    dt::Transform* root = panel->transform();

    dt::GameObject* card = Place("Card", root, 290.0f, 170.0f, 700.0f, 420.0f);
    card->AddComponent<dt::Image>()->color = dt::Vec4(0.85f, 0.45f, 0.1f, 1.0f);
    AddText(Place("Kicker", card->transform(), 30.0f, 340.0f, 640.0f, 50.0f), "Drivetown", 30.0f,
            scene_ui::kInk, true);
    dt::Text* title = AddText(Place("Headline", card->transform(), 30.0f, 200.0f, 640.0f, 110.0f), "", 54.0f,
                              scene_ui::kLight, true);
    dt::GameObject* stripe = Place("Stripe", card->transform(), 0.0f, 150.0f, 700.0f, 16.0f);
    stripe->AddComponent<dt::Image>()->color = dt::Vec4(0.95f, 0.9f, 0.3f, 1.0f);
    dt::Text* countdown = AddText(Place("Countdown", card->transform(), 30.0f, 40.0f, 640.0f, 80.0f), "",
                                  34.0f, scene_ui::kLight, true);
    dt::Button* close = AddButton(Place("Close advert", root, 1110.0f, 620.0f, 150.0f, 70.0f), "Close", 26.0f,
                                  dt::Vec4(0.2f, 0.2f, 0.25f, 0.95f));
    // Relies on AddButton giving the button a child named "Label"; the localization component goes
    // on that child, beside the text.
    close->transform()->Find("Label")->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID =
        "ads_close";

    // Made inactive so the advert's references are set before it is created.
    canvas->gameObject()->SetActive(false);
    auto* advert = canvas->gameObject()->AddComponent<FullScreenAdvert>();
    advert->panel = panel->GetComponent<dt::RectTransform>();
    advert->title = title;
    advert->countdown = countdown;
    advert->closeButton = close;
    // Adds one card per catalogue car, carrying the car's name. The race card after the loop is
    // added regardless, so the list has at least one entry even without a catalogue.
    if (const CarSettings* catalogue = CarSettings::Instance())
        for (const CarState& car : catalogue->cars) advert->cards.push_back({"ads_card_car", car.name});
    advert->cards.push_back({"ads_card_race", ""});
    canvas->gameObject()->SetActive(true);
}

}  // namespace

void BuildAds() {
    if (AdsManager::Instance()) return;
    BuildAdvert();
    AdsManager::CreateManager();
}

void WireGarageAdverts(MenuService& garage) {
    garage.adverts.ready = [] {
        const AdsManager* ads = AdsManager::Instance();
        return ads && ads->HasAdsReward();
    };
    // The manager calls back only for a watched advert; one closed early leaves the option locked.
    garage.adverts.show = [](std::function<void(bool)> done) {
        // Takes ownership of the callback, because the reward may be reported after this function
        // has returned. With no manager, the callback is dropped without being called.
        if (AdsManager* ads = AdsManager::Instance())
            ads->ShowAdsReward([done = std::move(done)] { done(true); });
    };
}

void OfferInterstitialOn(dt::Button& close) {
    close.onClick.AddListener([] {
        if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitial();
    });
}

}  // namespace drivetown
