#pragma once
// UTF-8 helpers: texts are UTF-8 throughout (Cyrillic takes
// two bytes a letter), but limits and alignment count characters.
//
// A "character" here is one Unicode code point; combining marks count as
// characters of their own.
#include <cstddef>
#include <string>
#include <string_view>

namespace dt::utf8 {

// Decodes the code point at text[pos] and advances pos past it. An invalid or
// truncated sequence (overlong forms, surrogates and values above U+10FFFF
// included) yields U+FFFD and advances by one byte; `valid` tells which.
char32_t Next(std::string_view text, std::size_t& pos, bool* valid = nullptr);
// Appends the UTF-8 form of `cp` (U+FFFD for a value that is not a code point).
void Append(std::string& out, char32_t cp);
// Number of code points (an invalid byte counts as one).
std::size_t Length(std::string_view text);
// `text` with invalid sequences dropped; `dropped` is set when any was.
std::string Sanitize(std::string_view text, bool* dropped = nullptr);
// The first `count` code points of `text`.
std::string_view Prefix(std::string_view text, std::size_t count);
// `text` without its last code point (empty stays empty).
std::string_view DropLast(std::string_view text);

}  // namespace dt::utf8
