/*
 * Holds the null-tolerant display helpers of the robbery missions: a number goes through an
 * optional localized format into a text, and thumbs are toggled by their game object.
 */
#include "missions/robbery/RobberyText.h"

#include <optional>

#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/TextFormat.h"
#include "ui/UIPopup.h"

namespace drivetown::robbery {

std::string RewardText(std::int32_t amount, const std::string& formatId) {
    std::string format = "{0}";
    // With no id, no localization manager or no entry for the id, the plain "{0}" stays, so 500
    // reads "500".
    if (!formatId.empty())
        if (const auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
            if (std::optional<std::string> localized = texts->GetValue(formatId)) format = *localized;
    return dt::FormatText(format, amount);
}

void ShowReward(dt::Text* text, std::int32_t amount, const std::string& formatId) {
    if (text) text->SetText(RewardText(amount, formatId));
}

void Popup(const std::string& titleId, const std::string& messageId) {
    UIPopup::ShowPopup(titleId, messageId, true, 8.0f, 0.2f);
}

void SetThumbActive(InteractiveThumb* thumb, bool active) {
    // Objects without a touch control pass null here, so callers needn't check.
    if (thumb) thumb->gameObject()->SetActive(active);
}

}  // namespace drivetown::robbery
