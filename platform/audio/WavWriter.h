#pragma once
// WavWriter: streams a stereo mix to a RIFF WAVE file of 32-bit float
// samples, as the loopback device renders it, so a run's sound can be checked
// and listened to. Floats keep what a 16-bit file would hide: a mix that goes
// past full scale shows as samples beyond ±1.
//
// The header is written first with zero sizes and set right by Close (or the
// destructor). A failed write closes the file with one error line; later
// appends are dropped. The file stops growing at kMaxDataBytes (RIFF's
// sizes are 32-bit) with one warning.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace dt {

class WavWriter {
public:
    static constexpr std::uint64_t kMaxDataBytes = 0xFFFFFF00u;

    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Close(); }

    // Creates (or replaces) the file; false with the reason when it cannot.
    bool Open(const std::filesystem::path& path, int sampleRate, std::string* why = nullptr);
    // Interleaved left, right, ... samples; full scale is 1.
    void Append(std::span<const float> stereo);
    // Sets the sizes in the header and closes; true when every sample appended was written.
    bool Close();

    bool open() const { return file_ != nullptr; }
    bool failed() const { return failed_; }
    std::uint64_t framesWritten() const { return dataBytes_ / kBytesPerFrame; }
    int sampleRate() const { return sampleRate_; }

private:
    static constexpr std::uint32_t kBytesPerFrame = 2 * sizeof(float);

    void Fail(const char* what);

    std::FILE* file_ = nullptr;
    std::string path_;
    int sampleRate_ = 0;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
    bool full_ = false;
};

}  // namespace dt
