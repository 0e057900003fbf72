/*
 * Forwards each command, arguments unchanged, to the same method of the next behaviour, or drops
 * it when there is none. The call through the member pointer is virtual, so an override in the
 * next behaviour runs, while one that keeps the base method forwards again. Such a chain must not
 * lead back to itself, or the calls would never end.
 */
#include "tuning/TuningBehaviour.h"

namespace drivetown {

void TuningBehaviour::SetEngine(int tier) {
    Pass(&TuningBehaviour::SetEngine, tier);
}
void TuningBehaviour::SetSuspension(int tier) {
    Pass(&TuningBehaviour::SetSuspension, tier);
}
void TuningBehaviour::SetBrakes(int tier) {
    Pass(&TuningBehaviour::SetBrakes, tier);
}
void TuningBehaviour::SetChassisColor(int index) {
    Pass(&TuningBehaviour::SetChassisColor, index);
}
void TuningBehaviour::SetGlassTint(float value) {
    Pass(&TuningBehaviour::SetGlassTint, value);
}
void TuningBehaviour::SetWheel(int index) {
    Pass(&TuningBehaviour::SetWheel, index);
}
void TuningBehaviour::SetWheelColor(int index) {
    Pass(&TuningBehaviour::SetWheelColor, index);
}
void TuningBehaviour::SetFrontClearance(float value) {
    Pass(&TuningBehaviour::SetFrontClearance, value);
}
void TuningBehaviour::SetRearClearance(float value) {
    Pass(&TuningBehaviour::SetRearClearance, value);
}
// The text goes down the chain by reference, without a copy at each step.
void TuningBehaviour::SetCarNumber(const std::string& number) {
    Pass(&TuningBehaviour::SetCarNumber, number);
}
void TuningBehaviour::SetSpoiler(int index) {
    Pass(&TuningBehaviour::SetSpoiler, index);
}
void TuningBehaviour::SetHood(int index) {
    Pass(&TuningBehaviour::SetHood, index);
}
void TuningBehaviour::SetWheelCamber(float value) {
    Pass(&TuningBehaviour::SetWheelCamber, value);
}
void TuningBehaviour::SetDoors(int index) {
    Pass(&TuningBehaviour::SetDoors, index);
}

}  // namespace drivetown
