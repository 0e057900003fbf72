/*
 * Reads and writes a few player values directly in the preferences store, each under a fixed key.
 * Nicknames go through ChatSanitizer both when stored and when read; the other values pass
 * unchanged.
 */
#include "core/state/GameState.h"

#include "core/prefs/HashedKey.h"
#include "core/text/ChatSanitizer.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

constexpr std::string_view kDefaultCarKey = "player_car";
constexpr std::string_view kNicknameKey = "player_nickname";
constexpr std::string_view kDefaultNickname = "Player";

// The static keeps the hashed key, so the hash is computed once, on the first call.
const std::string& CharityBonusKey() {
    static const std::string key = HashedKey("charity_bonus");
    return key;
}

const std::string& CameraModeKey() {
    static const std::string key = HashedKey("camera_mode");
    return key;
}

}  // namespace

std::string GameState::DefaultCar() {
    return dt::Prefs::GetString(kDefaultCarKey);
}
void GameState::SetDefaultCar(std::string_view carId) {
    dt::Prefs::SetString(kDefaultCarKey, carId);
}

// Reading can write: a stored " Bob " is returned as "Bob" and saved that way, so the next read
// finds nothing to mend.
std::string GameState::Nickname() {
    const std::string stored = dt::Prefs::GetString(kNicknameKey, kDefaultNickname);
    std::string clean = ChatSanitizer::SanitizeNickname(stored);
    // A name stored before the rules (or by hand) is mended once, where it lies.
    if (clean != stored) dt::Prefs::SetString(kNicknameKey, clean);
    return clean;
}
void GameState::SetNickname(std::string_view nickname) {
    dt::Prefs::SetString(kNicknameKey, ChatSanitizer::SanitizeNickname(nickname));
}

float GameState::CharityBonus() {
    return dt::Prefs::GetFloat(CharityBonusKey());
}
void GameState::SetCharityBonus(float bonus) {
    dt::Prefs::SetFloat(CharityBonusKey(), bonus);
}

std::optional<std::string> GameState::CameraMode() {
    // GetString gives empty text for a missing key, so only HasKey can tell "never stored" from
    // "stored empty".
    if (!dt::Prefs::HasKey(CameraModeKey())) return std::nullopt;
    return dt::Prefs::GetString(CameraModeKey());
}
void GameState::SetCameraMode(std::string_view mode) {
    dt::Prefs::SetString(CameraModeKey(), mode);
}

}  // namespace drivetown
