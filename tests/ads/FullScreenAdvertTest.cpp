// The full-screen advert the SDKs ask the game to draw.
#include "ads/FullScreenAdvert.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ads/AdsDelayHost.h"
#include "localization/BuiltInResources.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSettings.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

// Drives FullScreenAdvert through the presenter interface the SDKs use, with a small canvas built
// by hand in place of the scene's. Request presents an advert from another thread and runs one
// frame so the game thread can pick it up; every completion is collected in ends, in order of
// arrival. The tests then advance time by whole seconds against a three-second advert and read the
// texts, the close button and ends. Localization is prepared before the advert exists, since the
// headline and the countdown are translated texts.
class FullScreenAdvertTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The game's own texts, in English.
        Lexicor::LocalizationSettings::ResetForTests();
        // The folder and the language preference are both set before the localization manager is
        // created, so it starts with the English texts.
        BuiltInResources::SetFolder(DT_SOURCE_DATA_DIR);
        dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "English");
        texts = dt::GameObject::Create("Localization")->AddComponent<Lexicor::TextLocalizationManager>();
        AdsDelayHost::Boot();
        dt::GameObject* root = dt::CreateUiObject("Advert canvas", nullptr);
        // The root stays inactive until the panel, texts, button and cards are assigned, so the
        // advert does not become active with its fields unset.
        root->SetActive(false);
        advert = root->AddComponent<FullScreenAdvert>();
        advert->panel = dt::CreateUiObject("Advert", root->transform())->GetComponent<dt::RectTransform>();
        advert->title = dt::CreateUiObject("Headline", advert->panel->transform())->AddComponent<dt::Text>();
        advert->countdown =
            dt::CreateUiObject("Countdown", advert->panel->transform())->AddComponent<dt::Text>();
        advert->closeButton =
            dt::CreateUiObject("Close", advert->panel->transform())->AddComponent<dt::Button>();
        advert->cards = {{"ads_card_car", "Sedan"}, {"ads_card_race", ""}};
        root->SetActive(true);
    }
    // As an SDK does: from its own thread.
    void Request(dt::AdKind kind, std::uint32_t creative = 0) {
        dt::AdShowRequest request;
        request.kind = kind;
        request.seconds = 3.0f;
        request.creative = creative;
        // The request is copied into the thread, and the completion callback touches only the
        // fixture's ends, so it may be called long after this function has returned. The join
        // guarantees that Present has finished before the frame below runs.
        std::thread([&, request] {
            dt::CurrentAdPresenter()->Present(request, [&](dt::AdCompletion c) { ends.push_back(c); });
        }).join();
        Frames(1);
    }
    void TearDown() override {
        Lexicor::LocalizationSettings::ResetForTests();
        BuiltInResources::SetFolder({});
        EngineTest::TearDown();
    }
    FullScreenAdvert* advert = nullptr;
    Lexicor::TextLocalizationManager* texts = nullptr;
    std::vector<dt::AdCompletion> ends;
};

TEST_F(FullScreenAdvertTest, AnInterstitialClosesOnlyAfterItsCountdown) {
    EXPECT_FALSE(advert->panel->gameObject()->activeSelf());
    // Creative 3 lies past the two cards, whose indexes are 0 and 1, yet a headline is still
    // expected: a number beyond the end must select an existing card.
    Request(dt::AdKind::Interstitial, 3);
    ASSERT_TRUE(advert->showing());
    EXPECT_TRUE(advert->panel->gameObject()->activeSelf());
    EXPECT_EQ(advert->title->text(), "Next race: the harbour loop");
    EXPECT_EQ(advert->countdown->text(), "Close in 3 s");
    EXPECT_FALSE(advert->closeButton->interactable);
    // Closing during an interstitial's countdown must have no effect.
    advert->Close();
    EXPECT_TRUE(advert->showing());

    Request(dt::AdKind::Rewarded);  // a second request while one shows
    // The second request is answered at once as closed early, while the first stays on screen and
    // has reported nothing yet.
    EXPECT_EQ(ends, (std::vector<dt::AdCompletion>{dt::AdCompletion::ClosedEarly}));

    // Four one-second steps pass the three-second countdown.
    Frames(4, 1.0f);  // real time: a paused game still counts down
    EXPECT_TRUE(advert->closeButton->interactable);
    advert->Close();
    EXPECT_FALSE(advert->showing());
    EXPECT_FALSE(advert->panel->gameObject()->activeSelf());
    EXPECT_EQ(ends.back(), dt::AdCompletion::Watched);
}

TEST_F(FullScreenAdvertTest, ARewardedAdvertClosedEarlyEarnsNothing) {
    Request(dt::AdKind::Rewarded);
    EXPECT_EQ(advert->countdown->text(), "Reward in 3 s");
    EXPECT_TRUE(advert->closeButton->interactable);
    // One of the three seconds has passed, so this press gives up the reward. Unlike an
    // interstitial, a rewarded advert can be closed during its countdown.
    Frames(1, 1.0f);
    advert->closeButton->Press();
    EXPECT_EQ(ends, (std::vector<dt::AdCompletion>{dt::AdCompletion::ClosedEarly}));

    Request(dt::AdKind::Rewarded);
    Frames(4, 1.0f);
    EXPECT_EQ(advert->countdown->text(), "Reward earned");
    advert->closeButton->Press();
    EXPECT_EQ(ends.back(), dt::AdCompletion::Watched);
}

TEST_F(FullScreenAdvertTest, AnAdvertStillShowingWhenTheGameDropsItEndsClosedEarly) {
    Request(dt::AdKind::Rewarded);
    // Destroying the advert must still complete the open request, and must also withdraw it as the
    // current presenter.
    dt::GameObject::Destroy(advert->gameObject());
    Frames(1);
    EXPECT_EQ(ends, (std::vector<dt::AdCompletion>{dt::AdCompletion::ClosedEarly}));
    EXPECT_EQ(dt::CurrentAdPresenter(), nullptr);
}

// The card and the countdown are in the player's language.
TEST_F(FullScreenAdvertTest, TheAdvertSpeaksThePlayersLanguage) {
    dt::Prefs::SetString(Lexicor::LocalizationSettings::kUserLanguageKey, "Russian");
    // The manager loaded English in SetUp, so the changed preference has to be synchronized before
    // the next advert is requested.
    texts->SynchronizeData();
    Request(dt::AdKind::Rewarded, 0);
    EXPECT_EQ(advert->title->text(), "Прокатись: Sedan");
    EXPECT_EQ(advert->countdown->text(), "Награда через 3 с");
}

}  // namespace
