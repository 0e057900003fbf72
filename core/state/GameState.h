#pragma once
// GameState: the few game-wide values kept in the preferences store.
//
//   DefaultCar    "player_car"                 text, a car id; empty when none
//   Nickname      "player_nickname"            text; "Player" when none. Kept
//                                              sanitized as a nickname: the setter
//                                              stores the clean text, and a read
//                                              that finds an unclean one rewrites it
//   CharityBonus  hashed key "charity_bonus"   float; 0 when none
//   CameraMode    hashed key "camera_mode"     text, a camera mode name; absent
//                                              until the car camera first stores one
//
// Values are read from the store on every call (no cache), so they always
// match what another component wrote. Limits: main thread only, as the store.
#include <optional>
#include <string>
#include <string_view>

namespace drivetown {

class GameState {
public:
    static std::string DefaultCar();
    static void SetDefaultCar(std::string_view carId);

    static std::string Nickname();
    static void SetNickname(std::string_view nickname);

    static float CharityBonus();
    static void SetCharityBonus(float bonus);

    // No value until one was stored; the car camera then keeps its own default.
    static std::optional<std::string> CameraMode();
    static void SetCameraMode(std::string_view mode);
};

}  // namespace drivetown
