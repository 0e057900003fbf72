#pragma once
// ChatSanitizer: the cleaning rules for every nickname and chat text that
// comes from another player (and for the player's own nickname).
//
// SanitizeText walks the characters while the output is shorter than
// maxLength: a "<" opens a markup span that runs to the next ">" (or to the
// end) and is dropped, a stray ">" is dropped, invisible formatting characters
// (IsUnsafeFormattingChar) are dropped, other control characters are dropped
// except white space, every white-space character becomes one space and runs
// of spaces collapse; the result is trimmed. The limit applies before the
// trim, so a result may be shorter than maxLength.
//
// Limits: texts are UTF-8 and lengths count characters (code points), as the
// room server counts them. Bytes that are not well-formed UTF-8 are dropped
// (and count one character each toward the hard-reject length). IsMostlyNoise
// tells letters and digits from the rest by a table of the main scripts'
// ranges, not by the full Unicode database.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace drivetown {

class ChatSanitizer {
public:
    static constexpr std::size_t MESSAGE_MAX_LENGTH = 160;
    static constexpr std::size_t NICKNAME_MAX_LENGTH = 24;
    static constexpr std::size_t HARD_REJECT_LENGTH = 1024;
    static constexpr std::string_view DEFAULT_NICKNAME = "Player";

    static std::string SanitizeText(std::string_view value, std::size_t maxLength);
    static std::string SanitizeMessage(std::string_view value) {
        return SanitizeText(value, MESSAGE_MAX_LENGTH);
    }
    // "Player" when nothing is left.
    static std::string SanitizeNickname(std::string_view value);

    // True for a missing text, one over HARD_REJECT_LENGTH, or noise.
    static bool IsHardRejectedMessage(std::optional<std::string_view> rawValue);
    // A run of 20 equal visible characters (white space excepted), or at least
    // 40 visible characters of which fewer than 35% are letters or digits.
    static bool IsMostlyNoise(std::string_view value);
    // U+200B..U+200F, U+202A..U+202E, U+2066..U+2069, U+FEFF.
    static bool IsUnsafeFormattingChar(char32_t c);
};

}  // namespace drivetown
