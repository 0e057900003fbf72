/*
 * Passes play and stop calls to an audio source looked up once on creation, checking on each call
 * that it still exists.
 */
#include "interaction/devices/Horn.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

void Horn::OnCreate() {
    source = gameObject()->GetComponent<dt::AudioSource>();
}

void Horn::Play() {
    if (auto* s = source.get()) s->Play();
}

void Horn::Stop() {
    if (auto* s = source.get()) s->Stop();
}

void Horn::PlayOnShot() {
    if (auto* s = source.get()) s->PlayOneShot(s->clip());
}

}  // namespace drivetown
