#pragma once
// MatchmakerBehaviour: the base of every mission. It connects, joins or
// creates a room for a requested type, map and size, keeps that request
// across the service's connect and leave exchanges, and turns the service's
// callbacks into one hook, OnMatchmakerEvent.
//
// Flow of a request: Connect -> CONNECTED (a handler may call JoinRace) ->
// the pending request is joined at random -> ROOM_JOINED, or on no match
// CreateRace with the same request -> ROOM_JOINED or FAIL_TO_CREATE_ROOM. A
// JoinRace while in a room raises SWITCH_ROOM_STARTED and leaves; back on the
// master the stored request is joined. The request is cleared once a room is
// entered or a join or create has failed.
//
// "spawn": on entering a room the local player publishes the smallest index
// that no other player of the room holds (with everyone present holding
// 0..n-1 that is n, the number of other players). Two players who picked the
// same index while their entries crossed settle it by actor order: the later
// actor moves to the next free index when it sees the earlier one's choice.
//
// Subclasses that override one of the service's callbacks call the base
// first; one that overrides the two-argument hook brings the one-argument
// form back with `using MatchmakerBehaviour::OnMatchmakerEvent;`.
//
// Limits: main thread only; callbacks arrive from the client's Receive. The
// client sends one join at a time: a second JoinRace while one is in flight
// is not sent (the reply to the first decides).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "online/PlayerHolder.h"
#include "online/RoomType.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetworkBehaviour.h"

namespace drivetown {

// Nothing, the player concerned (valid during the call) or the disconnect cause.
using MatchmakerEventArg = std::variant<std::monostate, const dt::NetPlayer*, dt::DisconnectCause>;

class MatchmakerBehaviour : public dt::NetworkBehaviour {
public:
    // Speaks through the shared client, or through `client` when given.
    explicit MatchmakerBehaviour(dt::NetClient* client = nullptr) : dt::NetworkBehaviour(client) {}

    // The pending request; none while tempRoomType is UNDEFINED.
    RoomType tempRoomType = RoomType::UNDEFINED;
    std::string tempRoomMap = "map_undefined";
    std::uint8_t tempMaxPlayers = 0;

    // The local player of the shared client, kept for the life of the process.
    static PlayerHolder& CurrentPlayer();
    // A fresh CurrentPlayer. Only for tests.
    static void ResetForTests();

    // Connects with Matchmaker::Settings() and the application's version as
    // the game version; `version` is not used.
    void Connect(std::string_view version);
    void Disconnect();
    virtual void JoinFreeRide(std::string_view mapId);
    virtual void JoinRace(RoomType type, std::string_view mapId, std::uint8_t maxPlayers);
    virtual void CreateRace(RoomType type, std::string_view mapId, std::uint8_t maxPlayers);

    virtual void OnMatchmakerEvent(MatchmakerEventType e, const MatchmakerEventArg& arg);
    void OnMatchmakerEvent(MatchmakerEventType e) { OnMatchmakerEvent(e, std::monostate{}); }

    // --- the service's callbacks
    void OnMasterConnected() override;
    void OnRandomJoinFailed(dt::net::NetError code, const std::string& message) override;
    void OnCreateRoomFailed(dt::net::NetError code, const std::string& message) override;
    void OnRoomJoined() override;
    void OnRoomLeft() override;
    void OnConnectFailed(dt::DisconnectCause cause) override;
    void OnDisconnected(dt::DisconnectCause cause) override;
    void OnPlayerEntered(const dt::NetPlayer& player) override;
    void OnPlayerLeft(const dt::NetPlayer& player) override;
    void OnPlayerPropertiesChanged(const dt::NetPlayer& player, const dt::NetProperties& changes) override;

protected:
    bool HasPendingRequest() const { return tempRoomType != RoomType::UNDEFINED; }
    void StoreRequest(RoomType type, std::string_view mapId, std::uint8_t maxPlayers);
    void ClearRequest();

    // Smallest index no other player of the room holds.
    std::int32_t FreeSpawnIndex() const;
    // The index this player holds or is about to publish in the current room:
    // its published "spawn" when no other player holds it, else FreeSpawnIndex.
    std::int32_t SettledSpawnIndex() const;

private:
    void PublishSpawn(std::int32_t index);

    bool spawnPublished_ = false;  // in the current room
};

}  // namespace drivetown
