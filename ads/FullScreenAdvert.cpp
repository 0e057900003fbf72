/*
 * Shows one advert at a time and tells the requester how it ended. Presenter posts a request to
 * the main thread, where Open stores the answer callback and shows the panel; OnFrame counts down,
 * and Close or OnDestroy gives the answer. The stored done_ doubles as the state: while it is set
 * an advert is showing, so it is emptied before it is called.
 */
#include "ads/FullScreenAdvert.h"

#include "localization/LocalizationManager.h"

#include <cmath>
#include <utility>

#include "ads/AdsDelayHost.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace drivetown {
namespace {

// Replaces the first "{0}" only: "Ends in {0} s" with "4" gives "Ends in 4 s". A pattern without
// it comes back unchanged.
std::string Fill(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    if (const auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
    return out;
}

// The text of `id` in the player's language; the id itself when the scene
// has no texts or lacks it.
std::string Localized(const std::string& id) {
    if (id.empty()) return {};
    if (const auto* texts = dt::GameObject::FindFirst<Lexicor::TextLocalizationManager>())
        if (std::optional<std::string> value = texts->GetValue(id)) return *value;
    return id;
}

}  // namespace

struct FullScreenAdvert::Presenter : dt::AdPresenter, std::enable_shared_from_this<Presenter> {
    explicit Presenter(FullScreenAdvert* advert) : owner(advert) {}
    dt::Ref<FullScreenAdvert> owner;  // read on the main thread only

    void Present(const dt::AdShowRequest& request, std::function<void(dt::AdCompletion)> done) override {
        // The weak pointer is locked when the step runs, so a request that outlives the advert is
        // still answered, as closed early.
        AdsDelayHost::Post([weak = weak_from_this(), request, done = std::move(done)]() mutable {
            auto self = weak.lock();
            FullScreenAdvert* advert = self ? self->owner.get() : nullptr;
            if (!advert || advert->showing()) {
                done(dt::AdCompletion::ClosedEarly);
                return;
            }
            advert->Open(request, std::move(done));
        });
    }
};

void FullScreenAdvert::OnCreate() {
    presenter_ = std::make_shared<Presenter>(this);
    dt::SetAdPresenter(presenter_);
    if (dt::Button* close = closeButton.get()) {
        const dt::Ref<FullScreenAdvert> self(this);
        close->onClick.AddListener([self] {
            if (FullScreenAdvert* advert = self.get()) advert->Close();
        });
    }
    if (dt::RectTransform* p = panel.get()) p->gameObject()->SetActive(false);
}

void FullScreenAdvert::OnDestroy() {
    // A newer advert may have taken the place since, and must not be unregistered here.
    if (dt::CurrentAdPresenter() == presenter_) dt::SetAdPresenter(nullptr);
    presenter_->owner = nullptr;
    // An advert cut off by destruction still answers, so the requester is not left waiting.
    if (done_) {
        std::function<void(dt::AdCompletion)> done = std::move(done_);
        done_ = nullptr;
        done(dt::AdCompletion::ClosedEarly);
    }
}

void FullScreenAdvert::Open(const dt::AdShowRequest& request, std::function<void(dt::AdCompletion)> done) {
    done_ = std::move(done);
    kind_ = request.kind;
    // A NaN, infinite or negative length becomes 0, which lets the advert be closed at once.
    remaining_ = std::isfinite(request.seconds) && request.seconds > 0.0f ? request.seconds : 0.0f;
    // No countdown value is -1, so the ShowCountdown below draws even when the length is 0.
    shownSecond_ = -1;
    if (dt::Text* t = title.get(); t && !cards.empty()) {
        // The remainder keeps the index in range: creative 5 with 3 cards takes card 2.
        const Card& card = cards[request.creative % cards.size()];
        t->SetText(Fill(Localized(card.id), card.argument));
    }
    if (dt::RectTransform* p = panel.get()) p->gameObject()->SetActive(true);
    ShowCountdown();
}

void FullScreenAdvert::ShowCountdown() {
    // Rounded up, so 4.2 s left shows 5 and 0.1 s shows 1; 0 appears only when the time is really
    // over. The text is rewritten only when this number changes.
    const int second = static_cast<int>(std::ceil(remaining_));
    if (second == shownSecond_) return;
    shownSecond_ = second;
    const bool rewarded = kind_ == dt::AdKind::Rewarded;
    if (dt::Text* t = countdown.get()) {
        if (second > 0)
            t->SetText(
                Fill(Localized(rewarded ? rewardCountdownId : closeCountdownId), std::to_string(second)));
        else
            t->SetText(Localized(rewarded ? rewardEarnedId : closeReadyId));
    }
    if (dt::Button* close = closeButton.get()) close->interactable = rewarded || second <= 0;
}

void FullScreenAdvert::OnFrame() {
    if (!done_) return;
    if (remaining_ > 0.0f) remaining_ = std::max(0.0f, remaining_ - dt::Time::unscaledDeltaTime());
    ShowCountdown();
}

void FullScreenAdvert::Close() {
    if (!done_) return;
    // Close can also be called from code, so the rule for interstitials is kept here as well as on
    // the button.
    if (kind_ == dt::AdKind::Interstitial && remaining_ > 0.0f) return;
    std::function<void(dt::AdCompletion)> done = std::move(done_);
    done_ = nullptr;
    if (dt::RectTransform* p = panel.get()) p->gameObject()->SetActive(false);
    done(remaining_ <= 0.0f ? dt::AdCompletion::Watched : dt::AdCompletion::ClosedEarly);
}

}  // namespace drivetown
