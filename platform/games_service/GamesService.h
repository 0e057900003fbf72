#pragma once
// GamesService: the stand-in for the phone's games service, a local profile
// kept in "games_service.json" in the player's data folder:
//   {"user_id":"local-3f2a...","achievements":{"refuel":true},"scores":{"desert":83456}}
// Signing in makes the profile on first use (a random user id) and answers
// through the callback before it returns; unlocked achievements and best
// scores are stored at once.
//
// The achievements screen is the game's to draw: ShowAchievementsUI raises
// onShowAchievements, which the game's screen listens to.
//
// Failures: no data folder or a profile that cannot be written fails the
// sign-in (logged); a malformed profile is logged and started again with a
// new user id. Ids are cut to 100 bytes; at most 1000 achievements and 100
// boards are kept.
//
// Limits: main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Notification.h"

namespace dt {

class GamesService {
public:
    static constexpr std::string_view kFileName = "games_service.json";
    static constexpr std::size_t kMaxIdBytes = 100;
    static constexpr std::size_t kMaxAchievements = 1000;
    static constexpr std::size_t kMaxBoards = 100;

    // Answers `done(success, message)`.
    static void Authenticate(std::function<void(bool, std::string)> done);
    static bool IsSignedIn();
    // Empty while signed out.
    static std::string UserId();

    // Ignored while signed out (logged); whether it was stored.
    static bool UnlockAchievement(std::string_view id);
    static bool IsUnlocked(std::string_view id);
    // The unlocked achievements, in the order they were unlocked.
    static std::vector<std::string> UnlockedAchievements();
    // Keeps the best (highest) score per board.
    static bool ReportScore(std::string_view board, std::int64_t score);
    static std::int64_t BestScore(std::string_view board);

    static void ShowAchievementsUI();
    static Notification<>& onShowAchievements();

    // The folder of the profile: Application::PersistentDataPath() unless set.
    static void SetFolder(std::filesystem::path folder);
    static std::filesystem::path FilePath();
    // Forgets the signed-in state (the profile stays on disk), as a restart does.
    static void SignOut();
    static void ResetForTests();
};

}  // namespace dt
