// drivetown: the game. Opens a window and runs a scene of the build list until
// the window closes; --screenshot draws a scene offscreen for some game time
// and writes its last frame to a PNG file; --headless steps the engine with no
// window and no GL at a fixed frame time; --scenario plays a scenario file by
// the player's controls and checks it, --autopilot the built-in one. Each run
// ends with frame statistics and the physics state hash.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "ads/AdsData.h"
#include "app/NetTrace.h"
#include "content/cars/CarAssembly.h"
#include "core/behaviours/GamePause.h"
#include "core/scenes/SceneTransaction.h"
#include "core/state/GameState.h"
#include "core/text/ChatSanitizer.h"
#include "online/Matchmaker.h"
#include "platform/ads_sdk/AdSdkWorker.h"
#include "online/modes/OnlineFreeRideUI.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WavWriter.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefsFrameCommit.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/SqlitePrefsStore.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Window.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/gl/UiOverlay.h"
#include "scenario/AutopilotScenario.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioScript.h"
#include "scenes/BuildList.h"
#include "scenes/CityLife.h"
#include "scenes/CityOnline.h"
#include "server/RoomServer.h"
#include "vehicle/catalogue/CarSettings.h"

using namespace drivetown;

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kHeadlessSeconds = 10.0;
constexpr double kScreenshotSeconds = 1.0;
// A scenario file is read up to this size.
constexpr std::uintmax_t kMaxScenarioBytes = 1 << 20;
// A scenario run without --seconds ends at the latest after this much game time.
constexpr double kScenarioSeconds = 600.0;

// Exit codes, one per failure; --help lists them.
constexpr int kExitNoDataDir = 1;
constexpr int kExitBadScene = 2;
constexpr int kExitNoGraphics = 3;
constexpr int kExitScreenshotFailed = 4;
constexpr int kExitPlayFailed = 5;
constexpr int kExitBadScenario = 6;
constexpr int kExitCannotHost = 7;
constexpr int kExitSoundNotRecorded = 8;
constexpr int kExitNoNetTrace = 9;
// The online settings' server, "host:port" (stored by the settings; --server overrides it).
constexpr const char* kOnlineServerKey = EnterNicknameDialog::SERVER_KEY;
constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  done (a scenario: every expectation held)\n"
    "  1  no usable folder for the player's state (--data-dir)\n"
    "  2  unknown scene (--scene)\n"
    "  3  no GL context could be made, or no display for a window run\n"
    "  4  the screenshot cannot be or was not written (--screenshot)\n"
    "  5  the autopilot or a scenario failed: a step failed or the time ran out\n"
    "  6  the scenario file cannot be read or has malformed lines (--scenario)\n"
    "  7  the room server cannot be hosted (--host)\n"
    "  8  the sound cannot be or was not recorded (--audio-out)\n"
    "  9  the network trace cannot be written (--net-trace)\n"
    "  other: malformed options, with a message";

// Reads a scenario file; false with a message when it cannot be read.
bool ReadScenario(const std::string& path, std::string& text, std::string& error) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code || size > kMaxScenarioBytes) {
        error = code ? code.message() : "larger than 1 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
        error = "cannot be read";
        return false;
    }
    text = content.str();
    return true;
}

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

// Runs `frames` frames of 1/60 s, or fewer once `over` says so; `beforeLast`
// runs before the last one.
// With `paced`, each frame waits until its 1/60 s of real time has come, so
// the run keeps step with the wall clock (online play against others).
FrameStats RunFrames(dt::Engine& engine, std::int64_t frames, const std::function<bool()>& over,
                     const std::function<void(std::int64_t left)>& beforeFrame, bool paced = false) {
    FrameStats stats;
    const auto begin = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < frames && !dt::Application::quitRequested() && !over(); ++i) {
        if (paced)
            std::this_thread::sleep_until(begin +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(i * kFrameSeconds)));
        beforeFrame(frames - i);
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

