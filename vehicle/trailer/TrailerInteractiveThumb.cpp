/*
 * Turns a tap into coupling or uncoupling, and keeps connectionNear up to date while the button is
 * on screen. The search routine starts and ends with the screen element, and OnInteract runs the
 * same search once more before it couples. Hitches are found through nearby colliders, not through
 * a list of hitches.
 */
#include "vehicle/trailer/TrailerInteractiveThumb.h"

#include <span>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "ui/UIPopup.h"

namespace drivetown {

void TrailerInteractiveThumb::OnCreate() {
    InteractiveButtonThumb::OnCreate();
    if (!trailer) trailer = gameObject()->GetComponentInParent<Trailer>(true);
    if (!trailer) dt::Log::Warning("Trailer thumb [" + gameObject()->name() + "]: no Trailer above it");
}

void TrailerInteractiveThumb::SearchConnection() {
    const Trailer* t = trailer.get();
    // A coupled trailer needs no search; connectionNear keeps its value.
    if (t && t->IsConnected()) return;
    connectionNear.Reset();
    const dt::Vec3 center = transform()->position();
    int count = 0;
    // A full buffer may have lost hits, so it doubles (16, 32, 64) and the query is repeated; the
    // larger size is kept.
    for (;;) {
        bool full = false;
        count = dt::Physics::OverlapSphere(
            center, distance, std::span<dt::Collider*>(connectionColliderBuffer), carLayer, &full);
        if (!full) break;
        connectionColliderBuffer.resize(connectionColliderBuffer.size() * 2);
    }
    for (int i = 0; i < count; ++i) {
        dt::Collider* collider = connectionColliderBuffer[i];
        if (!collider) continue;
        if (TrailerConnection* hitch = collider->gameObject()->GetComponentInParent<TrailerConnection>()) {
            connectionNear = hitch;
            return;
        }
    }
}

dt::Routine TrailerInteractiveThumb::SearchRoutine() {
    for (;;) {
        SearchConnection();
        co_await dt::WaitSeconds(kSearchInterval);
    }
}

void TrailerInteractiveThumb::OnThumbCreated(dt::GameObject* element) {
    InteractiveButtonThumb::OnThumbCreated(element);
    // Keeps it to one search at a time, even when an element is created again before the last was
    // destroyed.
    StopRoutine(search_);
    search_ = StartRoutine(SearchRoutine());
}

void TrailerInteractiveThumb::OnThumbDestroyed() {
    StopRoutine(search_);
    InteractiveButtonThumb::OnThumbDestroyed();
}

void TrailerInteractiveThumb::OnInteract() {
    InteractiveButtonThumb::OnInteract();
    Trailer* t = trailer.get();
    if (!t) return;
    if (TrailerConnection* hitch = t->Connection()) {
        hitch->Disconnect();
        // Without this return the same tap could go on to couple the trailer to the hitch it just
        // left.
        return;
    }
    SearchConnection();
    if (TrailerConnection* hitch = connectionNear.get()) {
        hitch->Connect(t);
        return;
    }
    UIPopup::ShowPopup(popupTitleTextId, noCarsNearMessageTextId, true, 8.0f, 0.2f);
}

}  // namespace drivetown
