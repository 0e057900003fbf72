#pragma once
// Localization managers: scene components that hold one language file of the
// player's language and hand out its values by id.
//
// ILocalizationManager holds the parsed document of "<Language>/<fileName>";
// LocalizationManager<T> turns raw texts into values of type T (the text
// manager hands out the text itself).
//
// Life: on creation the manager loads the file of the player's language; when
// enabled it raises onLanguageUpdated with that language and listens to the
// process-wide onLanguageChanged; on a change it loads the new language's file
// and raises onLanguageUpdated again; when disabled it stops listening. A
// manager enabled again after the language changed meanwhile loads the new
// language's file first (with the same language it keeps what it has).
//
// Failures: a missing or malformed file leaves the manager without data
// (IsAvailable() false). A lookup then gives no value and logs one error line;
// it never throws, so a popup or a mission that asks for a text goes on.
//
// Limits: main thread only. Editing (AddRawValue, RemoveValue) changes the
// loaded document only; the game never writes language files.
#include <optional>
#include <string>
#include <string_view>

#include "localization/Language.h"
#include "localization/LocalizationXmlUtil.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"

namespace drivetown {

namespace Lexicor {

class ILocalizationManager : public dt::Component {
public:
    // The data set: the file is "<Language>/<fileName>".
    std::string fileName = "Data";
    // Raised with the language whose data was just made current.
    dt::Notification<Language> onLanguageUpdated;
    // The loaded document, or none.
    Document Data;

    // Process-wide: the player chose another language (LocalizationSettings::SetUserLanguage).
    static inline dt::Notification<Language> onLanguageChanged;
    static void OnLanguageChanged(Language language) { onLanguageChanged.Invoke(language); }

    // "<Language>/<fileName>".
    virtual std::string GetFileName(Language language) const;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Loads the file of the player's language; true when it could be loaded.
    bool LoadData();
    bool IsAvailable() const { return Data != nullptr; }
    // The raw text of `id`; none when the id is missing, or (logged) when there is no data.
    std::optional<std::string> GetRawValue(std::string_view id) const;
    // Edit the loaded document (logged and ignored without data).
    void AddRawValue(std::string_view id, std::string_view raw);
    bool RemoveValue(std::string_view id);
    // The game cannot write language files: logs that saving is for the editor.
    void Save() const;
    // Reloads the data of the player's language.
    void SynchronizeData();

private:
    bool HasDataForEdit() const;
    // The language of the last LoadData (Unknown before the first).
    Language loadedLanguage_ = Language::Unknown;
    dt::Notification<Language>::ListenerId changeListener_ = 0;
    bool listening_ = false;
};

template <class T>
class LocalizationManager : public ILocalizationManager {
public:
    using Value = T;

    virtual T ResolveRaw(const std::string& raw) const = 0;
    virtual std::string WriteRaw(const T& value) const = 0;

    // The value of `id`; none when the id is missing or there is no data.
    std::optional<T> GetValue(std::string_view id) const {
        std::optional<std::string> raw = GetRawValue(id);
        if (!raw) return std::nullopt;
        return ResolveRaw(*raw);
    }
    void AddValue(std::string_view id, const T& value) { AddRawValue(id, WriteRaw(value)); }
};

// Texts: the raw text is the value.
class TextLocalizationManager : public LocalizationManager<std::string> {
public:
    std::string ResolveRaw(const std::string& raw) const override { return raw; }
    std::string WriteRaw(const std::string& value) const override { return value; }
};

}  // namespace Lexicor

}  // namespace drivetown
