/*
 * Fills a dropdown with the offered languages each time it is enabled and hands the player's pick
 * to the localization settings. The list is rebuilt on enable and emptied on disable, so it
 * follows the settings as they are at that moment.
 */
#include "ui/settings/LanguageDropDown.h"

#include <algorithm>
#include <string>
#include <utility>

#include "localization/LocalizationSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Sprite.h"

namespace drivetown {

void LanguageDropDown::OnCreate() {
    if (!dropdown) dropdown = gameObject()->GetComponent<dt::Dropdown>();
}

void LanguageDropDown::OnEnable() {
    dt::Dropdown* list = dropdown.get();
    if (!list) return;
    const Lexicor::LocalizationSettings& settings = Lexicor::LocalizationSettings::GetSettings();
    // Filled in the same loop as the options: dropdown entry i must be languages_[i], because
    // OnChosen gets only the index.
    languages_.clear();
    std::vector<dt::Dropdown::OptionData> options;
    for (const Lexicor::LanguageState& state : settings.LanguageStates) {
        dt::Dropdown::OptionData option;
        option.text = state.name;
        if (!state.icon.empty()) {
            if (const dt::Sprite* icon = dt::Sprites::Find(state.icon)) option.image = *icon;
        }
        options.push_back(std::move(option));
        languages_.push_back(state.language);
    }
    list->ClearOptions();
    list->AddOptions(std::move(options));

    const Lexicor::Language user = Lexicor::LocalizationSettings::UserLanguage();
    const Lexicor::Language shown = settings.Offers(user) ? user : settings.defaultLanguage;
    const auto found = std::find(languages_.begin(), languages_.end(), shown);
    // Set silently and before the listener is added, so falling back to the default language does
    // not store it as the player's choice.
    if (found != languages_.end()) list->SetValueWithoutNotify(static_cast<int>(found - languages_.begin()));
    list->RefreshShownValue();
    listener_ = list->onValueChanged.AddListener([this](int index) { OnChosen(index); });
}

void LanguageDropDown::OnDisable() {
    if (dt::Dropdown* list = dropdown.get()) {
        // Removed before the list is emptied, so clearing cannot reach OnChosen.
        list->onValueChanged.RemoveListener(listener_);
        list->ClearOptions();
    }
    languages_.clear();
}

void LanguageDropDown::OnChosen(int index) {
    // With three languages only 0 to 2 pass.
    if (index < 0 || index >= static_cast<int>(languages_.size())) {
        dt::Log::Warning("LanguageDropDown: no language at index " + std::to_string(index));
        return;
    }
    Lexicor::LocalizationSettings::SetUserLanguage(languages_[static_cast<std::size_t>(index)]);
}

}  // namespace drivetown
