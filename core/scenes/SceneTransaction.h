#pragma once
// SceneTransaction: a process-wide map that carries values from one scene to
// the next (the level selection leaves "online" for the game scene). Created
// on first use and kept for the whole run.
//
// A value keeps the exact kind it was put with: Get<T> answers only for that
// kind, so an int read of a bool (or a float read of a double) yields the
// default. Text literals are stored as std::string.
#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace drivetown {

class SceneTransaction {
public:
    static constexpr std::string_view LOADING_LEVEL_TAG = "level";
    static constexpr std::string_view ONLINE_TAG = "online";

    static SceneTransaction& Instance();

    // Replaces any value under `key`.
    template <class T>
    SceneTransaction& Put(std::string_view key, T value) {
        if constexpr (std::is_convertible_v<T, std::string_view> &&
                      !std::is_same_v<std::decay_t<T>, std::string>)
            data_[std::string(key)] = std::string(std::string_view(value));
        else
            data_[std::string(key)] = std::move(value);
        return *this;
    }

    // The value under `key` when there is one of kind T; otherwise `def`.
    template <class T>
    T Get(std::string_view key, T def) const {
        const auto it = data_.find(std::string(key));
        if (it == data_.end()) return def;
        if (const T* value = std::any_cast<T>(&it->second)) return *value;
        return def;
    }
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const {
        return Get<std::int32_t>(key, def);
    }
    float GetFloat(std::string_view key, float def = 0.0f) const { return Get<float>(key, def); }
    std::string GetString(std::string_view key, std::string def = {}) const {
        return Get<std::string>(key, std::move(def));
    }

    // Get, then Remove: the key is gone whatever its kind was.
    template <class T>
    T Pop(std::string_view key, T def) {
        T value = Get<T>(key, std::move(def));
        Remove(key);
        return value;
    }

    bool HasKey(std::string_view key) const { return data_.contains(std::string(key)); }
    SceneTransaction& Remove(std::string_view key);
    SceneTransaction& Clear();

    // Empties the map; only between tests.
    static void ResetForTests();

private:
    SceneTransaction() = default;
    std::unordered_map<std::string, std::any> data_;
};

}  // namespace drivetown
