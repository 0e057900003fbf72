/*
 * Lets colliders take items in the world and keeps a set of random points stocked with them.
 * Entering the trigger leads to Pickup, which raises the events, runs the item's own OnPickup and
 * deactivates the object. The spawner subscribes to each item it makes and drops it from
 * activeItems when it is taken, which frees its point. Its routine refills the free points on a
 * fixed period, so a taken item is replaced at the next pass and not at once.
 */
#include "economy/WorldPickup.h"

#include <algorithm>
#include <cmath>

#include "core/behaviours/Utilities.h"
#include "economy/PlayerMoney.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

// ---- WorldPickupItem

bool WorldPickupItem::IsPickedUp() const {
    return isStatic && dt::Prefs::GetInt(PickedUpKey(), 0) == 1;
}

void WorldPickupItem::SetPickedUp(bool pickedUp) {
    if (isStatic) dt::Prefs::SetInt(PickedUpKey(), pickedUp ? 1 : 0);
}

void WorldPickupItem::OnEnable() {
    // Makes a reused item takeable again: a pooled object comes back with the flag still set from
    // its last pickup.
    taken_ = false;
    ColliderTrigger::OnEnable();
}

void WorldPickupItem::OnTriggerEnter(dt::Collider& other) {
    ColliderTrigger::OnTriggerEnter(other);
    if (Utilities::IsMaskContainsLayer(mask, other.layer())) Pickup();
}

void WorldPickupItem::Pickup() {
    // Another collider of the same car may enter in the same step, before the
    // deactivation below has ended its pairs: it finds the item taken.
    if (taken_) return;
    // Set before any listener runs, so a call to Pickup from inside one of the events below
    // returns at once and nothing is paid twice.
    taken_ = true;
    SetPickedUp(true);
    if (isStatic) GlobalEvents::OnWorldItemPickedUp(this);
    onItemPickedUp.Raise(this);
    OnPickup();
    // Comes last, so the listeners and OnPickup still find the object active.
    gameObject()->SetActive(false);
}

void MoneyPickup::OnPickup() {
    PlayerMoney* account = dt::GameObject::FindFirst<PlayerMoney>();
    if (!account) {
        dt::Log::Error("No PlayerMoney in the scene: the pickup of " + std::to_string(money) +
                       " is not paid");
        return;
    }
    account->AddMoney(money);
}

// ---- WorldPickup

void WorldPickup::OnCreate() {
    if (!points) points = gameObject()->GetComponentInChildren<Points>(true);
    pools = TemplatePool::CreatePoolArray(itemTemplates);
}

void WorldPickup::OnEnable() {
    StartRoutine(Passes());
}

dt::Routine WorldPickup::Passes() {
    float period = updateTimeMinutes * 60.0f;
    // The finite test is needed as well as the minimum: NaN is not less than anything and would
    // pass the comparison, and an infinite wait would never end. A period of 0.01 minutes is 0.6
    // seconds and is raised to 1.
    if (!std::isfinite(period) || period < MIN_UPDATE_SECONDS) {
        dt::Log::Warning("WorldPickup [" + gameObject()->name() + "]: a spawning period of " +
                         dt::FormatText("{0}", updateTimeMinutes) +
                         " minutes is too short; one pass a second");
        period = MIN_UPDATE_SECONDS;
    }
    for (;;) {
        Spawn();
        co_await dt::WaitSeconds(period);
    }
}

int WorldPickup::Spawn() {
    // Items destroyed elsewhere free their points.
    std::erase_if(activeItems, [](const auto& entry) { return !entry.first || !entry.second; });
    availablePoints_.clear();
    if (Points* list = points.get())
        for (const dt::Ref<dt::Transform>& ref : list->points) {
            dt::Transform* point = ref.get();
            if (!point) continue;
            const bool occupied =
                std::any_of(activeItems.begin(), activeItems.end(),
                            [point](const auto& entry) { return entry.second.get() == point; });
            if (!occupied) availablePoints_.push_back(point);
        }
    const int wanted = count - static_cast<int>(activeItems.size());
    // With a count of 5, three items alive and one free point, one item is made. When more items
    // are alive than count asks for, the number is negative and the loop does not run.
    const int n = std::min(wanted, static_cast<int>(availablePoints_.size()));
    int made = 0;
    for (int i = 0; i < n; ++i) {
        const int pick = dt::Random::Shared().Int(0, static_cast<int>(availablePoints_.size()));
        dt::Transform* point = availablePoints_[static_cast<std::size_t>(pick)];
        // The point leaves the list so that no second item lands on it in this pass. It leaves
        // even when CreateItem fails, so a failed attempt is not repeated before the next pass.
        availablePoints_.erase(availablePoints_.begin() + pick);
        if (WorldPickupItem* item = CreateItem(*point)) {
            activeItems.emplace_back(item, point);
            ++made;
        }
    }
    return made;
}

WorldPickupItem* WorldPickup::CreateItem(dt::Transform& point) {
    if (pools.empty()) return nullptr;
    TemplatePool& pool =
        pools[static_cast<std::size_t>(dt::Random::Shared().Int(0, static_cast<int>(pools.size())))];
    dt::GameObject* object = pool.GetObject();
    if (!object) return nullptr;
    object->SetActive(true);
    auto* item = object->GetComponent<WorldPickupItem>();
    if (!item) {
        // Switched off again, because it was activated above and would otherwise stay in the world
        // as an object nobody can take.
        object->SetActive(false);
        dt::Log::Warning("WorldPickup [" + gameObject()->name() + "]: the template " +
                         dt::Log::Quote(pool.objectTemplate.name) + " has no pickup item");
        return nullptr;
    }
    // Paired with the Unsubscribe in OnItemPickedUp: without that, an item reused from the pool
    // would gather one more subscription each time it is spawned.
    item->onItemPickedUp.Subscribe(WorldPickupItem::PickupListener::Bind<&WorldPickup::OnItemPickedUp>(this));
    object->transform()->SetPositionAndRotation(point.position(), point.rotation());
    object->transform()->SetParent(transform());
    return item;
}

void WorldPickup::OnItemPickedUp(WorldPickupItem* item) {
    item->onItemPickedUp.Unsubscribe(
        WorldPickupItem::PickupListener::Bind<&WorldPickup::OnItemPickedUp>(this));
    // Removing the entry is what frees the point, since Spawn treats a point as occupied only
    // while an entry names it.
    std::erase_if(activeItems, [item](const auto& entry) { return entry.first.get() == item; });
}

void WorldPickup::OnDestroy() {
    // Items still lying around may outlive the spawner, and their events would then call into a
    // destroyed object.
    for (const auto& entry : activeItems)
        if (WorldPickupItem* item = entry.first.get())
            item->onItemPickedUp.Unsubscribe(
                WorldPickupItem::PickupListener::Bind<&WorldPickup::OnItemPickedUp>(this));
    activeItems.clear();
}

}  // namespace drivetown
