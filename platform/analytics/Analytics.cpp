/*
 * Appends analytics events as JSON lines to a file in the data folder and answers true-or-false
 * settings from a second file there. CustomEvent builds the line with EventLine, moves a full file
 * aside and appends. GetBool reads the settings when none have been read for the current folder;
 * RefreshRemoteSettings looks at the file again and notifies listeners when a value changed.
 * Everything shares one process-wide state that no lock guards, so calls must not overlap across
 * threads.
 */
#include "platform/analytics/Analytics.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace dt {

namespace {

using Json = nlohmann::json;

struct State {
    std::filesystem::path folder;
    bool folderSet = false;
    std::uintmax_t maxFileBytes = Analytics::kDefaultMaxFileBytes;
    bool failing = false;  // a failure was logged and no write succeeded since

    std::map<std::string, bool, std::less<>> remote;
    bool remoteRead = false;
    // The remote settings file's path and the data path it was made from, so
    // that looking at an unchanged file allocates nothing.
    std::filesystem::path remotePath;
    // Compared with the current data path, so a cached path is rebuilt when that changes.
    std::string remotePathFrom;
    bool remotePathMade = false;
    std::filesystem::file_time_type remoteTime{};
    std::uintmax_t remoteSize = 0;
    Notification<> remoteUpdated;
};

// Built on first use, so it also works for code that runs during static initialization.
State& S() {
    static State state;
    return state;
}

// Counts bytes, so the cut can split a UTF-8 character; EventLine's dump copes with the broken
// tail.
std::string Cut(std::string_view text) {
    return std::string(text.substr(0, Analytics::kMaxTextBytes));
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Logs the first failure of a run; the rest stay silent until a write succeeds and clears the
// flag.
void Failed(const std::string& why) {
    if (!S().failing) Log::Warning("[Analytics] an event was not recorded: " + why);
    S().failing = true;
}

const std::filesystem::path& RemotePath() {
    State& s = S();
    const std::string& data = Application::PersistentDataPath();
    if (!s.remotePathMade || (!s.folderSet && data != s.remotePathFrom)) {
        const std::filesystem::path folder = Analytics::Folder();
        // An empty folder must stay an empty path: joined with the file name it would point into
        // the working directory.
        s.remotePath = folder.empty() ? folder : folder / Analytics::kRemoteSettingsFileName;
        s.remotePathFrom = data;
        s.remotePathMade = true;
    }
    return s.remotePath;
}

// Reads the remote settings file when it is not the one read last; whether a value changed.
bool ReadRemote() {
    State& s = S();
    const std::filesystem::path& path = RemotePath();
    std::error_code error;
    const bool exists = !path.empty() && std::filesystem::is_regular_file(path, error);
    const auto time =
        exists ? std::filesystem::last_write_time(path, error) : std::filesystem::file_time_type{};
    const std::uintmax_t size = exists ? std::filesystem::file_size(path, error) : 0;
    // Time and size stand in for the content. A missing file counts as the default time and size
    // 0, so deleting the file is noticed and empties the settings.
    if (s.remoteRead && time == s.remoteTime && size == s.remoteSize) return false;
    s.remoteRead = true;
    s.remoteTime = time;
    s.remoteSize = size;

    std::map<std::string, bool, std::less<>> values;
    if (exists && size > Analytics::kMaxRemoteSettingsBytes) {
        Log::Warning("[Analytics] the remote settings file is larger than 64 KiB; the defaults stand");
    } else if (exists) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions off, malformed text gives a discarded value, which is not an object and
        // so takes the warning below.
        const Json json = Json::parse(text.str(), nullptr, false);
        if (!json.is_object()) {
            Log::Warning("[Analytics] the remote settings file is not a JSON object; the defaults stand");
        } else {
            for (const auto& [key, value] : json.items()) {
                if (value.is_boolean())
                    values[Cut(key)] = value.get<bool>();
                else
                    Log::Warning("[Analytics] the remote setting '" + Cut(key) +
                                 "' is not true or false; skipped");
            }
        }
    }
    // Compares values, not files: a file rewritten with the same settings reports no change.
    const bool changed = values != s.remote;
    s.remote = std::move(values);
    return changed;
}

}  // namespace

