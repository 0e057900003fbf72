#pragma once
// Languages by their English names, as the player's stored choice and the
// language files name them ("English" -> data/English/Data.xml).
//
// SystemLanguage() is the device language: on a desktop, the first of the
// locale variables LC_ALL, LC_MESSAGES and LANG that is set and not empty
// ("ru_RU.UTF-8" -> Russian). "C", "POSIX" and unknown codes give Unknown.
//
// Limits: the list covers the common languages of phones and desktops; a
// language that is not in it reads as Unknown.
#include <optional>
#include <string_view>

namespace drivetown {

namespace Lexicor {

enum class Language {
    Unknown,
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Croatian,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    Georgian,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Kazakh,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Serbian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
};

// The enumeration name ("English"); never empty.
std::string_view ToString(Language language);
// The language of an exact enumeration name (case-sensitive); none for any
// other text, numbers included.
std::optional<Language> ParseLanguage(std::string_view name);
// The language of a POSIX locale name such as "de_AT.UTF-8@euro" or "pt-BR";
// Unknown for "C", "POSIX", an empty text or a code not in the list.
Language LanguageFromLocale(std::string_view locale);
// The device's language (see above).
Language SystemLanguage();

}  // namespace Lexicor

}  // namespace drivetown
