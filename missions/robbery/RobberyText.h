#pragma once
// Small helpers shared by the robbery and trailer jobs: the reward as the
// panel shows it, the popup every job shows, and a thumb switched with its
// object.
#include <cstdint>
#include <string>

#include "interaction/touch/InteractiveThumb.h"
#include "platform/ui/Text.h"

namespace drivetown::robbery {

// `amount` formatted by the localized `formatId` ("{0}" without one or
// without its text).
std::string RewardText(std::int32_t amount, const std::string& formatId);
// Writes RewardText into `text` when there is one.
void ShowReward(dt::Text* text, std::int32_t amount, const std::string& formatId);
// The popup of a job: localized ids, 8 seconds, a 0.2 s fade.
void Popup(const std::string& titleId, const std::string& messageId);
// Shows or hides a thumb by its object (the scanner drops a hidden one).
void SetThumbActive(InteractiveThumb* thumb, bool active);

}  // namespace drivetown::robbery
