/*
 * Carries work from other threads to the main thread. Post puts an action into a locked,
 * process-wide queue, and the registered host empties that queue once per frame and runs what it
 * took. InvokeLater goes through the same queue, since its waiting routine has to be started by
 * the host. At most one host is registered at a time; it registers itself in OnCreate and
 * withdraws in OnDestroy, while the queue lives on between hosts.
 */
#include "ads/AdsDelayHost.h"

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ads_sdk/AdSdkWorker.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"

namespace drivetown {
namespace {

// The lock is held for a push or a swap, not while an action runs, so an action may itself call
// Post without deadlocking.
class ActionQueue {
public:
    void Push(AdsDelayHost::Action action) {
        std::lock_guard lock(mutex_);
        actions_.push_back(std::move(action));
    }
    // Swaps the waiting actions into `out` (empty on entry), so both vectors
    // keep their capacity and a steady frame allocates nothing here.
    void TakeAll(std::vector<AdsDelayHost::Action>& out) {
        std::lock_guard lock(mutex_);
        out.swap(actions_);
    }
    // The actions are destroyed after TakeAll has released the lock, so a captured object whose
    // destructor posts again cannot deadlock.
    void Clear() {
        std::vector<AdsDelayHost::Action> dropped;
        TakeAll(dropped);
    }

private:
    std::mutex mutex_;
    std::vector<AdsDelayHost::Action> actions_;
};

ActionQueue& Queue() {
    static ActionQueue queue;
    return queue;
}

dt::Ref<AdsDelayHost>& LiveHost() {
    static dt::Ref<AdsDelayHost> host;
    return host;
}

[[maybe_unused]] const bool kQueueResetRegistered = dt::TestResets::Add([] { Queue().Clear(); });

}  // namespace

AdsDelayHost* AdsDelayHost::I() {
    return LiveHost().get();
}

AdsDelayHost* AdsDelayHost::Boot() {
    if (AdsDelayHost* host = I()) return host;
    dt::GameObject* object = dt::GameObject::Create("AdsDelayHost");
    dt::GameObject::MakePersistent(object);
    return object->AddComponent<AdsDelayHost>();
}

void AdsDelayHost::Post(Action action) {
    if (action) Queue().Push(std::move(action));
}

void AdsDelayHost::InvokeLater(float seconds, Action action) {
    if (!action) return;
    // The host is looked up when the queued step runs, not when the caller asks, so a host that
    // replaced the earlier one is used. The step runs once, hence its action can be moved on.
    Post([seconds, action = std::move(action)]() mutable {
        if (AdsDelayHost* host = I()) host->StartRoutine(host->RunAfter(seconds, std::move(action)));
    });
}

void AdsDelayHost::OnCreate() {
    if (AdsDelayHost* live = I(); live && live != this) {
        dt::Log::Warning("[Ads] A second AdsDelayHost was created; it removes itself");
        dt::GameObject::Destroy(gameObject());
        return;
    }
    LiveHost() = this;
}

void AdsDelayHost::OnDestroy() {
    // A duplicate on its way out must not unregister the live host.
    if (LiveHost().get() == this) LiveHost().Reset();
}

void AdsDelayHost::OnFrame() {
    if (I() != this) return;
    // In scripted runs the SDK stand-ins answer here, on the frame clock, so
    // what they post is taken in this same frame and a seed gives one run.
    if (dt::AdSdkWorker::steppedClock()) dt::AdSdkWorker::AdvanceSteppedClock(dt::Time::unscaledTime());
    // Running from a separate vector keeps the loop's iterators valid when an action posts,
    // because Post appends to the queue's own vector.
    Queue().TakeAll(running_);
    for (const Action& action : running_) Run(action);
    // Leaves the vector empty, as the next TakeAll expects.
    running_.clear();
}

void AdsDelayHost::Run(const Action& action) {
    try {
        action();
    } catch (const std::exception& error) {
        dt::Log::Warning("[Ads] A main-thread action failed: " + dt::Log::Clip(error.what()));
    } catch (...) {
        dt::Log::Warning("[Ads] A main-thread action failed with an unknown error");
    }
}

// Both parameters are taken by value so that they live in the coroutine's frame; a reference to
// the caller's action would dangle once the wait suspends.
dt::Routine AdsDelayHost::RunAfter(float seconds, Action action) {
    if (std::isfinite(seconds) && seconds > 0.0f)
        co_await dt::WaitRealSeconds(seconds);
    else
        co_await dt::NextFrame();
    Run(action);
}

}  // namespace drivetown
