#pragma once
// PlayerHolder: a service player with the game's reading of its properties,
// and the values the local player stages for publication.
//
//   "player_car"       text (string rule), default ""
//   "nickname"         text (string rule), default "Player", sanitized
//   "gp_id"            text (string rule), default ""; "signed_in" when the
//                      player is signed in to the games service, else absent
//                      (the account id itself never leaves the client)
//   "passed_distance"  32-bit float, finite and not negative, else 0
//   tuning_state_part0, 1, ...  slices of the tuning-state text (TuningState)
//   "spawn"            32-bit integer, published by the matchmaker
// String rule: a text of at most 256 characters, else the default.
//
// Getters read the wrapped player's current properties each time: the local
// player always, another player while the client is still in the room where
// it was wrapped (afterwards, the player as it was when wrapped). Setters
// stage values; Save publishes them all in one change, and clears slices
// left over from a longer earlier publication.
//
// Limits: main thread only. Player() is valid until the client's next Receive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/net/NetClient.h"

namespace drivetown {

class PlayerHolder {
public:
    static constexpr std::size_t MAX_STRING_LENGTH = 256;
    static constexpr std::string_view CAR_PROPERTY = "player_car";
    static constexpr std::string_view NICKNAME_PROPERTY = "nickname";
    static constexpr std::string_view GAMES_SERVICE_ID_PROPERTY = "gp_id";
    static constexpr std::string_view PASSED_DISTANCE_PROPERTY = "passed_distance";
    static constexpr std::string_view SPAWN_PROPERTY = "spawn";
    static constexpr std::string_view SIGNED_IN = "signed_in";

    // `player` may be nullptr (a holder of no player).
    static PlayerHolder With(const dt::NetPlayer* player, dt::NetClient& client = dt::NetClient::Shared());

    const dt::NetPlayer* Player() const;

    // --- staged values
    std::string carId;
    std::string nickname = "Blaster!";
    std::string tuningState;
    std::string gamesServiceId;  // empty: published as absent; else as SIGNED_IN
    float passedDistance = 0.0f;

    // --- current values of the wrapped player, and the setters that stage
    std::string Car() const;
    void SetCar(std::string value) { carId = std::move(value); }
    std::string Nickname() const;
    void SetNickname(std::string_view value);
    std::string GamesServiceID() const;
    void SetGamesServiceID(std::string value) { gamesServiceId = std::move(value); }
    float PassedDistance() const;
    void SetPassedDistance(float value) { passedDistance = value; }
    std::string TuningState() const { return GetTuningState(); }
    void SetTuningState(std::string value) { tuningState = std::move(value); }

    std::string GetStringProperty(std::string_view key, std::string_view defaultValue) const;
    // The joined slices (at most 129 of them and 32768 characters).
    std::string GetTuningState() const;
    // The staged tuning text as slices, each with its key.
    std::vector<std::pair<std::string, std::string>> SaveTuningState() const;
    // car, nickname (sanitized), SIGNED_IN for a games-service id (null when empty), passed
    // distance (0 unless finite and not negative), then the slices.
    dt::NetProperties GenerateProperties() const;
    // Publishes GenerateProperties() in one change, with a null for every
    // slice the player still carries beyond the new ones. For the local
    // player the sanitized nickname also becomes its name in the service
    // (the client sends the name with its next join or create).
    PlayerHolder& Save();

    // Nullptr when no player is wrapped or it lacks the key.
    const dt::NetValue* TryGetProperty(std::string_view key) const;

private:
    dt::Ref<dt::NetClient> client_;
    bool local_ = false;
    std::string roomName_;                  // where a remote player was wrapped
    std::optional<dt::NetPlayer> wrapped_;  // the player as it was when wrapped
};

}  // namespace drivetown
