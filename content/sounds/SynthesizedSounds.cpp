#include "content/sounds/SynthesizedSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>

namespace drivetown {

namespace {
constexpr double kRate = SynthesizedSounds::kSampleRate;
constexpr double kTau = 2.0 * std::numbers::pi;

// A mono mix in floats (full scale 1), turned into a clip at the end.
class Mix {
public:
    explicit Mix(double seconds) : samples_(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0f) {}

    std::size_t size() const { return samples_.size(); }
    static double TimeOf(std::size_t i) { return static_cast<double>(i) / kRate; }

    // Adds `voice(t)` over [start, start + length), clipped to the mix.
    template <class Voice>
    void Add(double start, double length, Voice voice) {
        const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(start * kRate)));
        const auto last = std::min(size(), static_cast<std::size_t>(std::ceil((start + length) * kRate)));
        for (std::size_t i = first; i < last; ++i)
            samples_[i] += static_cast<float>(voice(TimeOf(i) - start));
    }

    dt::AudioClipPtr ToClip(std::string name) const {
        std::vector<std::int16_t> pcm(samples_.size());
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples_[i], -1.0f, 1.0f) * 32767.0f));
        return std::make_shared<dt::AudioClip>(std::move(name), SynthesizedSounds::kSampleRate, 1,
                                               std::move(pcm));
    }

private:
    std::vector<float> samples_;
};

// The same noise on every machine (a 32-bit linear congruential generator).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

// Rises over `attack`, holds, and falls over `release` before `length`.
double Envelope(double t, double length, double attack, double release) {
    if (t < 0.0 || t >= length) return 0.0;
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    const double fall = release > 0.0 ? std::min(1.0, (length - t) / release) : 1.0;
    return rise * fall;
}

// Odd harmonics with falling weights: a soft square wave.
double Reedy(double frequency, double t) {
    double v = 0.0;
    for (int k = 1; k <= 7; k += 2) v += std::sin(kTau * frequency * k * t) / k;
    return v;
}

double NoteFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A plucked note: quick attack, exponential decay, silent by `length`.
double Pluck(double frequency, double t, double length) {
    const double decay = std::exp(-t * 4.0 / length);
    const double tail = std::min(1.0, (length - t) / 0.02);
    return (std::sin(kTau * frequency * t) + 0.3 * std::sin(kTau * 2.0 * frequency * t)) * decay *
           std::clamp(tail, 0.0, 1.0) * std::min(1.0, t / 0.005);
}

dt::AudioClipPtr MusicLoop(int index) {
    constexpr double kBeat = 0.5;
    constexpr int kBeats = 16;
    // Four chords of four beats, as root notes and chord tones in semitones.
    struct Progression {
        int roots[4];
        int third;
    };
    static constexpr Progression kProgressions[SynthesizedSounds::kMusicLoopCount] = {
        {{57, 53, 48, 55}, 3},  // minor, drifting
        {{48, 55, 57, 53}, 4},  // major, bright
        {{50, 46, 53, 48}, 3},  // minor, slow
    };
    const Progression& p = kProgressions[index];
    Mix mix(kBeat * kBeats);
    for (int beat = 0; beat < kBeats; ++beat) {
        const int root = p.roots[beat / 4];
        const double start = beat * kBeat;
        const double bass = NoteFrequency(root - 12);
        mix.Add(start, kBeat, [=](double t) { return 0.28 * Pluck(bass, t, kBeat); });
        // Arpeggio in eighths: root, third, fifth, octave.
        const int steps[4] = {0, p.third, 7, 12};
        for (int half = 0; half < 2; ++half) {
            const double f = NoteFrequency(root + 12 + steps[(beat * 2 + half) % 4]);
            mix.Add(start + half * kBeat / 2, kBeat / 2,
                    [=](double t) { return 0.16 * Pluck(f, t, kBeat / 2); });
        }
        // A soft tick on every beat, louder on the first of each bar.
        Noise noise(static_cast<std::uint32_t>(index * 97 + beat));
        const double accent = beat % 4 == 0 ? 0.12 : 0.06;
        mix.Add(start, 0.03, [&](double t) { return accent * noise.Next() * (1.0 - t / 0.03); });
    }
    return mix.ToClip("music_loop_" + std::to_string(index));
}
}  // namespace

dt::AudioClipPtr SynthesizedSounds::EngineLoop() {
    // Harmonics of 36 Hz (an idling four-cylinder firing rate): whole cycles in
    // one second, so the loop closes on itself.
    Mix mix(1.0);
    static constexpr double kWeights[] = {1.0, 0.55, 0.7, 0.3, 0.25, 0.15, 0.12, 0.08};
    mix.Add(0.0, 1.0, [](double t) {
        double v = 0.0;
        for (int k = 1; k <= 8; ++k) v += kWeights[k - 1] * std::sin(kTau * 36.0 * k * t + 0.7 * k);
        // Firing pulses: each cycle swells once, a whole number of times per second.
        return 0.22 * v * (0.75 + 0.25 * std::sin(kTau * 18.0 * t));
    });
    return mix.ToClip("engine_loop");
}

