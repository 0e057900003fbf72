#pragma once
// Localizable entities: scene components that show the value of one id (`ID`)
// in the player's language and show it again whenever their manager's
// language changes.
//
// When enabled, an entity without an assigned manager takes the first active
// manager of the scene that it accepts (IsManagerCompatible); it applies its
// id at once when that manager has data, and again on every onLanguageUpdated
// of the manager until it is disabled.
//
// Failures (logged as errors with the object's name): no manager at all; a
// manager without data when applying (the entity keeps what it shows).
//
// Limits: main thread only; the manager is held weakly.
#include <optional>
#include <string>
#include <string_view>

#include "localization/LocalizationManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

namespace Lexicor {

class ILocalizableEntity : public dt::Component {
public:
    dt::Ref<ILocalizationManager> manager;
    std::string ID;

    void OnEnable() override;
    void OnDisable() override;
    virtual bool IsManagerCompatible(const ILocalizationManager* candidate) const = 0;
    virtual void Apply(const std::string& id) = 0;
    void Apply() { Apply(ID); }

protected:
    // The assigned manager, else the first compatible one of the scene (then
    // assigned); nullptr when there is none.
    ILocalizationManager* FindManager();
    // Logs that no usable manager is there for this entity.
    void LogNotAvailable() const;

private:
    dt::Ref<ILocalizationManager> listened_;
    dt::Notification<Language>::ListenerId listener_ = 0;
};

template <class T, class M>
class LocalizableEntity : public ILocalizableEntity {
public:
    using ILocalizableEntity::Apply;

    bool IsManagerCompatible(const ILocalizationManager* candidate) const override {
        return dynamic_cast<const M*>(candidate) != nullptr;
    }
    // The manager's value of `id` when the manager is compatible and has data.
    std::optional<T> GetItem(std::string_view id) const {
        const auto* m = dynamic_cast<const M*>(manager.get());
        if (!m || !m->IsAvailable()) return std::nullopt;
        return m->GetValue(id);
    }
    void Apply(const std::string& id) override {
        ILocalizationManager* m = FindManager();
        if (!m || !IsManagerCompatible(m) || !m->IsAvailable()) {
            LogNotAvailable();
            return;
        }
        ApplyValue(GetItem(id));
    }
    // Shows `value`; none is a missing id.
    virtual void ApplyValue(const std::optional<T>& value) = 0;
};

// Sets the text of the dt::Text on its object (empty for a missing id).
class TextLocalizableEntity : public LocalizableEntity<std::string, TextLocalizationManager> {
public:
    void ApplyValue(const std::optional<std::string>& value) override;
};

}  // namespace Lexicor

}  // namespace drivetown
