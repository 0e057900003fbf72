#pragma once
// AdSdkWorker: the one thread of an ad SDK stand-in. Tasks run on it in the
// order they fall due, each after its delay of wall-clock time; the queue
// holds at most kMaxTasks, so a caller that floods it is refused instead of
// growing memory. Stop() drops what waits and joins the thread; the
// destructor stops.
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

    AdSdkWorker() = default;
    AdSdkWorker(const AdSdkWorker&) = delete;
    AdSdkWorker& operator=(const AdSdkWorker&) = delete;
    ~AdSdkWorker();

    // False (and `task` dropped) when the queue is full or the worker stopped.
    // A delay that is not a positive finite number runs the task at once.
    bool Schedule(float delaySeconds, std::function<void()> task);
    void Stop();
    // Tasks that threw (the worker goes on with the next).
    std::uint64_t failedTasks() const { return failedTasks_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Keyed by due time, then the order scheduled, so equal times keep their order.
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> tasks_;
    std::uint64_t next_ = 0;
    bool stopped_ = false;
    std::thread thread_;
    std::atomic<std::uint64_t> failedTasks_{0};
};

}  // namespace dt
