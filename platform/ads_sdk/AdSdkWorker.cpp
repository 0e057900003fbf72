#include "platform/ads_sdk/AdSdkWorker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dt {
namespace {

// The stepped clock and its workers, in the order made. The lock is
// recursive because a task run by an advance may make or drop an SDK.
struct SteppedWorkers {
    std::recursive_mutex mutex;
    bool on = false;
    double now = 0.0;
    std::vector<AdSdkWorker*> workers;
};

SteppedWorkers& Stepped() {
    static SteppedWorkers stepped;
    return stepped;
}

bool Registered(AdSdkWorker* worker) {
    const auto& workers = Stepped().workers;
    return std::find(workers.begin(), workers.end(), worker) != workers.end();
}

}  // namespace

AdSdkWorker::AdSdkWorker() : stepped_(steppedClock()) {
    if (!stepped_) return;
    std::lock_guard lock(Stepped().mutex);
    Stepped().workers.push_back(this);
}

AdSdkWorker::~AdSdkWorker() {
    Stop();
    if (!stepped_) return;
    std::lock_guard lock(Stepped().mutex);
    auto& workers = Stepped().workers;
    workers.erase(std::remove(workers.begin(), workers.end(), this), workers.end());
}

void AdSdkWorker::UseSteppedClock(bool stepped) {
    std::lock_guard lock(Stepped().mutex);
    Stepped().on = stepped;
}

bool AdSdkWorker::steppedClock() {
    std::lock_guard lock(Stepped().mutex);
    return Stepped().on;
}

void AdSdkWorker::AdvanceSteppedClock(double nowSeconds) {
    SteppedWorkers& stepped = Stepped();
    std::lock_guard lock(stepped.mutex);
    if (std::isfinite(nowSeconds)) stepped.now = std::max(stepped.now, nowSeconds);
    // Each worker's tasks as they stand now; the list is copied because a
    // task may make or drop a worker, and a dropped one is skipped.
    const std::vector<AdSdkWorker*> workers = stepped.workers;
    for (AdSdkWorker* worker : workers) {
        if (!Registered(worker)) continue;
        std::uint64_t before = 0;
        {
            std::lock_guard own(worker->mutex_);
            before = worker->next_;
        }
        worker->RunDue(stepped.now, before);
    }
}

double AdSdkWorker::Now() const {
    if (stepped_) {
        std::lock_guard lock(Stepped().mutex);
        return Stepped().now;
    }
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

bool AdSdkWorker::Schedule(float delaySeconds, std::function<void()> task) {
    if (!task) return false;
    const float delay = std::isfinite(delaySeconds) && delaySeconds > 0.0f ? delaySeconds : 0.0f;
    const double due = Now() + static_cast<double>(delay);
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || tasks_.size() >= kMaxTasks) return false;
        tasks_.emplace(std::make_pair(due, next_++), std::move(task));
        // Started on first use, so an SDK that is never asked costs no thread.
        if (!stepped_ && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return true;
}

void AdSdkWorker::Stop() {
    std::thread thread;
    decltype(tasks_) dropped;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped.swap(tasks_);
        thread.swap(thread_);
    }
    wake_.notify_one();
    if (thread.joinable()) thread.join();
}

void AdSdkWorker::RunTask(std::function<void()>& task) {
    // The engine's log is the main thread's: a failing task is counted
    // here and the listener that failed reports on the main thread.
    try {
        task();
    } catch (...) {
        failedTasks_.fetch_add(1);
    }
}

void AdSdkWorker::RunDue(double now, std::uint64_t before) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            const auto due = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& entry) {
                return entry.first.first <= now && entry.first.second < before;
            });
            if (stopped_ || due == tasks_.end()) return;
            task = std::move(due->second);
            tasks_.erase(due);
        }
        RunTask(task);
    }
}

void AdSdkWorker::Run() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto first = tasks_.begin();
        const auto due = Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(first->first.first)));
        if (due > Clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        RunTask(task);
        lock.lock();
    }
}

}  // namespace dt
