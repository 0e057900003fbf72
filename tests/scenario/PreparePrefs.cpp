// dt_prepare_prefs DIR KIND NAME VALUE [KIND NAME VALUE ...]: writes values
// into the preferences file of the data folder DIR before a scenario plays,
// as a player's earlier runs would have left them. KIND is int, float or
// text; a NAME starting with '#' is stored under the hashed key of the rest.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/prefs/HashedKey.h"
#include "platform/prefs/SqlitePrefsStore.h"

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: %s DIR KIND NAME VALUE [KIND NAME VALUE ...]\n", argv[0]);
        return 2;
    }
    try {
        dt::SqlitePrefsStore store(argv[1]);
        for (int i = 2; i + 2 < argc; i += 3) {
            const std::string kind = argv[i];
            std::string key = argv[i + 1];
            if (key.starts_with('#')) key = drivetown::HashedKey(key.substr(1));
            const char* value = argv[i + 2];
            if (kind == "int") {
                store.SetInt(key, static_cast<std::int32_t>(std::strtol(value, nullptr, 10)));
            } else if (kind == "float") {
                store.SetFloat(key, std::strtof(value, nullptr));
            } else if (kind == "text") {
                store.SetString(key, value);
            } else {
                std::fprintf(stderr, "%s: '%s' is not int, float or text\n", argv[0], kind.c_str());
                return 2;
            }
        }
        store.Commit();
        if (!store.IsPersistent()) {
            std::fprintf(stderr, "%s: could not write the preferences in '%s'\n", argv[0], argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
