#pragma once
// The reading half shared by the stores that keep every value in memory: reads
// come from the table; each store decides what a write does besides.
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/PrefsTable.h"

namespace dt {

class TablePrefsStore : public PrefsStore {
public:
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const override {
        return table_.GetInt(key, def);
    }
    float GetFloat(std::string_view key, float def = 0.0f) const override {
        return table_.GetFloat(key, def);
    }
    std::string GetString(std::string_view key, std::string_view def = "") const override {
        return table_.GetString(key, def);
    }
    bool HasKey(std::string_view key) const override { return table_.Has(key); }

protected:
    detail::PrefsTable table_;
};

}  // namespace dt
