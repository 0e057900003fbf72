#pragma once
// A preferences store that lives in memory only: for tests, and for runs that
// have no data folder. Commit() has nothing to do.
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/PrefsTable.h"

namespace dt {

class MemoryPrefsStore final : public PrefsStore {
public:
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const override {
        return table_.GetInt(key, def);
    }
    void SetInt(std::string_view key, std::int32_t value) override;
    float GetFloat(std::string_view key, float def = 0.0f) const override {
        return table_.GetFloat(key, def);
    }
    void SetFloat(std::string_view key, float value) override;
    std::string GetString(std::string_view key, std::string_view def = "") const override {
        return table_.GetString(key, def);
    }
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override { return table_.Has(key); }
    void Commit() override {}

    void Clear() { table_.Clear(); }

private:
    detail::PrefsTable table_;
};

}  // namespace dt
