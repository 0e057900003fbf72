// drivetown: the game. For now it always runs headless: it steps the engine at
// a fixed frame time over the chosen scene and prints frame statistics.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsFrameCommit.h"
#include "platform/prefs/SqlitePrefsStore.h"
#include "scenes/BuildList.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kExitBadScene = 2;
constexpr int kExitNoDataDir = 1;

// $XDG_DATA_HOME/drivetown, else ~/.local/share/drivetown; empty when neither is known.
// A relative XDG_DATA_HOME is ignored, as the base-directory rules ask.
std::filesystem::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "drivetown";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "drivetown";
    return {};
}

// CLI11 wraps "-3" into a huge unsigned number and saturates overflows; a seed
// must be exactly a decimal number that fits.
bool ParseSeed(const std::string& text, std::uint64_t& seed) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    return !text.empty() && error == std::errc() && stop == end;
}

const CLI::Validator kSeedCheck(
    [](std::string& text) -> std::string {
        std::uint64_t seed;
        return ParseSeed(text, seed) ? std::string()
                                     : "Value " + text + " is not a whole number from 0 to 2^64-1";
    },
    "UINT64");

// CLI::Range lets NaN through (every comparison with it is false).
const CLI::Validator kSecondsCheck(
    [](std::string& text) -> std::string {
        char* stop = nullptr;
        const double v = std::strtod(text.c_str(), &stop);
        if (text.empty() || *stop != '\0' || !std::isfinite(v) || v < 0.0 || v > 1.0e6)
            return "Value " + text + " is not a number of seconds from 0 to 1000000";
        return {};
    },
    "SECONDS");

struct FrameStats {
    std::int64_t frames = 0;
    double totalMs = 0.0;
    double worstMs = 0.0;
};

FrameStats RunFrames(dt::Engine& engine, std::int64_t frames) {
    FrameStats stats;
    for (std::int64_t i = 0; i < frames && !dt::Application::quitRequested(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        engine.Frame(kFrameSeconds);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        stats.totalMs += ms;
        stats.worstMs = std::max(stats.worstMs, ms);
        ++stats.frames;
    }
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{dt::Application::productName() + " " + dt::Application::version() +
                     ": an open-world car-driving game",
                 "drivetown"};
    bool headless = false;
    int scene = 0;
    double seconds = 10.0;
    std::string dataDir;
    std::string seedText = "0";
    cli.add_flag("--headless", headless, "Run with no window and no sound, on a fixed frame time of 1/60 s");
    cli.add_option("--scene", scene, "Build index of the scene to start in")->capture_default_str();
    cli.add_option("--seconds", seconds, "Game seconds to run before exiting (0 to 1000000)")
        ->check(kSecondsCheck)
        ->capture_default_str();
    cli.add_option(
        "--data-dir", dataDir,
        "Folder for the player's state (default: $XDG_DATA_HOME/drivetown or ~/.local/share/drivetown)");
    cli.add_option("--seed", seedText, "Seed of the random source")->check(kSeedCheck)->capture_default_str();
    cli.set_version_flag("--version", dt::Application::version());
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }

    std::filesystem::path data = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    if (data.empty()) {
        std::fprintf(
            stderr,
            "drivetown: no place for the player's state: set HOME or XDG_DATA_HOME, or pass --data-dir\n");
        return kExitNoDataDir;
    }
    std::error_code error;
    std::filesystem::create_directories(data, error);
    if (error || !std::filesystem::is_directory(data, error)) {
        std::fprintf(stderr, "drivetown: cannot use '%s' for the player's state: %s\n", data.string().c_str(),
                     error ? error.message().c_str() : "not a folder");
        return kExitNoDataDir;
    }
    dt::Application::SetPersistentDataPath(std::filesystem::absolute(data, error).string());

    dt::SqlitePrefsStore prefs(data);
    dt::Prefs::SetStore(&prefs);
    dt::PrefsFrameCommit prefsCommit;

    dt::Engine& engine = dt::Engine::Instance();
    engine.AddSystem(&prefsCommit);
    RegisterBuildList(engine);
    if (scene < 0 || scene >= engine.sceneCount()) {
        std::fprintf(stderr, "drivetown: unknown scene %d: the build list has %d scene%s (0 to %d)\n", scene,
                     engine.sceneCount(), engine.sceneCount() == 1 ? "" : "s", engine.sceneCount() - 1);
        return kExitBadScene;
    }
    if (!headless) std::printf("No window yet: running the headless loop.\n");

    std::uint64_t seed = 0;
    ParseSeed(seedText, seed);  // checked while parsing
    dt::Random::Shared().Seed(seed);
    engine.LoadScene(scene);
    const auto frames = static_cast<std::int64_t>(std::llround(seconds / kFrameSeconds));
    const FrameStats stats = RunFrames(engine, frames);

    std::printf("scene: %d (%s)\n", scene, engine.sceneName(scene).c_str());
    std::printf("frames: %lld\n", static_cast<long long>(stats.frames));
    std::printf("game seconds: %.3f\n", dt::Time::time());
    std::printf("objects: %d\n", engine.objectCount());
    std::printf("components: %d\n", engine.componentCount());
    std::printf("average frame ms: %.4f\n",
                stats.frames > 0 ? stats.totalMs / static_cast<double>(stats.frames) : 0.0);
    std::printf("worst frame ms: %.4f\n", stats.worstMs);

    // Leave as a player who quits would: every component is disabled and
    // destroyed (saving what it keeps), then the last writes are committed.
    engine.ResetForTests();
    dt::Prefs::Commit();
    dt::Prefs::SetStore(nullptr);
    return 0;
}
