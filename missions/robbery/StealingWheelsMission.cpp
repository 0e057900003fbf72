/*
 * Adds a parked car and its alarm to the object-transport mission: reset and disable switch the
 * car on or off and silence the alarm, while the capture and trunk hooks run the base version
 * first and then add their own effect.
 */
#include "missions/robbery/StealingWheelsMission.h"

namespace drivetown {

void StealingWheelsMission::OnEnable() {
    // Looked up before the base call, so anything that call triggers already finds the alarm.
    alarm = gameObject()->GetComponentInChildren<AlarmSystem>(true);
    ObjectTransportationMission::OnEnable();
}

void StealingWheelsMission::OnMissionReset() {
    if (dt::GameObject* parked = car.get()) parked->SetActive(true);
    if (AlarmSystem* a = alarm.get()) a->IsOn = false;
}

void StealingWheelsMission::OnMissionDisable() {
    if (dt::GameObject* parked = car.get()) parked->SetActive(false);
    if (AlarmSystem* a = alarm.get()) a->IsOn = false;
}

void StealingWheelsMission::OnObjectCaptured(TransportableObject* obj) {
    ObjectTransportationMission::OnObjectCaptured(obj);
    if (!Started() || Finished()) return;
    if (AlarmSystem* a = alarm.get()) a->IsOn = true;
    // Later wheels find the timer running and do not restart it.
    if (!IsTimerActive()) StartMissionTimer();
}

void StealingWheelsMission::OnObjectPlacedInTrunk(TransportableObject* obj) {
    ObjectTransportationMission::OnObjectPlacedInTrunk(obj);
    // Flat in the slot.
    if (dt::GameObject* wheel = obj->model.get())
        wheel->transform()->SetLocalEulerAngles(dt::Vec3(0.0f, 0.0f, -90.0f));
}

}  // namespace drivetown
