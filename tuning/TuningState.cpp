#include "tuning/TuningState.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/prefs/HashedKey.h"
#include "core/text/ChatSanitizer.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

// Member order as inserted, and floats written as floats (shortest digits
// that read back to the same float, not the digits of its double widening).
using JsonWriter = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, float>;

// A member the text has but cannot give: the whole text is refused.
struct BadMember : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void ReadInt(const nlohmann::json& object, const char* name, std::int32_t& field) {
    const auto it = object.find(name);
    if (it == object.end()) return;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw BadMember(std::string(name) + " is beyond 32 bits");
        field = static_cast<std::int32_t>(v);
        return;
    }
    if (!it->is_number_integer()) throw BadMember(std::string(name) + " is not an integer");
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw BadMember(std::string(name) + " is beyond 32 bits");
    field = static_cast<std::int32_t>(v);
}

void ReadFloat(const nlohmann::json& object, const char* name, float& field) {
    const auto it = object.find(name);
    if (it == object.end()) return;
    if (!it->is_number()) throw BadMember(std::string(name) + " is not a number");
    const auto v = static_cast<float>(it->get<double>());
    if (!std::isfinite(v)) throw BadMember(std::string(name) + " is not a finite float");
    field = v;
}

void ReadText(const nlohmann::json& object, const char* name, std::string& field) {
    const auto it = object.find(name);
    if (it == object.end()) return;
    if (!it->is_string()) throw BadMember(std::string(name) + " is not a string");
    field = it->get<std::string>();
}

}  // namespace

TuningState TuningState::Create(std::string_view text) {
    const auto refuse = [](const std::string& why) {
        dt::Log::Warning("Tuning state text refused (" + why + "); using the default state");
        return TuningState();
    };
    // The parser reports failures by a discarded value, and its own checks
    // of the text (invalid UTF-8 included) do not throw with exceptions off.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return refuse("not JSON");
    if (!json.is_object()) return refuse("not a JSON object");
    TuningState state;
    try {
        ReadInt(json, "ChasisColor", state.ChassisColor);
        ReadInt(json, "Wheel", state.Wheel);
        ReadInt(json, "WheelColor", state.WheelColor);
        ReadInt(json, "EngineTear", state.EngineTear);
        ReadInt(json, "SuspensionTear", state.SuspensionTear);
        ReadInt(json, "BrakesTear", state.BrakesTear);
        ReadInt(json, "NitroTear", state.NitroTear);
        ReadFloat(json, "ClirrensFront", state.ClearanceFront);
        ReadFloat(json, "ClirrensRear", state.ClearanceRear);
        ReadFloat(json, "GlassTint", state.GlassTint);
        ReadText(json, "Number", state.Number);
        ReadFloat(json, "WheelCamber", state.WheelCamber);
        ReadInt(json, "Spoiler", state.Spoiler);
        ReadInt(json, "Hood", state.Hood);
        ReadInt(json, "Door", state.Door);
    } catch (const BadMember& bad) {
        return refuse(bad.what());
    }
    state.Number = CleanNumber(state.Number);
    return state;
}

std::string TuningState::CleanNumber(std::string_view number) {
    return ChatSanitizer::SanitizeText(number, NUMBER_MAX_LENGTH);
}

namespace {

// A float that is not finite would be written as null, which reading refuses
// as a whole: one bad value would turn the stored state, purchases and all,
// back into the default. The field's default is written instead.
float Writable(float value, float fallback, const char* name) {
    if (std::isfinite(value)) return value;
    dt::Log::Warning(std::string("Tuning state: ") + name +
                     " is not a finite number; its default is written");
    return fallback;
}

}  // namespace

std::string TuningState::Serialize() const {
    const TuningState defaults;
    // The plate is cleaned here as well as on reading: an uncut plate would
    // make the stored and published text as long as the plate.
    const std::string number = CleanNumber(Number);
    JsonWriter json = JsonWriter::object();
    json["ChasisColor"] = ChassisColor;
    json["Wheel"] = Wheel;
    json["WheelColor"] = WheelColor;
    json["EngineTear"] = EngineTear;
    json["SuspensionTear"] = SuspensionTear;
    json["BrakesTear"] = BrakesTear;
    json["NitroTear"] = NitroTear;
    json["ClirrensFront"] = Writable(ClearanceFront, defaults.ClearanceFront, "ClirrensFront");
    json["ClirrensRear"] = Writable(ClearanceRear, defaults.ClearanceRear, "ClirrensRear");
    json["GlassTint"] = Writable(GlassTint, defaults.GlassTint, "GlassTint");
    json["Number"] = number;
    json["WheelCamber"] = Writable(WheelCamber, defaults.WheelCamber, "WheelCamber");
    json["Spoiler"] = Spoiler;
    json["Hood"] = Hood;
    json["Door"] = Door;
    // Invalid UTF-8 cannot remain after cleaning; replacing keeps the writer from throwing regardless.
    return json.dump(-1, ' ', true, JsonWriter::error_handler_t::replace);
}

std::string TuningState::StorageKey(std::string_view carId) {
    return HashedKey(carId);
}

bool TuningState::IsStored(std::string_view carId) {
    return !carId.empty() && dt::Prefs::HasKey(StorageKey(carId));
}

TuningState TuningState::Stored(std::string_view carId) {
    if (!IsStored(carId)) return TuningState();
    return Create(dt::Prefs::GetString(StorageKey(carId)));
}

void TuningState::Store(std::string_view carId) const {
    if (carId.empty()) return;
    dt::Prefs::SetString(StorageKey(carId), Serialize());
}

std::string TuningState::PieceKey(std::size_t index) {
    return std::string(PIECE_KEY_PREFIX) + "_part" + std::to_string(index);
}

std::vector<std::pair<std::string, std::string>> TuningState::SplitIntoPieces(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pieces;
    for (std::size_t start = 0, index = 0; start < text.size(); start += PIECE_LENGTH, ++index)
        pieces.emplace_back(PieceKey(index), std::string(text.substr(start, PIECE_LENGTH)));
    return pieces;
}

std::string TuningState::JoinPieces(const std::function<std::optional<std::string>(std::size_t)>& piece) {
    std::string text;
    for (std::size_t index = 0; index < MAX_PIECES && text.size() < MAX_JOINED_LENGTH; ++index) {
        const std::optional<std::string> next = piece(index);
        if (!next) break;
        text.append(*next, 0, MAX_JOINED_LENGTH - text.size());
    }
    return text;
}

}  // namespace drivetown