std::string Analytics::EventLine(std::string_view name, const AnalyticsParameters& parameters) {
    Json line = Json::object();
    line["event"] = Cut(name);
    if (!parameters.empty()) {
        Json values = Json::object();
        for (const auto& [key, value] : parameters) {
            Json& slot = values[Cut(key)];
            std::visit(
                [&slot](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // Chosen at compile time because Cut takes text only; with a plain `if` the
                    // other value types would not compile.
                    if constexpr (std::is_same_v<T, std::string>)
                        slot = Cut(v);
                    else
                        slot = v;
                },
                value);
        }
        line["parameters"] = std::move(values);
    }
    line["utc"] = UtcNow();
    // Indent -1 keeps the event on one line, and line breaks inside texts are escaped. The replace
    // handler turns invalid UTF-8 into a replacement character; the default handler would throw.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool Analytics::CustomEvent(std::string_view name) {
    return CustomEvent(name, {});
}

bool Analytics::CustomEvent(std::string_view name, const AnalyticsParameters& parameters) {
    const std::filesystem::path path = FilePath();
    // No data folder (tests, tools): analytics is off, said once.
    if (path.empty()) {
        if (!S().failing) Log::Info("[Analytics] no data folder: events are not recorded");
        S().failing = true;
        return false;
    }
    const std::string line = EventLine(name, parameters) + "\n";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::uintmax_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    // With a limit of 1000 and a file of 950 bytes, a line of 50 still fits and one of 51 moves
    // the file aside. An empty file is never moved, so a line longer than the limit is still
    // written.
    if (size > 0 && size + line.size() > S().maxFileBytes) {
        // Replaces the previous old file, so at most two are kept. If the move fails the event is
        // given up rather than letting the file outgrow its limit.
        std::filesystem::rename(path, path.parent_path() / kOldFileName, error);
        if (error) {
            Failed("cannot move the full file aside: " + error.message());
            return false;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line;
    // Flushed before the check, since a full disk may show only when the buffer is written. A
    // failed open is caught there too.
    out.flush();
    if (!out) {
        Failed("cannot write '" + path.string().substr(0, 200) + "'");
        return false;
    }
    S().failing = false;
    return true;
}

// An empty folder turns recording off, because a set folder wins over the data path. Clearing both
// flags makes the next lookup read the new folder's file even if its time and size match the old
// one's.
void Analytics::SetFolder(std::filesystem::path folder) {
    S().folder = std::move(folder);
    S().folderSet = true;
    S().remoteRead = false;
    S().remotePathMade = false;
}

std::filesystem::path Analytics::Folder() {
    if (S().folderSet) return S().folder;
    return std::filesystem::path(Application::PersistentDataPath());
}

std::filesystem::path Analytics::FilePath() {
    const std::filesystem::path folder = Folder();
    return folder.empty() ? folder : folder / kFileName;
}

void Analytics::SetMaxFileBytes(std::uintmax_t bytes) {
    S().maxFileBytes = bytes;
}

bool Analytics::GetBool(std::string_view key, bool defaultValue) {
    // Later edits of the file are not seen here until RefreshRemoteSettings runs.
    if (!S().remoteRead) ReadRemote();
    const auto it = S().remote.find(key);
    return it == S().remote.end() ? defaultValue : it->second;
}

void Analytics::RefreshRemoteSettings() {
    // The new values are stored before listeners run, so GetBool inside a listener already answers
    // with them.
    if (ReadRemote()) S().remoteUpdated.Invoke();
}

Notification<>& Analytics::onRemoteSettingsUpdated() {
    return S().remoteUpdated;
}

void Analytics::ResetForTests() {
    S().folder.clear();
    S().folderSet = false;
    S().maxFileBytes = kDefaultMaxFileBytes;
    S().failing = false;
    S().remote.clear();
    // Enough to force a fresh read; the remembered time and size are ignored while this is false.
    S().remoteRead = false;
    S().remotePathMade = false;
    S().remoteUpdated.RemoveAllListeners();
}

namespace {
// Exists for its initializer, which registers the reset at program start.
const bool kRegistered = TestResets::Add(&Analytics::ResetForTests);
}  // namespace

}  // namespace dt
