/*
 * Checks the Base64 codec in both directions: known texts and raw bytes are encoded, and the
 * decoder must bring back the same bytes. Decoding is strict and gives an empty result for text
 * the encoder would not produce.
 */
#include "platform/prefs/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesTheStandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(dt::Base64Encode(Bytes(plain)), encoded) << plain;
        EXPECT_EQ(dt::Base64Decode(encoded), Bytes(plain)) << encoded;
    }
}

TEST(Base64, MoneyAmountsEncodeLittleEndian) {
    // Low byte first, F4 01 00 00 is 500.
    EXPECT_EQ(dt::Base64Encode(std::vector<std::uint8_t>{0xF4, 0x01, 0x00, 0x00}), "9AEAAA==");
    EXPECT_EQ(dt::Base64Encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "/////w==");
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    // Divided by 3 these lengths leave 2, 0 and 1, so one, no and two padding signs all occur.
    for (std::size_t length : {254u, 255u, 256u}) {
        std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<long>(length));
        const std::string text = dt::Base64Encode(part);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(dt::Base64Decode(text), part);
    }
}

TEST(Base64, RejectsAnythingItWouldNotWrite) {
    // The last three have sound padding but leftover bits that are not zero: "Zh==" would
    // otherwise decode to the same byte as "Zg==".
    for (const char* text : {"Zg=", "Zm9", "Zg", "Z", "Zm9v\n", "Zm 9v", "Zm9v!A==", "Zm-v", "Zm_v",
                             "Z===", "====", "Zg=a", "=Zg=", "Zm=v", "Zh==", "Zm9=", "Zm9vYmF="}) {
        EXPECT_FALSE(dt::Base64Decode(text).has_value()) << text;
    }
}

}  // namespace
