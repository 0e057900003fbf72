#pragma once
// The game's advertising: the persistent ad manager (with its main-thread
// dispatcher), the full-screen advert drawn over everything, and the
// interstitial offered when the settings panel closes.
namespace dt {
class Button;
}

namespace drivetown {

class MenuService;

// In the menu and the city scenes; the manager and the advert survive scene
// changes and are made only the first time.
void BuildAds();
// The menu garage's options paid by watching an advert: offered while the ad
// manager has a rewarded advert ready, granted when it reports the reward.
void WireGarageAdverts(MenuService& garage);
// Asks the ad manager for an interstitial when `close` is pressed.
void OfferInterstitialOn(dt::Button& close);

}  // namespace drivetown
