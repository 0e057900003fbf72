// The routine scheduler: tasks in a slot table with generations (handles know
// when their routine is gone), waits in queues, timed waits in min-heaps so
// that a waiting routine costs nothing per frame.
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <string>

#include "platform/engine/EngineCore.h"
#include "platform/engine/Log.h"
#include "platform/engine/MemoryPoison.h"

namespace dt {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        // The frame held so far is destroyed before the new one is taken, and clearing the source
        // leaves a single owner.
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

// Release and moves clear the handle, so this destroys only a frame still owned here. An awaited
// routine's object lives in its caller's frame, which is how destroying the caller also destroys
// the nested frame.
Routine::~Routine() {
    if (handle_) handle_.destroy();
}

namespace {
// Frames up to kLargestPooled bytes, in classes kFrameStep bytes apart; a free
// block holds the link to the next one.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kLargestPooled = 2048;
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* freeFrames[kLargestPooled / kFrameStep];

// Rounds up to whole steps, counted from 0: sizes 1 to 64 give class 0, 65 gives 1 and 2048 gives
// 31. Size 0 would wrap round, so callers rule it out first.
std::size_t FrameClass(std::size_t size) {
    return (size + kFrameStep - 1) / kFrameStep - 1;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (size == 0 || size > kLargestPooled) return ::operator new(size);
    const std::size_t sizeClass = FrameClass(size);
    if (FreeFrame* frame = freeFrames[sizeClass]) {
        UnpoisonMemory(frame, (sizeClass + 1) * kFrameStep);
        freeFrames[sizeClass] = frame->next;
        return frame;
    }
    // Allocates the full class size, not the requested one, so the block fits any later frame of
    // its class: a 70-byte frame takes 128 bytes.
    return ::operator new((sizeClass + 1) * kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    // Must be the same test as in operator new, or a block of the wrong size could enter a free
    // list.
    if (size == 0 || size > kLargestPooled) {
        ::operator delete(frame);
        return;
    }
    const std::size_t sizeClass = FrameClass(size);
    freeFrames[sizeClass] = new (frame) FreeFrame{freeFrames[sizeClass]};
    // The link at the start stays readable, because operator new and the next delete still use the
    // list.
    PoisonMemory(static_cast<char*>(frame) + sizeof(FreeFrame),
                 (sizeClass + 1) * kFrameStep - sizeof(FreeFrame));
}

namespace detail {
void SuspendRoutine(std::uint32_t taskSlot, std::coroutine_handle<> resume, WaitKind kind, double seconds) {
    EngineCore::Get().routines.Suspend(taskSlot, resume, kind, seconds);
}
}  // namespace detail

namespace {
// The standard heap functions keep the greatest element in front, so ordering by later wake time
// puts the earliest there. Equal times go by sequence, so the wait begun first wakes first.
bool Later(const RoutineScheduler::Timed& a, const RoutineScheduler::Timed& b) {
    return a.wake > b.wake || (a.wake == b.wake && a.sequence > b.sequence);
}

// The first frame whose routine phase may resume a wait begun now: this frame's
// when begun before its frame calls ended, else the next.
std::int64_t MinFrameForNewWait() {
    const EngineCore& core = EngineCore::Get();
    const bool early = core.inFrame && (core.phase == EngineCore::Phase::FrameStart ||
                                        core.phase == EngineCore::Phase::FixedSteps);
    return early ? core.frameCount : core.frameCount + 1;
}

std::string Describe(const Component* owner) {
    if (!owner || !owner->gameObject()) return "a component";
    return "a component of '" + owner->gameObject()->name() + "'";
}
}  // namespace

// Takes over the coroutine frame and destroys it if the owner cannot run routines. Otherwise the
// routine runs to its first wait before this returns, so the returned handle may already read as
// finished.
RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle root = routine.Release();
    if (!root) return {};
    const GameObject* object = owner->gameObject();
    if (!owner->created_ || !owner->enabled_ || !object || !object->activeInHierarchy() ||
        owner->destroying_ || object->isDestroying()) {
        Log::Warning("Routine not started: " + Describe(owner) + " is not enabled on an active object");
        root.destroy();
        return {};
    }
    std::uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(tasks.size());
        tasks.emplace_back();
    }
    Task& t = tasks[slot];
    t.root = root;
    t.owner = owner;
    t.active = true;
    t.running = false;
    t.stopRequested = false;
    t.inHeap = false;
    t.ownerIndex = static_cast<std::uint32_t>(owner->routines_.size());
    owner->routines_.push_back(slot);
    root.promise().taskSlot = slot;
    // Copied before Resume, because the routine may finish inside it, which raises the generation,
    // or start others, which may reallocate tasks and leave t dangling.
    const std::uint32_t generation = t.generation;
    Resume({slot, generation, root, 0});
    return RoutineHandle(slot, generation);
}

// Runs a task until it next gives control back, then cleans up if it ended or was stopped. The
// handle in w may belong to a nested routine, while t.root is the outermost frame, the one that
// decides whether the task is done.
void RoutineScheduler::Resume(const Waiter& w) {
    if (w.slot >= tasks.size()) return;
    {
        Task& t = tasks[w.slot];
        // Queued waits are not removed when a routine stops; the generation check drops them here.
        if (!t.active || t.generation != w.generation || t.running || t.stopRequested) return;
        t.running = true;
        t.inHeap = false;
    }
    EngineCore& core = EngineCore::Get();
    ++core.busy;
    w.resume.resume();
    Task& t = tasks[w.slot];  // the table may have grown meanwhile
    t.running = false;
    // Stop only marks a running routine, since its frame cannot be destroyed while it executes.
    // Now that it has given control back, it can be.
    if (t.stopRequested) {
        Finish(w.slot);
    } else if (t.root.done()) {
        // A nested routine's exception is rethrown at its caller's co_await, so it gets here only
        // if no caller caught it.
        if (auto error = t.root.promise().error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Log::Error("Routine of " + Describe(t.owner) + " stopped by an exception: " + what);
        }
        Finish(w.slot);
    }
    core.Leave();
}

void RoutineScheduler::Suspend(std::uint32_t slot, std::coroutine_handle<> resume, detail::WaitKind kind,
                               double seconds) {
    if (slot == 0 || slot >= tasks.size()) return;
    Task& t = tasks[slot];
    // A routine stopped while it ran is destroyed once it gives control back.
    if (!t.active || t.stopRequested) return;
    const EngineCore& core = EngineCore::Get();
    // Zero, negative and NaN waits become 0, and infinity becomes 1e30, so wake times stay ordered
    // and the heap comparison holds.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) seconds = seconds > 0.0 ? 1e30 : 0.0;
    const Waiter w{slot, t.generation, resume, MinFrameForNewWait()};
    switch (kind) {
        case detail::WaitKind::GameTime:
            t.inHeap = true;
            // Records which heap has the entry, so Finish raises the matching stale count.
            t.realHeap = false;
            gameHeap.push_back({core.time + seconds, ++sequence, w});
            std::push_heap(gameHeap.begin(), gameHeap.end(), Later);
            break;
        case detail::WaitKind::RealTime:
            t.inHeap = true;
            t.realHeap = true;
            realHeap.push_back({core.unscaledTime + seconds, ++sequence, w});
            std::push_heap(realHeap.begin(), realHeap.end(), Later);
            break;
        case detail::WaitKind::NextFrame:
            nextFrame.push_back(w);
            break;
        case detail::WaitKind::NextFixedStep:
            fixedStep.push_back(w);
            break;
        case detail::WaitKind::EndOfFrame:
            endOfFrame.push_back(w);
            break;
    }
}

// Removes the slot without a search by moving the last entry into its place. With a list of 4, 7,
// 9, removing 4 leaves 9, 7 and sets the index of task 9 to 0. Clearing the owner makes a second
// call do nothing, which Finish relies on after Stop has already detached a running task.
void RoutineScheduler::DetachFromOwner(std::uint32_t slot) {
    Task& t = tasks[slot];
    Component* owner = t.owner;
    if (!owner) return;
    auto& list = owner->routines_;
    const std::uint32_t index = t.ownerIndex;
    const std::uint32_t last = list.back();
    list[index] = last;
    tasks[last].ownerIndex = index;
    list.pop_back();
    t.owner = nullptr;
}

void RoutineScheduler::Finish(std::uint32_t slot) {
    Task& t = tasks[slot];
    DetachFromOwner(slot);
    // The entry stays in its heap until it comes due or Compact removes it, so it is counted as
    // stale.
    if (t.inHeap) ++(t.realHeap ? staleReal : staleGame);
    t.inHeap = false;
    t.active = false;
    t.stopRequested = false;
    ++t.generation;  // handles and queued waits now read as gone
    // Taken out of the table first, because destructors run by destroy may start routines and
    // reallocate tasks. Don't use t after that call.
    Routine::Handle root = t.root;
    t.root = {};
    // Destroying the frame runs the destructors of its locals (and of the
    // routines it awaits); the slot is reused only afterwards.
    root.destroy();
    freeSlots.push_back(slot);
    // Compacts only when over 64 entries are stale and they make up more than half the heap, which
    // spreads the cost: 65 stale of 129 triggers it, 65 of 130 does not.
    if (staleGame > 64 && staleGame * 2 > gameHeap.size()) Compact(gameHeap, staleGame);
    if (staleReal > 64 && staleReal * 2 > realHeap.size()) Compact(realHeap, staleReal);
}

void RoutineScheduler::Stop(std::uint32_t slot, std::uint32_t generation) {
    if (slot == 0 || slot >= tasks.size()) return;
    Task& t = tasks[slot];
    if (!t.active || t.generation != generation || t.stopRequested) return;
    if (t.running) {
        t.stopRequested = true;
        DetachFromOwner(slot);
        ++t.generation;  // reads as stopped at once
        return;
    }
    Finish(slot);
}

void RoutineScheduler::StopAll(Component* owner) {
    // Stop takes the slot off this list whether it finishes the task now or only marks it, so the
    // loop moves on. The list is read afresh each time because destructors run by Stop may change
    // it.
    while (!owner->routines_.empty()) {
        const std::uint32_t slot = owner->routines_.back();
        Stop(slot, tasks[slot].generation);
    }
}

bool RoutineScheduler::IsRunning(std::uint32_t slot, std::uint32_t generation) const {
    if (slot == 0 || slot >= tasks.size()) return false;
    const Task& t = tasks[slot];
    return t.active && !t.stopRequested && t.generation == generation;
}

// Resumes the waits whose minFrame has been reached and puts the others back. The wait lists share
// scratch, so a resumed routine must not lead back into this function.
void RoutineScheduler::ResumeList(std::vector<Waiter>& list, std::int64_t frame) {
    // Waits begun while the list is resumed go to the fresh list, so each wakes once.
    scratch.swap(list);
    for (const Waiter& w : scratch) {
        if (w.minFrame > frame)
            list.push_back(w);
        else
            Resume(w);
    }
    scratch.clear();
}

void RoutineScheduler::ResumeFixedStep() {
    // A limit above any real frame number makes ResumeList ignore minFrame, so a wait for a fixed
    // step can wake within the frame it began in.
    ResumeList(fixedStep, INT64_MAX - 1);
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeList(endOfFrame, INT64_MAX - 1);
}

// Moves due entries to dueScratch in wake order without resuming them. Entries due by time but not
// yet by frame are set aside and pushed back after the loop; pushed back at once, they would be
// popped again without end. For example, a zero-second wait begun during the routine phase of
// frame 10 has minFrame 11 and is held over.
void RoutineScheduler::PopDue(std::vector<Timed>& heap, std::size_t& stale, double now, std::int64_t frame) {
    while (!heap.empty() && heap.front().wake <= now) {
        std::pop_heap(heap.begin(), heap.end(), Later);
        const Timed entry = heap.back();
        heap.pop_back();
        const Waiter& w = entry.waiter;
        if (w.slot >= tasks.size() || tasks[w.slot].generation != w.generation) {
            if (stale > 0) --stale;
            continue;
        }
        (w.minFrame > frame ? deferScratch : dueScratch).push_back(entry);
    }
    for (const Timed& entry : deferScratch) {
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), Later);
    }
    deferScratch.clear();
}

