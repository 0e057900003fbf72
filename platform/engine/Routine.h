#pragma once
// Routines: C++20 coroutines owned by a component, resumed by the engine's
// frame (see Engine.h for where in the frame each kind of wait wakes).
//
//   Routine Blink(Lamp* lamp) {
//       for (;;) {
//           lamp->Toggle();
//           co_await dt::WaitSeconds(0.5f);
//       }
//   }
//   handle = StartRoutine(Blink(this));   // inside a component
//
// A routine runs at once up to its first wait. It can await a nested routine
// (`co_await Other();`), which runs at once and resumes its caller when it ends.
// A routine stops when its owner component is disabled, its object deactivated
// or destroyed, or by StopRoutine/StopAllRoutines; stopping destroys the
// coroutine frame (and the frames of the routines it awaits), so locals are
// destroyed but no code after the wait runs.
//
// Coroutine frames come from a pool of free blocks by size class (each thread
// its own), so starting a routine in a steady frame allocates nothing once a
// routine of that size has run before; the pool keeps at most as many blocks
// as were ever alive at once. Under the address sanitizer a kept block is
// poisoned, so a use of a finished routine's frame is still reported.
//
// Limits: a Routine does nothing until it is given to Component::StartRoutine
// or awaited by a running routine; a Routine object can be started once. The
// waits below can only be awaited inside a Routine. An exception that leaves a
// routine stops it and is logged as an error.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace dt {

class Component;

class Routine {
public:
    struct promise_type {
        std::uint32_t taskSlot = 0;  // the running routine this frame belongs to (0: none yet)
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto next = h.promise().continuation) return next;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine runs it inside the awaiting one; an exception it let out
    // comes out of the co_await.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().taskSlot = parent.promise().taskSlot;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    NestedAwaiter operator co_await() const& noexcept { return {handle_}; }

    // For the engine: hands over the coroutine frame.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Tells whether a started routine still runs. Copies name the same routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    void Reset() { slot_ = generation_ = 0; }
    bool operator==(const RoutineHandle&) const = default;

private:
    friend class Component;
    friend struct RoutineScheduler;
    RoutineHandle(std::uint32_t slot, std::uint32_t generation) : slot_(slot), generation_(generation) {}
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

namespace detail {
enum class WaitKind : std::uint8_t { GameTime, RealTime, NextFrame, NextFixedStep, EndOfFrame };
// Registers `resume` to be resumed when the wait is over.
void SuspendRoutine(std::uint32_t taskSlot, std::coroutine_handle<> resume, WaitKind kind, double seconds);

template <WaitKind Kind>
struct WaitAwaiter {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { SuspendRoutine(h.promise().taskSlot, h, Kind, seconds); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of game time (scaled by Time::timeScale; a scale of 0
// holds it). Wakes with the frame-time routines, never before the next frame.
inline detail::WaitAwaiter<detail::WaitKind::GameTime> WaitSeconds(float seconds) {
    return {seconds};
}
// Waits this many seconds of real time, whatever the time scale.
inline detail::WaitAwaiter<detail::WaitKind::RealTime> WaitRealSeconds(float seconds) {
    return {seconds};
}
// Waits until after the frame calls of the next frame.
inline detail::WaitAwaiter<detail::WaitKind::NextFrame> NextFrame() {
    return {};
}
// Waits until after the next physics step (after its contact and trigger calls).
inline detail::WaitAwaiter<detail::WaitKind::NextFixedStep> NextFixedStep() {
    return {};
}
// Waits until the end of this frame, after rendering.
inline detail::WaitAwaiter<detail::WaitKind::EndOfFrame> EndOfFrame() {
    return {};
}

}  // namespace dt
