/*
 * Turns the bytes of a WAVE file into a clip of 16-bit samples. Load reads the file into memory
 * and hands it to Decode, which walks the chunks, keeps the first format chunk and the first data
 * chunk in whatever order they come, and converts only after the walk. ReadFormat checks the
 * format before its numbers are used, so the conversion can rely on a block size above 0 and
 * tightly packed samples. Each failure goes through Refuse, which logs the reason and gives the
 * null result.
 */
#include "platform/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/engine/Log.h"

namespace dt {

namespace {
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    // The bytes are widened to unsigned before shifting: a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Reads four bytes at p without a length, so the caller must have checked that they exist.
bool Tag(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// ReadFormat fills this step by step; encoding and sampleRate are set only once all checks have
// passed, so use it only after an empty reason came back.
struct Format {
    std::uint16_t encoding = 0;  // kFormatPcm or kFormatFloat once resolved
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// Empty when the format chunk is fine; otherwise why it is not.
std::string ReadFormat(std::span<const std::uint8_t> chunk, Format& f) {
    if (chunk.size() < 16) return "format chunk too short";
    const std::uint8_t* p = chunk.data();
    std::uint16_t encoding = U16(p);
    f.channels = U16(p + 2);
    const std::uint32_t rate = U32(p + 4);
    f.blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    if (encoding == kFormatExtensible) {
        // The extension has to be at least 22 bytes long, which brings the chunk to 18 + 22 = 40
        // bytes and covers the GUID at offset 24.
        if (chunk.size() < 40 || U16(p + 16) < 22) return "extensible format chunk too short";
        encoding = U16(p + 24);  // the first two bytes of the sub-format GUID
    }
    if (encoding != kFormatPcm && encoding != kFormatFloat)
        return "encoding " + std::to_string(encoding) + " is not PCM or float";
    if (encoding == kFormatPcm && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
        return std::to_string(f.bits) + "-bit PCM is not supported";
    if (encoding == kFormatFloat && f.bits != 32)
        return std::to_string(f.bits) + "-bit float is not supported";
    if (f.channels < 1 || f.channels > 2) return std::to_string(f.channels) + " channels (only 1 or 2)";
    // Compared as unsigned, before the cast to int: a rate above the int range is refused here and
    // cannot turn negative.
    if (rate < static_cast<std::uint32_t>(AudioClip::kMinSampleRate) ||
        rate > static_cast<std::uint32_t>(AudioClip::kMaxSampleRate))
        return "sample rate " + std::to_string(rate) + " Hz is out of range";
    // For 24-bit stereo this must be 2 * 24 / 8 = 6. It rules out padding between samples, which
    // Decode's sample stepping depends on, and a divisor of 0.
    if (f.blockAlign != f.channels * f.bits / 8) return "block size does not match channels and bits";
    f.encoding = encoding;
    f.sampleRate = static_cast<int>(rate);
    return {};
}

std::int16_t ToInt16(const std::uint8_t* p, const Format& f) {
    if (f.encoding == kFormatFloat) {
        float v;
        std::memcpy(&v, p, 4);  // little-endian IEEE, as on every target of the game
        // A NaN would pass through clamp unchanged, and lround has no defined result for it, so it
        // becomes silence.
        if (std::isnan(v)) return 0;
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    switch (f.bits) {
        case 8:
            // 8-bit WAVE samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255
            // gives 32512.
            return static_cast<std::int16_t>((p[0] - 128) * 256);
        case 16:
            return static_cast<std::int16_t>(U16(p));
        case 24:
            return static_cast<std::int16_t>(U16(p + 1));  // the top 16 of 24 bits
        default:
            return static_cast<std::int16_t>(U16(p + 2));  // the top 16 of 32 bits
    }
}

// A chunk tag for a log line; bytes that do not print become '?'.
std::string TagText(const std::uint8_t* p) {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i)
        if (p[i] >= 0x20 && p[i] < 0x7F) text[static_cast<std::size_t>(i)] = static_cast<char>(p[i]);
    return text;
}

AudioClipPtr Refuse(const std::string& name, const std::string& why) {
    Log::Error("WAV '" + name + "' refused: " + why);
    return nullptr;
}
}  // namespace

AudioClipPtr Wav::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
        return Refuse(name, "not a RIFF WAVE file");
    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> data;
    // Needs a whole 8-byte chunk header; fewer bytes left at the end are ignored.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint8_t* header = bytes.data() + at;
        const std::size_t size = U32(header + 4);
        const std::size_t body = at + 8;
        // Compared with the bytes that remain, since body + size could wrap where size_t has 32
        // bits. The loop condition keeps body within the file, so the subtraction cannot go below
        // 0.
        if (size > bytes.size() - body)
            return Refuse(name, "chunk '" + TagText(header) + "' runs past the end of the file");
        const auto chunk = bytes.subspan(body, size);
        if (Tag(header, "fmt ") && !format) {
            Format f;
            if (std::string why = ReadFormat(chunk, f); !why.empty()) return Refuse(name, why);
            format = f;
        } else if (Tag(header, "data") && !data) {
            data = chunk;
        }
        // A 5-byte chunk at 12 has its body at 20, so the next one starts at 26. If the final pad
        // byte is absent, this lands one past the end and the loop stops.
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    if (!format) return Refuse(name, "no format chunk");
    if (!data) return Refuse(name, "no data chunk");
    // The division drops an incomplete frame at the end: 10 bytes of 16-bit stereo make 2 frames.
    const auto frames = data->size() / static_cast<std::size_t>(format->blockAlign);
    if (frames == 0) return Refuse(name, "no samples");

    const int bytesPerSample = format->bits / 8;
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(format->channels));
    // Channels stay interleaved, so one running index covers them all: in 24-bit stereo, sample 3
    // is the right channel of frame 1, at byte 9.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = ToInt16(data->data() + i * static_cast<std::size_t>(bytesPerSample), *format);
    return std::make_shared<AudioClip>(std::move(name), format->sampleRate, format->channels,
                                       std::move(samples));
}

AudioClipPtr Wav::Load(const std::filesystem::path& path) {
    const std::string name = path.stem().string();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return Refuse(name, "cannot read " + path.string() + " (" + error.message() + ")");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes)
        return Refuse(name, path.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short read counts as a failure, for instance when the file shrank after its size was
    // taken. An empty file passes here and is refused by Decode.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return Refuse(name, "cannot read " + path.string());
    return Decode(name, bytes);
}

}  // namespace dt