namespace {
// An engine loop at `firing` Hz (a four-cylinder fires twice a revolution):
// harmonics falling off by `brightness`, the fundamental the loudest, and a
// swell once a revolution. Whole cycles in one second, so the loop closes.
dt::AudioClipPtr EngineLayer(const char* name, double firing, int harmonics, double brightness, double gain) {
    Mix mix(1.0);
    mix.Add(0.0, 1.0, [=](double t) {
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k) {
            // Odd harmonics a little stronger: the rasp of a loaded engine.
            const double weight = std::pow(brightness, k - 1) * (k % 2 == 1 ? 1.0 : 0.7);
            v += weight * std::sin(kTau * firing * k * t + 0.9 * k);
        }
        return gain * v * (0.8 + 0.2 * std::sin(kTau * firing / 2.0 * t));
    });
    return mix.ToClip(name);
}
}  // namespace

dt::AudioClipPtr SynthesizedSounds::EngineLowLoop() {
    return EngineLayer("engine_low_loop", 100.0, 10, 0.62, 0.2);
}

dt::AudioClipPtr SynthesizedSounds::EngineHighLoop() {
    return EngineLayer("engine_high_loop", 200.0, 12, 0.72, 0.17);
}

dt::AudioClipPtr SynthesizedSounds::WindLoop() {
    // Low-passed noise, its last stretch faded into its first, so the loop
    // closes on itself without a step.
    constexpr double kSeconds = 2.0, kFade = 0.25;
    const auto n = static_cast<std::size_t>(kSeconds * kRate), fade = static_cast<std::size_t>(kFade * kRate);
    std::vector<double> raw(n + fade);
    Noise noise(4711);
    double slow = 0.0, fast = 0.0;
    for (double& v : raw) {
        const double white = noise.Next();
        slow += 0.004 * (white - slow);  // the deep rumble
        fast += 0.06 * (white - fast);   // the hiss
        v = 9.0 * slow + 0.9 * fast;
    }
    std::vector<double> loop(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < fade; ++i) {
        const double w = static_cast<double>(i) / static_cast<double>(fade);
        loop[i] = raw[i] * w + raw[n + i] * (1.0 - w);
    }
    double peak = 1e-9;
    for (double v : loop) peak = std::max(peak, std::fabs(v));
    Mix mix(kSeconds);
    mix.Add(0.0, kSeconds, [&](double t) {
        const auto i = std::min(n - 1, static_cast<std::size_t>(std::llround(t * kRate)));
        return 0.5 * loop[i] / peak;
    });
    return mix.ToClip("wind_loop");
}

dt::AudioClipPtr SynthesizedSounds::Impact() {
    // A dull thump, a short crunch and two metal partials ringing out.
    constexpr double kSeconds = 0.45;
    Mix mix(kSeconds);
    mix.Add(0.0, kSeconds, [](double t) { return 0.55 * std::sin(kTau * 58.0 * t) * std::exp(-t * 22.0); });
    Noise noise(911);
    double body = 0.0;
    mix.Add(0.0, 0.18, [&](double t) {
        body += 0.25 * (noise.Next() - body);
        return 0.5 * body * std::exp(-t * 30.0);
    });
    mix.Add(0.0, kSeconds, [](double t) {
        return (0.12 * std::sin(kTau * 820.0 * t) + 0.08 * std::sin(kTau * 1330.0 * t)) * std::exp(-t * 11.0);
    });
    return mix.ToClip("impact");
}

dt::AudioClipPtr SynthesizedSounds::InterfaceClick() {
    // Two bright partials dying within a few milliseconds, softer than the relay's tick.
    constexpr double kSeconds = 0.04;
    Mix mix(kSeconds);
    mix.Add(0.0, kSeconds, [](double t) {
        return (0.3 * std::sin(kTau * 2300.0 * t) + 0.15 * std::sin(kTau * 3700.0 * t)) *
               std::exp(-t * 160.0);
    });
    return mix.ToClip("interface_click");
}

dt::AudioClipPtr SynthesizedSounds::TyreSqueal() {
    // A high whine wavering in pitch and loudness, as rubber stuttering over
    // asphalt does; whole cycles of every part in one second, so it loops.
    Mix mix(1.0);
    mix.Add(0.0, 1.0, [](double t) {
        const double phase = 2900.0 * t + (60.0 / 6.0) * std::sin(kTau * 6.0 * t) / kTau;
        const double tone = std::sin(kTau * phase) + 0.35 * std::sin(2.0 * kTau * phase + 0.5);
        return 0.3 * tone * (0.7 + 0.3 * std::sin(kTau * 11.0 * t));
    });
    return mix.ToClip("tyre_squeal");
}

