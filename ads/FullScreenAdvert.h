#pragma once
// FullScreenAdvert: the advert the ad SDKs show, drawn by the game over
// everything else: a card for one of the game's own cars or its next race,
// a countdown and a close control. It is the process's dt::AdPresenter while
// it lives (one at a time; the newest wins).
//
// An interstitial can be closed once its countdown is over. A rewarded
// advert can be closed at any time; closed before the end it counts as
// closed early and earns nothing. The countdown runs in real time.
//
// Threads: the SDKs ask for an advert on their own threads; the request is
// posted to AdsDelayHost and the panel opens in the main thread's frame.
// A request while an advert shows is answered "closed early" at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads_sdk/AdSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace drivetown {

class FullScreenAdvert : public dt::Component {
public:
    dt::Ref<dt::RectTransform> panel;  // shown while an advert plays
    dt::Ref<dt::Text> title;           // the card's headline
    dt::Ref<dt::Text> countdown;       // seconds left, then what the close gives
    dt::Ref<dt::Button> closeButton;
    // A card: the localization id of its headline and what stands for "{0}"
    // in it (a car's name).
    struct Card {
        std::string id;
        std::string argument;
    };
    // The cards, one per advert in turn (a car of the catalogue, the next race).
    std::vector<Card> cards;
    // Localization ids of the countdown's texts; "{0}" stands for the seconds
    // left. Read from the scene's text localization manager when shown; an id
    // it lacks shows as itself. An empty id shows nothing.
    std::string rewardCountdownId = "ads_reward_in";
    std::string rewardEarnedId = "ads_reward_earned";
    std::string closeCountdownId = "ads_close_in";
    std::string closeReadyId = "";

    bool showing() const { return static_cast<bool>(done_); }
    dt::AdKind kind() const { return kind_; }
    // Bound to the close control.
    void Close();

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    struct Presenter;
    void Open(const dt::AdShowRequest& request, std::function<void(dt::AdCompletion)> done);
    void ShowCountdown();

    std::shared_ptr<Presenter> presenter_;
    std::function<void(dt::AdCompletion)> done_;
    dt::AdKind kind_ = dt::AdKind::Interstitial;
    float remaining_ = 0.0f;
    int shownSecond_ = -1;
};

}  // namespace drivetown
