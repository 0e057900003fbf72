#pragma once
// Analytics: the stand-in for the phone's analytics service. Custom events,
// with or without parameters, go to a local sink: one JSON line per event,
//   {"event":"mission_start","parameters":{"mission":"delivery"},"utc":"2026-12-25T20:10:00Z"}
// appended to "analytics.jsonl" in the player's data folder. When a line
// would take the file past its size limit, the file becomes
// "analytics.1.jsonl" (replacing the one before) and a new file starts, so
// the two files never hold more than twice the limit.
//
// Remote settings: booleans read from "remote_settings.json" in the same
// folder (one JSON object of true/false values; anything else is skipped
// with a warning). RefreshRemoteSettings reads the file again when it
// changed and raises onRemoteSettingsUpdated when a value did.
//
// Failures: a report that cannot be written is logged (once until one is
// written again) and dropped; the reporter is never told. Texts are cut to
// kMaxTextBytes and invalid UTF-8 is replaced, so a line stays bounded.
//
// Limits: main thread only; the file is opened for each event (events are
// rare: a few a minute).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/Notification.h"

namespace dt {

using AnalyticsValue = std::variant<bool, std::int64_t, double, std::string>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue>;

class Analytics {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";
    static constexpr std::string_view kOldFileName = "analytics.1.jsonl";
    static constexpr std::string_view kRemoteSettingsFileName = "remote_settings.json";
    static constexpr std::uintmax_t kDefaultMaxFileBytes = 256 * 1024;
    static constexpr std::size_t kMaxTextBytes = 256;
    static constexpr std::uintmax_t kMaxRemoteSettingsBytes = 64 * 1024;

    // Whether the line was written.
    static bool CustomEvent(std::string_view name);
    static bool CustomEvent(std::string_view name, const AnalyticsParameters& parameters);

    // The event's line, without the newline.
    static std::string EventLine(std::string_view name, const AnalyticsParameters& parameters);

    // The folder of the files: Application::PersistentDataPath() unless set;
    // an empty folder (none set, no data path) writes nothing.
    static void SetFolder(std::filesystem::path folder);
    static std::filesystem::path Folder();
    static std::filesystem::path FilePath();
    static void SetMaxFileBytes(std::uintmax_t bytes);

    // The remote boolean `key`, or `defaultValue` when the settings do not hold it.
    static bool GetBool(std::string_view key, bool defaultValue);
    static void RefreshRemoteSettings();
    static Notification<>& onRemoteSettingsUpdated();

    static void ResetForTests();
};

}  // namespace dt