dt::AudioClipPtr SynthesizedSounds::Horn() {
    Mix mix(1.0);
    mix.Add(0.0, 1.0, [](double t) {
        return 0.3 * (Reedy(415.0, t) + Reedy(494.0, t)) * Envelope(t, 1.0, 0.01, 0.05);
    });
    return mix.ToClip("horn");
}

dt::AudioClipPtr SynthesizedSounds::Siren() {
    // Half a second per tone; 960 and 770 Hz both fit whole cycles in that.
    Mix mix(2.0);
    for (int segment = 0; segment < 4; ++segment) {
        const double f = segment % 2 == 0 ? 960.0 : 770.0;
        mix.Add(segment * 0.5, 0.5, [f](double t) { return 0.45 * Reedy(f, t); });
    }
    return mix.ToClip("siren");
}

dt::AudioClipPtr SynthesizedSounds::AlarmBell() {
    // A hammer strikes the gong every 0.05 s; 1040 and 2600 Hz both fit whole
    // cycles in a strike, and each strike has rung down before the next.
    Mix mix(1.0);
    for (int strike = 0; strike < 20; ++strike)
        mix.Add(strike * 0.05, 0.05, [](double t) {
            const double ring = 0.4 * std::sin(kTau * 1040.0 * t) + 0.15 * std::sin(kTau * 2600.0 * t);
            return ring * std::exp(-t / 0.015) * Envelope(t, 0.05, 0.001, 0.004);
        });
    return mix.ToClip("alarm_bell");
}

dt::AudioClipPtr SynthesizedSounds::CarAlarm() {
    // Four beeps of 0.25 s, high and low by turns; 1400 and 1000 Hz fit whole
    // cycles in a beep, which fades in and out so the turns do not click.
    Mix mix(1.0);
    for (int beep = 0; beep < 4; ++beep) {
        const double f = beep % 2 == 0 ? 1400.0 : 1000.0;
        mix.Add(beep * 0.25, 0.25,
                [f](double t) { return 0.4 * Reedy(f, t) * Envelope(t, 0.25, 0.01, 0.01); });
    }
    return mix.ToClip("car_alarm");
}

dt::AudioClipPtr SynthesizedSounds::IndicatorTick() {
    Mix mix(0.06);
    Noise noise(7);
    mix.Add(0.0, 0.06, [&](double t) {
        const double body = std::sin(kTau * 1800.0 * t) * std::exp(-t / 0.006);
        const double click = noise.Next() * std::exp(-t / 0.0015);
        return 0.5 * body + 0.3 * click;
    });
    return mix.ToClip("indicator_tick");
}

dt::AudioClipPtr SynthesizedSounds::Coin() {
    Mix mix(0.35);
    // Two bright bell tones, the second a fourth above.
    mix.Add(0.0, 0.12, [](double t) { return 0.35 * std::sin(kTau * 1318.5 * t) * std::exp(-t / 0.05); });
    mix.Add(0.08, 0.27, [](double t) { return 0.35 * std::sin(kTau * 1760.0 * t) * std::exp(-t / 0.08); });
    return mix.ToClip("coin");
}

dt::AudioClipPtr SynthesizedSounds::DoorOpen() {
    Mix mix(0.5);
    Noise noise(11);
    // The latch lets go, then the door swings with a faint hinge tone.
    mix.Add(0.0, 0.08, [&](double t) { return 0.5 * noise.Next() * std::exp(-t / 0.01); });
    mix.Add(0.0, 0.12, [](double t) { return 0.4 * std::sin(kTau * 190.0 * t) * std::exp(-t / 0.03); });
    mix.Add(0.1, 0.4, [](double t) {
        const double f = 620.0 + 80.0 * t;
        return 0.06 * std::sin(kTau * f * t) * Envelope(t, 0.4, 0.05, 0.15);
    });
    return mix.ToClip("door_open");
}

dt::AudioClipPtr SynthesizedSounds::DoorClose() {
    Mix mix(0.35);
    Noise noise(13);
    mix.Add(0.0, 0.35, [](double t) {
        const double thump = std::sin(kTau * 70.0 * t) + 0.6 * std::sin(kTau * 125.0 * t);
        return 0.5 * thump * std::exp(-t / 0.07) * Envelope(t, 0.35, 0.002, 0.05);
    });
    mix.Add(0.0, 0.05, [&](double t) { return 0.45 * noise.Next() * std::exp(-t / 0.008); });
    mix.Add(0.04, 0.06,
            [&](double t) { return 0.25 * noise.Next() * std::exp(-t / 0.006); });  // the latch catches
    return mix.ToClip("door_close");
}

std::vector<dt::AudioClipPtr> SynthesizedSounds::MusicLoops() {
    std::vector<dt::AudioClipPtr> loops;
    for (int i = 0; i < kMusicLoopCount; ++i) loops.push_back(MusicLoop(i));
    return loops;
}

}  // namespace drivetown
