/*
 * Collects a star rating, offers mail or the store page according to it, and shares a screenshot
 * with a text and the store link. Links and shares leave the game through the platform's
 * SystemLinks, and the store address comes from the ad settings. Sharing spans frames: Share
 * starts a capture, a routine waits for the picture, and the callback then hands on text and file
 * and raises onShareDone.
 */
#include "services/Rating.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "ads/AdsData.h"
#include "ads/AdsSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/games_service/SystemLinks.h"
#include "platform/render/ScreenCapture.h"
#include "platform/ui/TextFormat.h"

namespace drivetown {

// ---- links

bool URLLinker::OpenLink(std::string_view url) {
    return dt::SystemLinks::OpenUrl(url);
}

// ---- RatingBar

void RatingBar::OnEnable() {
    // Toggles set beforehand are kept; only an empty list is filled from the children, whose order
    // then decides which star counts for how much.
    if (toggles.empty())
        for (dt::Toggle* toggle : gameObject()->GetComponentsInChildren<dt::Toggle>())
            toggles.emplace_back(toggle);
    const dt::Ref<RatingBar> self(this);
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        dt::Toggle* toggle = toggles[i].get();
        if (!toggle) continue;
        // Enabling again would otherwise add a second listener per star. This also removes
        // listeners that other code put on the toggle.
        toggle->onValueChanged.RemoveAllListeners();
        const int index = static_cast<int>(i);
        // The new value is ignored: pressing a lit star switches it off, and ChangeRating lights
        // it again as the last one of the new rating.
        toggle->onValueChanged.AddListener([self, index](bool) {
            RatingBar* bar = self.get();
            if (bar && !bar->changinRating) bar->ChangeRating(index);
        });
    }
    ChangeRating(-1);
}

// Takes a 0-based star, or -1 for none. With five stars, ChangeRating(2) raises 3 and leaves stars
// 0, 1 and 2 on; ChangeRating(-1) raises 0 and turns all off.
void RatingBar::ChangeRating(int rating) {
    // While this is set the star listeners do nothing, so a toggle changed by a listener of
    // onRatingChanged does not start another rating.
    changinRating = true;
    onRatingChanged.Invoke(rating + 1);
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (dt::Toggle* toggle = toggles[i].get())
            toggle->SetIsOnWithoutNotify(static_cast<int>(i) <= rating);
    changinRating = false;
}

// ---- AppRater

dt::Ref<AppRater> AppRater::instance_;

void AppRater::OnEnable() {
    instance_ = this;
}

void AppRater::OnDisable() {
    // Another rater may have been enabled since and taken the place; only the current one clears
    // it.
    if (instance_.get() == this) instance_ = nullptr;
}

void AppRater::Show() {
    if (dt::GameObject* ui = mainUI.get()) ui->SetActive(true);
}

void AppRater::Hide() {
    if (dt::GameObject* ui = mainUI.get()) ui->SetActive(false);
}

// Takes the star count, not the index. With a threshold of 2, ratings 1 and 2 show mail, 3 and up
// show the store, and 0 hides both.
void AppRater::OnRatingChanged(int rating) {
    if (dt::GameObject* mail = emailButton.get()) mail->SetActive(rating > 0 && rating <= rateTreshold);
    if (dt::GameObject* store = rateButton.get()) store->SetActive(rating > rateTreshold);
}

bool AppRater::OpenMarketPage() {
    return URLLinker::OpenLink(LoadedAdsSettings().AppMarketURL());
}

std::string AppRater::MailAddress() const {
    // The subject is encoded: a product name or version with spaces, '&' or
    // '#' would otherwise end it or start another field of the address.
    const std::string subject = dt::Application::productName() + " v" + dt::Application::version();
    return "mailto:" + email + "?subject=" + dt::SystemLinks::Encode(subject);
}

bool AppRater::SendEmail() {
    return URLLinker::OpenLink(MailAddress());
}

// ---- NativeShare

std::string NativeShare::ImagePath(std::string_view fileName) {
    const std::string& data = dt::Application::PersistentDataPath();
    const std::filesystem::path name(fileName);
    // One plain file name: nothing that could climb out of the folder or name another.
    if (data.empty() || fileName.empty() || name.has_root_path() || name.has_parent_path() || name == "." ||
        name == ".." || fileName.find('\0') != std::string_view::npos) {
        dt::Log::Warning("[Share] refused the picture name '" + std::string(fileName.substr(0, 100)) +
                         "': only a file name inside the data folder");
        return {};
    }
    return (std::filesystem::path(data) / name).string();
}

void NativeShare::Share() {
    Share(dt::FormatText(messageFormat, dt::Application::productName()));
}

void NativeShare::Share(std::string_view shareText) {
    // Copied because the capture finishes frames later, when the caller's view may no longer be
    // valid.
    const std::string text(shareText);
    const dt::Ref<NativeShare> self(this);
    MakeScreenShot(SCREENSHOT_FILE_NAME, [self, text](const std::string& path) {
        NativeShare* share = self.get();
        if (!share) return;
        // An empty path means the capture failed; the share is then skipped but still reported as
        // false.
        const bool done = !path.empty() && share->Share(text, path, LoadedAdsSettings().AppMarketURL(), "",
                                                        share->chooserTitle);
        share->onShareDone.Invoke(done);
    });
}

bool NativeShare::Share(std::string_view shareText, std::string_view imagePath, std::string_view url,
                        std::string_view, std::string_view chooser) {
    return dt::SystemLinks::Share(std::string(shareText) + "\n" + std::string(url), imagePath, chooser);
}

void NativeShare::MakeScreenShot(std::string_view fileName, std::function<void(const std::string&)> done) {
    std::string path = ImagePath(fileName);
    // Failure is reported through done before this returns, so callers must be ready for the
    // callback to run inside the call.
    if (path.empty() || !isActiveAndEnabled()) {
        if (done) done({});
        return;
    }
    StartRoutine(Capture(std::move(path), std::move(done)));
}

// Both parameters are taken by value: the coroutine goes on after the caller has returned, and
// references would dangle.
dt::Routine NativeShare::Capture(std::string path, std::function<void(const std::string&)> done) {
    // The picture arrives with a drawn frame; it is written here, so the
    // share waits for the file itself, not for a request.
    struct Result {
        bool arrived = false;
        bool written = false;
    };
    // Shared with the callback, which may still run after the routine has given up waiting and
    // ended.
    auto result = std::make_shared<Result>();
    dt::ScreenCapture::CaptureToImage([result, path](const dt::Picture& picture) {
        result->arrived = true;
        result->written = dt::ScreenCapture::WritePng(path, picture);
    });
    // Checked before each wait, so a picture that is already there costs no frame.
    for (int frame = 0; frame < kCaptureFrames && !result->arrived; ++frame) co_await dt::NextFrame();
    if (!result->arrived) dt::Log::Warning("[Share] no picture of the screen came; nothing is shared");
    // A picture that arrived but could not be written also gives an empty path, without the
    // warning above.
    if (done) done(result->written ? path : std::string());
}

}  // namespace drivetown
