#pragma once
// LocalizationSettings: the offered languages and the default one, read once
// from the data asset "Settings" (data/Settings.json) and kept for the run:
//
//   { "defaultLanguage": "English",
//     "LanguageStates": [ { "name": "English", "language": "English", "icon": "" }, ... ] }
//
// `name` is the display name, `language` an enumeration name of Language,
// `icon` the resource name of the language's picture (empty for none).
//
// The player's language is stored under "application_current_language" as
// its enumeration name. A stored value counts only when it names an offered
// language; any other value counts as absent and is chosen again. Files are
// always named from the enumeration, never from the stored text.
//
// Failures: a missing or malformed asset gives English alone (logged);
// entries with an unknown or repeated language are skipped, and a default
// that is not offered becomes the first offered language (both logged). A
// default language whose folder (data/<Language>/) is missing gives way to
// English when English is offered (logged; else an error says its texts
// will be missing).
//
// Limits: main thread only.
#include <map>
#include <string>
#include <vector>

#include "localization/Language.h"

namespace drivetown {

namespace Lexicor {

struct LanguageState {
    std::string name;
    Language language = Language::English;
    std::string icon;
};

class LocalizationSettings {
public:
    static constexpr const char* kUserLanguageKey = "application_current_language";

    Language defaultLanguage = Language::English;
    std::vector<LanguageState> LanguageStates;

    // The `language` of every state, in order.
    std::vector<Language> Languages() const;
    // Language -> icon resource name.
    std::map<Language, std::string> Icons() const;
    bool Offers(Language language) const;

    // The settings asset, loaded on first use and cached.
    static const LocalizationSettings& GetSettings();
    // Builds settings from the asset's JSON text; `origin` names it in log lines.
    static LocalizationSettings FromJson(const std::string& text, const std::string& origin);

    // The player's language: the stored one when offered; else the device
    // language when offered; else the default. A choice made here is stored.
    static Language UserLanguage();
    // Stores `language` and raises the managers' language-changed event. A
    // language that is not offered is refused with a warning.
    static void SetUserLanguage(Language language);

    // Forgets the cached asset so the next use reads it again (tests).
    static void ResetForTests();
};

}  // namespace Lexicor

}  // namespace drivetown
