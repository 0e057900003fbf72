#pragma once
// GlobalEvents: the process-wide event bus through which components that must
// not know each other meet. Nineteen fixed events, each a static listener list;
// raising calls the listeners synchronously in subscription order.
//
// Rules every event follows:
//   - Subscribe appends; the same listener may be subscribed more than once and
//     then runs once per registration.
//   - Unsubscribe removes the last equal registration; an absent one is ignored.
//   - A raise walks the list as it was when the raise began: changes made by
//     listeners during the raise take effect from the next raise on.
//   - An exception from a listener stops the raise and reaches the raiser.
//   - The bus checks no arguments; null pointers reach the listeners as they are.
//
// Limits: main thread only (no locks). Raising costs one indirect call per
// listener (straight into a bound member's thunk) and a depth count, nothing
// else: outside a raise the list changes in place; during one, each change
// copies the list and keeps the walked one aside until the outermost raise
// ends. A listener holds a raw pointer to its target: components unsubscribe
// when they are disabled, so no listener outlives its target.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace drivetown {

class EnterExitCar;
class MusicPlayer;
class Mission;
class CarState;
class WorldPickupItem;
class PlayerHolder;

}  // namespace drivetown

namespace dt {
class VehicleController;
class GameObject;
}  // namespace dt

namespace drivetown {

class GlobalEvents {
public:
    // How an argument is passed to listeners: scalars and pointers by value,
    // everything else (texts) by const reference.
    template <class T>
    using Param = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

    // A listener: a target object and an operation. Two listeners are equal
    // when both the target and the operation are the same, so a component
    // unsubscribes with the same expression it subscribed with.
    template <class... Args>
    class GlobalDelegate {
    public:
        // Binds member function `Method` of `target`, e.g.
        //   GlobalDelegate<bool, EnterExitCar*>::Bind<&GameController::OnPlayerInCarStateChanged>(this)
        template <auto Method, class T>
        static GlobalDelegate Bind(T* target) {
            static_assert(std::is_invocable_v<decltype(Method), T*, Param<Args>...>,
                          "the method does not take this event's arguments");
            GlobalDelegate d;
            d.target_ = IdentityOf(target);
            d.operation_ = &kOperationTag<Method>;
            d.object_ = const_cast<void*>(static_cast<const void*>(target));
            d.invoke_ = [](void* object, Param<Args>... args) {
                std::invoke(Method, static_cast<T*>(object), args...);
            };
            return d;
        }

        // A free callable identified by `key` alone (no target object); an
        // equal key makes an equal listener whatever the callable.
        static GlobalDelegate Callable(const void* key, std::function<void(Param<Args>...)> fn) {
            GlobalDelegate d;
            d.operation_ = key;
            d.callable_ = std::make_shared<std::function<void(Param<Args>...)>>(std::move(fn));
            d.object_ = d.callable_.get();
            d.invoke_ = [](void* object, Param<Args>... args) {
                (*static_cast<const std::function<void(Param<Args>...)>*>(object))(args...);
            };
            return d;
        }

        void operator()(Param<Args>... args) const { invoke_(object_, args...); }

        friend bool operator==(const GlobalDelegate& a, const GlobalDelegate& b) {
            return a.target_ == b.target_ && a.operation_ == b.operation_;
        }

    private:
        GlobalDelegate() = default;

        // One distinct address per member function: the operation's identity.
        template <auto Method>
        static constexpr char kOperationTag = 0;

        // The complete object's address, so that a target bound through a base
        // class pointer compares equal to the same target bound directly.
        template <class T>
        static const void* IdentityOf(T* target) {
            if constexpr (std::is_polymorphic_v<T>) {
                return dynamic_cast<const void*>(target);
            } else {
                return static_cast<const void*>(target);
            }
        }

        // The raise reads only the first two: one indirect call with the
        // object, straight into the bound member (or the callable's call).
        void (*invoke_)(void*, Param<Args>...) = nullptr;
        void* object_ = nullptr;  // the target, or the callable below
        const void* target_ = nullptr;
        const void* operation_ = nullptr;
        std::shared_ptr<std::function<void(Param<Args>...)>> callable_;
    };

    // One event's listener list. Without listeners there is no list at all.
    template <class... Args>
    class Event {
    public:
        using Listener = GlobalDelegate<Args...>;

        constexpr Event() : raising_(0) {}
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

        void Subscribe(const Listener& listener) {
            Detach();
            list_.push_back(listener);
        }

