/*
 * Checks web and mail addresses, hands them to the desktop's opener and prints what cannot be
 * handed on. OpenUrl filters first, then looks for a display and an opener, and falls back to a
 * printed line if any of that fails. Launching and printing each go through a replaceable
 * function, which lets tests watch them without starting a program. Share only prints.
 */
#include "platform/games_service/SystemLinks.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

// The process environment, passed to posix_spawn so that the opener inherits variables such as
// DISPLAY.
extern char** environ;

namespace dt {

namespace {

constexpr std::size_t kMaxUrlBytes = 2000;

// Empty means the real posix_spawn is used. OpenUrl also tests it, to skip the search for a
// display and an opener.
std::function<bool(const std::vector<std::string>&)>& Launcher() {
    static std::function<bool(const std::vector<std::string>&)> launch;
    return launch;
}

std::function<void(const std::string&)>& Printer() {
    static std::function<void(const std::string&)> print;
    return print;
}

void Print(const std::string& line) {
    if (Printer()) {
        Printer()(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    // Flushed at once, so the line shows up even when stdout is a pipe or a file.
    std::fflush(stdout);
}

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The desktop's opener on the PATH, or empty.
std::string FindOpener() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // Without a further colon, dir has taken all that was left and rest becomes empty, which
        // ends the loop. "/usr/bin::/bin" yields "/usr/bin", an empty entry that is skipped, then
        // "/bin".
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / "xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Starts the program with its arguments as they are, no shell between.
bool Spawn(const std::vector<std::string>& argv) {
    if (Launcher()) return Launcher()(argv);
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlives the call. The cast only fits the C
    // signature: posix_spawn does not change the arguments.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, hence the message is built
    // from the result.
    const int result = ::posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ);
    if (result != 0) {
        Log::Warning("[Links] cannot start the opener: " +
                     std::error_code(result, std::generic_category()).message());
        return false;
    }
    // The opener hands the address on and ends; it is reaped aside, so no zombie stays.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

bool SystemLinks::IsAllowedUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlBytes) return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // refused as control characters.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (const char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "mailto") return colon + 1 < url.size();
    if (scheme != "http" && scheme != "https") return false;
    // A host after the slashes.
    const std::string_view rest = url.substr(colon + 1);
    // The size test comes first because it guards the read of rest[2].
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
}

bool SystemLinks::OpenUrl(std::string_view url) {
    if (!IsAllowedUrl(url)) {
        Log::Warning("[Links] refused to open '" + std::string(url.substr(0, 200)) +
                     "': only http, https and mailto addresses open");
        return false;
    }
    const std::string address(url);
    // With a launcher set, neither the display nor the PATH is consulted, so tests run the same on
    // a machine without a desktop.
    if (Launcher() || HasDisplay()) {
        const std::string opener = Launcher() ? std::string("xdg-open") : FindOpener();
        if (!opener.empty() && Spawn({opener, address})) return true;
    }
    // Also reached when the opener could not be started. The result is false only for a refused
    // address.
    Print("open: " + address);
    return true;
}

bool SystemLinks::Share(std::string_view text, std::string_view imagePath, std::string_view chooserTitle) {
    std::error_code error;
    // The error_code overload answers false for a path that cannot be examined, where the other
    // overload would throw.
    const bool image =
        !imagePath.empty() && std::filesystem::is_regular_file(std::filesystem::path(imagePath), error);
    Print("share (" + std::string(chooserTitle.substr(0, 100)) + "): " + std::string(text.substr(0, 500)) +
          " | " + (image ? std::string(imagePath) : std::string("no image")));
    return image;
}

std::string SystemLinks::Encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Works byte by byte: a space (0x20) becomes "%20", and a two-byte letter such as D0 94
        // becomes "%D0%94". The unsigned cast keeps the table index within 0 to 15.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

void SystemLinks::SetLauncherForTests(std::function<bool(const std::vector<std::string>&)> launch) {
    Launcher() = std::move(launch);
}

void SystemLinks::SetPrinterForTests(std::function<void(const std::string&)> print) {
    Printer() = std::move(print);
}

void SystemLinks::ResetForTests() {
    Launcher() = nullptr;
    Printer() = nullptr;
}

namespace {
const bool kLinksReset = TestResets::Add(&SystemLinks::ResetForTests);
}  // namespace

}  // namespace dt
