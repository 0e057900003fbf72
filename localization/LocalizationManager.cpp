/*
 * Holds the data of one language and keeps it in step with the player's setting. LoadData asks the
 * settings for the language and loads the file named after it. While enabled, the manager reloads
 * on onLanguageChanged and only then invokes onLanguageUpdated, so its listeners read the new
 * data. Edits change the data in memory only.
 */
#include "localization/LocalizationManager.h"

#include "localization/LocalizationSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"

namespace drivetown {

namespace Lexicor {

std::string ILocalizationManager::GetFileName(Language language) const {
    return std::string(ToString(language)) + "/" + fileName;
}

void ILocalizationManager::OnCreate() {
    LoadData();
}

void ILocalizationManager::OnEnable() {
    // A switch made while disabled was not heard: catch up before announcing.
    const Language language = LocalizationSettings::UserLanguage();
    // After OnCreate the languages normally match, so the first enabling does not load the file
    // twice.
    if (language != loadedLanguage_) LoadData();
    // Announced even without a reload, so entities already subscribed apply their ids again.
    onLanguageUpdated.Invoke(language);
    dt::Ref<ILocalizationManager> self(this);
    changeListener_ = onLanguageChanged.AddListener([self](Language language) {
        if (ILocalizationManager* manager = self.get()) {
            manager->LoadData();
            manager->onLanguageUpdated.Invoke(language);
        }
    });
    listening_ = true;
}

void ILocalizationManager::OnDisable() {
    // The flag keeps an id that was never handed out, or is already removed, from being removed
    // here.
    if (listening_) onLanguageChanged.RemoveListener(changeListener_);
    listening_ = false;
}

bool ILocalizationManager::LoadData() {
    // Recorded before loading, so a language whose file failed is not tried again by the next
    // OnEnable. A null result also replaces the previous language's data.
    loadedLanguage_ = LocalizationSettings::UserLanguage();
    Data = LocalizationXmlUtil::LoadFile(GetFileName(loadedLanguage_));
    return Data != nullptr;
}

std::optional<std::string> ILocalizationManager::GetRawValue(std::string_view id) const {
    if (!Data) {
        dt::Log::Error("LocalizationData has not been initialized! Call Create method first.");
        return std::nullopt;
    }
    return LocalizationXmlUtil::GetValue(Data.get(), id);
}

bool ILocalizationManager::HasDataForEdit() const {
    if (Data) return true;
    dt::Log::Error("LocalizationData has not been initialized! Call Create method first.");
    return false;
}

void ILocalizationManager::AddRawValue(std::string_view id, std::string_view raw) {
    if (HasDataForEdit()) LocalizationXmlUtil::WriteValue(Data.get(), id, raw);
}

bool ILocalizationManager::RemoveValue(std::string_view id) {
    return HasDataForEdit() && LocalizationXmlUtil::DeleteValue(Data.get(), id);
}

void ILocalizationManager::Save() const {
    dt::Log::Info("Localization data can only be saved in the editor");
}

void ILocalizationManager::SynchronizeData() {
    LoadData();
}

}  // namespace Lexicor

}  // namespace drivetown
