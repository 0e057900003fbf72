#pragma once
// The people in a race: BaseRacer is what the leaderboard rows show of a car's
// driver (name, picture, whether they are still connected). PlayerRacer is
// the local player under their stored nickname; AIRacer an opponent under one
// of RANDOM_NAMES. The online race adds its remote racers.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Random.h"
#include "platform/ui/Sprite.h"

namespace drivetown {

class BaseRacer {
public:
    virtual ~BaseRacer() = default;
    virtual std::string GetName() const = 0;
    // None when the racer has no picture (the panel shows its placeholder).
    virtual const dt::Sprite* GetAvatar() const = 0;
    virtual bool IsConnected() const = 0;
    virtual void SetConnected(bool) {}
};

class PlayerRacer : public BaseRacer {
public:
    // The stored nickname; the picture of the signed-in games-service user, if any.
    explicit PlayerRacer(std::optional<dt::Sprite> avatar = std::nullopt);
    std::string nickname;
    std::optional<dt::Sprite> avatar;

    std::string GetName() const override { return nickname; }
    const dt::Sprite* GetAvatar() const override { return avatar ? &*avatar : nullptr; }
    bool IsConnected() const override { return true; }
};

class AIRacer : public BaseRacer {
public:
    // "Rick" twice, as the names are drawn uniformly.
    static constexpr std::array<std::string_view, 10> RANDOM_NAMES = {
        "Ben", "Monika", "Alex", "Poul", "Rick", "Marlin", "Rick", "Richard", "Liza", "George"};

    explicit AIRacer(dt::Random& random);
    std::string nickname;

    std::string GetName() const override { return nickname; }
    const dt::Sprite* GetAvatar() const override { return nullptr; }
    bool IsConnected() const override { return true; }
};

}  // namespace drivetown
