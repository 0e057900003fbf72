#pragma once
// PlayerCar: the player and the current car, for every part of the game that
// needs them (overlays, cameras, the fuel gauge, drowning, later missions,
// police, races, maps, online modes). It holds weak references to the walking
// player's object, the current car's object, that car's VehicleController and
// NetworkView, and whether the player sits in that car.
//
// Who writes: only the game controller (the player's object; the car and the
// in-car flag after every enter or leave request it carries out; Announce at
// its start) and the car manager (the car it spawns as the current car).
// Everyone else reads.
//
// onChanged is raised after every change of the current car or of the in-car
// flag (once per write, after both are stored), and once by Announce, which the
// game controller calls when the scene starts so that every listener shows the
// starting state. Listeners read the new state from the getters. A component
// that must follow the state while its own object is inactive subscribes on
// creation and unsubscribes when destroyed.
//
// Limits: main thread only. The references are weak: a destroyed car reads as
// none without a notification. Raising while a listener writes again raises
// again from inside that listener (the write comes first). The state is process
// wide and outlives scenes; a new game scene writes it again on creation and
// start. ResetForTests forgets the state and every listener.
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/net/NetworkView.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

class PlayerCar {
public:
    // The walking player's object, or nullptr.
    static dt::GameObject* Player() { return player_.get(); }
    // The current car's object, or nullptr (none spawned, or destroyed).
    static dt::GameObject* Car() { return car_.get(); }
    // The current car's vehicle controller and network view (on the car's
    // object), or nullptr.
    static dt::VehicleController* Controller() { return controller_.get(); }
    static dt::NetworkView* NetworkView() { return networkView_.get(); }
    // Whether the player sits in the current car.
    static bool InCar() { return inCar_ && car_.get() != nullptr; }

    static inline dt::Notification<> onChanged;
    // Calls component->*Method on every raise of onChanged while the component
    // exists (a weak reference: a deleted component is skipped). Pair with
    // Unfollow, e.g. Follow in OnCreate and Unfollow in OnDestroy.
    template <auto Method, class T>
    static dt::Notification<>::ListenerId Follow(T* component) {
        const dt::Ref<T> ref(component);
        return onChanged.AddListener([ref] {
            if (T* target = ref.get()) (target->*Method)();
        });
    }
    static void Unfollow(dt::Notification<>::ListenerId id) { onChanged.RemoveListener(id); }

    // Writers (see above).
    static void SetPlayer(dt::GameObject* player) { player_ = player; }
    // The car manager's spawned car; the in-car flag stays. Writing the same
    // car again looks its controller and network view up again, unannounced.
    static void SetCar(dt::GameObject* car);
    // The game controller's state after a request.
    static void Set(dt::GameObject* car, bool inCar);
    // Raises onChanged without a change.
    static void Announce() { onChanged.Invoke(); }

    static void ResetForTests();

private:
    static void Store(dt::GameObject* car);

    static inline dt::Ref<dt::GameObject> player_;
    static inline dt::Ref<dt::GameObject> car_;
    static inline dt::Ref<dt::VehicleController> controller_;
    static inline dt::Ref<dt::NetworkView> networkView_;
    static inline bool inCar_ = false;
};

}  // namespace drivetown
