// The best-lap ghost: its file (size, round trip, forged and damaged files
// ignored with one log line) and a recorded lap played back in a later race
// along the path the player drove.
#include <cmath>
#include <fstream>

#include "platform/engine/LogCapture.h"
#include "races/LapGhost.h"
#include "tests/races/RaceFixture.h"

namespace race_test {
namespace {

// A lap round a circle of 100 m at 10 m/s, facing along it.
GhostLap CircleLap(const std::string& circuit, float seconds) {
    GhostLap lap;
    lap.circuit = circuit;
    lap.lapTime = seconds;
    // The extra one counts the sample at time 0: at ten samples a second, 60 s gives 601 samples,
    // from 0 to 60 s inclusive.
    const int count = static_cast<int>(seconds * GhostLap::SAMPLE_RATE) + 1;
    for (int i = 0; i < count; ++i) {
        // 10 m/s on a radius of 100 m is 0.1 radian a second, so a minute covers 6 radians, a
        // little less than the full circle.
        const float angle = static_cast<float>(i) / GhostLap::SAMPLE_RATE * 0.1f;
        lap.samples.push_back({dt::Vec3(100.0f * std::cos(angle), 2.0f, 100.0f * std::sin(angle)),
                               std::fmod(angle * 57.29578f + 90.0f, 360.0f)});
    }
    return lap;
}

// The common reflected CRC-32, worked out bit by bit. The length is passed apart from the bytes so
// that a caller can leave out the checksum stored at the end.
std::uint32_t Crc(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Signs a changed file again, as a forger would.
void Resign(std::vector<std::uint8_t>& bytes) {
    // The checksum covers all but the last four bytes, which hold it. The file must have at least
    // four bytes, or the unsigned subtraction wraps round.
    const std::uint32_t crc = Crc(bytes, bytes.size() - 4);
    // The lowest byte goes first.
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Replaces what an earlier case left, as opening an ofstream this way empties the file. The stream
// is a temporary, closed at the end of its statement, so a Load that follows reads the whole file.
void Write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(GhostFileTest, AMinuteLapFitsInAFewKilobytesAndReadsBackToTheDecimetre) {
    const GhostLap lap = CircleLap("square", 60.0f);
    const std::vector<std::uint8_t> bytes = lap.Encode();
    // 601 samples under 5000 bytes leave about eight bytes each, half of what four plain floats
    // would take.
    EXPECT_LT(bytes.size(), 5000u);
    std::string why;
    const std::optional<GhostLap> back = GhostLap::Decode(bytes, "square", &why);
    ASSERT_TRUE(back) << why;
    // The lap time must come back exactly; only positions and yaws are allowed a rounding error.
    EXPECT_EQ(back->lapTime, lap.lapTime);
    ASSERT_EQ(back->samples.size(), lap.samples.size());
    float worst = 0.0f, worstYaw = 0.0f;
    for (std::size_t i = 0; i < lap.samples.size(); ++i) {
        worst = std::max(worst, glm::distance(back->samples[i].position, lap.samples[i].position));
        // The shortest turn between two yaws, across north too: 0 read back for 359.99 gives
        // -359.99 + 540 = 180.01, less 180 is 0.01 and not 359.99.
        const float turn =
            std::abs(std::fmod(back->samples[i].yaw - lap.samples[i].yaw + 540.0f, 360.0f) - 180.0f);
        worstYaw = std::max(worstYaw, turn);
    }
    // An error of 0.05 m on each of three axes makes 0.087 m in all, so this limit just admits
    // positions rounded to the nearest decimetre.
    EXPECT_LT(worst, 0.09f);
    EXPECT_LT(worstYaw, 0.01f);
    // Between samples the ghost runs along the chord.
    const GhostPose half = back->PoseAt(0.05f);
    EXPECT_LT(glm::distance(half.position, (lap.samples[0].position + lap.samples[1].position) * 0.5f),
              0.09f);
    // A time past the end holds the last sample instead of running beyond it.
    EXPECT_EQ(back->PoseAt(1000.0f).position, back->samples.back().position);
}

TEST_F(RaceTest, AForgedOrDamagedGhostFileIsIgnoredWithOneLogLine) {
    const std::vector<std::uint8_t> good = CircleLap("square", 30.0f).Encode();
    // Offsets into the encoded file: the name starts at 13, the four bytes of the lap time at 19
    // and the two bytes of the sample count at 35, low byte first. They hold only for a name of
    // six bytes, and must move with the file's layout.
    const std::size_t name = 13, count = name + 6 + 16;  // "square" is 6 bytes
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        const char* reason;
    };
    // Changes a copy, so that every case starts from the same good file and that file can still be
    // loaded at the end.
    const auto changed = [&good](auto change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // The cut file and the changed sample keep their old checksum and must fail on it. The cases
    // that call Resign carry a valid one, so that they get past it and reach the check each is
    // meant for.
    const std::vector<Case> cases = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "not a ghost file"},
        {"a text", [] { return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}; },
         "not a ghost file"},
        {"cut short", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + 200); },
         "damaged (checksum)"},
        {"a sample changed", [&] { return changed([](auto& b) { b[300] ^= 0x40; }); }, "damaged (checksum)"},
        {"another circuit", [] { return CircleLap("harbour", 30.0f).Encode(); }, "of another circuit"},
        {"another version",
         [&] {
             return changed([](auto& b) {
                 b[8] = 2;
                 Resign(b);
             });
         },
         "of another version"},
        {"another rate",
         [&] {
             return changed([](auto& b) {
                 b[10] = 25;
                 Resign(b);
             });
         },
         "of another sample rate"},
        {"a sample count beyond the samples",
         [&] {
             return changed([count](auto& b) {
                 // Sets the high byte of the count: 301 samples, 0x012D, become 0x402D, which is
                 // 16429.
                 b[count + 1] = 0x40;
                 Resign(b);
             });
         },
         "with a sample count out of range"},
        {"a sample count short of the samples",
         [&] {
             return changed([count](auto& b) {
                 // Claims 10 samples while the bytes of 301 still follow.
                 b[count] = 10;
                 b[count + 1] = 0;
                 Resign(b);
             });
         },
         "whose samples do not match its length"},
        {"a lap time of no number",
         [&] {
             return changed([name](auto& b) {
                 // With 0x7F and 0xC0 as its top bytes the float is NaN, whatever the lower two
                 // hold. Every ordered comparison with NaN is false, so a check written as "reject
                 // if the difference is too large" would let it through.
                 b[name + 6 + 3] = 0x7F;
                 b[name + 6 + 2] = 0xC0;
                 Resign(b);
             });
         },
         "whose lap time does not match its samples"},
    };
    const std::filesystem::path file = root_ / "ghosts" / "square.ghost";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(file, c.bytes());
        // Made anew for each case, after the file is written, so that it holds the lines of this
        // one Load.
        dt::LogCapture log;
        EXPECT_FALSE(GhostLap::Load(file, "square"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Warning);
        EXPECT_EQ(log.Lines()[0].text, std::string("Ghost square.ghost: ignored, the file is ") + c.reason);
    }
    Write(file, good);
    dt::LogCapture log;
    EXPECT_TRUE(GhostLap::Load(file, "square"));
    EXPECT_TRUE(log.Lines().empty());
    std::filesystem::remove(file);
    EXPECT_FALSE(GhostLap::Load(file, "square")) << "no ghost yet: nothing to say";
    EXPECT_TRUE(log.Lines().empty());

    // A race over a damaged ghost runs without one.
    Write(file, changed([](auto& b) { b[300] ^= 0x40; }));
    Circuit race = MakeCircuit({10.0f, 10.0f, 10.0f});
    Start(race, 10.0f);
    // Drops what was logged up to the start, so the ghost's one line must come from the 4.2 s that
    // follow.
    log.Clear();
    Seconds(4.2f);
    EXPECT_EQ(race.race->CurrentStage, Mission::Stage::PLAYING);
    EXPECT_EQ(race.race->ghost(), nullptr);
    int ghostLines = 0;
    // rfind from position 0 matches only at the start of the line, so other lines in the log don't
    // count.
    for (const auto& line : log.Lines()) ghostLines += line.text.rfind("Ghost ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(ghostLines, 1);
}

