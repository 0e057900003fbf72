/*
 * Reads a network player's properties with type and range checks, and writes staged values back as
 * one change. With copies the player, notes how to find its live counterpart and fills the staged
 * fields through the getters. The getters reach the properties through TryGetProperty and Player,
 * which chooses between the live player and the copy. Save goes the other way, from staged fields
 * to properties; setters touch the staged fields alone, so a getter does not show a new value
 * before Save.
 */
#include "online/PlayerHolder.h"

#include <charconv>
#include <cmath>

#include "core/text/ChatSanitizer.h"
#include "platform/net/Protocol.h"
#include "tuning/TuningState.h"

namespace drivetown {

namespace {

// The slice number of a key "tuning_state_part<n>", if it is one.
std::optional<std::size_t> SliceIndex(std::string_view key) {
    const std::string prefix = std::string(drivetown::TuningState::PIECE_KEY_PREFIX) + "_part";
    if (!key.starts_with(prefix)) return std::nullopt;
    std::size_t index = 0;
    const char* last = key.data() + key.size();
    const auto [end, error] = std::from_chars(key.data() + prefix.size(), last, index);
    // A missing number, one too large for size_t or trailing characters fail the first two tests.
    // Rebuilding the key rejects other spellings: "tuning_state_part07" parses as 7, whose key is
    // "tuning_state_part7", so it is not taken for a slice.
    if (error != std::errc() || end != last || drivetown::TuningState::PieceKey(index) != key)
        return std::nullopt;
    return index;
}

}  // namespace

PlayerHolder PlayerHolder::With(const dt::NetPlayer* player, dt::NetClient& client) {
    PlayerHolder holder;
    holder.client_ = &client;
    if (player) {
        holder.wrapped_ = *player;
        holder.local_ = player->isLocal;
        // Only a remote player needs the room name; the local one is reached through the client
        // whatever the room.
        if (const dt::NetRoom* room = client.room(); room && !player->isLocal) holder.roomName_ = room->name;
    }
    // The getters go through Player, so the client, copy and room name must be set first. Starting
    // from current values means that a Save after one setter does not overwrite the other
    // properties with the field defaults.
    holder.carId = holder.Car();
    holder.nickname = holder.Nickname();
    holder.tuningState = holder.GetTuningState();
    holder.gamesServiceId = holder.GamesServiceID();
    holder.passedDistance = holder.PassedDistance();
    return holder;
}

const dt::NetPlayer* PlayerHolder::Player() const {
    if (!wrapped_) return nullptr;
    dt::NetClient* client = client_.get();
    if (client && local_) return &client->localPlayer();
    // An actor number identifies a player only within its room, so the room name is compared
    // before the lookup. A player who has left that room falls through to the copy.
    if (client && !roomName_.empty())
        if (const dt::NetRoom* room = client->room(); room && room->name == roomName_)
            if (const dt::NetPlayer* live = room->Player(wrapped_->actorNumber)) return live;
    // Points into this holder, so the pointer must not outlive it.
    return &*wrapped_;
}

const dt::NetValue* PlayerHolder::TryGetProperty(std::string_view key) const {
    const dt::NetPlayer* player = Player();
    if (!player) return nullptr;
    const auto it = player->properties.find(key);
    return it == player->properties.end() ? nullptr : &it->second;
}

std::string PlayerHolder::GetStringProperty(std::string_view key, std::string_view defaultValue) const {
    const dt::NetValue* value = TryGetProperty(key);
    const std::string* text = value ? value->Get<std::string>() : nullptr;
    if (!text) return std::string(defaultValue);
    const int length = dt::net::Utf8Length(*text);
    // A text that is too long is replaced as a whole, not cut: 256 characters pass and 257 give
    // the default. A negative length is handled the same way.
    if (length < 0 || static_cast<std::size_t>(length) > MAX_STRING_LENGTH) return std::string(defaultValue);
    return *text;
}

std::string PlayerHolder::Car() const {
    return GetStringProperty(CAR_PROPERTY, "");
}

std::string PlayerHolder::Nickname() const {
    return ChatSanitizer::SanitizeNickname(
        GetStringProperty(NICKNAME_PROPERTY, ChatSanitizer::DEFAULT_NICKNAME));
}

void PlayerHolder::SetNickname(std::string_view value) {
    nickname = ChatSanitizer::SanitizeNickname(value);
}

std::string PlayerHolder::GamesServiceID() const {
    return GetStringProperty(GAMES_SERVICE_ID_PROPERTY, "");
}

float PlayerHolder::PassedDistance() const {
    const dt::NetValue* value = TryGetProperty(PASSED_DISTANCE_PROPERTY);
    const float* distance = value ? value->Get<float>() : nullptr;
    return distance && std::isfinite(*distance) && *distance >= 0.0f ? *distance : 0.0f;
}

std::string PlayerHolder::GetTuningState() const {
    // The lambda answers for one index at a time; a slice that is absent or not text is reported
    // as nullopt.
    return drivetown::TuningState::JoinPieces([this](std::size_t index) -> std::optional<std::string> {
        const dt::NetValue* value = TryGetProperty(drivetown::TuningState::PieceKey(index));
        const std::string* text = value ? value->Get<std::string>() : nullptr;
        if (!text) return std::nullopt;
        return *text;
    });
}

std::vector<std::pair<std::string, std::string>> PlayerHolder::SaveTuningState() const {
    return drivetown::TuningState::SplitIntoPieces(tuningState);
}

dt::NetProperties PlayerHolder::GenerateProperties() const {
    dt::NetProperties properties;
    properties.emplace(CAR_PROPERTY, dt::NetValue(carId));
    // Sanitized here as well, because nickname is a public field and can be set without
    // SetNickname.
    properties.emplace(NICKNAME_PROPERTY, dt::NetValue(ChatSanitizer::SanitizeNickname(nickname)));
    // Other players learn only that this one is signed in, never the account behind it.
    properties.emplace(GAMES_SERVICE_ID_PROPERTY,
                       gamesServiceId.empty() ? dt::NetValue() : dt::NetValue(std::string(SIGNED_IN)));
    // A distance the readers would take as 0 must not make the service refuse the whole change.
    const bool usable = std::isfinite(passedDistance) && passedDistance >= 0.0f;
    properties.emplace(PASSED_DISTANCE_PROPERTY, dt::NetValue(usable ? passedDistance : 0.0f));
    // SaveTuningState returns a fresh vector that lives until the loop ends, so moving its strings
    // out leaves the staged text untouched.
    for (auto& [key, slice] : SaveTuningState())
        properties.emplace(std::move(key), dt::NetValue(std::move(slice)));
    return properties;
}

PlayerHolder& PlayerHolder::Save() {
    dt::NetClient* client = client_.get();
    const dt::NetPlayer* player = Player();
    // With no client or no wrapped player nothing is published, and the staged values stay as they
    // are.
    if (!client || !player) return *this;
    dt::NetProperties changes = GenerateProperties();
    // If the new text makes 2 slices and the player still carries parts 0 to 4, parts 2, 3 and 4
    // are added as nulls, while 0 and 1 are already in the changes with their new text.
    const std::size_t slices = SaveTuningState().size();
    // Slices of a longer earlier text would be joined after the new ones and
    // spoil the text for every reader: clear them.
    for (const auto& [key, value] : player->properties)
        if (const auto index = SliceIndex(key); index && *index >= slices)
            changes.emplace(key, dt::NetValue());
    // Sending waits until the loop above is done, since that loop walks the live player's own
    // property table.
    if (local_) {
        client->SetNickname(ChatSanitizer::SanitizeNickname(nickname));
        client->SetLocalPlayerProperties(changes);
    } else {
        client->SetPlayerProperties(player->actorNumber, changes);
    }
    return *this;
}

}  // namespace drivetown
