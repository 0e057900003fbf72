/*
 * Records a lap as evenly timed poses, stores it in a compact checked file and plays it back on a
 * see-through car. GhostRecorder resamples uneven frames to SAMPLE_RATE, so a sample's index gives
 * its time; only the last sample falls outside that grid, as it marks the end of the lap. Encode
 * and Decode must agree on field order and sizes, while Save and Load add the file handling.
 * GhostCar advances its own clock and asks PoseAt for the pose, and Ghostify strips a car down to
 * its tinted renderers.
 */
#include "races/LapGhost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <glm/common.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'D', 'T', 'G', 'H', 'O', 'S', 'T', 0};
// Three signed 16-bit offsets and a 16-bit yaw; a change to the sample layout in Encode and Decode
// must be matched here.
constexpr std::size_t kSampleBytes = 8;
// With signed 16-bit units this reaches 32767 * 0.1 = 3276.7 m from the lap's first position on
// each axis, at a rounding error of about 5 cm.
constexpr float kStep = 0.1f;  // metres a stored position unit
// Encode refuses longer names, which also keeps the length within its one-byte field.
constexpr std::size_t kMaxCircuitName = 64;
// A file larger than the biggest lap can be is not read at all.
constexpr std::uintmax_t kMaxFileBytes = 64 + kMaxCircuitName + GhostLap::MAX_SAMPLES * kSampleBytes;

// CRC-32 (the common reflected polynomial), bit by bit: files are small.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied or left out without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends numbers lowest byte first by shifting, so the file does not depend on the machine's byte
// order: 0x1234 is written as 34 12.
class Writer {
public:
    std::vector<std::uint8_t> bytes;
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void F32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
};

