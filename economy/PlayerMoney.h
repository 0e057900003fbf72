#pragma once
// PlayerMoney: the player's one account, one component per scene (users find
// it by a scene search). The money lives only in the preferences store, under
// the hashed key of "player_money", as the base64 text of the amount's four
// bytes (a little-endian two's-complement 32-bit integer): 500 is "9AEAAA==".
// Every read decodes the stored text; nothing else is authoritative.
//
// When enabled it normalises the stored text (a stored value is read and
// written back) and announces the amount (onMoneyUpdate). AddMoney changes the
// amount and announces the new amount and the change; GetMoney takes an amount
// only when the player has at least that much.
//
// Limits:
//   - The amount saturates at the 32-bit limits: adding past either end stops
//     at it (logged) instead of wrapping round.
//   - GetMoney refuses a negative amount (it would pay the player).
//   - A stored text that does not decode (not base64, or fewer than four
//     bytes) reads as defaultMoney with one error line; the damaged text is
//     kept under the money key + "_damaged" and the store is given the
//     default, so it is reported once and can still be looked at.
//   - Main thread only, as the store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class PlayerMoney : public dt::Component {
public:
    static constexpr std::string_view kMoneyName = "player_money";
    static constexpr std::string_view kDamagedSuffix = "_damaged";

    std::int32_t defaultMoney = 0;                // the amount when nothing is stored yet
    bool withSound = true;                        // play `source` when money changes with sound
    dt::Notification<std::string> onMoneyUpdate;  // the new amount in plain decimal
    dt::Notification<int> onMoneyChanged;         // the signed change
    bool logs = false;
    std::string mDefaultMoney;  // stored form of defaultMoney, computed when enabled
    std::string mMoney;         // stored form last read or written
    dt::Ref<dt::AudioSource> source;

    // The stored key: the hashed key of "player_money".
    static const std::string& MoneyKey();
    // Where a stored text that did not decode is kept.
    static std::string DamagedMoneyKey();
    // The stored form of an amount, and back: none for a text that is not
    // base64 or holds fewer than four bytes (further bytes are ignored).
    static std::string Encode(std::int32_t amount);
    static std::optional<std::int32_t> Decode(std::string_view text);

    // Read decodes the stored value (or defaultMoney); write stores it. Neither
    // raises events: use AddMoney.
    std::int32_t Money();
    void SetMoney(std::int32_t amount);

    void AddMoney(std::int32_t value) { AddMoney(value, true); }
    // Adds a signed amount, saturating at the 32-bit limits. A change of 0 (a
    // value of 0, or money already at the limit) raises nothing.
    void AddMoney(std::int32_t value, bool sound);
    // Takes `value` when the player has at least that much; false (nothing
    // changed) when not, and for a negative value.
    bool GetMoney(std::int32_t value);
    // Sets the money to 0, silently.
    void GetAll();

    void OnEnable() override;

private:
    // AddMoney in 64 bits: the money stops at the 32-bit limits, and the
    // events and the sound follow the change actually made.
    void AddChange(std::int64_t value, bool sound);
    void UpdateMoney(std::int32_t amount);
};

}  // namespace drivetown
