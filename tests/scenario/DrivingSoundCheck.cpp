// Checks a recorded run (drivetown --audio-out) of accelerating through the
// gears and braking hard: while the engine is under load (the loud stretch of
// the recording), its dominant frequency rises within each gear and drops at
// each upshift; the tyres' squeal (about 2.9 kHz) is absent while the car
// pulls after its launch and present while it brakes hard (the scenario
// checks that the tyres slide there and not before); and the mix never goes
// past full scale anywhere.
//
//   dt_driving_sound_check FILE.wav MIN_UPSHIFTS
// Prints the frequency track and a summary; exits 0 when the sound passes,
// 1 (saying why) when it does not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Recording {
    int rate = 0;
    std::vector<float> mono;  // the mean of both channels
    float peak = 0.0f;        // largest |sample| of either channel
};

std::uint32_t Read32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// The game's own recordings only: 32-bit float stereo, the plain 44-byte header.
bool Load(const char* path, Recording& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0) {
        why = "not a WAVE file";
        return false;
    }
    if ((b[20] | b[21] << 8) != 3 || b[22] != 2 || std::memcmp(b.data() + 36, "data", 4) != 0) {
        why = "not 32-bit float stereo as the game records";
        return false;
    }
    out.rate = static_cast<int>(Read32(b, 24));
    const std::size_t frames = std::min<std::size_t>(Read32(b, 40), b.size() - 44) / 8;
    out.mono.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float l = 0.0f, r = 0.0f;
        std::memcpy(&l, b.data() + 44 + i * 8, 4);
        std::memcpy(&r, b.data() + 48 + i * 8, 4);
        out.peak = std::max({out.peak, std::fabs(l), std::fabs(r)});
        out.mono[i] = 0.5f * (l + r);
    }
    return out.rate > 0;
}

struct Window {
    double time = 0.0;
    double rms = 0.0;
    double frequency = 0.0;  // of the strongest component between kLowest and kHighest
};

constexpr double kLowest = 20.0, kHighest = 450.0;

// The strongest frequency of a Hann-windowed stretch, searched in 1 Hz steps
// and refined by a parabola through the peak and its neighbours.
double Dominant(const float* samples, int count, int rate) {
    std::vector<double> w(count);
    for (int i = 0; i < count; ++i)
        w[i] = samples[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (count - 1)));
    const auto power = [&](double f) {
        double re = 0.0, im = 0.0;
        const double step = 2.0 * std::numbers::pi * f / rate;
        for (int i = 0; i < count; ++i) {
            re += w[i] * std::cos(step * i);
            im += w[i] * std::sin(step * i);
        }
        return re * re + im * im;
    };
    double best = kLowest, bestPower = -1.0;
    std::vector<double> spectrum;
    for (double f = kLowest; f <= kHighest; f += 1.0) spectrum.push_back(power(f));
    for (std::size_t k = 0; k < spectrum.size(); ++k)
        if (spectrum[k] > bestPower) bestPower = spectrum[k], best = kLowest + static_cast<double>(k);
    const auto k = static_cast<std::size_t>(best - kLowest);
    if (k > 0 && k + 1 < spectrum.size()) {
        const double a = spectrum[k - 1], c = spectrum[k + 1], d = a - 2.0 * bestPower + c;
        if (d < 0.0) best += 0.5 * (a - c) / d;
    }
    return best;
}