// Reads what Writer wrote, in the same byte order. The read methods do not check the length
// themselves: the caller must have made sure, by Has or a size test, that enough bytes are left.
// Has relies on at_ never passing the end, as its subtraction is unsigned.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    bool Has(std::size_t n) const { return bytes_.size() - at_ >= n; }
    std::uint8_t U8() { return bytes_[at_++]; }
    std::uint16_t U16() {
        std::uint16_t v = 0;
        for (int i = 0; i < 2; ++i) v = static_cast<std::uint16_t>(v | (bytes_[at_++] << (8 * i)));
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[at_++]) << (8 * i);
        return v;
    }
    float F32() {
        const std::uint32_t u = U32();
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    std::size_t at() const { return at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

float WrapDegrees(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here.
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

// The heading from `from` to `to` the short way round.
float LerpYaw(float from, float to, float t) {
    // Expects both headings in 0 to 360, which keeps the sum positive. From 350 to 10: 10 - 350 +
    // 540 = 200, less 180 is +20, so halfway is 360, wrapped to 0. Exactly opposite headings give
    // -180.
    float delta = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return WrapDegrees(from + delta * t);
}

GhostPose Lerp(const GhostPose& a, const GhostPose& b, float t) {
    return {glm::mix(a.position, b.position, t), LerpYaw(a.yaw, b.yaw, t)};
}

bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

}  // namespace

GhostPose GhostLap::PoseAt(float seconds) const {
    if (samples.empty()) return {};
    // Written as a negation so that a NaN time also gives the first pose.
    if (!(seconds > 0.0f) || samples.size() == 1) return samples.front();
    const float at = seconds * static_cast<float>(SAMPLE_RATE);
    const std::size_t last = samples.size() - 1;
    // Limited while still a float: converting a value too large for the integer type would be
    // undefined.
    const auto i = static_cast<std::size_t>(std::min(at, static_cast<float>(last)));
    // Evenly spaced pairs only. With 5 samples last is 4, so i from 0 to 2 is handled here and the
    // final pair below.
    if (i + 1 < last) return Lerp(samples[i], samples[i + 1], at - static_cast<float>(i));
    // The last sample is the lap's end, less than a sample step after the one before.
    const float from = static_cast<float>(last - 1) / static_cast<float>(SAMPLE_RATE);
    // When the lap ends exactly on the sample before, the final span is zero; returning here
    // avoids dividing by it.
    if (!(lapTime > from) || seconds >= lapTime) return samples.back();
    // The fraction uses the true length of the final span, so the ghost arrives at the end pose at
    // lapTime and not a full sample step later.
    return Lerp(samples[last - 1], samples[last],
                std::clamp((seconds - from) / (lapTime - from), 0.0f, 1.0f));
}

// Returns an empty vector when the lap cannot be stored, which Save takes as failure. Positions
// are kept as offsets from the first sample, so the range limit applies to the size of the circuit
// and not to where it lies in the world.
std::vector<std::uint8_t> GhostLap::Encode() const {
    if (samples.size() < 2 || samples.size() > MAX_SAMPLES || circuit.empty() ||
        circuit.size() > kMaxCircuitName)
        return {};
    const dt::Vec3 origin = samples.front().position;
    Writer w;
    w.bytes.insert(w.bytes.end(), kMagic.begin(), kMagic.end());
    w.U16(VERSION);
    w.U16(SAMPLE_RATE);
    w.U8(static_cast<std::uint8_t>(circuit.size()));
    w.bytes.insert(w.bytes.end(), circuit.begin(), circuit.end());
    w.F32(lapTime);
    w.F32(origin.x);
    w.F32(origin.y);
    w.F32(origin.z);
    w.U32(static_cast<std::uint32_t>(samples.size()));
    for (const GhostPose& pose : samples) {
        const dt::Vec3 offset = (pose.position - origin) / kStep;
        for (float v : {offset.x, offset.y, offset.z}) {
            const float units = std::round(v);
            // The negated test refuses NaN as well as offsets out of range.
            if (!(std::abs(units) <= 32767.0f)) return {};
            // Going through int16_t keeps the sign in two's complement: -1 is stored as 65535, and
            // Decode's cast back gives -1 again.
            w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(units)));
        }
        // A full turn is 65536 units. A yaw of 359.999 rounds up to 65536, which the mask brings
        // back to 0, the same heading.
        w.U16(static_cast<std::uint16_t>(std::lround(WrapDegrees(pose.yaw) / 360.0f * 65536.0f) & 0xFFFF));
    }
    // Must come last, as the checksum covers every byte before it; Decode splits off the final 4
    // bytes in the same way.
    w.U32(Crc32(w.bytes));
    return std::move(w.bytes);
}

std::optional<GhostLap> GhostLap::Decode(std::span<const std::uint8_t> bytes, std::string_view expected,
                                         std::string* why) {
    const auto refuse = [why](const char* reason) -> std::optional<GhostLap> {
        Fail(why, reason);
        return std::nullopt;
    };
    if (bytes.size() < kMagic.size() + 4 || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return refuse("not a ghost file");
    // 17 bytes are the magic, the checksum and 5 more for version, rate and name length, so the
    // reads up to nameLength cannot run past the body.
    if (bytes.size() < 4 + kMagic.size() + 5) return refuse("cut short");
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 4);
    Reader tail(bytes.last(4));
    // Checked before the fields are read, so a damaged file is reported as damaged and not by
    // whichever field happens to look wrong.
    if (Crc32(body) != tail.U32()) return refuse("damaged (checksum)");
    Reader r(body);
    r.U32();
    r.U32();  // the magic
    if (r.U16() != VERSION) return refuse("of another version");
    if (r.U16() != SAMPLE_RATE) return refuse("of another sample rate");
    const std::size_t nameLength = r.U8();
    // The 20 bytes after the name are the lap time (4), the origin (12) and the sample count (4).
    if (!r.Has(nameLength + 20)) return refuse("cut short");
    GhostLap lap;
    for (std::size_t i = 0; i < nameLength; ++i) lap.circuit.push_back(static_cast<char>(r.U8()));
    if (lap.circuit != expected) return refuse("of another circuit");
    lap.lapTime = r.F32();
    dt::Vec3 origin;
    origin.x = r.F32();
    origin.y = r.F32();
    origin.z = r.F32();
    const std::uint32_t count = r.U32();
    if (count < 2 || count > MAX_SAMPLES) return refuse("with a sample count out of range");
    // The count is already bounded, so the product stays small; an exact match means the sample
    // loop needs no length checks of its own.
    if (body.size() - r.at() != count * kSampleBytes) return refuse("whose samples do not match its length");
    // A lap of 300.4 sample steps is recorded as the start, 300 timed samples and the end, 302 in
    // all; 301.4 - 302 = -0.6 lies well within the tolerance of 2.
    if (!std::isfinite(lap.lapTime) || lap.lapTime <= 0.0f ||
        std::abs(lap.lapTime * SAMPLE_RATE + 1.0f - static_cast<float>(count)) > 2.0f)
        return refuse("whose lap time does not match its samples");
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return refuse("with a broken origin");
    lap.samples.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        GhostPose pose;
        pose.position.x = origin.x + static_cast<float>(static_cast<std::int16_t>(r.U16())) * kStep;
        pose.position.y = origin.y + static_cast<float>(static_cast<std::int16_t>(r.U16())) * kStep;
        pose.position.z = origin.z + static_cast<float>(static_cast<std::int16_t>(r.U16())) * kStep;
        pose.yaw = static_cast<float>(r.U16()) / 65536.0f * 360.0f;
        lap.samples.push_back(pose);
    }
    return lap;
}

