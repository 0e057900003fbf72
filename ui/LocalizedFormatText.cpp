/*
 * Looks the format up afresh on every enabling, so a changed id or argument appears the next time
 * the object is enabled, not while it stays on.
 */
#include "ui/LocalizedFormatText.h"

#include <optional>

#include "localization/LocalizationManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

void LocalizedFormatText::OnEnable() {
    std::optional<std::string> format;
    if (auto* manager = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
        format = manager->GetValue(formatId);
    if (auto* text = gameObject()->GetComponent<dt::Text>())
        text->SetText(format ? dt::FormatText(*format, arg) : arg);
}

}  // namespace drivetown
