/*
 * Ties two small components to the ad state: a label that redraws its text when the manager
 * settles on a stack, and an object that stays active just for the listed stores.
 */
#include "ads/AdsWidgets.h"

#include <algorithm>

#include "ads/AdsData.h"
#include "ads/AdsManager.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void AdsVariantLabel::OnCreate() {
    if (!uiText) uiText = gameObject()->GetComponent<dt::Text>();
}

void AdsVariantLabel::OnEnable() {
    const dt::Ref<AdsVariantLabel> self(this);
    // The listener holds a Ref, not a raw pointer, so a call after the label is gone finds null.
    listener_ = AdsManager::OnVariantResolved().AddListener([self](AdsVariant, const std::string&) {
        if (AdsVariantLabel* label = self.get()) label->Refresh();
    });
    Refresh();
}

void AdsVariantLabel::OnDisable() {
    AdsManager::OnVariantResolved().RemoveListener(listener_);
}

void AdsVariantLabel::Refresh() {
    dt::Text* text = uiText.get();
    if (!text) return;
    const AdsManager* manager = AdsManager::Instance();
    text->SetText(prefix + " " + (manager ? manager->GetVariantLabel(verbose) : std::string("Unknown")));
}

void MarketObject::OnEnable() {
    const Market market = LoadedAdsSettings().market;
    // An empty list matches no store, so the object is then deactivated.
    if (std::find(availableMarkets.begin(), availableMarkets.end(), market) == availableMarkets.end())
        gameObject()->SetActive(false);
}

}  // namespace drivetown