// The level of the squeal's band (its tone wavers and follows the slide):
// the strongest of a few Goertzel filters over 2.70..3.10 kHz, full scale 1.
double SquealLevel(const float* samples, int count, int rate) {
    double strongest = 0.0;
    for (double f = 2700.0; f <= 3100.0; f += 50.0) {
        const double c = 2.0 * std::cos(2.0 * std::numbers::pi * f / rate);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < count; ++i) {
            const double s0 = samples[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        strongest = std::max(strongest, std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / count);
    }
    return strongest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dt_driving_sound_check FILE.wav MIN_UPSHIFTS\n");
        return 2;
    }
    Recording rec;
    std::string why;
    if (!Load(argv[1], rec, why)) {
        std::printf("FAIL: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const int minUpshifts = std::atoi(argv[2]);
    bool ok = true;
    std::printf("peak sample: %.4f\n", rec.peak);
    if (!(rec.peak <= 1.0f)) {
        std::printf("FAIL: the mix clips (peak %.4f)\n", rec.peak);
        ok = false;
    }

    // Every 50 ms, a 0.1 s window; a rate of about 5.5 kHz is plenty for these frequencies.
    const int decimate = std::max(1, rec.rate / 5512);
    std::vector<float> low;
    for (std::size_t i = 0; i + decimate <= rec.mono.size(); i += decimate) {
        float sum = 0.0f;
        for (int j = 0; j < decimate; ++j) sum += rec.mono[i + j];
        low.push_back(sum / decimate);
    }
    const int rate = rec.rate / decimate;
    const int size = rate / 10, hop = rate / 20;
    std::vector<Window> track;
    for (std::size_t at = 0; at + size <= low.size(); at += hop) {
        Window w;
        w.time = static_cast<double>(at) / rate;
        for (int i = 0; i < size; ++i) w.rms += double(low[at + i]) * low[at + i];
        w.rms = std::sqrt(w.rms / size);
        w.frequency = Dominant(low.data() + at, size, rate);
        track.push_back(w);
    }
    // Under load the engine plays at full volume, at idle and coasting well
    // below it: the longest stretch above half the level most of the run
    // stays under (a door's slam is short and does not count).
    std::vector<double> levels;
    for (const Window& w : track) levels.push_back(w.rms);
    std::sort(levels.begin(), levels.end());
    const double typical = levels.empty() ? 0.0 : levels[levels.size() * 9 / 10];
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < track.size();) {
        std::size_t j = i;
        while (j < track.size() && track[j].rms > 0.5 * typical) ++j;
        if (j > i && j - 1 - i > last - first) first = i, last = j - 1;
        i = j + 1;
    }
    if (typical <= 1e-4 || first >= last) {
        std::printf("FAIL: no engine under load in the recording\n");
        return 1;
    }
    // A fall of a tenth or more over consecutive falling windows is an upshift
    // (a window spans the shift, so the fall takes a few); within a gear the
    // frequency must not fall beyond the estimate's jitter of a few per cent,
    // and must rise over every gear held half a second.
    int upshifts = 0, rises = 0, steps = 0, flatGears = 0;
    std::size_t gearStart = first, fallStart = first;
    bool falling = false;
    // The end of a shift's fall is blurred by the window, and the stretch may
    // end as the gas is let go, so a gear's rise is measured from its lowest
    // point in the first half to its highest after that.
    const auto endGear = [&](std::size_t end) {
        if (track[end].time - track[gearStart].time < 0.5) return;
        std::size_t lowest = gearStart;
        for (std::size_t i = gearStart; i <= (gearStart + end) / 2; ++i)
            if (track[i].frequency < track[lowest].frequency) lowest = i;
        std::size_t highest = lowest;
        for (std::size_t i = lowest; i <= end; ++i)
            if (track[i].frequency > track[highest].frequency) highest = i;
        if (track[highest].frequency < 1.05 * track[lowest].frequency) {
            std::printf("FAIL: from %.2f s to %.2f s the frequency goes from %.1f Hz only to %.1f Hz\n",
                        track[lowest].time, track[end].time, track[lowest].frequency,
                        track[highest].frequency);
            ++flatGears;
        }
    };
    for (std::size_t i = first + 1; i <= last; ++i) {
        const double before = track[i - 1].frequency, now = track[i].frequency;
        std::printf("t=%6.2f rms=%.4f f=%6.1f Hz\n", track[i].time, track[i].rms, now);
        if (now < before * 0.97) {
            if (!falling) falling = true, fallStart = i - 1;
            continue;
        }
        if (falling) {
            falling = false;
            if (before < 0.9 * track[fallStart].frequency) {
                ++upshifts;
                endGear(fallStart);
                gearStart = i - 1;
            } else {
                steps += static_cast<int>(i - 1 - fallStart);  // a fall within a gear
            }
        }
        ++steps;
        ++rises;
    }
    endGear(last);
    if (flatGears > 0) ok = false;
    const double rising = steps > 0 ? static_cast<double>(rises) / steps : 0.0;
    std::printf(
        "under load: %.2f s to %.2f s, %d upshift%s, not falling in %.0f %% of the steps within a gear\n",
        track[first].time, track[last].time, upshifts, upshifts == 1 ? "" : "s", 100.0 * rising);
    if (upshifts < minUpshifts) {
        std::printf("FAIL: %d drops of the engine's frequency, at least %d upshifts expected\n", upshifts,
                    minUpshifts);
        ok = false;
    }
    // The squeal, in 50 ms windows at the recording's own rate: quiet while
    // pulling (the stretch under load, after a second and a half of launch),
    // heard in the first two and a half seconds of braking after it.
    constexpr double kSquealHeard = 5e-4;
    const auto squealShare = [&](double from, double to) {
        const int window = rec.rate / 20;
        int heard = 0, windows = 0;
        for (auto at = static_cast<std::size_t>(std::max(0.0, from) * rec.rate);
             at + window <= rec.mono.size() && static_cast<double>(at) / rec.rate < to; at += window) {
            ++windows;
            if (SquealLevel(rec.mono.data() + at, window, rec.rate) > kSquealHeard) ++heard;
        }
        return windows > 0 ? static_cast<double>(heard) / windows : -1.0;
    };
    const double pulling = squealShare(track[first].time + 1.5, track[last].time);
    const double braking = squealShare(track[last].time + 0.3, track[last].time + 2.8);
    std::printf("squeal heard in %.0f %% of the pull and %.0f %% of the braking\n", 100.0 * pulling,
                100.0 * braking);
    if (!(pulling >= 0.0 && pulling <= 0.05)) {
        std::printf("FAIL: the tyres squeal while the car pulls\n");
        ok = false;
    }
    if (!(braking >= 0.5)) {
        std::printf("FAIL: the tyres do not squeal while the car brakes hard\n");
        ok = false;
    }
    if (rising < 0.95) {
        std::printf("FAIL: the frequency falls within the gears\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
