#pragma once
// LanguageDropDown: the language choice. While enabled the dt::Dropdown on the
// same object lists the offered languages (name and icon, from the
// localization settings) with the player's language chosen, or the default
// language when the player's is not offered; choosing an entry makes it the
// player's language.
#include <vector>

#include "localization/Language.h"
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Dropdown.h"

namespace drivetown {

class LanguageDropDown : public dt::Component {
public:
    dt::Ref<dt::Dropdown> dropdown;  // the one on this object, found on creation

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnChosen(int index);

    std::vector<Lexicor::Language> languages_;  // the entries shown, in order
    dt::Notification<int>::ListenerId listener_ = 0;
};

}  // namespace drivetown
