/*
 * Converts between language values, their English names and locale codes, all from the one table
 * kLanguages. Each lookup scans the table and returns the first match, so a code should stand in
 * one row only. SystemLanguage picks one environment variable and hands it to LanguageFromLocale,
 * which cuts out the code and lowers its case before searching. No result is cached.
 */
#include "localization/Language.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace drivetown {

namespace Lexicor {
namespace {

// One table row. Code slots a row leaves out become empty views, which LanguageFromLocale passes
// over.
struct LanguageInfo {
    Language language;
    std::string_view name;
    // ISO 639-1 codes, and the older or alternative codes locales still use.
    std::array<std::string_view, 3> codes;
};

// A value added to the enumeration needs a row here as well; without one ToString gives "Unknown"
// and neither parser can return it. The names also serve as folder names for the language files,
// so changing one changes the path that is loaded.
constexpr LanguageInfo kLanguages[] = {
    {Language::Unknown, "Unknown", {}},
    {Language::Afrikaans, "Afrikaans", {"af"}},
    {Language::Arabic, "Arabic", {"ar"}},
    {Language::Basque, "Basque", {"eu"}},
    {Language::Belarusian, "Belarusian", {"be"}},
    {Language::Bulgarian, "Bulgarian", {"bg"}},
    {Language::Catalan, "Catalan", {"ca"}},
    {Language::Chinese, "Chinese", {"zh"}},
    {Language::Croatian, "Croatian", {"hr"}},
    {Language::Czech, "Czech", {"cs"}},
    {Language::Danish, "Danish", {"da"}},
    {Language::Dutch, "Dutch", {"nl"}},
    {Language::English, "English", {"en"}},
    {Language::Estonian, "Estonian", {"et"}},
    {Language::Faroese, "Faroese", {"fo"}},
    {Language::Finnish, "Finnish", {"fi"}},
    {Language::French, "French", {"fr"}},
    {Language::Georgian, "Georgian", {"ka"}},
    {Language::German, "German", {"de"}},
    {Language::Greek, "Greek", {"el"}},
    {Language::Hebrew, "Hebrew", {"he", "iw"}},
    {Language::Hindi, "Hindi", {"hi"}},
    {Language::Hungarian, "Hungarian", {"hu"}},
    {Language::Icelandic, "Icelandic", {"is"}},
    {Language::Indonesian, "Indonesian", {"id", "in"}},
    {Language::Italian, "Italian", {"it"}},
    {Language::Japanese, "Japanese", {"ja"}},
    {Language::Kazakh, "Kazakh", {"kk"}},
    {Language::Korean, "Korean", {"ko"}},
    {Language::Latvian, "Latvian", {"lv"}},
    {Language::Lithuanian, "Lithuanian", {"lt"}},
    {Language::Norwegian, "Norwegian", {"no", "nb", "nn"}},
    {Language::Polish, "Polish", {"pl"}},
    {Language::Portuguese, "Portuguese", {"pt"}},
    {Language::Romanian, "Romanian", {"ro"}},
    {Language::Russian, "Russian", {"ru"}},
    {Language::Serbian, "Serbian", {"sr"}},
    {Language::Slovak, "Slovak", {"sk"}},
    {Language::Slovenian, "Slovenian", {"sl"}},
    {Language::Spanish, "Spanish", {"es"}},
    {Language::Swedish, "Swedish", {"sv"}},
    {Language::Thai, "Thai", {"th"}},
    {Language::Turkish, "Turkish", {"tr"}},
    {Language::Ukrainian, "Ukrainian", {"uk"}},
    {Language::Vietnamese, "Vietnamese", {"vi"}},
};

}  // namespace

std::string_view ToString(Language language) {
    for (const LanguageInfo& info : kLanguages)
        if (info.language == language) return info.name;
    return "Unknown";
}

// "Unknown" has a row and parses to Language::Unknown, which is distinct from the empty result for
// a text without a row, such as "english".
std::optional<Language> ParseLanguage(std::string_view name) {
    for (const LanguageInfo& info : kLanguages)
        if (info.name == name) return info.language;
    return std::nullopt;
}

Language LanguageFromLocale(std::string_view locale) {
    // The language code is the leading letters: "de" of "de_AT.UTF-8@euro".
    std::size_t end = 0;
    while (end < locale.size() && std::isalpha(static_cast<unsigned char>(locale[end]))) ++end;
    // "C" has one letter and "POSIX" five, so both stop here. The upper limit also keeps the copy
    // below within code.
    if (end < 2 || end > 3) return Language::Unknown;
    char code[4] = {};
    for (std::size_t i = 0; i < end; ++i)
        code[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
    const std::string_view wanted(code, end);
    // "nb_NO" arrives as "nb" and gives Norwegian; "fil_PH" passes the length check as "fil" but
    // matches no row.
    for (const LanguageInfo& info : kLanguages)
        for (std::string_view c : info.codes)
            if (!c.empty() && c == wanted) return info.language;
    return Language::Unknown;
}

Language SystemLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable with a value decides, even when it gives Unknown: LC_ALL=C with
        // LANG=de_DE.UTF-8 yields Unknown, not German.
        if (value && *value) return LanguageFromLocale(value);
    }
    return Language::Unknown;
}

}  // namespace Lexicor

}  // namespace drivetown
