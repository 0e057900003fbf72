#pragma once
// MoneyPickupOnline: the online money-pickup contest. Once started it
// connects, joins or creates a TIME_TRIAL room for its mission id with as
// many places as it has spawn points, and waits until the room is full. The
// master then closes the room and sends "StartCountDown": every player gets a
// networked car at a spawn point of its own and counts 3, 2, 1, GO together;
// one second after GO the master sends "OnRaceStart" and everyone drives for
// the money items lying in the streets until the mission time runs out. Each
// player keeps the money of the items it took (CurrentReward), paid when the
// time is up.
//
// Taking an item: the local car drives into it (only the local player's own
// car takes items on this client; other players' cars do not), the item
// hides at once and the claim "OnItemPickedUp"(index) goes to everyone via
// the server. The server relays the room's calls to every player in one
// order, so every client sees the same first claim of an item: that claim
// wins, its sender is paid, and every later claim of the same item is
// ignored. Claims count only while playing, so every client counts the same
// ones (each received "OnRaceStart" before any claim made after it).
//
// Mended, compared with a plain reading of the contest:
//   - a claimed item index is checked against the items (logged and dropped
//     when out of range or not a whole number);
//   - "StartCountDown" and "OnRaceStart" are obeyed only from the room's
//     master, and only in the stage they belong to;
//   - one item pays one player: the first claim the server relays wins (see
//     above), so two cars arriving at once are never both paid;
//   - the play phase restarts the mission timer in full: the timer left from
//     the mission start is stopped through its handle first, and a timer that
//     ran out leaves no handle behind, so the next round's timer starts too;
//   - spawn points and the score list follow the players' actor numbers, the
//     same order on every client; each takes its spawn point from its place
//     among the full room's players, so no two cars share one;
//   - when the master leaves during the countdown, the new master sends
//     "OnRaceStart" to everyone at once, so nobody waits for a call that will
//     never come.
//
// Limits: main thread only. A claim that reaches a client after its own time
// ran out is not counted there (the clients' timers run apart by their
// latency); no item pays twice either way.
#include <cstdint>
#include <string>
#include <vector>

#include "economy/WorldPickup.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/net/NetworkView.h"
#include "vehicle/player/CarManager.h"
#include "vehicle/player/EnterExitCar.h"
#include "vehicle/player/PlayerBehaviour.h"

namespace drivetown {

// A money pickup of the contest: its own effect pays nothing (the contest
// counts the money), and on this client only the car it is told to take
// items with (the local player's networked car) takes it.
class MoneyPickupOnlineItem : public MoneyPickup {
public:
    dt::Ref<dt::GameObject> taker;

    void OnTriggerEnter(dt::Collider& other) override;

protected:
    void OnPickup() override {}
};

class MoneyPickupOnline : public TimedMission {
public:
    using TimedMission::TimedMission;

    // One player's standing in the contest.
    struct Score {
        std::int32_t actor = 0;
        std::string nickname;
        std::int32_t money = 0;
        bool local = false;
    };

    std::string disconnectedTitleId = "online_disconnected_title";
    std::string disconnectedMessageId = "online_disconnected_message";
    // The items below the mission, inactive ones included, in scene order.
    std::vector<dt::Ref<WorldPickupItem>> items;
    // One point per player; their count is the room size.
    std::vector<dt::Ref<dt::GameObject>> spawn;
    dt::Ref<dt::AudioSource> audio;
    dt::Ref<EnterExitCar> playerCar;
    CarManager::Car racePlayerCar;
    // The car the player had before the contest, given back at its end.
    CarManager::Car originalPlayerCar;
    dt::Ref<PlayerBehaviour> playerBahviour;
    int playerSpawnPosition = 0;

    std::int32_t CurrentReward() const { return currentReward_; }
    std::int32_t MaxReward() const { return maxReward_; }
    // The actor whose claim of item `index` won this round (0: none yet).
    std::int32_t ItemOwner(int index) const;
    // The players of the room by actor number with the money each has taken.
    std::vector<Score> Scores() const;
    // Changes whenever what Scores() returns may have changed.
    std::uint64_t ScoresVersion() const { return scoresVersion_; }
    // The mission's scene view, through which its calls go.
    dt::NetworkView* view() const { return view_.get(); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFixedStep() override;

    virtual void StartCountDown();
    virtual void OnRaceStart();
    // The local car took `item`: claims it for everyone.
    void OnItemPickedUp(WorldPickupItem* item);
    // A claim of item `index` by `actor`, in the order the server relayed it.
    void OnItemPickedUp(int index, std::int32_t actor);

    void OnMissionStageChanged(Stage stage) override;
    void OnMissionStart() override;
    void OnMissionEnd(bool success) override;
    void OnReward() override;
    void OnMissionReset() override;
    void OnMissionDisable() override {}
    using MatchmakerBehaviour::OnMatchmakerEvent;
    void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg) override;
    void OnMasterSwitched(const dt::NetPlayer& newMaster) override;
    void OnPlayerLeft(const dt::NetPlayer& player) override;
    void OnPlayerEntered(const dt::NetPlayer& player) override;
    void OnPlayerPropertiesChanged(const dt::NetPlayer& player, const dt::NetProperties& changes) override;
    void OnRoomJoined() override;

protected:
    virtual void CreateNetworkPlayer();
    virtual void DestroyNetworkPlayer();
    virtual void OnCountdownUpdate(int timer);
    dt::Routine CountdownRoutine();

private:
    void SendToAll(const char* call);
    bool FromMaster(const dt::NetMessageInfo& info, const char* call) const;
    void ReceiveClaim(std::int32_t index, const dt::NetMessageInfo& info);
    int SpawnPositionByActor() const;
    void SetPlayerControls(bool enabled);
    void Disconnected();
    void OnRestart();
    void OnSceneSwitch(int scene);
    void OnItem(WorldPickupItem* item);

    dt::Ref<dt::NetworkView> view_;
    dt::RoutineHandle countdown_;
    bool countdownEnded_ = false;
    std::int32_t currentReward_ = 0;
    std::int32_t maxReward_ = 0;
    // Per item: the actor whose claim won (0 none).
    std::vector<std::int32_t> owners_;
    // Money taken this round, by actor.
    std::vector<std::pair<std::int32_t, std::int32_t>> taken_;
    std::uint64_t scoresVersion_ = 0;
};

}  // namespace drivetown
