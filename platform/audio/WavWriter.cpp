/*
 * Streams float stereo samples to disk behind a fixed 44-byte header. Open writes the header with
 * a data size of 0, Append adds frames and counts their bytes in dataBytes_, and Close goes back
 * to the start to write the header again with the final count. file_ is non-null only while a
 * recording is open; failed_ keeps a write error until the next Open.
 */
#include "platform/audio/WavWriter.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/engine/Log.h"

namespace dt {

namespace {
constexpr std::uint16_t kFloatFormat = 3;
// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
constexpr std::uint32_t kHeaderBytes = 44;

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, kHeaderBytes> Header(int sampleRate, std::uint32_t dataBytes) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is 36 + dataBytes.
    Put32(h.data() + 4, kHeaderBytes - 8 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    Put32(h.data() + 16, 16);
    Put16(h.data() + 20, kFloatFormat);
    Put16(h.data() + 22, 2);
    Put32(h.data() + 24, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 48000 Hz gives 48000 * 2 * 4 = 384000.
    Put32(h.data() + 28, static_cast<std::uint32_t>(sampleRate) * 2 * sizeof(float));
    Put16(h.data() + 32, 2 * sizeof(float));
    Put16(h.data() + 34, 32);
    std::memcpy(h.data() + 36, "data", 4);
    Put32(h.data() + 40, dataBytes);
    return h;
}
}  // namespace

bool WavWriter::Open(const std::filesystem::path& path, int sampleRate, std::string* why) {
    // Finishes a recording still open. This must come first, since Close needs the old sample rate
    // and byte count for that header.
    Close();
    failed_ = false;
    full_ = false;
    dataBytes_ = 0;
    sampleRate_ = sampleRate;
    path_ = path.string();
    if (sampleRate <= 0) {
        if (why) *why = "no sample rate";
        return false;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    const auto header = Header(sampleRate, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        if (why) *why = std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void WavWriter::Append(std::span<const float> stereo) {
    if (!file_ || full_) return;
    std::size_t frames = stereo.size() / 2;
    // Counted in whole frames, so the cut never separates left from right. The limit also leaves
    // space for the 36 header bytes in the 32-bit RIFF size.
    const std::uint64_t room = (kMaxDataBytes - dataBytes_) / kBytesPerFrame;
    if (frames > room) {
        frames = static_cast<std::size_t>(room);
        full_ = true;
        Log::Warning("Sound recording: '" + path_.substr(0, 200) +
                     "' reached the largest size a WAVE file holds; " +
                     "the rest of the run is not recorded");
    }
    // The file wants little-endian IEEE floats: the samples are written as they lie in memory.
    static_assert(std::endian::native == std::endian::little && sizeof(float) == 4);
    const std::size_t count = frames * 2;
    if (count > 0 && std::fwrite(stereo.data(), sizeof(float), count, file_) != count) {
        Fail("cannot write");
        return;
    }
    dataBytes_ += static_cast<std::uint64_t>(count) * sizeof(float);
}

bool WavWriter::Close() {
    // With no file open, this reports how the last recording ended, so a second Close is harmless.
    if (!file_) return !failed_;
    const auto header = Header(sampleRate_, static_cast<std::uint32_t>(dataBytes_));
    const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
                    std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    // fclose runs even when the header failed, and its own result matters: buffered samples may
    // reach the disk only now.
    if (std::fclose(file_) != 0 || !ok) {
        // fclose has ended the stream even if it failed; cleared here so that Fail does not close
        // it again.
        file_ = nullptr;
        Fail("cannot finish");
        return false;
    }
    file_ = nullptr;
    return !failed_;
}

void WavWriter::Fail(const char* what) {
    Log::Error(std::string("Sound recording: ") + what + " '" + path_.substr(0, 200) +
               "': " + std::strerror(errno));
    failed_ = true;
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace dt
