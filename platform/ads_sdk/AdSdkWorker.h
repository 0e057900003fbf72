#pragma once
// AdSdkWorker: the one thread of an ad SDK stand-in. Tasks run on it in the
// order they fall due, each after its delay of wall-clock time; the queue
// holds at most kMaxTasks, so a caller that floods it is refused instead of
// growing memory. Stop() drops what waits and joins the thread; the
// destructor stops.
//
// Stepped clock (scripted runs): wall-clock answers differ from run to run,
// so a scripted run switches every worker to a clock its caller advances
// (UseSteppedClock before any SDK is made, then AdvanceSteppedClock once a
// frame with the frame clock). Then no thread starts; the due tasks of every
// worker run inside AdvanceSteppedClock on the calling thread, in the order
// the workers were made, each worker's by due time. A task scheduled while
// they run waits for the next advance, so a task that schedules itself again
// at once cannot hold the caller.
//
// Limits: a task must not call Stop() of its own worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace dt {

class AdSdkWorker {
public:
    static constexpr std::size_t kMaxTasks = 64;

    AdSdkWorker();
    AdSdkWorker(const AdSdkWorker&) = delete;
    AdSdkWorker& operator=(const AdSdkWorker&) = delete;
    ~AdSdkWorker();

    // False (and `task` dropped) when the queue is full or the worker stopped.
    // A delay that is not a positive finite number runs the task at once.
    bool Schedule(float delaySeconds, std::function<void()> task);
    void Stop();
    // Tasks that threw (the worker goes on with the next).
    std::uint64_t failedTasks() const { return failedTasks_.load(); }

    // Workers made after this call run on the stepped clock (true) or on
    // their own threads (false, the default). Main thread.
    static void UseSteppedClock(bool stepped);
    static bool steppedClock();
    // Sets the stepped clock to `nowSeconds` (a clock that does not go back:
    // an earlier time is ignored) and runs every task due by then.
    static void AdvanceSteppedClock(double nowSeconds);

private:
    using Clock = std::chrono::steady_clock;
    void Run();
    // The due tasks of a stepped worker scheduled before `before`.
    void RunDue(double now, std::uint64_t before);
    double Now() const;
    void RunTask(std::function<void()>& task);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Keyed by due time (seconds on the worker's clock), then the order
    // scheduled, so equal times keep their order.
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> tasks_;
    std::uint64_t next_ = 0;
    bool stopped_ = false;
    const bool stepped_;
    std::thread thread_;
    std::atomic<std::uint64_t> failedTasks_{0};
};

}  // namespace dt
