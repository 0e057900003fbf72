#pragma once
// CarPart: an openable part of a car (door, hood, trunk, window, gas cap). It
// pairs a CarPartType with the InteractiveCarPart on the same object and tells
// its listeners when an opening or closing interaction has finished, so a part
// counts as open only once its opening animation is over.
#include "interaction/objects/CarPartType.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class CarPart : public dt::Component {
public:
    CarPartType type = CarPartType::DOOR_FL;
    // The InteractiveCarPart on the same object, found on creation.
    dt::Ref<InteractiveCarPart> interactive;
    // (this part, IsOpened) when an interaction with the part ends.
    dt::Notification<CarPart*, bool> onOpenStateChanged;

    bool IsOpened() const { return opened_; }
    // Back to the closed pose at once, without animation or sound (a new door
    // style starts from it); listeners hear of it when the part was open.
    void ResetClosed();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnInteractionStateChanged(bool isOnInteraction);

    bool opened_ = false;
    // The interactive part subscribed to and the listener id there.
    dt::Ref<InteractiveCarPart> subscribed_;
    dt::Notification<bool>::ListenerId listener_ = 0;
};

}  // namespace drivetown