        void Unsubscribe(const Listener& listener) {
            for (std::size_t i = list_.size(); i-- > 0;) {
                if (!(list_[i] == listener)) continue;
                Detach();
                list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }

        // Walks the elements the list had when the raise began: a change
        // during the walk moves them aside first (see Detach).
        void Raise(Param<Args>... args) const {
            if (list_.empty()) return;
            const Listener* it = list_.data();
            const Listener* const end = it + list_.size();
            const Depth depth(*this);
            for (; it != end; ++it) (*it)(args...);
        }

        bool HasListeners() const { return !list_.empty(); }
        std::size_t ListenerCount() const { return list_.size(); }
        // Forgets every listener; only for resets between tests.
        void Clear() {
            Detach();
            list_.clear();
        }

    private:
        using List = std::vector<Listener>;

        // Counts nested raises; the outermost one's end frees the lists set aside.
        struct Depth {
            explicit Depth(const Event& e) : event(e) { ++event.raising_; }
            ~Depth() {
                if (--event.raising_ == 0 && !event.walked_.empty()) event.ReleaseWalked();
            }
            Depth(const Depth&) = delete;
            Depth& operator=(const Depth&) = delete;
            const Event& event;
        };

        // During a raise, the walked elements must not move: the list is
        // moved aside (its buffer, and so the walk, stays where it is) and
        // the change goes to a copy. Each change during a raise copies, so
        // that the raise itself keeps no note of what it walks.
        void Detach() {
            if (raising_ == 0) return;
            List copy = list_;
            walked_.push_back(std::move(list_));
            list_ = std::move(copy);
        }

        [[gnu::noinline]] void ReleaseWalked() const { walked_.clear(); }

        List list_;
        mutable int raising_;
        mutable std::vector<List> walked_;
    };

    // --- the events, in their fixed order
    // A request: put the player into `car` (true) or take them out (false).
    static inline Event<bool, EnterExitCar*> onPlayerInCarStateChanged;
    static inline Event<dt::VehicleController*> onCarHorn;
    static inline Event<MusicPlayer*, bool> onCarMusic;
    static inline Event<int> onQualityLevelChanged;
    static inline Event<bool> onInteractiveUIVisible;
    // A request: reload the active scene.
    static inline Event<> onRestartPressed;
    // A request: load the scene with this build index.
    static inline Event<int> onIntentToSwitchScene;
    static inline Event<Mission*> onMissionStart;
    static inline Event<Mission*, bool> onMissionEnd;
    static inline Event<dt::GameObject*, dt::GameObject*> onCivilianDead;
    static inline Event<dt::GameObject*, dt::GameObject*> onTrafficCarDestroyed;
    static inline Event<> onWatchedRefuelReward;
    static inline Event<> onRefuelCarInGasStation;
    static inline Event<std::string> onPlayerArrested;
    static inline Event<> onPlayerDrowned;
    static inline Event<CarState*> onCarBought;
    static inline Event<CarState*> onWatchedSppedUpDeliveryReward;
    static inline Event<WorldPickupItem*> onWorldItemPickedUp;
    static inline Event<std::string, PlayerHolder*> onChatMessageSent;

    // --- raising
    static void OnPlayerInCarStateChanged(bool playerInCar, EnterExitCar* car) {
        onPlayerInCarStateChanged.Raise(playerInCar, car);
    }
    static void OnCarHorn(dt::VehicleController* car) { onCarHorn.Raise(car); }
    static void OnCarMusic(MusicPlayer* player, bool isPlaying) { onCarMusic.Raise(player, isPlaying); }
    static void OnQualitylevelChanged(int level) { onQualityLevelChanged.Raise(level); }
    static void SetInteractiveUIVisible(bool value) { onInteractiveUIVisible.Raise(value); }
    static void OnRestartPressed() { onRestartPressed.Raise(); }
    static void OnIntentToSwitchScene(int scene) { onIntentToSwitchScene.Raise(scene); }
    static void OnMissionStart(Mission* mission) { onMissionStart.Raise(mission); }
    static void OnMissionEnd(Mission* mission, bool success) { onMissionEnd.Raise(mission, success); }
    // `attacker` is the object that knocked the pedestrian down.
    static void OnCivilianDead(dt::GameObject* civilian, dt::GameObject* attacker) {
        onCivilianDead.Raise(civilian, attacker);
    }
    static void OnTrafficCarDestroyed(dt::GameObject* car, dt::GameObject* attacker) {
        onTrafficCarDestroyed.Raise(car, attacker);
    }
    static void OnWatchedRefuelReward() { onWatchedRefuelReward.Raise(); }
    static void OnRefuelCarInGasStation() { onRefuelCarInGasStation.Raise(); }
    // `reason` is "hit_police" or "speed_limit_reached".
    static void OnPlayerArrested(const std::string& reason) { onPlayerArrested.Raise(reason); }
    static void OnPlayerDrowned() { onPlayerDrowned.Raise(); }
    static void OnCarBought(CarState* car) { onCarBought.Raise(car); }
    static void OnWatchedSpeedUpDeliveryReward(CarState* car) { onWatchedSppedUpDeliveryReward.Raise(car); }
    static void OnWorldItemPickedUp(WorldPickupItem* item) { onWorldItemPickedUp.Raise(item); }
    static void OnChatMessageSent(const std::string& message, PlayerHolder* player) {
        onChatMessageSent.Raise(message, player);
    }

    // Drops every listener of every event. Between tests only.
    static void ResetForTests();
};

}  // namespace drivetown
