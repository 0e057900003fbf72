/*
 * Ties a scene component to a localization manager while it is enabled. OnEnable finds the
 * manager, applies the id if there is data and subscribes; each language update then applies the
 * current ID again. OnDisable ends the subscription.
 */
#include "localization/LocalizableEntity.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Text.h"

namespace drivetown {

namespace Lexicor {

void ILocalizableEntity::OnEnable() {
    ILocalizationManager* m = FindManager();
    if (!m) {
        dt::Log::Error("LocalizableEntity - " + gameObject()->name() +
                       " : LocalizationManager is not assigned!");
        return;
    }
    if (m->IsAvailable()) Apply(ID);
    dt::Ref<ILocalizableEntity> self(this);
    // Kept apart from manager, which is public and may be reassigned before OnDisable removes the
    // listener.
    listened_ = m;
    listener_ = m->onLanguageUpdated.AddListener([self](Language) {
        if (ILocalizableEntity* entity = self.get()) entity->Apply(entity->ID);
    });
}

void ILocalizableEntity::OnDisable() {
    if (ILocalizationManager* m = listened_.get()) m->onLanguageUpdated.RemoveListener(listener_);
    listened_.Reset();
}

ILocalizationManager* ILocalizableEntity::FindManager() {
    if (ILocalizationManager* assigned = manager.get()) return assigned;
    for (ILocalizationManager* candidate : dt::GameObject::FindAll<ILocalizationManager>())
        if (IsManagerCompatible(candidate)) {
            // Besides sparing the next search, this assignment is what GetItem reads when Apply
            // fetches the value.
            manager = candidate;
            return candidate;
        }
    return nullptr;
}

void ILocalizableEntity::LogNotAvailable() const {
    dt::Log::Error("LocalizableEntity - " + gameObject()->name() +
                   " : LocalizationManager is not assigned or not available.");
}

void TextLocalizableEntity::ApplyValue(const std::optional<std::string>& value) {
    if (auto* text = gameObject()->GetComponent<dt::Text>()) text->SetText(value.value_or(std::string()));
}

}  // namespace Lexicor

}  // namespace drivetown
