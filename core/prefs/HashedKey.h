#pragma once
// The hashed key: a value named `name` is stored under the signed decimal text
// of a 32-bit hash of the name's UTF-16 code units (two interleaved
// multiply-by-33 hashes, combined). The hash stops at the first code unit 0.
// When a name is formatted from a pattern, hash the formatted text.
//
// Limits: UTF-8 names are converted first, invalid bytes counting as U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

namespace drivetown {

std::string HashedKey(std::string_view name);
std::int32_t HashedKeyHash(std::string_view name);
std::int32_t HashedKeyHash(std::u16string_view name);

}  // namespace drivetown
