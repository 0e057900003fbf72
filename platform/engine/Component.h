#pragma once
// Component: the unit of behaviour. Owned by its GameObject; added with
// GameObject::AddComponent<T>() and removed (at the end of the frame) with
// GameObject::RemoveComponent or GameObject::Destroy(Component*).
//
// The engine's calls, in their order (each is empty here):
//   OnCreate()        once, when the object is first active in the hierarchy; for
//                     a scene or a template copy, after the whole scene or copy is built
//   OnEnable()        each time it becomes enabled on an active object (after OnCreate)
//   OnStart()         once, before its first physics-step or frame call; all objects
//                     of a scene are created and enabled before any of them starts
//   OnFixedStep()     each physics step (Time::deltaTime() is the step length)
//   OnFrame()         each frame
//   OnLateFrame()     each frame, after all frame calls and frame-time routines
//   OnDisable()       when disabled, deactivated or about to be destroyed
//   OnDestroy()       once, before it is deleted (only when OnCreate ran)
//   OnContact*, OnTrigger*   from the physics layer after each physics step
//   OnApplicationPause/Focus from Engine::ApplicationPause/ApplicationFocus
//   OnBecameVisible/Invisible from the render layer
// The calls are public so that the engine can tell, when a component is added,
// which of OnFixedStep/OnFrame/OnLateFrame its class overrides: only those are
// called, so a component that does not override OnFrame costs nothing per frame.
// Override them as public members (a protected override is still called, but
// always, as if it did something).
//
// Routines started by a component stop when it is disabled, its object is
// deactivated, or it is destroyed.
//
// Typed lookups (ComponentCast, IsExactly, and the GameObject lookups built on
// them) answer as dynamic_cast and typeid do, a class found by any of its
// bases, but ask the language's run-time type information only once per pair
// of (component class, asked-for class): every component added with
// AddComponent carries its class's number, and each asked-for class keeps,
// per component class, where it sits in such a component or that it is not
// there. Main thread only, as the rest of the engine.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace dt {

class Collider;
struct Contact;
class GameObject;
class Transform;

// Where a component's OnFixedStep runs within a physics step (Engine.h, frame
// step 3): a car's input record is filled before the car reads it.
enum class FixedStepOrder : std::uint8_t {
    DriverInput,  // fills a car's input record (player, AI driver, traffic, remote owner, scripts)
    Default,      // other behaviours
    Vehicle,      // reads the input record and adds the car's forces
};

class Component : public RefTarget {
public:
    Component() = default;
    ~Component() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, created and not yet destroyed.
    bool isActiveAndEnabled() const { return live_; }
    // Destroy() was called on it or its object; it goes at the end of the frame.
    bool isDestroying() const;
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // Runs `routine` at once up to its first wait. On a component that is not
    // enabled on an active object, logs a warning and returns a handle that
    // does not run.
    RoutineHandle StartRoutine(Routine routine);
    // Stops the routine if this component owns it; clears the handle.
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Asked once, when the component first joins the physics-step calls;
    // within one order components run in the order they started.
    virtual FixedStepOrder fixedStepOrder() const { return FixedStepOrder::Default; }

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedStep() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnContactEnter(const Contact&) {}
    virtual void OnContactStay(const Contact&) {}
    virtual void OnContactExit(const Contact&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // The number of the class it was created as (by AddComponent), for the
    // typed lookups; 0 for one created otherwise, which they answer the slow way.
    std::uint32_t typeId() const { return typeId_; }

private:
    friend class GameObject;
    friend struct EngineCore;
    friend struct RoutineScheduler;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;  // OnCreate ran
    bool live_ = false;     // OnEnable delivered, OnDisable not yet
    bool started_ = false;  // OnStart ran
    bool startQueued_ = false;
    bool destroying_ = false;  // queued for or in destruction
    bool destroyed_ = false;   // OnDestroy ran
    bool inBuild_ = false;     // added during a build that is not over yet
    // Which per-step calls the class overrides (bit 0 fixed step, 1 frame, 2 late frame).
    std::uint8_t callMask_ = 0;
    // Position in the engine's per-call lists while registered there, else -1.
    int callSlot_[3] = {-1, -1, -1};
    // Which of the physics-step lists it is in (a FixedStepOrder).
    std::uint8_t fixedList_ = 0;
    // Running routines owned by this component (scheduler slots).
    std::vector<std::uint32_t> routines_;
    std::uint32_t typeId_ = 0;
};

namespace detail {

// A number per component class, from 1, handed out on first use.
std::uint32_t NewComponentTypeId();
template <class T>
std::uint32_t ComponentTypeId() {
    static const std::uint32_t id = NewComponentTypeId();
    return id;
}

// Per asked-for class T, indexed by component class number: the byte offset
// from the Component part of such a component to its T part, or one of these.
inline constexpr std::int32_t kCastUnknown = INT_MIN;
inline constexpr std::int32_t kCastNone = INT_MIN + 1;
template <class T>
std::vector<std::int32_t>& CastOffsets() {
    static std::vector<std::int32_t> offsets;
    return offsets;
}

// The first answer for a pair, from dynamic_cast, kept for the next time.
template <class T>
[[gnu::noinline]] T* CastSlow(Component* component) {
    T* cast = dynamic_cast<T*>(component);
    const std::uint32_t id = component->typeId();
    if (id == 0) return cast;
    std::vector<std::int32_t>& offsets = CastOffsets<std::remove_cv_t<T>>();
    // Room for a few more classes at once, so that the table rarely grows.
    if (id >= offsets.size()) offsets.resize(std::max<std::size_t>(2 * id, 32), kCastUnknown);
    offsets[id] = cast ? static_cast<std::int32_t>(reinterpret_cast<const char*>(cast) -
                                                   reinterpret_cast<const char*>(component))
                       : kCastNone;
    return cast;
}

}  // namespace detail

// The component as a T (its class or one derived from it), else null; as
// dynamic_cast<T*>, at the cost of a table read after the first time.
template <class T>
T* ComponentCast(Component* component) {
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, Component>) {
        return component;
    } else {
        if (!component) return nullptr;
        const std::vector<std::int32_t>& offsets = detail::CastOffsets<std::remove_cv_t<T>>();
        const std::uint32_t id = component->typeId();
        if (id < offsets.size()) {
            const std::int32_t offset = offsets[id];
            if (offset == detail::kCastNone) return nullptr;
            if (offset != detail::kCastUnknown)
                return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + offset);
        }
        return detail::CastSlow<T>(component);
    }
}

// True when `component` is exactly of class T (not of a class derived from it).
template <class T>
bool IsExactly(const Component* component) {
    if (!component) return false;
    if (component->typeId() != 0)
        return component->typeId() == detail::ComponentTypeId<std::remove_cv_t<T>>();
    return typeid(*component) == typeid(T);
}

}  // namespace dt
