#pragma once
// The in-memory map both stores keep their values in. Each entry carries a
// `pending` flag for stores that save changes later.
//
// Limits: a node's address stays valid for the life of the table (keys are
// never removed, and rehashing does not move entries).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace dt::detail {

using PrefsValue = std::variant<std::int32_t, float, std::string>;

struct PrefsEntry {
    PrefsValue value;
    bool pending = false;
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

class PrefsTable {
public:
    using Map = std::unordered_map<std::string, PrefsEntry, KeyHash, std::equal_to<>>;
    using Node = Map::value_type;

    std::int32_t GetInt(std::string_view key, std::int32_t def) const { return Get<std::int32_t>(key, def); }
    float GetFloat(std::string_view key, float def) const { return Get<float>(key, def); }
    std::string GetString(std::string_view key, std::string_view def) const {
        const PrefsEntry* e = Find(key);
        if (e == nullptr || !std::holds_alternative<std::string>(e->value)) return std::string(def);
        return std::get<std::string>(e->value);
    }
    bool Has(std::string_view key) const { return Find(key) != nullptr; }

    // Each setter returns the key and entry it wrote.
    Node& SetInt(std::string_view key, std::int32_t value) { return Set(key, value); }
    Node& SetFloat(std::string_view key, float value) { return Set(key, value); }
    Node& SetString(std::string_view key, std::string_view value) {
        Node& node = Slot(key);
        if (auto* text = std::get_if<std::string>(&node.second.value)) {
            text->assign(value);  // keeps the text's buffer: no allocation for a same-size rewrite
        } else {
            node.second.value = std::string(value);
        }
        return node;
    }

    void Clear() { map_.clear(); }

private:
    const PrefsEntry* Find(std::string_view key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    template <typename T>
    T Get(std::string_view key, T def) const {
        const PrefsEntry* e = Find(key);
        if (e == nullptr || !std::holds_alternative<T>(e->value)) return def;
        return std::get<T>(e->value);
    }
    template <typename T>
    Node& Set(std::string_view key, T value) {
        Node& node = Slot(key);
        node.second.value = value;
        return node;
    }
    Node& Slot(std::string_view key) {
        auto it = map_.find(key);
        if (it == map_.end()) it = map_.emplace(std::string(key), PrefsEntry{}).first;
        return *it;
    }

    Map map_;
};

}  // namespace dt::detail
