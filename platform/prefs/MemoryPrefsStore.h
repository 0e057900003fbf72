#pragma once
// A preferences store that lives in memory only: for tests, and for runs that
// have no data folder. Commit() has nothing to do.
#include "platform/prefs/TablePrefsStore.h"

namespace dt {

class MemoryPrefsStore final : public TablePrefsStore {
public:
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void Commit() override {}

    void Clear() { table_.Clear(); }
};

}  // namespace dt
