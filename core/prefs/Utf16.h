#pragma once
// UTF-8 <-> UTF-16 for the rules that count UTF-16 code units (text array
// lengths, the hashed key). Texts are kept as UTF-8 everywhere else.
//
// Limits: a byte that does not start a well-formed UTF-8 sequence (overlong
// forms, surrogates and values above U+10FFFF included) becomes one U+FFFD, and
// so does a lone surrogate on the way back; neither conversion fails.
#include <cstddef>
#include <string>
#include <string_view>

namespace drivetown {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace drivetown
