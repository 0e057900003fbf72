#pragma once
// The game's key-value preferences store: a flat map from text keys to a 32-bit
// integer, a 32-bit float or a UTF-8 text. A key holds one kind at a time:
// writing another kind replaces the value, and reading a key as another kind
// gives the default. Keys are never deleted.
//
// Game code reads and writes through the static access point `Prefs`, which
// forwards to the one store installed for the process.
//
// Limits: main thread only. Keys and texts are at most kMaxBytes bytes each; a
// longer write throws PrefsError and changes nothing (a value the file could
// never hold would otherwise make every later save fail).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dt {

// A write the store refused. Callers that must report failure catch it.
class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PrefsStore {
public:
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

    virtual ~PrefsStore() = default;

    virtual std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual float GetFloat(std::string_view key, float def = 0.0f) const = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = "") const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    // Makes the writes so far durable. Called at the end of every frame and at
    // exit; it reports its own failures in the log and never throws.
    virtual void Commit() = 0;

protected:
    // Throws PrefsError when `key` or `text` is over the size limit.
    static void CheckSize(std::string_view key, std::string_view text = {});
};

// The process-wide access point. Until a store is installed (and after Reset)
// it uses a built-in in-memory store, so nothing is lost within the run and
// tests start from an empty store.
class Prefs {
public:
    static PrefsStore& Store();
    // Installs `store` (not owned; it must outlive its use here). nullptr goes
    // back to the built-in in-memory store.
    static void SetStore(PrefsStore* store);
    // Between tests: uninstalls any store and empties the built-in one.
    static void Reset();

    static std::int32_t GetInt(std::string_view key, std::int32_t def = 0) {
        return Store().GetInt(key, def);
    }
    static void SetInt(std::string_view key, std::int32_t value) { Store().SetInt(key, value); }
    static float GetFloat(std::string_view key, float def = 0.0f) { return Store().GetFloat(key, def); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static std::string GetString(std::string_view key, std::string_view def = "") {
        return Store().GetString(key, def);
    }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void Commit() { Store().Commit(); }
};

}  // namespace dt