// Runs frames of the real time they take until the player quits, `over` says
// so, or `seconds` of game time have passed when it is set.
FrameStats RunWindowed(dt::Engine& engine, std::optional<double> seconds, const std::function<bool()>& over) {
    FrameStats stats;
    auto last = std::chrono::steady_clock::now();
    while (!dt::Application::quitRequested() && !over() && (!seconds || dt::Time::time() < *seconds)) {
        const auto start = std::chrono::steady_clock::now();
        engine.Frame(std::chrono::duration<float>(start - last).count());
        last = start;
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
    double seconds = 0.0;
    std::string dataDir;
    std::string seedText = "0";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string screenshot;
    CLI::Option* headlessOption = cli.add_flag(
        "--headless", headless, "Run with no window and no sound, on a fixed frame time of 1/60 s");
    cli.add_option("--scene", scene, "Build index of the scene to start in")->capture_default_str();
    CLI::Option* secondsOption =
        cli.add_option("--seconds", seconds,
                       "Game seconds to run before exiting, 0 to 1000000 (default: 10 headless, 1 with "
                       "--screenshot, until the window is closed otherwise)")
            ->check(kSecondsCheck);
    CLI::Option* dataDirOption = cli.add_option(
        "--data-dir", dataDir,
        "Folder for the player's state (default: $XDG_DATA_HOME/drivetown or ~/.local/share/drivetown)");
    cli.add_option("--seed", seedText, "Seed of the random source")->check(kSeedCheck)->capture_default_str();
    cli.add_option("--width", width, "Window width in pixels")
        ->check(CLI::Range(1, 16384))
        ->capture_default_str();
    cli.add_option("--height", height, "Window height in pixels")
        ->check(CLI::Range(1, 16384))
        ->capture_default_str();
    cli.add_flag("--fullscreen", fullscreen, "Fill the screen")->excludes(headlessOption);
    CLI::Option* screenshotOption =
        cli.add_option(
               "--screenshot", screenshot,
               "Draw the scene offscreen on a fixed frame time of 1/60 s, write its last frame to this PNG "
               "file and exit")
            ->excludes(headlessOption);
    std::int64_t shotFrames = 0;
    cli.add_option(
           "--shot-frames", shotFrames,
           "With --screenshot: draw only the last N frames (the scene still runs every frame), so a long "
           "scripted run is shot quickly; every frame is drawn without it")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1000000}))
        ->needs(screenshotOption);
    // --host: the room server in a thread of the game, for online play on one machine.
    bool host = false;
    int hostPort = 7777;
    cli.add_flag("--host", host, "Also run the room server for online play, in a thread of the game");
    cli.add_option("--host-port", hostPort, "UDP port of the hosted room server (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    // Online play: which server, and starting free ride at once.
    std::string serverAddress;
    cli.add_option("--server", serverAddress,
                   "HOST:PORT of the room server for online play (default: the online settings' server, "
                   "the hosted one with --host, else 127.0.0.1:7777)");
    bool realTime = false;
    cli.add_flag(
        "--real-time", realTime,
        "With --headless or --screenshot: run the fixed frames at the pace of real time (online play)");
    bool online = false;
    cli.add_flag("--online", online, "Start online free ride in the city at once, with the stored nickname");
    std::string nickname;
    cli.add_option("--nickname", nickname, "Store this nickname for online play first");
    std::string netTracePath;
    cli.add_option("--net-trace", netTracePath,
                   "Write the networked cars' positions and signals ten times a second to this file");
    bool autopilot = false;
    CLI::Option* autopilotOption = cli.add_flag(
        "--autopilot", autopilot,
        "Play the city by the built-in scenario: walk to the car, open it, drive the streets, get out and "
        "in, then stay parked; prints a status line a second and a summary");
    std::string scenarioPath;
    cli.add_option("--scenario", scenarioPath,
                   "Play this scenario file by the player's controls and check its expectations, then exit "
                   "(the city unless --scene is given; at most --seconds, default 600)")
        ->excludes(autopilotOption);
    bool cityLife = false;
    cli.add_flag(
        "--city-life", cityLife,
        "With --scenario or --autopilot: keep the city's traffic and pedestrians, which scripted runs "
        "leave out otherwise");
    std::string audioOut;
    CLI::Option* audioOutOption =
        cli.add_option("--audio-out", audioOut,
                       "Record the run's mixed sound (nothing plays aloud) to this WAVE file of 32-bit float "
                       "stereo samples");
    std::string adsSdkPath;
    cli.add_option("--ads-sdk", adsSdkPath,
                   "A JSON file laid over data/AdsSdk.json: how the ad SDK stand-ins behave (latency, fill "
                   "rate, presence), for test runs");
    cli.footer(kExitCodes);
    cli.set_version_flag("--version", dt::Application::version());
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }

    if (dataDirOption->count() > 0 && dataDir.empty()) {
        std::fprintf(stderr, "drivetown: --data-dir is empty: give the folder for the player's state\n");
        return kExitNoDataDir;
    }
    // Refused before anything runs: a screenshot goes only into a folder that is there.
    std::string shotPath;
    std::error_code error;
    if (screenshotOption->count() > 0) {
        if (screenshot.empty()) {
            std::fprintf(stderr, "drivetown: --screenshot is empty: give the PNG file to write\n");
            return kExitScreenshotFailed;
        }
        // A relative name is taken from where the program was started.
        const std::filesystem::path shot = std::filesystem::absolute(screenshot, error);
        if (error || !std::filesystem::is_directory(shot.parent_path(), error)) {
            std::fprintf(
                stderr, "drivetown: cannot write the screenshot '%s': the folder '%s' does not exist\n",
                screenshot.substr(0, 300).c_str(), shot.parent_path().string().substr(0, 300).c_str());
            return kExitScreenshotFailed;
        }
        shotPath = shot.string();
    }
    // The scenario is read and checked before anything runs.
    const bool playing = autopilot || !scenarioPath.empty();
    // Scripted drives follow routes through free lanes, unless a scenario asks for the city's life.
    if (playing && !cityLife) {
        drivetown::cityTrafficEnabled = false;
        drivetown::cityPedestriansEnabled = false;
    }
    scenario::Script script;
    if (playing) {
        std::string text;
        std::string why;
        if (autopilot) {
            text = scenario::AutopilotScenario();
        } else if (!ReadScenario(scenarioPath, text, why)) {
            std::fprintf(stderr, "drivetown: cannot read the scenario '%s': %s\n",
                         scenarioPath.substr(0, 300).c_str(), why.c_str());
            return kExitBadScenario;
        }
        script = scenario::Parse(text);
        for (const scenario::ParseError& e : script.errors)
            std::fprintf(stderr, "%s:%d: %s (%s)\n",
                         autopilot ? "autopilot" : scenarioPath.substr(0, 300).c_str(), e.line,
                         e.message.c_str(), e.text.c_str());
        if (!script.ok()) return kExitBadScenario;
        // Scenarios play the city unless told otherwise.
        if (cli.count("--scene") == 0) scene = 1;
    }

    std::filesystem::path data = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    if (data.empty()) {
        std::fprintf(
            stderr,
            "drivetown: no place for the player's state: set HOME or XDG_DATA_HOME, or pass --data-dir\n");
        return kExitNoDataDir;
    }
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
    // The networking service's callbacks and remote calls arrive inside the frame.
    dt::NetSystem net;
    engine.AddSystem(&net);
    GamePause::SetConnectionQuery([] { return dt::NetClient::Shared().connected(); });
    RegisterBuildList(engine);
    // The catalogue's cars, before any scene makes one.
    CarAssembly::RegisterTemplates();
    if (scene < 0 || scene >= engine.sceneCount()) {
        std::fprintf(stderr, "drivetown: unknown scene %d: the build list has %d scene%s (0 to %d)\n", scene,
                     engine.sceneCount(), engine.sceneCount() == 1 ? "" : "s", engine.sceneCount() - 1);
        return kExitBadScene;
    }

    // Where online play connects: --server, else the online settings, else the hosted server.
    if (!serverAddress.empty())
        Matchmaker::Settings().address = serverAddress;
    else if (const std::string stored = dt::Prefs::GetString(kOnlineServerKey, ""); !stored.empty())
        Matchmaker::Settings().address = stored;
    if (!nickname.empty()) GameState::SetNickname(ChatSanitizer::SanitizeNickname(nickname));
    if (online) {
        SceneTransaction::Instance().Put(SceneTransaction::ONLINE_TAG, true).Put(kOnlineStartTag, true);
        if (cli.count("--scene") == 0) scene = 1;
    }
    NetTrace netTrace;
    if (!netTracePath.empty()) {
        std::string why;
        if (!netTrace.Open(netTracePath, why)) {
            std::fprintf(stderr, "drivetown: cannot write the network trace to '%s': %s\n",
                         netTracePath.substr(0, 300).c_str(), why.c_str());
            return kExitNoNetTrace;
        }
        engine.AddSystem(&netTrace);
    }

    // --host: the server listens before the scene loads and stops when the game ends.
    std::unique_ptr<dt::server::RoomServerThread> hostedServer;
    if (host) {
        dt::server::ServerConfig config;
        config.port = static_cast<std::uint16_t>(hostPort);
        // Players may create only the catalogue's network cars.
        if (const CarSettings* catalogue = CarSettings::Instance())
            for (const auto& car : catalogue->cars)
                if (!car.templateName.empty()) config.allowedTemplates.push_back(car.templateName);
        hostedServer = std::make_unique<dt::server::RoomServerThread>(config);
        if (!hostedServer->Start()) {
            std::fprintf(stderr, "drivetown: cannot host the room server on port %d\n", hostPort);
            return kExitCannotHost;
        }
        // With nothing else named, online play goes to the hosted server (on the port it got).
        if (serverAddress.empty() && dt::Prefs::GetString(kOnlineServerKey, "").empty())
            Matchmaker::Settings().address = "127.0.0.1:" + std::to_string(hostedServer->port());
    }

    const bool secondsGiven = secondsOption->count() > 0;
    const bool shooting = !shotPath.empty();
    if (!headless && !shooting && !secondsGiven && !dt::Window::HasDisplay()) {
        std::fprintf(stderr,
                     "drivetown: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "use --headless, --screenshot FILE or --seconds S\n");
        return kExitNoGraphics;
    }

    // Headless runs, screenshots and recordings stay silent: sources play on the loopback device.
    const bool recording = audioOutOption->count() > 0;
    if (headless || shooting || recording) dt::AudioDevice::Configure({.allowOutput = false});
    dt::WavWriter soundRecord;
    if (recording) {
        std::string why = "no file named";
        if (!audioOut.empty() && dt::AudioDevice::Open() != dt::AudioBackend::Loopback)
            why = "no sound mixer";
        else if (!audioOut.empty() && soundRecord.Open(audioOut, dt::AudioDevice::sampleRate(), &why))
            why.clear();
        if (!why.empty()) {
            std::fprintf(stderr, "drivetown: cannot record the sound to '%s': %s\n",
                         audioOut.substr(0, 300).c_str(), why.c_str());
            return kExitSoundNotRecorded;
        }
        dt::AudioDevice::SetRecorder(&soundRecord);
    }

    // Drawing: a window (hidden for a screenshot) and the renderer on its context.
    std::unique_ptr<dt::Window> window;
    std::unique_ptr<dt::Renderer> renderer;
    if (!headless) {
        dt::WindowSettings settings;
        settings.title = dt::Application::productName();
        settings.width = width;
        settings.height = height;
        settings.fullscreen = fullscreen;
        settings.hidden = shooting;
        std::string reason;
        window = dt::Window::Create(settings, &reason);
        if (window) renderer = dt::Renderer::Create(*window, &reason);
        if (!renderer) {
            std::fprintf(stderr, "drivetown: cannot draw: %s (--headless runs without drawing)\n",
                         reason.c_str());
            renderer.reset();
            window.reset();
            return kExitNoGraphics;
        }
        // The window reads input at the start of the frame; the renderer draws after the frame's
        // calls, the interface over the scene.
        engine.AddSystem(window.get());
        if (shotFrames == 0) engine.AddSystem(renderer.get());
        dt::UiOverlay::Install();
        // The interface lays out for the window from the first frame, drawn or not (--shot-frames).
        dt::UiSystem::Instance().SetScreenSize(
            dt::Vec2(static_cast<float>(window->width()), static_cast<float>(window->height())));
    }

    if (!adsSdkPath.empty()) SetAdSdkOverrideFile(adsSdkPath);
    // The ad SDK stand-ins answer on the frame clock in scripted runs: on their
    // own threads they answer in wall-clock time, and two runs of one seed would part.
    if (playing) dt::AdSdkWorker::UseSteppedClock(true);
    std::uint64_t seed = 0;
    ParseSeed(seedText, seed);  // checked while parsing
    dt::Random::Shared().Seed(seed);
    engine.LoadScene(scene);
    if (!secondsGiven)
        seconds = !scenarioPath.empty() ? kScenarioSeconds : headless ? kHeadlessSeconds : kScreenshotSeconds;
    dt::Ref<scenario::ScenarioRunner> runner;
    if (playing) {
        auto* player = dt::GameObject::Create("Scenario runner")->AddComponent<scenario::ScenarioRunner>();
        player->script = std::move(script);
        // A window run of the autopilot without --seconds plays for two minutes, then goes on parked.
        player->runSeconds = headless || shooting || secondsGiven ? seconds : 120.0;
        player->report = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        runner = player;
    }
    // A scenario's run ends with its last step; the autopilot's stays parked until the time is up.
    const std::function<bool()> over = [&] {
        const scenario::ScenarioRunner* r = runner.get();
        return !scenarioPath.empty() && (!r || r->over());
    };
    FrameStats stats;
    if (headless || shooting) {
        auto frames = static_cast<std::int64_t>(std::llround(seconds / kFrameSeconds));
        if (shooting) frames = std::max<std::int64_t>(frames, 1);
        stats = RunFrames(
            engine, frames, over,
            [&](std::int64_t left) {
                // A long scripted run drawn only at its end: the scene runs every frame either way.
                if (shooting && shotFrames > 0 && left <= shotFrames) engine.AddSystem(renderer.get());
                if (shooting && left == 1) dt::ScreenCapture::CaptureToFile(shotPath);
            },
            realTime);
    } else {
        stats = RunWindowed(engine, secondsGiven ? std::optional<double>(seconds) : std::nullopt, over);
    }

    std::printf("scene: %d (%s)\n", scene, engine.sceneName(scene).c_str());
    std::printf("frames: %lld\n", static_cast<long long>(stats.frames));
    std::printf("game seconds: %.3f\n", dt::Time::time());
    std::printf("objects: %d\n", engine.objectCount());
    std::printf("components: %d\n", engine.componentCount());
    std::printf("average frame ms: %.4f\n",
                stats.frames > 0 ? stats.totalMs / static_cast<double>(stats.frames) : 0.0);
    std::printf("worst frame ms: %.4f\n", stats.worstMs);
    // Two runs with the same seed and input end with the same hash.
    std::printf("physics bodies: %d\n", dt::PhysicsSystem::Instance().world().bodyCount());
    std::printf("physics state hash: %016llx\n",
                static_cast<unsigned long long>(dt::PhysicsSystem::Instance().world().StateHash()));
    if (renderer) {
        std::printf("draw calls: %d\n", renderer->stats().drawCalls);
        std::printf("triangles: %lld\n", renderer->stats().triangles);
    }
    // Read before the exit path below destroys the scene.
    bool played = true;
    if (playing) {
        played = runner && runner->passed();
        std::printf("%s\n", runner ? runner->Summary().c_str() : "scenario: FAILED: the runner is gone");
    }
    bool shotWritten = true;
    if (shooting) {
        shotWritten = std::filesystem::is_regular_file(shotPath, error);
        if (shotWritten)
            std::printf("screenshot: %s (%d x %d)\n", shotPath.c_str(), window->width(), window->height());
        else
            std::fprintf(stderr, "drivetown: the screenshot '%s' was not written\n", shotPath.c_str());
    }

    bool soundRecorded = true;
    if (recording) {
        dt::AudioDevice::SetRecorder(nullptr);
        soundRecorded = soundRecord.Close();
        if (soundRecorded)
            std::printf("sound: %s (%.3f s at %d Hz)\n", audioOut.c_str(),
                        static_cast<double>(soundRecord.framesWritten()) / soundRecord.sampleRate(),
                        soundRecord.sampleRate());
        else
            std::fprintf(stderr, "drivetown: the sound '%s' was not recorded whole\n",
                         audioOut.substr(0, 300).c_str());
    }

    // Leave as a player who quits would: every component is disabled and
    // destroyed (saving what it keeps), then the last writes are committed.
    engine.Shutdown();
    renderer.reset();
    window.reset();
    dt::Prefs::Commit();
    dt::Prefs::SetStore(nullptr);
    if (!shotWritten) return kExitScreenshotFailed;
    if (!soundRecorded) return kExitSoundNotRecorded;
    return played ? 0 : kExitPlayFailed;
}
