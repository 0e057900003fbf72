/*
 * Hashes a name's UTF-16 units at even and odd positions separately, then joins both hashes into
 * the number whose text is the key.
 */
#include "core/prefs/HashedKey.h"

#include "core/prefs/Utf16.h"

namespace drivetown {

std::int32_t HashedKeyHash(std::u16string_view name) {
    std::uint32_t h1 = 5381;
    std::uint32_t h2 = 5381;
    for (std::size_t i = 0; i < name.size() && name[i] != 0; i += 2) {
        h1 = (h1 * 33) ^ name[i];
        // With an odd length the last unit goes into h1 only.
        if (i + 1 == name.size() || name[i + 1] == 0) break;
        h2 = (h2 * 33) ^ name[i + 1];
    }
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

std::int32_t HashedKeyHash(std::string_view name) {
    return HashedKeyHash(Utf8ToUtf16(name));
}

std::string HashedKey(std::string_view name) {
    return std::to_string(HashedKeyHash(name));
}

}  // namespace drivetown
