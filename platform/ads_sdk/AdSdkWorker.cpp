#include "platform/ads_sdk/AdSdkWorker.h"

#include <cmath>

namespace dt {

AdSdkWorker::~AdSdkWorker() {
    Stop();
}

bool AdSdkWorker::Schedule(float delaySeconds, std::function<void()> task) {
    if (!task) return false;
    const float delay = std::isfinite(delaySeconds) && delaySeconds > 0.0f ? delaySeconds : 0.0f;
    const auto due =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(delay));
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || tasks_.size() >= kMaxTasks) return false;
        tasks_.emplace(std::make_pair(due, next_++), std::move(task));
        // Started on first use, so an SDK that is never asked costs no thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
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

void AdSdkWorker::Run() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto first = tasks_.begin();
        if (first->first.first > Clock::now()) {
            wake_.wait_until(lock, first->first.first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        // The engine's log is the main thread's: a failing task is counted
        // here and the listener that failed reports on the main thread.
        try {
            task();
        } catch (...) {
            failedTasks_.fetch_add(1);
        }
        lock.lock();
    }
}

}  // namespace dt
