/*
 * Shows a title and a message in the scene's popup, reached through static calls. The enabled
 * popup registers itself in Instance, the static calls forward to it, and Show() resolves the
 * texts, sets the timing and switches the element on. The timed popup is configured before
 * activation, so it starts with the new values.
 */
#include "ui/UIPopup.h"

namespace drivetown {

dt::Ref<UIPopup> UIPopup::Instance;

void UIPopup::OnCreate() {
    localizationManager = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>();
}

void UIPopup::OnEnable() {
    Instance = this;
}

void UIPopup::OnDisable() {
    // If another popup was enabled later, Instance belongs to it and must stay.
    if (Instance == this) Instance.Reset();
}

void UIPopup::ShowPopup(const std::string& title, const std::string& message, bool localized, float time,
                        float fadeTime) {
    if (UIPopup* popup = Instance.get()) popup->Show(title, message, localized, time, fadeTime);
}

void UIPopup::ShowPopup(const std::string& title, const std::string& message, bool localized) {
    if (UIPopup* popup = Instance.get())
        popup->Show(title, message, localized, popup->defaultTime, popup->defaultFadeTime);
}

void UIPopup::Show(const std::string& titleText, const std::string& messageText, bool localized, float time,
                   float fadeTime) {
    // A manager made after the popup is found on the first message.
    if (localized && !localizationManager)
        localizationManager = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>();
    std::string shownTitle = titleText;
    std::string shownMessage = messageText;
    // An id the manager does not know gives an empty text, while without any manager the ids
    // themselves are shown.
    if (localized)
        if (Lexicor::TextLocalizationManager* manager = localizationManager.get()) {
            shownTitle = manager->GetValue(titleText).value_or(std::string());
            shownMessage = manager->GetValue(messageText).value_or(std::string());
        }
    if (dt::Text* text = title.get()) text->SetText(shownTitle);
    if (dt::Text* text = message.get()) text->SetText(shownMessage);

    TimedPopup* timed = timedPopup.get();
    // Has to be read before the element is switched on below, since activation can itself make the
    // timed popup active.
    const bool running = timed && timed->isActiveAndEnabled();
    if (timed) {
        timed->durationSeconds = time;
        timed->fadeInTime = fadeTime;
        timed->fadeOutTime = fadeTime;
    }
    if (dt::GameObject* element = popupTransform.get()) element->SetActive(true);
    // Already up: the new message gets its whole time.
    if (running) timed->Restart();
}

}  // namespace drivetown
