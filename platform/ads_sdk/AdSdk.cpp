/*
 * Reads the settings of two advert SDKs from JSON on top of given base values, and holds the
 * process-wide advert presenter. Parsing is forgiving: a missing or unusable value leaves the base
 * value in place, and the first problem found is reported through an optional string. The
 * presenter sits behind a mutex and is handed out as a shared pointer.
 */
#include "platform/ads_sdk/AdSdk.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

namespace dt {
namespace {

using Json = nlohmann::json;

// Keeps only the first problem. The string must be empty on entry, since any text already in it
// hides later reports; null means the caller doesn't want one.
void Note(std::string* problem, const std::string& what) {
    if (problem && problem->empty()) *problem = what;
}

void ReadBool(const Json& object, const char* name, bool& field, std::string* problem) {
    const auto it = object.find(name);
    if (it == object.end()) return;
    if (it->is_boolean())
        field = it->get<bool>();
    else
        Note(problem, std::string("'") + name + "' is not true or false");
}

void ReadNumber(const Json& object, const char* name, float low, float high, float& field,
                std::string* problem) {
    const auto it = object.find(name);
    if (it == object.end()) return;
    // A value of another type becomes NaN, so one finite check refuses it as well as a non-finite
    // number. Numbers out of range are clamped without a note: a fillRate of 1.5 becomes 1.
    const double value = it->is_number() ? it->get<double>() : std::nan("");
    if (!std::isfinite(value)) {
        Note(problem, std::string("'") + name + "' is not a number");
        return;
    }
    field = static_cast<float>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// Works on its own copy of the base settings, so one bad field is noted and skipped while the
// others still apply.
AdSdkSettings Read(const Json& object, AdSdkSettings settings, std::string* problem) {
    if (!object.is_object()) {
        Note(problem, "an SDK's settings are not an object");
        return settings;
    }
    ReadBool(object, "present", settings.present, problem);
    ReadBool(object, "initializationFails", settings.initializationFails, problem);
    ReadBool(object, "rewardAfterHidden", settings.rewardAfterHidden, problem);
    // No latency or advert longer than ten minutes: a typo must not hang a run.
    ReadNumber(object, "latencySeconds", 0.0f, 600.0f, settings.latencySeconds, problem);
    ReadNumber(object, "fillRate", 0.0f, 1.0f, settings.fillRate, problem);
    ReadNumber(object, "advertSeconds", 0.0f, 600.0f, settings.advertSeconds, problem);
    if (const auto it = object.find("seed"); it != object.end()) {
        // Refuses -1 and also 5.0, which the parser stores as a floating-point number.
        if (it->is_number_unsigned())
            settings.seed = it->get<std::uint64_t>();
        else
            Note(problem, "'seed' is not a whole number of 0 or more");
    }
    return settings;
}

Json Parse(std::string_view text, std::string* problem) {
    // The false turns exceptions off: broken text comes back as a discarded value, which callers
    // must test before reading from it.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) Note(problem, "not a JSON text");
    return json;
}

std::mutex& PresenterMutex() {
    static std::mutex mutex;
    return mutex;
}

// The reference bypasses the lock, so use it only while holding PresenterMutex.
std::shared_ptr<AdPresenter>& Presenter() {
    static std::shared_ptr<AdPresenter> presenter;
    return presenter;
}

}  // namespace

AdSdkSettings AdSdkSettings::FromJson(std::string_view text, const AdSdkSettings& base,
                                      std::string* problem) {
    const Json json = Parse(text, problem);
    return json.is_discarded() ? base : Read(json, base, problem);
}

AdSdkConfig AdSdkConfig::FromJson(std::string_view text, const AdSdkConfig& base, std::string* problem) {
    const Json json = Parse(text, problem);
    if (json.is_discarded()) return base;
    if (!json.is_object()) {
        Note(problem, "the settings are not an object");
        return base;
    }
    AdSdkConfig config = base;
    // Each section is read over its own base, so a bad "lite" still lets "heavy" apply.
    if (const auto it = json.find("lite"); it != json.end()) config.lite = Read(*it, base.lite, problem);
    if (const auto it = json.find("heavy"); it != json.end()) config.heavy = Read(*it, base.heavy, problem);
    return config;
}

void SetAdPresenter(std::shared_ptr<AdPresenter> presenter) {
    // Declared before the lock so that it is destroyed after the unlock. If this was the last
    // reference, the old presenter's destructor then runs without the mutex and may call
    // CurrentAdPresenter without deadlocking.
    std::shared_ptr<AdPresenter> previous;
    std::lock_guard lock(PresenterMutex());
    previous.swap(Presenter());
    Presenter() = std::move(presenter);
}

// The returned copy keeps the presenter alive for the caller even if another replaces it
// meanwhile; it is null when none is set.
std::shared_ptr<AdPresenter> CurrentAdPresenter() {
    std::lock_guard lock(PresenterMutex());
    return Presenter();
}

}  // namespace dt
