/*
 * Gives typed access to a room's type and map, whether or not the client is still in it. With
 * takes a snapshot, and the getters read through ServiceRoom, which prefers the client's live
 * room. The public fields are separate: they are filled once in With, edited by the setters and
 * sent only by Save.
 */
#include "online/RoomHolder.h"

#include "online/Matchmaker.h"
#include "platform/net/Protocol.h"

namespace drivetown {

RoomHolder RoomHolder::With(const dt::NetRoom* room, dt::NetClient& client) {
    RoomHolder holder;
    holder.client_ = &client;
    if (room) {
        // The room without its players' property tables: the holder never reads them.
        holder.wrapped_ = dt::NetRoom{room->name,       room->maxPlayers, room->isOpen,      room->isVisible,
                                      room->properties, room->lobbyKeys,  room->masterActor, {}};
        for (const auto& [actor, player] : room->players)
            holder.wrapped_->players.emplace(actor,
                                             dt::NetPlayer{actor, player.nickname, {}, player.isLocal});
    }
    // Must follow the setting of client_ and wrapped_, which the getters read. Starting from
    // current values lets a caller change one field and Save without losing the other.
    holder.type = holder.Type();
    holder.map = holder.Map();
    return holder;
}

const dt::NetRoom* RoomHolder::ServiceRoom() const {
    if (!wrapped_) return nullptr;
    // Matched by room name, so a client that has moved to another room does not lend that room's
    // properties to this holder.
    if (dt::NetClient* client = client_.get())
        if (const dt::NetRoom* live = client->room(); live && live->name == wrapped_->name) return live;
    // Points into this holder, so it must not be kept longer than the holder.
    return &*wrapped_;
}

RoomType RoomHolder::ReadRoomType(const dt::NetValue* value) {
    if (!value) return RoomType::UNDEFINED;
    // Either width passes the same range check: 6 gives GENERIC, 7 gives UNDEFINED.
    if (const auto* i = value->Get<std::int32_t>(); i && IsValidRoomType(*i))
        return static_cast<RoomType>(*i);
    if (const auto* b = value->Get<std::uint8_t>(); b && IsValidRoomType(*b))
        return static_cast<RoomType>(*b);
    return RoomType::UNDEFINED;
}

std::string RoomHolder::ReadMap(const dt::NetValue* value) {
    const std::string* text = value ? value->Get<std::string>() : nullptr;
    if (!text) return std::string(Matchmaker::MAP_PROPERTY_UNDEFINED);
    // The limit counts characters, not bytes: 256 two-byte letters fill 512 bytes and still pass.
    const int length = dt::net::Utf8Length(*text);
    if (length < 0 || static_cast<std::size_t>(length) > MAX_MAP_LENGTH)
        return std::string(Matchmaker::MAP_PROPERTY_UNDEFINED);
    return *text;
}

RoomType RoomHolder::Type() const {
    return ReadRoomType(TryGetProperty(Matchmaker::ROOM_TYPE_PROPERTY));
}

std::string RoomHolder::Map() const {
    return ReadMap(TryGetProperty(Matchmaker::ROOM_MAP_PROPERTY));
}

RoomHolder& RoomHolder::Save() {
    // Compares addresses, so a holder answering from its snapshot sends nothing. The last test is
    // needed because two null rooms would also compare equal.
    if (dt::NetClient* client = client_.get(); client && ServiceRoom() == client->room() && client->room())
        client->SetRoomProperties(Matchmaker::GenerateRoomProperties(type, map));
    return *this;
}

bool RoomHolder::Full() const {
    const dt::NetRoom* room = ServiceRoom();
    return room && room->maxPlayers == room->playerCount();
}

const dt::NetValue* RoomHolder::TryGetProperty(std::string_view key) const {
    const dt::NetRoom* room = ServiceRoom();
    if (!room) return nullptr;
    const auto it = room->properties.find(key);
    // Points into the room's own table; copy the value if it must outlast the room.
    return it == room->properties.end() ? nullptr : &it->second;
}

std::string RoomHolder::ToString() const {
    const dt::NetRoom* room = ServiceRoom();
    // The free ToString is qualified because the member of the same name hides it here.
    return "Room " + (room ? dt::net::QuoteForLog(room->name) : std::string("(none)")) + " type " +
           drivetown::ToString(Type()) + " map " + dt::net::QuoteForLog(Map());
}

}  // namespace drivetown
