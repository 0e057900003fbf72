/*
 * Turns the settings asset's JSON text into a checked list of languages, keeps it in one cache and
 * picks the player's language from it. On first use GetSettings passes the text through FromJson
 * and then compares the default language with the folders in the game data. UserLanguage and
 * SetUserLanguage both start from GetSettings, so a stored or requested language is tested against
 * the offered list before it counts. Unusable JSON ends in a logged English-only fallback, not in
 * an exception.
 */
#include "localization/LocalizationSettings.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace Lexicor {
namespace {

constexpr const char* kAssetName = "Settings";

// The function-local static is built on the first call, so it does not depend on the order of
// static initialisation. An empty optional means that nothing has been loaded yet.
std::optional<LocalizationSettings>& Cached() {
    static std::optional<LocalizationSettings> settings;
    return settings;
}

// The default stays at its initial value, English, which is also the one state added, so the rule
// that the default is offered holds here too.
LocalizationSettings EnglishOnly() {
    LocalizationSettings settings;
    settings.LanguageStates.push_back({"English", Language::English, ""});
    return settings;
}

// A stored value shown in a log line: short and printable.
std::string Printable(const std::string& text) {
    constexpr std::size_t kMax = 40;
    std::string shown;
    for (char c : text.substr(0, kMax)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (text.size() > kMax) shown += "...";
    return shown;
}

// The default language is what a player whose device language is not offered
// gets: without its folder they would see no text at all, so English stands in.
void CheckDefaultLanguageFolder(LocalizationSettings& settings) {
    const std::string name(ToString(settings.defaultLanguage));
    // English is itself the replacement, so there is nothing to switch to when it is already the
    // default.
    if (settings.defaultLanguage == Language::English || BuiltInResources::HasFolder(name)) return;
    // Switching to an English that is not offered would break the rule that the default is in
    // LanguageStates, so the default is kept and only the error is logged.
    if (!settings.Offers(Language::English)) {
        dt::Log::Error("The default language " + name + " has no folder " + name +
                       "/ in the game data, and English is not offered; its texts will be missing");
        return;
    }
    dt::Log::Warning("The default language " + name + " has no folder " + name +
                     "/ in the game data; using English as the default");
    settings.defaultLanguage = Language::English;
}

}  // namespace

std::vector<Language> LocalizationSettings::Languages() const {
    std::vector<Language> languages;
    for (const LanguageState& state : LanguageStates) languages.push_back(state.language);
    return languages;
}

std::map<Language, std::string> LocalizationSettings::Icons() const {
    std::map<Language, std::string> icons;
    // emplace keeps the first icon of a language. FromJson drops repeats, but LanguageStates is
    // public and can be filled in other ways.
    for (const LanguageState& state : LanguageStates) icons.emplace(state.language, state.icon);
    return icons;
}

bool LocalizationSettings::Offers(Language language) const {
    return std::any_of(LanguageStates.begin(), LanguageStates.end(),
                       [language](const LanguageState& s) { return s.language == language; });
}

LocalizationSettings LocalizationSettings::FromJson(const std::string& text, const std::string& origin) {
    // The last argument turns parse exceptions off: malformed text gives a discarded value
    // instead. In the test below, contains must come before the lookup, because operator[] on a
    // const object is undefined for a missing key.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("LanguageStates") ||
        !json["LanguageStates"].is_array()) {
        dt::Log::Error("Localization settings " + origin +
                       " are not an object with a LanguageStates list; offering English only");
        return EnglishOnly();
    }
    LocalizationSettings settings;
    // A missing defaultLanguage keeps English without a log line; only one that is present but
    // unusable is warned about.
    if (json.contains("defaultLanguage")) {
        const nlohmann::json& value = json["defaultLanguage"];
        const std::optional<Language> parsed =
            value.is_string() ? ParseLanguage(value.get<std::string>()) : std::nullopt;
        // The parsed language cannot be checked against the offered ones yet, because the list is
        // still empty; that happens after the loop.
        if (parsed)
            settings.defaultLanguage = *parsed;
        else
            dt::Log::Warning("Localization settings " + origin +
                             ": defaultLanguage is not a language name; using English");
    }
    for (const nlohmann::json& entry : json["LanguageStates"]) {
        const bool wellFormed =
            entry.is_object() && entry.contains("language") && entry["language"].is_string();
        const std::optional<Language> language =
            wellFormed ? ParseLanguage(entry["language"].get<std::string>()) : std::nullopt;
        // Unknown is refused even when it parses, so a device language of Unknown can never match
        // an entry built here.
        if (!language || *language == Language::Unknown) {
            dt::Log::Warning("Localization settings " + origin +
                             ": skipped an entry without a known language");
            continue;
        }
        // Looks at the states accepted so far, so the first entry of a language wins and a later
        // one cannot replace its name or icon.
        if (settings.Offers(*language)) {
            dt::Log::Warning("Localization settings " + origin + ": skipped a second entry for " +
                             std::string(ToString(*language)));
            continue;
        }
        LanguageState state;
        state.language = *language;
        // The fallback covers a missing key and a value of another type alike: an English entry
        // with "name": 5 is named "English", without a log line.
        const auto textField = [&entry](const char* key, std::string fallback) {
            return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>() : fallback;
        };
        state.name = textField("name", std::string(ToString(*language)));
        state.icon = textField("icon", "");
        settings.LanguageStates.push_back(std::move(state));
    }
    // Must come before the check of the default, which calls front(); that is undefined on an
    // empty vector.
    if (settings.LanguageStates.empty()) {
        dt::Log::Error("Localization settings " + origin + " offer no language; offering English only");
        return EnglishOnly();
    }
    if (!settings.Offers(settings.defaultLanguage)) {
        // A default that is not offered would be chosen, stored and refused again on every read.
        dt::Log::Warning("Localization settings " + origin + ": the default language " +
                         std::string(ToString(settings.defaultLanguage)) + " is not offered; using " +
                         std::string(ToString(settings.LanguageStates.front().language)));
        // The choice follows file order: with German as the default and only French and English
        // listed, in that order, French becomes the default.
        settings.defaultLanguage = settings.LanguageStates.front().language;
    }
    return settings;
}

