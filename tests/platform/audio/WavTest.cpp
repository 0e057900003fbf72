/*
 * Builds small WAVE files in memory and checks what the reader makes of them: the samples and
 * format of good files, and a null clip with one logged error for bad ones. A spec describes a
 * file, and Build turns it into RIFF bytes by way of Format and the Put helpers. The spec's
 * defaults describe 16-bit mono at 22050 Hz and lack only samples, so a case names just what it
 * changes. The last test also goes through a real file in the temporary folder.
 */
#include "platform/audio/Wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/LogCapture.h"

namespace dt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// RIFF numbers are little-endian, so the low byte goes first; the casts drop whatever lies above
// 16 bits.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}
// The declared size is separate from the body so that a case can state a wrong one.
void PutChunk(Bytes& b, const char* tag, const Bytes& body, std::uint32_t declaredSize) {
    PutTag(b, tag);
    Put32(b, declaredSize);
    b.insert(b.end(), body.begin(), body.end());
    // Chunks start at even offsets. The pad byte is not part of the declared size: a body of 3
    // bytes declares 3 but takes up 4.
    if (body.size() % 2 == 1) b.push_back(0);
}

struct WavSpec {
    std::uint16_t encoding = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    bool extensible = false;
    Bytes data{};
    bool dataFirst = false;
    bool extraChunk = false;  // an odd-sized chunk the reader skips
    bool withFormat = true;
    bool withData = true;
    std::uint32_t dataSizeSlack = 0;  // added to the data chunk's declared size
};

Bytes Format(const WavSpec& w) {
    Bytes f;
    // 0xFFFE marks the extensible layout, in which the real encoding moves into the sub-format
    // further down.
    Put16(f, w.extensible ? 0xFFFE : w.encoding);
    Put16(f, w.channels);
    Put32(f, w.rate);
    // Bytes per frame, rounded down: 2 channels of 16 bits give 4, and one of 12 bits gives 1.
    const std::uint16_t block = static_cast<std::uint16_t>(w.channels * w.bits / 8);
    Put32(f, w.rate * block);
    Put16(f, block);
    Put16(f, w.bits);
    if (w.extensible) {
        // The extension's length: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format
        // make 22.
        Put16(f, 22);
        Put16(f, w.bits);
        // The speaker mask: 3 is front left plus front right, 4 is front centre.
        Put32(f, w.channels == 2 ? 3 : 4);
        Put16(f, w.encoding);  // the sub-format GUID begins with the encoding
        const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        f.insert(f.end(), rest, rest + 14);
    }
    return f;
}

Bytes Build(const WavSpec& w) {
    Bytes chunks;
    // Called at exactly one of two places below, so the data chunk can stand before or after the
    // format chunk.
    const auto data = [&] {
        if (w.withData)
            PutChunk(chunks, "data", w.data, static_cast<std::uint32_t>(w.data.size()) + w.dataSizeSlack);
    };
    if (w.dataFirst) data();
    if (w.extraChunk) PutChunk(chunks, "LIST", Bytes{1, 2, 3}, 3);
    if (w.withFormat) {
        const Bytes f = Format(w);
        PutChunk(chunks, "fmt ", f, static_cast<std::uint32_t>(f.size()));
    }
    if (!w.dataFirst) data();
    Bytes file;
    PutTag(file, "RIFF");
    // The RIFF size counts what follows it, the 4 bytes of the WAVE tag and the chunks, so it is
    // the file length minus 8.
    Put32(file, static_cast<std::uint32_t>(chunks.size() + 4));
    PutTag(file, "WAVE");
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

Bytes Float32(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        std::uint32_t bits;
        // Copies the bit pattern; Put32 then writes it low byte first whatever the byte order of
        // the host.
        std::memcpy(&bits, &v, 4);
        Put32(b, bits);
    }
    return b;
}

