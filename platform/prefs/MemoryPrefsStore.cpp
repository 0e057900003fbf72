/*
 * Checks the size of key and text before each write reaches the table, so an oversized write
 * throws and leaves the stored values unchanged.
 */
#include "platform/prefs/MemoryPrefsStore.h"

namespace dt {

void MemoryPrefsStore::SetInt(std::string_view key, std::int32_t value) {
    CheckSize(key);
    table_.SetInt(key, value);
}

void MemoryPrefsStore::SetFloat(std::string_view key, float value) {
    CheckSize(key);
    table_.SetFloat(key, value);
}

void MemoryPrefsStore::SetString(std::string_view key, std::string_view value) {
    CheckSize(key, value);
    table_.SetString(key, value);
}

}  // namespace dt
