#pragma once
// The rate-this-game dialog, links and sharing.
//
// RatingBar: star toggles; pressing star i (0-based) raises
// onRatingChanged(i + 1) once and turns on exactly stars 0..i; enabling the
// bar clears it (onRatingChanged(0)).
// AppRater: shows the mail button for 1..rateTreshold stars and the store
// button above that; the mail goes to `email` with the subject
// "<product> v<version>" percent-encoded; the store is the ad settings'
// market address.
// URLLinker: opens only http, https and mailto addresses (platform SystemLinks).
// SocialButton: hides its object when created.
//
// NativeShare: Share(text) captures the screen into the player's data folder
// and shares the text, the picture and the store link only once the picture
// is written; onShareDone(success) tells how it went. A picture name that
// would leave the data folder (absolute, "..", a folder part) is refused, and
// a capture that does not come within kCaptureFrames frames fails the share.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Toggle.h"

namespace drivetown {

class URLLinker {
public:
    // Whether the address was handed on.
    static bool OpenLink(std::string_view url);
};

class RatingBar : public dt::Component {
public:
    dt::Notification<int> onRatingChanged;
    std::vector<dt::Ref<dt::Toggle>> toggles;
    bool changinRating = false;

    void ChangeRating(int rating);
    void CleanRating() { ChangeRating(-1); }

    void OnEnable() override;
};

class AppRater : public dt::Component {
public:
    dt::Ref<dt::GameObject> mainUI;
    int rateTreshold = 2;
    dt::Ref<dt::GameObject> emailButton;
    dt::Ref<dt::GameObject> rateButton;
    std::string email = "support@drivetown.example";

    static AppRater* Instance() { return instance_.get(); }

    void Show();
    void Hide();
    void OnRatingChanged(int rating);
    bool OpenMarketPage();
    bool SendEmail();
    // The mail address opened by SendEmail.
    std::string MailAddress() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    static dt::Ref<AppRater> instance_;
};

class SocialButton : public dt::Component {
public:
    void OnCreate() override { gameObject()->SetActive(false); }
};

class NativeShare : public dt::Component {
public:
    static constexpr std::string_view SCREENSHOT_FILE_NAME = "screenshot.png";
    static constexpr int kCaptureFrames = 10;

    std::string messageFormat = "Download now! Mobile game {0}";
    std::string chooserTitle = "Share with...";
    // Raised once per share: whether the picture was written and handed on.
    dt::Notification<bool> onShareDone;

    void Share();
    void Share(std::string_view shareText);
    // Hands on at once: `imagePath` must be written already.
    bool Share(std::string_view shareText, std::string_view imagePath, std::string_view url,
               std::string_view subject, std::string_view chooser);
    // Captures the screen into `fileName` in the data folder, then calls
    // `done` with the written path, or an empty one when nothing was written.
    void MakeScreenShot(std::string_view fileName, std::function<void(const std::string&)> done);

    // The place of `fileName` inside the data folder; empty when the name
    // would leave it or there is no data folder.
    static std::string ImagePath(std::string_view fileName);

private:
    dt::Routine Capture(std::string path, std::function<void(const std::string&)> done);
};

}  // namespace drivetown
