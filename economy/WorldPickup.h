#pragma once
// World pickups: items lying in the city that the player's car (or the
// walking player) takes by driving or walking into them.
//
// WorldPickupItem is a trigger volume (ColliderTrigger): a collider of a layer
// in `mask` entering it takes the item (Pickup). Taking it, in this order:
// marks it taken (stored for a static item under "<id>_picked_up", the text
// itself as the key), raises GlobalEvents::OnWorldItemPickedUp for a static
// item, tells `onItemPickedUp`, runs the item's own OnPickup, then deactivates
// the item's object, so a spawned item goes back to its pool and a static one
// is gone for this visit. An item pays once: once taken it ignores every
// further entry until it is enabled again, so two colliders of one car
// entering in the same step take it once.
//
// MoneyPickup pays `money` into the scene's PlayerMoney (with sound).
// PoliceBlinkerPickup does nothing itself: the game controller lends the
// current car a siren when it hears of it on the bus, which is raised for
// static items only, so a police blinker is placed as a static item.
//
// WorldPickup spawns items from its templates (one TemplatePool each) on the
// points of the Points component among its children: when enabled and then
// every `updateTimeMinutes`, it fills free points until `count` items exist,
// each at a point and with a template chosen at random (dt::Random::Shared).
// A taken item frees its point for the next pass.
//
// Limits: a static item whose flag is stored still shows on a later visit
// (nothing hides it; it can be taken again). A scene without PlayerMoney pays
// nothing (logged). A template without a WorldPickupItem makes no item
// (logged); a period below MIN_UPDATE_SECONDS is raised to it. Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/behaviours/ColliderTrigger.h"
#include "core/behaviours/Points.h"
#include "core/behaviours/TemplatePool.h"
#include "core/events/GlobalEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace drivetown {

class WorldPickupItem : public ColliderTrigger {
public:
    using PickupListener = GlobalEvents::GlobalDelegate<WorldPickupItem*>;

    std::uint32_t mask = 0;  // layers of the colliders that take it (bit = layer)
    bool isStatic = false;   // placed by hand, remembered once taken
    std::string id;          // a static item's name in the store
    GlobalEvents::Event<WorldPickupItem*> onItemPickedUp;

    // The key of a static item's flag: "<id>_picked_up".
    std::string PickedUpKey() const { return id + "_picked_up"; }
    // A static item's stored flag; always false for a spawned one.
    bool IsPickedUp() const;
    // Taken since it was last enabled: further entries are ignored.
    bool taken() const { return taken_; }

    // Takes the item (see the file comment); does nothing when already taken.
    void Pickup();

    void OnEnable() override;
    void OnTriggerEnter(dt::Collider& other) override;

protected:
    virtual void OnPickup() = 0;

private:
    void SetPickedUp(bool pickedUp);
    bool taken_ = false;
};

class MoneyPickup : public WorldPickupItem {
public:
    int money = 500;

protected:
    void OnPickup() override;
};

class PoliceBlinkerPickup : public WorldPickupItem {
protected:
    void OnPickup() override {}
};

class WorldPickup : public dt::Component {
public:
    static constexpr float MIN_UPDATE_SECONDS = 1.0f;

    std::vector<dt::Template> itemTemplates;  // each builds an object with a WorldPickupItem
    int count = 1;                            // items alive at once
    float updateTimeMinutes = 60.0f;          // period of the spawning pass
    dt::Ref<Points> points;                   // found among the children on creation when not set
    std::vector<TemplatePool> pools;          // one per template, made on creation
    // Each live item with the point it occupies, in the order they were made.
    std::vector<std::pair<dt::Ref<WorldPickupItem>, dt::Ref<dt::Transform>>> activeItems;

    // One spawning pass: fills free points up to `count` items; returns how many it made.
    int Spawn();

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    dt::Routine Passes();
    WorldPickupItem* CreateItem(dt::Transform& point);
    void OnItemPickedUp(WorldPickupItem* item);

    std::vector<dt::Transform*> availablePoints_;  // scratch list of free points
};

}  // namespace drivetown
