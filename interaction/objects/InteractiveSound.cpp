/*
 * Listens to the InteractiveObject beside it while enabled and plays the clip for the state being
 * entered. OnEnable prepares the source and subscribes, OnInteraction picks the clip, and
 * OnDisable ends the subscription.
 */
#include "interaction/objects/InteractiveSound.h"

#include "interaction/objects/InteractiveCarPart.h"
#include "interaction/objects/InteractiveObject.h"
#include "interaction/objects/InteractiveTransform.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace drivetown {

void InteractiveSound::OnEnable() {
    interactive = gameObject()->GetComponent<InteractiveObject>();
    // One source for the component's whole life, however often it is enabled.
    if (!source) {
        dt::AudioSource* s = gameObject()->AddComponent<dt::AudioSource>();
        s->playOnCreation = false;
        s->loop = false;
        s->pan = 0.5f;
        s->spatialBlend = 1.0f;
        s->bypassListenerEffects = true;
        s->linearRolloff = true;
        source = s;
    }
    // Copied on every enable, outside the block that creates the source, so changes to audioConfig
    // take effect the next time the component is enabled.
    source->minDistance = audioConfig.minDistance;
    source->maxDistance = audioConfig.maxDistance;
    source->volume = audioConfig.volume;

    InteractiveObject* target = interactive.get();
    if (!target) {
        dt::Log::Warning("InteractiveSound on '" + gameObject()->name() +
                         "': no InteractiveObject on the object; it plays nothing");
        return;
    }
    // Kept apart from the public interactive reference, which can be reassigned meanwhile:
    // OnDisable must remove the listener from the object that actually holds it.
    subscribed_ = target;
    listener_ = target->onInteract.AddListener([this] { OnInteraction(); });
}

void InteractiveSound::OnDisable() {
    if (InteractiveObject* target = subscribed_.get()) target->onInteract.RemoveListener(listener_);
    subscribed_.Reset();
}

void InteractiveSound::OnInteraction() {
    InteractiveObject* target = interactive.get();
    bool opened = false;
    if (auto* t = dynamic_cast<InteractiveTransform*>(target))
        opened = t->IsOpened();
    else if (auto* p = dynamic_cast<InteractiveCarPart*>(target))
        opened = p->IsOpened();
    else
        return;
    // opened is the state being moved to: a car part flips its flag before raising onInteract, so
    // true selects the opening clip. A clip left unset keeps that direction silent.
    dt::AudioSource* s = source.get();
    const dt::AudioClipPtr& clip = opened ? open : close;
    if (s && clip) s->PlayOneShot(clip);
}

}  // namespace drivetown
