#pragma once
// NetworkObject: a part of a networked car (or of the scene) shown only for
// its owner, only for the others, only online or only offline.
//
//   type             on creation of the component          after the car's network creation
//   LocalOnly        shown only when not connected          unchanged
//   NetworkOnly      shown only when connected              unchanged
//   NetworkLocal     connected, with the own view above     shown exactly when the creator is local
//   NetworkOpponent  connected, with another's view above   shown exactly when the creator is another
//   NetworkSwap      not connected, or another's view above unchanged
//   OnlySelf         not connected, or the own view above   unchanged
// "Connected" is the view's client (the shared client without a view).
//
// Limits: main thread only; the rule runs when called, not every frame.
#include <cstdint>

#include "platform/engine/Component.h"

namespace drivetown {

class NetworkObject : public dt::Component {
public:
    enum class ObjectType : std::int32_t {
        LocalOnly = 0,
        NetworkOnly = 1,
        NetworkLocal = 2,
        NetworkOpponent = 3,
        NetworkSwap = 4,
        OnlySelf = 5
    };
    ObjectType type = ObjectType::LocalOnly;

    void OnCreate() override;
    // The rule after the network made the car, `creatorIsLocal` as it says.
    void OnNetworkCreated(bool creatorIsLocal);
    // Whether the creation rule shows the object now.
    bool ShownOnCreation() const;
};

}  // namespace drivetown
