/*
 * Keeps the player's money as encoded text in the preferences store and announces changes to it.
 * Additions and withdrawals meet in AddChange, which reads the stored amount, clamps the sum in 64
 * bits, writes it back and only then raises the events and plays the sound. SetMoney writes
 * without any event. Because reads go back to the store, the cached mMoney text is only a copy and
 * never decides the amount.
 */
#include "economy/PlayerMoney.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/prefs/HashedKey.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/Base64.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

namespace {

// The limits are held in 64 bits so that ToInt32 compares before it narrows; narrowing first would
// lose the overflow it has to catch.
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::int32_t ToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

}  // namespace

const std::string& PlayerMoney::MoneyKey() {
    static const std::string key = HashedKey(kMoneyName);
    return key;
}

std::string PlayerMoney::DamagedMoneyKey() {
    return MoneyKey() + std::string(kDamagedSuffix);
}

std::string PlayerMoney::Encode(std::int32_t amount) {
    // The unsigned copy makes the shifts work on plain bits, for negative amounts too. 500 is
    // 0x1F4 and gives the bytes F4 01 00 00; -1 gives four FF bytes.
    const auto bits = static_cast<std::uint32_t>(amount);
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return dt::Base64Encode(bytes);
}

std::optional<std::int32_t> PlayerMoney::Decode(std::string_view text) {
    const std::optional<std::vector<std::uint8_t>> bytes = dt::Base64Decode(text);
    if (!bytes || bytes->size() < 4) return std::nullopt;
    // Each byte is widened to 32 unsigned bits before its shift; otherwise it would be promoted to
    // a signed int and a top byte of 0x80 or more would run into the sign bit.
    const std::uint32_t bits = std::uint32_t{(*bytes)[0]} | std::uint32_t{(*bytes)[1]} << 8 |
                               std::uint32_t{(*bytes)[2]} << 16 | std::uint32_t{(*bytes)[3]} << 24;
    return static_cast<std::int32_t>(bits);
}

std::int32_t PlayerMoney::Money() {
    const std::string& key = MoneyKey();
    if (!dt::Prefs::HasKey(key)) {
        // Nothing is written to the store here, so a changed defaultMoney still counts until the
        // first SetMoney.
        mMoney = Encode(defaultMoney);
        return defaultMoney;
    }
    std::string stored = dt::Prefs::GetString(key);
    if (const std::optional<std::int32_t> amount = Decode(stored)) {
        mMoney = std::move(stored);
        return *amount;
    }
    // Keep the damaged text where it can be looked at, then give the store the
    // default so that the next read does not report it again.
    const std::string damagedKey = DamagedMoneyKey();
    dt::Log::Error("The stored money " + dt::Log::Quote(stored) + " does not decode; it is kept under " +
                   damagedKey + " and the money is set to " + std::to_string(defaultMoney));
    dt::Prefs::SetString(damagedKey, stored);
    SetMoney(defaultMoney);
    return defaultMoney;
}

void PlayerMoney::SetMoney(std::int32_t amount) {
    mMoney = Encode(amount);
    dt::Prefs::SetString(MoneyKey(), mMoney);
}

void PlayerMoney::AddMoney(std::int32_t value, bool sound) {
    AddChange(value, sound);
}

void PlayerMoney::AddChange(std::int64_t value, bool sound) {
    if (logs) dt::Log::Info("Add money " + std::to_string(value));
    if (value == 0) return;
    const std::int32_t before = Money();
    const std::int64_t wanted = std::int64_t{before} + value;
    // With 2147483000 stored and 1000 added, the sum 2147484000 stops at 2147483647, and listeners
    // are told of a change of 647, not 1000.
    const std::int32_t after = ToInt32(wanted);
    if (after != wanted)
        dt::Log::Warning("Money " + std::to_string(before) + " + " + std::to_string(value) +
                         " is past the 32-bit limit; it stops at " + std::to_string(after));
    if (after == before) return;
    // Stored before the events, so a listener that calls Money() already reads the new amount.
    SetMoney(after);
    UpdateMoney(after);
    // Only GetAll from the lowest amount makes a change of 2^31, reported as the largest int.
    onMoneyChanged.Invoke(ToInt32(std::int64_t{after} - before));
    if (sound && withSound && source) source->Play();
}

bool PlayerMoney::GetMoney(std::int32_t value) {
    if (logs) dt::Log::Info("Try to get money " + std::to_string(value));
    if (value < 0) {
        dt::Log::Warning("Refused to take a negative amount of money (" + std::to_string(value) + ")");
        return false;
    }
    if (Money() < value) return false;
    // The negation cannot overflow, since negative values were refused above. A value of 0 gets
    // this far when the money is not negative, and returns true without an event.
    AddMoney(-value, true);
    return true;
}

void PlayerMoney::GetAll() {
    // In 64 bits: the lowest amount has no 32-bit negation.
    AddChange(-std::int64_t{Money()}, false);
}

void PlayerMoney::OnEnable() {
    mDefaultMoney = Encode(defaultMoney);
    if (!source) source = gameObject()->GetComponent<dt::AudioSource>();
    if (!source && withSound) {
        dt::AudioSource* added = gameObject()->AddComponent<dt::AudioSource>();
        added->playOnCreation = false;
        source = added;
    }
    if (dt::Prefs::HasKey(MoneyKey())) {
        // Money() also replaces a damaged text with the default, and the write back trims a text
        // of more than four bytes to the four that count.
        SetMoney(Money());
    } else {
        mMoney = mDefaultMoney;
    }
    UpdateMoney(Money());
}

void PlayerMoney::UpdateMoney(std::int32_t amount) {
    if (logs) dt::Log::Info("Update money " + std::to_string(amount));
    onMoneyUpdate.Invoke(std::to_string(amount));
}

}  // namespace drivetown