// The path of one lap as driven: a time and a position for each frame, in two lists of equal
// length. The times must ascend, and At needs at least one entry.
struct Trace {
    std::vector<float> times;
    std::vector<dt::Vec3> positions;
    dt::Vec3 At(float t) const {
        const auto it = std::lower_bound(times.begin(), times.end(), t);
        if (it == times.begin()) return positions.front();
        if (it == times.end()) return positions.back();
        // Here times[i - 1] < t <= times[i], so the division below can't be by zero. For times
        // 1.00 and 1.02, t = 1.005 gives f = 0.25, a quarter of the way. Times outside the list
        // were answered above with its first or last position.
        const std::size_t i = static_cast<std::size_t>(it - times.begin());
        const float f = (t - times[i - 1]) / (times[i] - times[i - 1]);
        return glm::mix(positions[i - 1], positions[i], f);
    }
};

TEST_F(RaceTest, TheBestLapIsSavedAndALaterRaceShowsItAsATranslucentGhostAlongTheSamePath) {
    // The first race: two laps at 20 m/s; the second, flying lap is the best.
    Circuit first = MakeCircuit({10.0f, 10.0f, 10.0f}, 2);
    first.race->showAlways = true;
    Start(first, 20.0f);
    // Steps singly, so that the recording below begins with the first moments of the lap; the
    // bound of 600 ends the loop if the race never starts.
    for (int i = 0; i < 600 && first.race->CurrentStage != Mission::Stage::PLAYING; ++i) Steps(1);
    ASSERT_EQ(first.race->CurrentStage, Mission::Stage::PLAYING);
    EXPECT_EQ(first.race->ghost(), nullptr) << "no ghost before a lap was driven";
    std::vector<Trace> laps(2);
    float lapTimes[2] = {0.0f, 0.0f};
    for (int frame = 0; first.race->Started() && frame < 60 * 120; ++frame) {
        // Read before the frame runs, as the frame may complete the lap.
        const int lap = first.race->completedLaps;
        Frames(1, 1.0f / 60.0f);
        // In this frame the timer already belongs to the next lap. The finished lap takes the last
        // time seen before it, at most about a frame short, and the frame goes into neither trace,
        // which keeps the times ascending.
        if (first.race->completedLaps != lap) {
            lapTimes[lap] = laps[static_cast<std::size_t>(lap)].times.back();
            continue;
        }
        Trace& trace = laps[static_cast<std::size_t>(lap)];
        trace.times.push_back(first.race->timer);
        trace.positions.push_back(first.race->playerCar()->transform()->position());
    }
    ASSERT_EQ(ends, std::vector<bool>{true}) << "the first race was won";
    // The first lap also covers the way from the grid to the line, so at the same speed it takes
    // longer than the flying lap of 400 m, about 20 s.
    ASSERT_LT(lapTimes[1], lapTimes[0]);
    const std::filesystem::path file = first.race->GhostFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_LT(std::filesystem::file_size(file), 4096u) << "a 20 s lap in a few KB";
    ASSERT_NE(first.race->ghost(), nullptr) << "the new best lap is the ghost at once";
    // Leaves the first race and lets its cars be destroyed before the second is built. Both use
    // the same mission id and ghost folder, which is how the lap passes from one to the other.
    first.race->OnRaceExit();
    Steps(2);

    // The second race, slower: the ghost drives the best lap from every start.
    Circuit second = MakeCircuit({10.0f, 10.0f, 10.0f}, 1);
    second.race->showAlways = true;
    Start(second, 12.0f);
    Seconds(4.1f);
    ASSERT_EQ(second.race->CurrentStage, Mission::Stage::PLAYING);
    GhostCar* ghost = second.race->ghost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->playing);
    for (dt::Collider* collider : ghost->gameObject()->GetComponentsInChildren<dt::Collider>(true))
        EXPECT_FALSE(collider->enabled()) << "nothing collides with the ghost";
    EXPECT_FALSE(ghost->gameObject()->GetComponent<dt::Rigidbody>()->enabled());
    auto* look = ghost->gameObject()->GetComponentInChildren<dt::MeshRenderer>(true);
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->sharedMaterial(0)->isTransparent());
    EXPECT_FLOAT_EQ(look->sharedMaterial(0)->color().w, GhostCar::ALPHA);
    // The 0.8 is the red that BuildCar gives the paint of every car.
    EXPECT_FLOAT_EQ(look->sharedMaterial(0)->color().x,
                    glm::mix(0.8f, GhostCar::TINT.x, GhostCar::TINT_SHARE))
        << "the car's own colour washed into the ghost's tint";
    const dt::Vec4 glow = look->sharedMaterial(0)->GetColor(dt::Material::PropertyToId("_EmissionColor"));
    EXPECT_GT(glow.z, 0.0f) << "it glows, so it shows at night";

    float worst = 0.0f, sum = 0.0f;
    int frames = 0;
    while (ghost->playing && frames < 60 * 60) {
        Frames(1, 1.0f / 60.0f);
        ++frames;
        // The frame in which the ghost stops is not measured, as no lap time goes with its pose
        // any more.
        if (!ghost->playing) break;
        const float error = glm::distance(ghost->transform()->position(), laps[1].At(ghost->time));
        worst = std::max(worst, error);
        sum += error;
    }
    EXPECT_NEAR(static_cast<float>(frames) / 60.0f, lapTimes[1], 0.1f)
        << "the ghost drives the best lap's time";
    // At 20 m/s two samples lie 2 m apart. With a corner midway between them the chord passes it
    // at 0.71 m, the worst case, so 1 m leaves room for rounding.
    EXPECT_LT(worst, 1.0f) << "corners are cut by no more than the chord between two samples";
    EXPECT_LT(sum / static_cast<float>(frames), 0.2f);
    EXPECT_NE(second.race->playerCar()->transform()->position(), ghost->transform()->position());
}

}  // namespace
}  // namespace race_test
