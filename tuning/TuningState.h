#pragma once
// TuningState: the chosen tuning of one car, and its text form.
//
// Text form: a compact JSON object with one member per field below, named as
// the field, in this order, no white space; integers as JSON integers, floats
// as the shortest JSON number that reads back to the same float, `Number` as
// a JSON string. The writer escapes every character beyond ASCII, so the text
// is plain ASCII and its length in characters is its length in bytes.
//
// Reading (Create) never fails: members missing from the text keep their
// defaults, unknown members are ignored, and a text that is not a JSON object,
// has a member of the wrong type, an integer beyond 32 bits or a number that
// is not a finite float gives the default state (with a warning in the log).
// `Number` comes from other players too: it is cleaned like a chat text
// (markup and control characters dropped) and cut to NUMBER_MAX_LENGTH, on
// reading and on writing alike.
//
// Network form: the text in pieces of PIECE_LENGTH characters, published as
// the player properties "tuning_state_part0", "tuning_state_part1", ...
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drivetown {

class TuningState {
public:
    static constexpr std::size_t NUMBER_MAX_LENGTH = 16;
    static constexpr std::size_t PIECE_LENGTH = 255;
    static constexpr std::size_t MAX_PIECES = 129;
    static constexpr std::size_t MAX_JOINED_LENGTH = 32768;
    static constexpr std::string_view PIECE_KEY_PREFIX = "tuning_state";

    std::int32_t ChassisColor = 0;
    std::int32_t Wheel = 0;
    std::int32_t WheelColor = 0;
    std::int32_t EngineTear = 0;
    std::int32_t SuspensionTear = 0;
    std::int32_t BrakesTear = 0;
    std::int32_t NitroTear = 0;
    float ClearanceFront = 0.35f;
    float ClearanceRear = 0.35f;
    float GlassTint = 0.5f;
    std::string Number = "PLAYER";
    float WheelCamber = 0.0f;
    std::int32_t Spoiler = 0;
    std::int32_t Hood = 0;
    std::int32_t Door = 0;

    static TuningState Create(std::string_view text);
    // Writes the cleaned, capped plate (CleanNumber) and, for a float that is
    // not finite, the field's default (with a warning), so the text always
    // reads back.
    std::string Serialize() const;
    // A plate as it may be shown, stored and sent: cleaned like a chat text and
    // cut to NUMBER_MAX_LENGTH characters.
    static std::string CleanNumber(std::string_view number);
    TuningState Clone() const { return Create(Serialize()); }
    std::string ToString() const { return Serialize(); }

    bool operator==(const TuningState&) const = default;

    // --- storage: a car's state is its text under the hashed key of the car's
    //     id itself (no prefix or suffix).
    static std::string StorageKey(std::string_view carId);
    // The stored state of a car; the default when none is stored or the id is empty.
    static TuningState Stored(std::string_view carId);
    static bool IsStored(std::string_view carId);
    // Stores this state's text for the car (nothing for an empty id).
    void Store(std::string_view carId) const;

    // --- network form
    // "tuning_state_part{index}".
    static std::string PieceKey(std::size_t index);
    // The text cut into consecutive pieces of PIECE_LENGTH (the last holds the
    // rest; an empty text gives none), each with its key.
    static std::vector<std::pair<std::string, std::string>> SplitIntoPieces(std::string_view text);
    // Joins pieces 0, 1, 2, ... as `piece(index)` gives them, stopping at the
    // first missing one (nullopt), after MAX_PIECES, or at MAX_JOINED_LENGTH
    // bytes (a piece that would pass it is cut to fit).
    static std::string JoinPieces(const std::function<std::optional<std::string>(std::size_t index)>& piece);
};

}  // namespace drivetown
