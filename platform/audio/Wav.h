#pragma once
// A small reader of RIFF WAVE files: uncompressed PCM of 8, 16, 24 or 32 bits,
// or 32-bit float, mono or stereo (the plain and the extensible header),
// turned into a 16-bit AudioClip.
//
// A file that is not such a WAVE (wrong header, a chunk running past the end,
// no format or data chunk, another encoding, more than two channels, a rate
// out of range, no samples) is refused: nullptr and one error line in the log.
// Chunks other than "fmt " and "data" are skipped.
//
// Limits: the whole file is read into memory; files above kMaxFileBytes are refused.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace dt {

class Wav {
public:
    static constexpr std::size_t kMaxFileBytes = 256u << 20;

    // The clip is named after the file, without folder and extension.
    static AudioClipPtr Load(const std::filesystem::path& path);
    static AudioClipPtr Decode(std::string name, std::span<const std::uint8_t> bytes);
};

}  // namespace dt
