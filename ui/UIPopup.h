#pragma once
// UIPopup: the scene's one message popup, a title and a text shown for a
// while by a TimedPopup. Missions, trailers and online play call the static
// ShowPopup with localization ids; the texts are then looked up in the
// scene's text localization manager (when there is one).
//
// ShowPopup while a message is up replaces it and starts its time again.
// Without an enabled popup in the scene, ShowPopup does nothing.
//
// Limits: main thread only; one enabled popup at a time (the last enabled is
// the Instance).
#include <string>

#include "localization/LocalizationManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"
#include "ui/TimedPopup.h"

namespace drivetown {

class UIPopup : public dt::Component {
public:
    dt::Ref<dt::GameObject> popupTransform;  // the popup's screen element
    dt::Ref<dt::Text> title;
    dt::Ref<dt::Text> message;
    float defaultTime = 8.0f;
    float defaultFadeTime = 0.2f;
    dt::Ref<TimedPopup> timedPopup;
    dt::Ref<Lexicor::TextLocalizationManager> localizationManager;

    // The enabled popup, none otherwise.
    static dt::Ref<UIPopup> Instance;

    static void ShowPopup(const std::string& title, const std::string& message, bool localized, float time,
                          float fadeTime);
    // With the popup's defaultTime and defaultFadeTime.
    static void ShowPopup(const std::string& title, const std::string& message, bool localized = true);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(const std::string& titleText, const std::string& messageText, bool localized, float time,
              float fadeTime);
};

}  // namespace drivetown
