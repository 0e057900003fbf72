#pragma once
// The games service on the game's side (platform/games_service holds the
// local profile): the one instance that signs in and survives scene changes,
// the helpers buttons call, the achievement triggers and the achievements
// screen.
//
// GamesServiceInstance: the first one made becomes Instance and persistent
// (a second destroys itself) and signs in when autoConnect is set; the answer
// is logged and raised as onAuthResult. Unlocks and scores go to the local
// profile. ShowAchievements opens the screen when signed in, else signs in
// first (with autoConnect) and opens it when that worked.
//
// GamesServiceAchievements, while enabled: a refuel at a gas station unlocks
// refuelAchievement; a police blinker pickup unlocks blinkerAchievement; a
// successful mission end unlocks what the first matching rule says (and
// reports the rule's best lap in whole milliseconds, truncated, to its board).
//
// AchievementsScreen: one row per known achievement (its localized title and
// "Unlocked" or "Locked"), refreshed and shown when the service is asked to
// show achievements.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class GamesServiceBehaviour : public dt::Component {
public:
    virtual void Connect() = 0;
    virtual void ReportScore(std::string_view board, std::int64_t score) = 0;
    virtual void ReportProgress(std::string_view achievement, double progress) = 0;
    virtual void IncrementAchievement(std::string_view achievement, int steps) = 0;
    virtual void UnlockAchievement(std::string_view achievement) = 0;
    virtual void ShowLeaderboard(std::string_view board) = 0;
    virtual void ShowLeaderboards() = 0;
    virtual void ShowAchievements() = 0;
};

class GamesServiceInstance : public GamesServiceBehaviour {
public:
    bool autoConnect = true;

    static GamesServiceInstance* Instance() { return instance_.get(); }
    static inline dt::Notification<bool> onAuthResult;

    // Connects as on creation; returns autoConnect.
    bool Initialize();

    void Connect() override;
    void ReportScore(std::string_view board, std::int64_t score) override;
    void ReportProgress(std::string_view achievement, double progress) override;
    void IncrementAchievement(std::string_view achievement, int steps) override;
    void UnlockAchievement(std::string_view achievement) override;
    void ShowLeaderboard(std::string_view board) override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;

    void OnCreate() override;
    void OnDestroy() override;

    static void ResetForTests();

private:
    static dt::Ref<GamesServiceInstance> instance_;
};

// On buttons: forwards to the instance when there is one.
class GamesServiceInstanceHelper : public GamesServiceBehaviour {
public:
    std::string connectedLeaderboard;

    void Connect() override;
    void ReportScore(std::string_view board, std::int64_t score) override;
    void ReportProgress(std::string_view achievement, double progress) override;
    void IncrementAchievement(std::string_view achievement, int steps) override;
    void UnlockAchievement(std::string_view achievement) override;
    void ShowLeaderboard(std::string_view board) override;
    void ShowLeaderboard() { ShowLeaderboard(connectedLeaderboard); }
    void ShowLeaderboards() override;
    void ShowAchievements() override;
};

// Signs in when enabled if nobody is signed in and the instance connects by itself.
class GamesServicePrefs : public dt::Component {
public:
    void OnEnable() override;
    bool LoadUserData() { return true; }
};

class GamesServiceAchievements : public dt::Component {
public:
    // What a successful mission unlocks.
    struct MissionRule {
        std::function<bool(const Mission&)> matches;
        std::string achievement;
        std::string leaderboard;                            // none when empty
        std::function<double(const Mission&)> bestSeconds;  // the best lap, for the board
    };

    std::string refuelAchievement = "achievement_refuel";
    std::string blinkerAchievement = "achievement_police_blinker";
    std::vector<MissionRule> missionRules;

    // A lap time in whole milliseconds, truncated (83.4567 s is 83456).
    static std::int64_t Milliseconds(double seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnRefuelCarInGasStation();
    void OnWorldItemPickedUp(WorldPickupItem* item);
    void OnMissionEnd(Mission* mission, bool success);
};

class AchievementsScreen : public dt::Component {
public:
    struct Known {
        std::string id;
        std::string titleTextId;
    };
    std::vector<Known> achievements;
    // Built for each known achievement under `list`: the row's root gets a
    // title text and two state objects, named "Unlocked" and "Locked".
    dt::Template rowTemplate;
    dt::Ref<dt::Transform> list;
    // Shown and hidden with the screen.
    dt::Ref<dt::GameObject> panel;

    void Show();
    void Hide();
    void Refresh();
    // Whether the row of `id` shows it unlocked (false without a row).
    bool ShowsUnlocked(std::string_view id) const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    std::vector<std::pair<std::string, dt::Ref<dt::GameObject>>> rows_;
    dt::Notification<>::ListenerId listener_ = 0;
};

}  // namespace drivetown
