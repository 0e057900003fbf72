// Recording the loopback mix to a WAVE file: every rendered sample reaches the
// file, including the part of a long frame the device does not keep, and the
// file reads back as the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Wav.h"
#include "platform/audio/WavWriter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace dt {
namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().ResetForTests();
        AudioListener::SetVolume(1.0f);
        test::UseLoopback();
        GameObject::Create("Camera")->AddComponent<AudioListenerComponent>();
        path = std::filesystem::temp_directory_path() /
               ("dt_recording_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav");
    }
    void TearDown() override {
        AudioDevice::SetRecorder(nullptr);
        Engine::Instance().ResetForTests();
        std::filesystem::remove(path);
    }

    std::filesystem::path path;
};

TEST_F(RecordingTest, EveryRenderedSampleReachesTheFileAndReadsBackAsTheMix) {
    WavWriter writer;
    ASSERT_TRUE(writer.Open(path, AudioDevice::sampleRate()));
    AudioDevice::SetRecorder(&writer);
    GameObject* speaker = GameObject::Create("Speaker");
    auto* source = speaker->AddComponent<AudioSource>();
    source->playOnCreation = false;
    source->spatialBlend = 0.0f;
    source->loop = true;
    source->SetClip(test::ToneClip("tone", 1.0f, 440.0f, 0.5f));
    source->Play();
    Engine::Instance().Frame(0.25f);
    const std::vector<float> firstFrame = AudioDevice::renderedFrame();
    // Longer than the part a frame keeps: the rest is rendered in chunks and must be recorded too.
    Engine::Instance().Frame(AudioDevice::kCaptureSeconds + 1.0f);
    source->Stop();
    Engine::Instance().Frame(0.25f);
    AudioDevice::SetRecorder(nullptr);
    ASSERT_TRUE(writer.Close());

    const double rate = AudioDevice::sampleRate();
    const auto expectedFrames =
        static_cast<std::uint64_t>(std::floor((0.5 + AudioDevice::kCaptureSeconds + 1.0) * rate));
    EXPECT_NEAR(static_cast<double>(writer.framesWritten()), static_cast<double>(expectedFrames), 2.0);

    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(Read32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 3);  // IEEE float samples
    EXPECT_EQ(bytes[22], 2);                   // stereo
    EXPECT_EQ(Read32(bytes, 24), static_cast<std::uint32_t>(rate));
    EXPECT_EQ(Read32(bytes, 40), writer.framesWritten() * 8);
    ASSERT_EQ(bytes.size(), 44 + writer.framesWritten() * 8);

    // The file starts with what the first frame rendered, sample for sample.
    ASSERT_FALSE(firstFrame.empty());
    std::vector<float> head(firstFrame.size());
    std::memcpy(head.data(), bytes.data() + 44, head.size() * sizeof(float));
    EXPECT_EQ(head, firstFrame);

    // The tone is heard through the long frame and the last quarter second is silent.
    const auto level = [&](double from, double to) {
        const auto a = static_cast<std::size_t>(from * rate), b = static_cast<std::size_t>(to * rate);
        double sum = 0.0;
        for (std::size_t i = a; i < b; ++i) {
            float l = 0.0f;
            std::memcpy(&l, bytes.data() + 44 + i * 8, sizeof(float));
            sum += double(l) * l;
        }
        return std::sqrt(sum / double(b - a));
    };
    EXPECT_GT(level(2.5, 3.0), 0.2);
    EXPECT_LT(level(3.3, 3.45), test::kSilence);

    // The game's own reader takes the file.
    AudioClipPtr clip = Wav::Load(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 2);
}

TEST_F(RecordingTest, AFileThatCannotBeMadeIsRefusedWithTheReason) {
    WavWriter writer;
    std::string why;
    EXPECT_FALSE(writer.Open(path.parent_path() / "no such folder" / "x.wav", 44100, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(writer.open());
    writer.Append(std::vector<float>(64, 0.5f));  // dropped, not a crash
    EXPECT_EQ(writer.framesWritten(), 0u);
}

}  // namespace
}  // namespace dt