std::filesystem::path GhostLap::PathFor(const std::filesystem::path& folder, std::string_view circuit) {
    return folder / (std::string(circuit) + ".ghost");
}

std::optional<GhostLap> GhostLap::Load(const std::filesystem::path& file, std::string_view circuit) {
    std::error_code ec;
    // A circuit without a ghost is an ordinary case and returns without a warning; the failures
    // below are logged with their reason.
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::string why;
    std::optional<GhostLap> lap;
    if (ec || size > kMaxFileBytes) {
        why = ec ? "unreadable" : "too large";
    } else {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        lap = Decode(bytes, circuit, &why);
    }
    if (!lap) dt::Log::Warning("Ghost " + file.filename().string() + ": ignored, the file is " + why);
    return lap;
}

bool GhostLap::Save(const std::filesystem::path& file) const {
    const std::vector<std::uint8_t> bytes = Encode();
    if (bytes.empty()) {
        dt::Log::Warning("Ghost " + file.filename().string() + ": the lap cannot be stored, not saved");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path side = file;
    // The lap goes into a file beside the old ghost, named with .new after the full file name, and
    // is renamed over it at the end. An error seen while writing returns before the old ghost is
    // touched. The inner block closes the stream ahead of the rename.
    side += ".new";
    {
        std::ofstream out(side, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            dt::Log::Warning("Ghost " + file.filename().string() + ": cannot write " + side.string());
            return false;
        }
    }
    std::filesystem::rename(side, file, ec);
    if (ec) {
        dt::Log::Warning("Ghost " + file.filename().string() + ": cannot replace the old ghost (" +
                         ec.message() + ")");
        return false;
    }
    return true;
}

void GhostRecorder::Start(std::string circuit, const GhostPose& start) {
    lap_ = GhostLap{};
    lap_.circuit = std::move(circuit);
    // The start pose is sample 0 at time 0, so sample n belongs to n / SAMPLE_RATE seconds.
    lap_.samples.push_back(start);
    last_ = start;
    lastTime_ = 0.0f;
    recording_ = true;
    overflow_ = false;
}

void GhostRecorder::Sample(float seconds, const GhostPose& pose) {
    if (!recording_) return;
    // Every sample time passed since the last frame, between the two frames.
    for (;;) {
        // The next due time follows from the number of samples stored, so a long frame fills in
        // several samples and a short one may add none.
        const float due = static_cast<float>(lap_.samples.size()) / static_cast<float>(GhostLap::SAMPLE_RATE);
        if (due > seconds) break;
        // A lap that is too long is dropped whole, not cut off: overflow_ makes Finish return
        // nothing.
        if (lap_.samples.size() >= GhostLap::MAX_SAMPLES) {
            overflow_ = true;
            recording_ = false;
            lap_.samples.clear();
            return;
        }
        const float span = seconds - lastTime_;
        // For a sample due at 0.50 between frames at 0.48 and 0.53, t is 0.02 / 0.05 = 0.4. With
        // no time between the frames the new pose is used.
        const float t = span > 0.0f ? std::clamp((due - lastTime_) / span, 0.0f, 1.0f) : 1.0f;
        lap_.samples.push_back(Lerp(last_, pose, t));
    }
    // Kept even when no sample was due, so that the next one is interpolated from the nearest
    // frame before it.
    last_ = pose;
    lastTime_ = seconds;
}

std::optional<GhostLap> GhostRecorder::Finish(float lapTime, const GhostPose& pose) {
    // Fills in the timed samples up to the line first, so the end pose added next is the last in
    // order.
    Sample(lapTime, pose);
    if (recording_) lap_.samples.push_back(pose);  // the end of the lap itself
    recording_ = false;
    if (overflow_ || lap_.samples.size() < 2) return std::nullopt;
    lap_.lapTime = lapTime;
    return lap_;
}

GhostPose PoseOf(const dt::Transform& transform) {
    return {transform.position(), WrapDegrees(transform.eulerAngles().y)};
}

void GhostCar::Restart() {
    time = 0.0f;
    playing = !lap.samples.empty();
    gameObject()->SetActive(true);
}

void GhostCar::OnFrame() {
    if (!playing) return;
    time += dt::Time::deltaTime();
    const GhostPose pose = lap.PoseAt(time);
    transform()->SetPositionAndRotation(pose.position, dt::QuatFromEuler(dt::Vec3(0.0f, pose.yaw, 0.0f)));
    // Tested after the pose is set: past lapTime PoseAt gives the final sample, so the car is left
    // exactly there.
    if (time > lap.lapTime) playing = false;  // it waits at the line for the next lap
}

void GhostCar::Ghostify(dt::GameObject& car) {
    const int colorId = dt::Material::PropertyToId("_Color");
    const int emissionId = dt::Material::PropertyToId("_EmissionColor");
    // The components are gathered first and changed afterwards, so nothing is switched off while
    // the walk over the children is under way.
    std::vector<dt::Component*> behaviours;
    car.VisitInChildren(
        true,
        [](dt::Component* c, void* context) {
            static_cast<std::vector<dt::Component*>*>(context)->push_back(c);
            return false;
        },
        &behaviours);
    for (dt::Component* c : behaviours) {
        // GhostCar has to stay enabled, as its OnFrame is what moves the car.
        if (dt::ComponentCast<GhostCar>(c)) continue;
        if (auto* renderer = dt::ComponentCast<dt::MeshRenderer>(c)) {
            for (int slot = 0; slot < renderer->materialCount(); ++slot) {
                const std::shared_ptr<dt::Material> own = renderer->sharedMaterial(slot);
                // Each slot gets a new material; recolouring the shared one would also tint other
                // cars that use it.
                auto glass = std::make_shared<dt::Material>("Transparent", "Ghost");
                dt::Vec4 color = own ? own->color() : dt::Vec4(1.0f);
                if (color == dt::Vec4(0.0f)) color = dt::Vec4(1.0f);  // no colour of its own
                // Its own colours washed into one pale tint that glows a little, so the ghost
                // stands out from the cars of the race by day and at night.
                color = dt::Vec4(glm::mix(dt::Vec3(color), TINT, TINT_SHARE), ALPHA);
                glass->SetColor(colorId, color);
                glass->SetColor(emissionId, dt::Vec4(TINT * GLOW, 1.0f));
                renderer->SetSharedMaterial(glass, slot);
            }
            continue;
        }
        // Whatever is neither a renderer nor the GhostCar is switched off, leaving the ghost's
        // pose to the recorded lap.
        c->SetEnabled(false);
    }
}

}  // namespace drivetown