TEST(WavTest, ReadsEveryEncodingItSupportsInto16Bits) {
    struct Case {
        const char* name;
        WavSpec spec;
        int channels;
        std::vector<std::int16_t> samples;
    };
    // 8-bit samples are unsigned around 0x80, so 0xFF becomes 127 × 256 and 0x00 becomes -32768.
    // Wider integers keep their top 16 bits: 0x1234AA gives 0x1234. Floats are scaled by 32767,
    // rounded and clamped: 0.5 gives 16383.5, hence 16384, and 3.0 gives 32767. In the last case 5
    // bytes hold one 4-byte stereo frame, and the odd byte is dropped.
    const Case cases[] = {
        {"8-bit", {.bits = 8, .data = {0x80, 0xFF, 0x00}}, 1, {0, 127 * 256, -32768}},
        {"16-bit stereo",
         {.channels = 2, .data = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}},
         2,
         {1, -1, -32768, 32767}},
        {"24-bit", {.bits = 24, .data = {0xAA, 0x34, 0x12, 0x00, 0x00, 0x80}}, 1, {0x1234, -32768}},
        {"32-bit", {.bits = 32, .data = {0, 0, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}}, 1, {0x1234, -1}},
        {"float",
         {.encoding = 3, .bits = 32, .data = Float32({0.5f, -1.0f, 3.0f, 0.0f})},
         1,
         {16384, -32767, 32767, 0}},
        {"extensible", {.bits = 16, .extensible = true, .data = {0x10, 0x00}}, 1, {16}},
        {"data before format, odd chunk between",
         {.data = {0x05, 0x00}, .dataFirst = true, .extraChunk = true},
         1,
         {5}},
        {"partial frame at the end", {.channels = 2, .data = {1, 0, 2, 0, 3}}, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClipPtr clip = Wav::Decode("clip", Build(c.spec));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sampleRate(), 22050);
        EXPECT_EQ(clip->samples(), c.samples);
        // Length counts frames, not samples: the 4 samples of the stereo case are 2 frames.
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.samples.size() / c.channels) / 22050.0f);
    }
}

TEST(WavTest, RefusesBadFilesWithOneErrorLine) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes notWave = Build({.data = {0, 0}});
    // Offset 8 is the form type, after the 4-byte RIFF tag and the 4-byte size.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes truncated = Build({.data = {0, 0, 0, 0}});
    // The data chunk still declares 4 bytes while only 2 remain.
    truncated.resize(truncated.size() - 2);
    const Case cases[] = {
        {"empty", {}},
        {"too short", {'R', 'I', 'F', 'F'}},
        {"not RIFF", Bytes(64, 0x41)},
        {"not WAVE", notWave},
        {"cut short", truncated},
        {"data size past the end", Build({.data = {0, 0}, .dataSizeSlack = 0x7FFFFFF0})},
        {"no format", Build({.data = {0, 0}, .withFormat = false})},
        {"no data", Build({.withData = false})},
        {"no samples", Build({.data = {}})},
        {"compressed", Build({.encoding = 2, .bits = 4, .data = {0, 0}})},
        {"12-bit", Build({.bits = 12, .data = {0, 0}})},
        {"64-bit float", Build({.encoding = 3, .bits = 64, .data = Bytes(8, 0)})},
        {"three channels", Build({.channels = 3, .data = Bytes(6, 0)})},
        {"no channels", Build({.channels = 0, .data = Bytes(2, 0)})},
        {"rate 0", Build({.rate = 0, .data = {0, 0}})},
        {"rate too high", Build({.rate = 10'000'000, .data = {0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one covers that case's decode alone.
        LogCapture log;
        EXPECT_EQ(Wav::Decode("broken", c.bytes), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        // A result of 0 from rfind with start 0 means the text begins with this prefix, which
        // carries the clip's name.
        EXPECT_EQ(log.Lines()[0].text.rfind("WAV 'broken' refused: ", 0), 0u) << log.Lines()[0].text;
    }
}

TEST(WavTest, RefusesAFormatWhoseBlockSizeDisagrees) {
    Bytes file = Build({.channels = 2, .data = {0, 0, 0, 0}});
    // 12 bytes of file header, 8 of chunk header, then encoding (2), channels (2), rate (4) and
    // byte rate (4) lead to the field. Two 16-bit channels need 4 there, so 3 contradicts them.
    file[12 + 8 + 12] = 3;  // the block size field of the format chunk
    LogCapture log;
    EXPECT_EQ(Wav::Decode("odd", file), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(WavTest, LoadsFromAFileNamedAfterIt) {
    const auto folder = std::filesystem::temp_directory_path() / "dt_wav_test";
    std::filesystem::create_directories(folder);
    const auto path = folder / "door_slam.wav";
    const Bytes bytes = Build({.data = {0x10, 0x00, 0x20, 0x00}});
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before Load reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    AudioClipPtr clip = Wav::Load(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "door_slam");
    EXPECT_EQ(clip->frameCount(), 2u);

    // Begins after the successful load, so the one line counted belongs to the missing file.
    LogCapture log;
    EXPECT_EQ(Wav::Load(folder / "missing.wav"), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dt
