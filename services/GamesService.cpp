/*
 * Passes sign-in, scores and unlocks from the game to the platform's profile, and shows on a
 * screen which achievements are unlocked. One persistent instance, held in a static reference,
 * makes the calls; the button helper and the event-driven unlocks look it up on every call, so
 * they do nothing while there is none. The screen does not go through the instance: it listens to
 * the platform's show request and reads each state from the profile, so its rows are as fresh as
 * the last Refresh.
 */
#include "services/GamesService.h"

#include <cmath>
#include <limits>

#include "economy/WorldPickup.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"
#include "platform/games_service/GamesService.h"

namespace drivetown {

// ---- GamesServiceInstance

dt::Ref<GamesServiceInstance> GamesServiceInstance::instance_;

void GamesServiceInstance::OnCreate() {
    // A later instance, such as one in a reloaded scene, gives way here and returns before it can
    // sign in a second time.
    if (GamesServiceInstance* first = instance_.get(); first && first != this) {
        dt::GameObject::Destroy(this);
        return;
    }
    // Set before Connect, so a listener of onAuthResult can already reach the service through
    // Instance().
    instance_ = this;
    dt::GameObject::MakePersistent(gameObject());
    if (autoConnect) Connect();
}

void GamesServiceInstance::OnDestroy() {
    // A duplicate being destroyed also comes through here; the check keeps it from clearing the
    // reference to the first instance.
    if (instance_.get() == this) instance_ = nullptr;
}

bool GamesServiceInstance::Initialize() {
    if (autoConnect) Connect();
    return autoConnect;
}

void GamesServiceInstance::Connect() {
    // The callback captures nothing and raises a static event, so it does not matter whether this
    // object still exists when the answer comes.
    dt::GamesService::Authenticate([](bool success, const std::string& message) {
        dt::Log::Info("[GamesService] sign-in: " + message + (success ? " (True)" : " (False)"));
        onAuthResult.Invoke(success);
    });
}

void GamesServiceInstance::ReportScore(std::string_view board, std::int64_t score) {
    dt::GamesService::ReportScore(board, score);
}

void GamesServiceInstance::ReportProgress(std::string_view achievement, double progress) {
    // The profile keeps unlocked achievements only: a full bar unlocks.
    if (progress >= 100.0) dt::GamesService::UnlockAchievement(achievement);
}

void GamesServiceInstance::IncrementAchievement(std::string_view, int) {}

void GamesServiceInstance::UnlockAchievement(std::string_view achievement) {
    dt::GamesService::UnlockAchievement(achievement);
}

void GamesServiceInstance::ShowLeaderboard(std::string_view) {
    ShowLeaderboards();
}

void GamesServiceInstance::ShowLeaderboards() {
    if (!dt::GamesService::IsSignedIn() && autoConnect) Connect();
}

void GamesServiceInstance::ShowAchievements() {
    if (!dt::GamesService::IsSignedIn() && autoConnect) Connect();
    // Signed-in state is asked again because Connect may have changed it. An answer that comes
    // only after this line opens nothing; the call has to be repeated.
    if (dt::GamesService::IsSignedIn()) dt::GamesService::ShowAchievementsUI();
}

// The event is static and outlives the instance, so its listeners would otherwise carry over from
// one test to the next.
void GamesServiceInstance::ResetForTests() {
    instance_ = nullptr;
    onAuthResult.RemoveAllListeners();
}

namespace {
// The constant exists for its initializer, which registers the reset during static initialization.
const bool kGamesServiceInstanceReset = dt::TestResets::Add(&GamesServiceInstance::ResetForTests);
}  // namespace

// ---- GamesServiceInstanceHelper

#define DT_FORWARD(call) \
    if (GamesServiceInstance* service = GamesServiceInstance::Instance()) service->call

// Each forwarder looks the instance up at the moment of the call and keeps no pointer, so a button
// may exist before the service does; without an instance the call is dropped.
void GamesServiceInstanceHelper::Connect() {
    DT_FORWARD(Connect());
}
void GamesServiceInstanceHelper::ReportScore(std::string_view board, std::int64_t score) {
    DT_FORWARD(ReportScore(board, score));
}
void GamesServiceInstanceHelper::ReportProgress(std::string_view achievement, double progress) {
    DT_FORWARD(ReportProgress(achievement, progress));
}
void GamesServiceInstanceHelper::IncrementAchievement(std::string_view achievement, int steps) {
    DT_FORWARD(IncrementAchievement(achievement, steps));
}
void GamesServiceInstanceHelper::UnlockAchievement(std::string_view achievement) {
    DT_FORWARD(UnlockAchievement(achievement));
}
void GamesServiceInstanceHelper::ShowLeaderboard(std::string_view board) {
    DT_FORWARD(ShowLeaderboard(board));
}
void GamesServiceInstanceHelper::ShowLeaderboards() {
    DT_FORWARD(ShowLeaderboards());
}
void GamesServiceInstanceHelper::ShowAchievements() {
    DT_FORWARD(ShowAchievements());
}

#undef DT_FORWARD

// ---- GamesServicePrefs

void GamesServicePrefs::OnEnable() {
    GamesServiceInstance* service = GamesServiceInstance::Instance();
    // Depends on the instance having been created already: if this is enabled earlier, nothing
    // happens and it does not try again until the next enable.
    if (!dt::GamesService::IsSignedIn() && service && service->autoConnect) service->Connect();
}

// ---- GamesServiceAchievements

namespace {
using RefuelListener = GlobalEvents::GlobalDelegate<>;
using PickupListener = GlobalEvents::GlobalDelegate<WorldPickupItem*>;
using MissionListener = GlobalEvents::GlobalDelegate<Mission*, bool>;

void Unlock(std::string_view achievement) {
    // An empty id means nothing to unlock, so a trigger or a mission rule can be switched off by
    // clearing its achievement.
    if (GamesServiceInstance* service = GamesServiceInstance::Instance(); service && !achievement.empty())
        service->UnlockAchievement(achievement);
}
}  // namespace

std::int64_t GamesServiceAchievements::Milliseconds(double seconds) {
    const double ms = std::trunc(seconds * 1000.0);
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 along
    // with negative times.
    if (!(ms >= 0.0)) return 0;
    // Converting a double beyond the integer's range is undefined, so huge or infinite times stop
    // at half the maximum, well inside it.
    if (ms > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
        return std::numeric_limits<std::int64_t>::max() / 2;
    return static_cast<std::int64_t>(ms);
}

void GamesServiceAchievements::OnEnable() {
    GlobalEvents::onRefuelCarInGasStation.Subscribe(
        RefuelListener::Bind<&GamesServiceAchievements::OnRefuelCarInGasStation>(this));
    GlobalEvents::onWorldItemPickedUp.Subscribe(
        PickupListener::Bind<&GamesServiceAchievements::OnWorldItemPickedUp>(this));
    GlobalEvents::onMissionEnd.Subscribe(
        MissionListener::Bind<&GamesServiceAchievements::OnMissionEnd>(this));
}

void GamesServiceAchievements::OnDisable() {
    // Each delegate is rebuilt from the same method and object as in OnEnable; the two lists must
    // stay in step, or a disabled component would remain subscribed.
    GlobalEvents::onRefuelCarInGasStation.Unsubscribe(
        RefuelListener::Bind<&GamesServiceAchievements::OnRefuelCarInGasStation>(this));
    GlobalEvents::onWorldItemPickedUp.Unsubscribe(
        PickupListener::Bind<&GamesServiceAchievements::OnWorldItemPickedUp>(this));
    GlobalEvents::onMissionEnd.Unsubscribe(
        MissionListener::Bind<&GamesServiceAchievements::OnMissionEnd>(this));
}

void GamesServiceAchievements::OnRefuelCarInGasStation() {
    Unlock(refuelAchievement);
}

void GamesServiceAchievements::OnWorldItemPickedUp(WorldPickupItem* item) {
    if (IsExactly<PoliceBlinkerPickup>(item)) Unlock(blinkerAchievement);
}

void GamesServiceAchievements::OnMissionEnd(Mission* mission, bool success) {
    if (!mission || !success) return;
    // Order matters: the first rule that matches ends the search, so specific rules belong before
    // general ones. A rule with no matches function is skipped, since calling an empty
    // std::function throws.
    for (const MissionRule& rule : missionRules) {
        if (!rule.matches || !rule.matches(*mission)) continue;
        GamesServiceInstance* service = GamesServiceInstance::Instance();
        // The score needs both a board and a time function; without either the rule still unlocks
        // its achievement.
        if (service && !rule.leaderboard.empty() && rule.bestSeconds)
            service->ReportScore(rule.leaderboard, Milliseconds(rule.bestSeconds(*mission)));
        Unlock(rule.achievement);
        return;
    }
}

// ---- AchievementsScreen

void AchievementsScreen::OnCreate() {
    // Rows are built once, here; achievements added to the list later get no row.
    if (dt::Transform* parent = list.get(); parent && rowTemplate.build) {
        for (const Known& known : achievements) {
            dt::GameObject* row = dt::GameObject::Instantiate(rowTemplate, parent);
            if (!row) continue;
            row->SetName("Achievement " + known.id);
            rows_.emplace_back(known.id, row);
        }
    }
    // The listener holds a Ref instead of a bare pointer and checks it before use, as the
    // platform's event can outlive this screen.
    const dt::Ref<AchievementsScreen> self(this);
    listener_ = dt::GamesService::onShowAchievements().AddListener([self] {
        if (AchievementsScreen* screen = self.get()) screen->Show();
    });
    Refresh();
}

void AchievementsScreen::OnDestroy() {
    dt::GamesService::onShowAchievements().RemoveListener(listener_);
    listener_ = 0;
}

void AchievementsScreen::Show() {
    // Refreshed before the panel appears, so unlocks made since the last showing are visible at
    // once.
    Refresh();
    if (dt::GameObject* p = panel.get()) p->SetActive(true);
}

void AchievementsScreen::Hide() {
    if (dt::GameObject* p = panel.get()) p->SetActive(false);
}

void AchievementsScreen::Refresh() {
    for (const auto& [id, rowRef] : rows_) {
        dt::GameObject* row = rowRef.get();
        if (!row) continue;
        const bool unlocked = dt::GamesService::IsUnlocked(id);
        // The template's children are found by these exact names; a row lacking one of them simply
        // leaves that state unshown.
        if (dt::Transform* on = row->transform()->Find("Unlocked")) on->gameObject()->SetActive(unlocked);
        if (dt::Transform* off = row->transform()->Find("Locked")) off->gameObject()->SetActive(!unlocked);
    }
}

// Reads the row's object, not the profile, so an unlock made after the last Refresh does not count
// yet. If an id is listed twice, the first row decides.
bool AchievementsScreen::ShowsUnlocked(std::string_view id) const {
    for (const auto& [rowId, rowRef] : rows_) {
        if (rowId != id) continue;
        const dt::GameObject* row = rowRef.get();
        const dt::Transform* on = row ? row->transform()->Find("Unlocked") : nullptr;
        return on && on->gameObject()->activeSelf();
    }
    return false;
}

}  // namespace drivetown
