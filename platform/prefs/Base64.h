#pragma once
// Standard base64 (RFC 4648 alphabet, padded with "=", no line breaks), as the
// stored preference encodings and the money text use it.
//
// Limits: decoding is strict and accepts exactly what Base64Encode writes:
// a length that is a multiple of 4, no white space, "=" only as the last one
// or two characters, and zero padding bits. Anything else yields nullopt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace dt
