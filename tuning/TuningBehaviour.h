#pragma once
// TuningBehaviour: anything that takes tuning commands. The base passes every
// command on to PassBehaviour when it is set and does nothing otherwise; the
// car's tuning controller overrides them all, while the services keep the base
// behaviour with PassBehaviour pointing at the serviced car, so that menus
// address the car in the service.
#include <string>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace drivetown {

class TuningBehaviour : public dt::Component {
public:
    // The behaviour commands are passed to; none when empty or destroyed.
    TuningBehaviour* PassBehaviour() const { return static_cast<TuningBehaviour*>(passBehaviour_.get()); }
    void SetPassBehaviour(TuningBehaviour* behaviour) { passBehaviour_ = behaviour; }

    virtual void SetEngine(int tier);
    virtual void SetSuspension(int tier);
    virtual void SetBrakes(int tier);
    virtual void SetChassisColor(int index);
    virtual void SetGlassTint(float value);
    virtual void SetWheel(int index);
    virtual void SetWheelColor(int index);
    virtual void SetFrontClearance(float value);
    virtual void SetRearClearance(float value);
    virtual void SetCarNumber(const std::string& number);
    virtual void SetSpoiler(int index);
    virtual void SetHood(int index);
    virtual void SetWheelCamber(float value);
    virtual void SetDoors(int index);

protected:
    TuningBehaviour() = default;

private:
    template <class... Params, class... Args>
    void Pass(void (TuningBehaviour::*operation)(Params...), Args&&... args) {
        if (TuningBehaviour* next = PassBehaviour()) (next->*operation)(std::forward<Args>(args)...);
    }

    // Held as a component: a class cannot name a reference to itself while it is incomplete.
    dt::Ref<dt::Component> passBehaviour_;
};

}  // namespace drivetown
