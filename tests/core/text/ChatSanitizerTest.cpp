/*
 * Checks how chat messages and nicknames are cleaned, and when a message is refused outright.
 * Cleaning drops markup, control and invisible characters and broken UTF-8, joins white space into
 * single spaces, cuts to a limit and trims. Refusal is a separate check on missing, overlong or
 * noisy text, where noise means a long run of one character or too few letters. The cases sit on
 * both sides of each limit, so a shift by one shows.
 */
#include "core/text/ChatSanitizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace drivetown;

namespace {

TEST(ChatSanitizerTest, CleansMarkupControlsAndWhiteSpace) {
    // An unclosed tag takes the rest of the text with it, while a lone ">" is dropped by itself.
    // Of an escape sequence only the control byte goes and "[0m" stays. The split literal is
    // needed because the "b" of "bytes" would otherwise be read as another hex digit of the
    // escape.
    const std::pair<std::string, std::string> cases[] = {
        {"a  \t b", "a b"},
        {"x<color=red>y</color>z", "xyz"},
        {"a>b", "ab"},
        {"<b></b>", ""},
        {"   \t\n ", ""},
        {"open <never closed", "open"},
        {"line\r\nbreak", "line break"},
        {"bell\x07\x1b[0m", "bell[0m"},
        {"zero\u200bwidth\u202eflip\ufeff", "zerowidthflip"},
        {"nbsp\u00a0\u3000here", "nbsp here"},
        {"Жук  Ω", "Жук Ω"},
        {"bad\xff\xc0\xaf"
         "bytes\xe2\x82",
         "badbytes"},
        {"", ""},
    };
    // The limit of 160 is longer than any of these inputs, so nothing is cut here.
    for (const auto& [in, out] : cases) EXPECT_EQ(ChatSanitizer::SanitizeText(in, 160), out) << in;
}

TEST(ChatSanitizerTest, TheLimitCountsCharactersBeforeTheTrim) {
    EXPECT_EQ(ChatSanitizer::SanitizeText("abcdef", 3), "abc");
    EXPECT_EQ(ChatSanitizer::SanitizeText("ab cdef", 3), "ab");      // "ab " then the trim
    EXPECT_EQ(ChatSanitizer::SanitizeText("<i>abcd</i>", 2), "ab");  // dropped markup does not count
    // The limit counts code points, not bytes: four two-byte letters and one four-byte emoji make
    // five, and no character is split.
    EXPECT_EQ(ChatSanitizer::SanitizeText("ЖЖЖЖ🚗🚗", 5), "ЖЖЖЖ🚗");
    EXPECT_EQ(ChatSanitizer::SanitizeMessage(std::string(200, 'm')), std::string(160, 'm'));
}

TEST(ChatSanitizerTest, NicknamesAreShortAndNeverEmpty) {
    EXPECT_EQ(ChatSanitizer::SanitizeNickname("<b></b>"), "Player");
    EXPECT_EQ(ChatSanitizer::SanitizeNickname(" \t "), "Player");
    EXPECT_EQ(ChatSanitizer::SanitizeNickname(""), "Player");
    EXPECT_EQ(ChatSanitizer::SanitizeNickname("  Speedy  "), "Speedy");
    // Names are cut at 24 characters, messages at 160.
    EXPECT_EQ(ChatSanitizer::SanitizeNickname(std::string(30, 'n')), std::string(24, 'n'));
}

TEST(ChatSanitizerTest, RunsOfTwentyEqualCharactersAreNoise) {
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise(std::string(19, 'a')));
    EXPECT_TRUE(ChatSanitizer::IsMostlyNoise(std::string(20, 'a')));
    // Spaces do not count as a run, however many there are.
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise(std::string(20, ' ')));
    // Controls and invisible characters between them do not break the run.
    std::string hidden;
    // Builds twenty letters "a", each followed in turn by a control or a zero-width character. The
    // run still counts twenty, as those are skipped.
    for (int i = 0; i < 20; ++i) hidden += i % 2 ? "a\u200b" : "a\x01";
    EXPECT_TRUE(ChatSanitizer::IsMostlyNoise(hidden));
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise(std::string(10, 'a') + "b" + std::string(10, 'a')));
}

TEST(ChatSanitizerTest, LongTextsWithFewLettersAreNoise) {
    // The first characters cycle through "a" to "m" and the rest through five punctuation marks.
    // No character repeats next to itself, so the run rule stays out and the share of letters
    // alone decides.
    const auto text = [](int letters, int total) {
        std::string t;
        for (int i = 0; i < total; ++i) t += i < letters ? static_cast<char>('a' + i % 13) : "!?.,;"[i % 5];
        return t;
    };
    // No letters at all, yet accepted: the share is judged only from 40 characters on.
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise(text(0, 39)));
    EXPECT_TRUE(ChatSanitizer::IsMostlyNoise(text(13, 40)));   // 0.325
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise(text(14, 40)));  // 0.35
    // Letters of other scripts count as letters too; counting ASCII alone would refuse these
    // ordinary sentences.
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise("Привет всем, кто сегодня катается по городу!"));
    EXPECT_FALSE(ChatSanitizer::IsMostlyNoise(
        "今日は一緒にレースしませんか？今日は一緒にレースしませんか？今日は一緒にレースしませんか？"));
}

TEST(ChatSanitizerTest, HardRejectsMissingHugeAndNoisyTexts) {
    // A missing message is refused, but an empty one is not.
    EXPECT_TRUE(ChatSanitizer::IsHardRejectedMessage(std::nullopt));
    EXPECT_FALSE(ChatSanitizer::IsHardRejectedMessage(std::string("")));
    std::string words;
    while (words.size() < 1100) words += "hey you ";
    // 1024 characters pass and 1025 do not. The varied words keep both noise rules from deciding
    // the result.
    EXPECT_FALSE(ChatSanitizer::IsHardRejectedMessage(words.substr(0, 1024)));
    EXPECT_TRUE(ChatSanitizer::IsHardRejectedMessage(words.substr(0, 1025)));
    // Refused for its run of 25; it is too short for the letter share to apply.
    EXPECT_TRUE(ChatSanitizer::IsHardRejectedMessage(std::string(25, '!')));
}

TEST(ChatSanitizerTest, UnsafeFormattingCharacters) {
    // Both ends of each range are tested here, and the loop below takes their nearest neighbours
    // outside, such as 0x200A before 0x200B and 0x2010 after 0x200F.
    for (char32_t c : {0x200B, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069, 0xFEFF})
        EXPECT_TRUE(ChatSanitizer::IsUnsafeFormattingChar(c)) << static_cast<std::uint32_t>(c);
    for (char32_t c : {0x200A, 0x2010, 0x2029, 0x202F, 0x2065, 0x206A, 0xFEFE, 0x41})
        EXPECT_FALSE(ChatSanitizer::IsUnsafeFormattingChar(c)) << static_cast<std::uint32_t>(c);
}

}  // namespace
