/*
 * Passes the siren's on/off state to the Horn found on creation; without a Horn the state is still
 * recorded, so Active() keeps answering.
 */
#include "interaction/devices/Siren.h"

#include "interaction/devices/Horn.h"
#include "platform/engine/GameObject.h"

namespace drivetown {

void Siren::OnCreate() {
    horn = gameObject()->GetComponentInChildren<Horn>(true);
}

void Siren::OnEnable() {
    SetActive(false);
}

void Siren::SetActive(bool active) {
    active_ = active;
    Horn* h = horn.get();
    if (h == nullptr) return;
    if (active)
        h->Play();
    else
        h->Stop();
}

}  // namespace drivetown
