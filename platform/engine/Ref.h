#pragma once
// Weak references. Everything a Ref can point at (objects, transforms,
// components) derives from RefTarget, which takes a slot in one process-wide
// table; a slot's generation changes when its target is deleted, so a Ref kept
// across frames reads as none once the target is gone, and a reused slot never
// answers to an old Ref.
//
// Limits: main thread only. A Ref does not keep its target alive. Targets are
// deleted by the engine at the end of the frame in which they were destroyed,
// so a Ref reads as none from then on, not at the moment Destroy is called.
#include <cstdint>
#include <type_traits>

namespace dt {

class RefTarget {
public:
    RefTarget();
    virtual ~RefTarget();
    RefTarget(const RefTarget&) = delete;
    RefTarget& operator=(const RefTarget&) = delete;

    std::uint32_t refSlot() const { return slot_; }
    std::uint32_t refGeneration() const { return generation_; }

private:
    std::uint32_t slot_;
    std::uint32_t generation_;
};

namespace detail {
// The live target of (slot, generation), or nullptr.
RefTarget* ResolveRef(std::uint32_t slot, std::uint32_t generation);
}  // namespace detail

template <class T>
class Ref {
    static_assert(std::is_base_of_v<RefTarget, T>, "Ref<T> needs T derived from dt::RefTarget");

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            slot_ = target->refSlot();
            generation_ = target->refGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    // nullptr once the target has been deleted.
    T* get() const {
        if (slot_ == 0) return nullptr;
        return static_cast<T*>(detail::ResolveRef(slot_, generation_));
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void Reset() { slot_ = generation_ = 0; }

    // Two Refs are equal when they name the same target, or both read as none.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const RefTarget*>(get()) == static_cast<const RefTarget*>(other.get());
    }
    bool operator==(const T* other) const { return get() == other; }

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace dt
