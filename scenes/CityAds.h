#pragma once
// The advertising of the city: the persistent ad manager (with its main-thread
// dispatcher), the full-screen advert drawn over everything, and the
// interstitial offered when the settings panel closes.
namespace dt {
class Button;
}

namespace drivetown {

// Once per city scene; the manager and the advert survive scene changes and
// are made only the first time.
void BuildCityAds();
// Asks the ad manager for an interstitial when `close` is pressed.
void OfferInterstitialOn(dt::Button& close);

}  // namespace drivetown
