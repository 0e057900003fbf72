#pragma once
// PoliceUI: the approach panel (the limit, the fine, a speed indicator whose
// colour follows speed over limit, a warning while too fast) and the stop
// panel (the reason, the fine, the pay and surrender buttons) of the post the
// player's car is in.
//
// A post that arrests (a stop, a hit policeman) is attached first when another
// (or none) is, so the panel shows and charges that post's fine and its
// buttons reach it.
// The indicator is refreshed at most every UI_UPDATE_INTERVAL of real time.
#include <string>

#include "localization/LocalizationManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Gradient.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class EnterExitCar;
class PolicePost;

class PoliceUI : public dt::Component {
public:
    static constexpr float UI_UPDATE_INTERVAL = 0.1f;

    bool log = false;
    dt::Ref<GUIGroup> ui;  // the approach panel
    dt::Ref<dt::Image> image;
    dt::Ref<dt::Text> speedText;       // the limit
    dt::Ref<dt::Text> speedLimitText;  // the warning, enabled while too fast
    dt::Gradient speedColorGradient;
    dt::Ref<GUIGroup> stopUI;
    dt::Ref<dt::Text> reasonText;
    dt::Ref<dt::Text> priceText;
    std::string speedLimitReasonTextId;
    std::string hitPolicemanReasonTextId;
    dt::Ref<Lexicor::TextLocalizationManager> localization;

    // The attached post, or null.
    PolicePost* post() const;
    void AttachPost(PolicePost* p);
    void DetachPost();
    // `from`: the post that stopped the car, or whose policeman was hit;
    // attached when it is not.
    void OnCarStopped(PolicePost& from);
    void OnPolicemanHit(PolicePost& from);
    void HideStopPanel();
    void OnPayButtonPressed();
    void OnSurrenderButtonPressed();
    void OnPlayerInCarStateChanged(bool inCar, EnterExitCar* car);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void ShowStop(int fine, const std::string& reasonId);
    std::string Localized(const std::string& id) const;

    dt::Ref<dt::Component> post_;  // a PolicePost
    bool playerInCar_ = false;
    double nextUiUpdateTime_ = 0.0;
};

}  // namespace drivetown