// Next-frame waits go first, then game-time and then real-time ones.
void RoutineScheduler::ResumeFrame(std::int64_t frame, double gameTime, double realTime) {
    ResumeList(nextFrame, frame);
    // Collect first, then resume: a routine that waits again is not due in this pass.
    PopDue(gameHeap, staleGame, gameTime, frame);
    PopDue(realHeap, staleReal, realTime, frame);
    // A routine stopped by one resumed earlier in this loop has a new generation, so Resume skips
    // it.
    for (std::size_t i = 0; i < dueScratch.size(); ++i) Resume(dueScratch[i].waiter);
    dueScratch.clear();
}

void RoutineScheduler::Compact(std::vector<Timed>& heap, std::size_t& stale) {
    std::erase_if(heap, [this](const Timed& e) {
        return e.waiter.slot >= tasks.size() || tasks[e.waiter.slot].generation != e.waiter.generation;
    });
    // Erasing entries breaks the heap order, so it is rebuilt.
    std::make_heap(heap.begin(), heap.end(), Later);
    stale = 0;
}

// Destroys the remaining frames and empties the queues but keeps the slots. Raising each
// generation makes handles from before read as gone.
void RoutineScheduler::Clear() {
    for (std::uint32_t slot = 1; slot < tasks.size(); ++slot) {
        Task& t = tasks[slot];
        if (t.active || t.stopRequested) {
            if (t.root) t.root.destroy();
            t.root = {};
        }
        t.active = false;
        t.owner = nullptr;
        ++t.generation;
    }
    freeSlots.clear();
    // Pushed from the highest down, since Start takes from the back: with 4 slots this pushes 3,
    // 2, 1 and slot 1 is used next. Slot 0 stays out because it means no routine.
    for (std::uint32_t slot = static_cast<std::uint32_t>(tasks.size()) - 1; slot >= 1; --slot)
        freeSlots.push_back(slot);
    gameHeap.clear();
    realHeap.clear();
    nextFrame.clear();
    fixedStep.clear();
    endOfFrame.clear();
    staleGame = staleReal = 0;
}

}  // namespace dt