const LocalizationSettings& LocalizationSettings::GetSettings() {
    std::optional<LocalizationSettings>& cached = Cached();
    if (!cached) {
        const std::optional<std::string> text = BuiltInResources::LoadText(kAssetName, ".json");
        if (text) {
            cached = FromJson(*text, "Settings.json");
            // Kept out of FromJson, which judges the text alone and does not look at the game
            // data. It needs FromJson's result, where the default is already an offered language.
            CheckDefaultLanguageFolder(*cached);
        } else {
            dt::Log::Error("Localization settings Settings.json are missing; offering English only");
            cached = EnglishOnly();
        }
    }
    return *cached;
}

Language LocalizationSettings::UserLanguage() {
    const LocalizationSettings& settings = GetSettings();
    // Tells a first run, which chooses silently, from a stored value that is no longer usable,
    // which is logged.
    if (dt::Prefs::HasKey(kUserLanguageKey)) {
        const std::string stored = dt::Prefs::GetString(kUserLanguageKey);
        const std::optional<Language> parsed = ParseLanguage(stored);
        if (parsed && settings.Offers(*parsed)) return *parsed;
        dt::Log::Warning("The stored language '" + Printable(stored) +
                         "' is not one of the offered languages; choosing again");
    }
    const Language device = SystemLanguage();
    const Language chosen = settings.Offers(device) ? device : settings.defaultLanguage;
    // Storing the choice replaces a rejected value, so the warning does not come back on the next
    // call. It also fixes the language: a later change of the device language has no effect while
    // the stored one is offered.
    dt::Prefs::SetString(kUserLanguageKey, ToString(chosen));
    return chosen;
}

void LocalizationSettings::SetUserLanguage(Language language) {
    if (!GetSettings().Offers(language)) {
        dt::Log::Warning("Cannot switch to " + std::string(ToString(language)) +
                         ": it is not one of the offered languages");
        return;
    }
    // Stored before the event is raised, because the managers react by loading the player's
    // language and would otherwise read the old one. Choosing the current language again still
    // raises the event.
    dt::Prefs::SetString(kUserLanguageKey, ToString(language));
    ILocalizationManager::OnLanguageChanged(language);
}

void LocalizationSettings::ResetForTests() {
    // Destroys the cached object, so references obtained from GetSettings before this call must
    // not be used afterwards.
    Cached().reset();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool localizationSettingsResetRegistered =
    dt::TestResets::Add(&LocalizationSettings::ResetForTests);

}  // namespace Lexicor

}  // namespace drivetown
