/*
 * Chooses the store behind the static Prefs calls: the installed one, or a built-in memory store
 * when none is installed. The choice is made anew on each call, so values written to one store do
 * not follow when another is installed.
 */
#include "platform/prefs/PrefsStore.h"

#include "platform/engine/TestResets.h"
#include "platform/prefs/MemoryPrefsStore.h"

namespace dt {
namespace {
MemoryPrefsStore& BuiltIn() {
    static MemoryPrefsStore store;
    return store;
}
PrefsStore*& Installed() {
    static PrefsStore* store = nullptr;
    return store;
}
}  // namespace

void PrefsStore::CheckSize(std::string_view key, std::string_view text) {
    // Exactly kMaxBytes is still accepted. The key is checked first, which bounds the key quoted
    // in the second message.
    if (key.size() > kMaxBytes) throw PrefsError("Preference key is longer than the store allows");
    if (text.size() > kMaxBytes)
        throw PrefsError("Preference text under key " + std::string(key) +
                         " is longer than the store allows");
}

PrefsStore& Prefs::Store() {
    PrefsStore* store = Installed();
    return store != nullptr ? *store : BuiltIn();
}

void Prefs::SetStore(PrefsStore* store) {
    Installed() = store;
}

// An installed store is only detached; its contents are not cleared.
void Prefs::Reset() {
    Installed() = nullptr;
    BuiltIn().Clear();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool prefsResetRegistered = TestResets::Add(&Prefs::Reset);

}  // namespace dt
