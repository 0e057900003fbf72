#pragma once
// The best-lap ghost: the player's best lap of a circuit, kept as pose
// samples at a fixed rate in the player's data folder, and shown in later
// races as a translucent car that nothing collides with.
//
// GhostLap is the recording: the circuit it belongs to, the lap time and one
// pose (position, heading) every 1/SAMPLE_RATE s from the lap's start. Its
// file is small: positions in decimetres from the first sample and the
// heading in 1/65536 turns, 8 bytes a sample, after a header and before a
// checksum (a one-minute lap is under 5 KB). Decode refuses a file that is
// not a ghost of that circuit (wrong magic, version, rate, circuit, counts
// or checksum); Load logs one line for such a file and gives none.
//
// GhostRecorder samples a moving car at the exact sample times, taking each
// between the two frames around it. GhostCar plays a lap back on a car model
// stripped of its physics and painted translucent.
//
// Limits: main thread only. A lap longer than MAX_SAMPLES samples (ten
// minutes) is not recorded; a circuit wider than 3 km from its first sample
// cannot be stored to the decimetre and is not saved.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace drivetown {

struct GhostPose {
    dt::Vec3 position{0.0f};
    float yaw = 0.0f;  // degrees about the vertical
};

class GhostLap {
public:
    static constexpr int SAMPLE_RATE = 10;  // samples a second
    static constexpr std::size_t MAX_SAMPLES = static_cast<std::size_t>(SAMPLE_RATE) * 600;
    static constexpr std::uint16_t VERSION = 1;

    std::string circuit;
    float lapTime = 0.0f;
    // One every 1/SAMPLE_RATE s from the start, then the lap's end.
    std::vector<GhostPose> samples;

    // The pose `seconds` into the lap, between the samples around it; the
    // first or last sample outside the lap.
    GhostPose PoseAt(float seconds) const;

    // The file's bytes; empty when the lap cannot be stored (see Limits).
    std::vector<std::uint8_t> Encode() const;
    // The lap in `bytes` when it is a ghost of `circuit`; otherwise none,
    // with the reason in `why`.
    static std::optional<GhostLap> Decode(std::span<const std::uint8_t> bytes, std::string_view circuit,
                                          std::string* why = nullptr);

    // "<folder>/<circuit>.ghost".
    static std::filesystem::path PathFor(const std::filesystem::path& folder, std::string_view circuit);
    // None when there is no file (silently) or it is not usable (one log line).
    static std::optional<GhostLap> Load(const std::filesystem::path& file, std::string_view circuit);
    // Written whole to a side file, then moved over the old one; false (logged) on failure.
    bool Save(const std::filesystem::path& file) const;
};

class GhostRecorder {
public:
    // A new lap, the car at `start` at its first moment.
    void Start(std::string circuit, const GhostPose& start);
    // The car at `seconds` into the lap; call every frame, time rising.
    void Sample(float seconds, const GhostPose& pose);
    // The lap so far, ended at `lapTime`; none when it ran out of room.
    std::optional<GhostLap> Finish(float lapTime, const GhostPose& pose);
    bool recording() const { return recording_; }

private:
    GhostLap lap_;
    float lastTime_ = 0.0f;
    GhostPose last_;
    bool recording_ = false;
    bool overflow_ = false;
};

// The car pose a ghost records: position and heading of `transform`.
GhostPose PoseOf(const dt::Transform& transform);

class GhostCar : public dt::Component {
public:
    static constexpr float ALPHA = 0.55f;
    static constexpr dt::Vec3 TINT{0.55f, 0.85f, 1.0f};  // pale blue
    static constexpr float TINT_SHARE = 0.7f;
    static constexpr float GLOW = 0.6f;

    GhostLap lap;
    float time = 0.0f;
    bool playing = false;

    // Plays the lap from its start.
    void Restart();
    void OnFrame() override;

    // Takes a car model's physics away (bodies, colliders, its controls and
    // every other behaviour) and paints its renderers translucent.
    static void Ghostify(dt::GameObject& car);
};

}  // namespace drivetown
