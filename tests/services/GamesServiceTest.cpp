// The games service's instance and achievement triggers, the rating dialog,
// links and sharing.
#include "services/GamesService.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "core/events/GlobalEvents.h"
#include "economy/WorldPickup.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/Application.h"
#include "platform/games_service/GamesService.h"
#include "platform/games_service/SystemLinks.h"
#include "platform/ui/Toggle.h"
#include "services/Rating.h"

using namespace drivetown;

namespace {

// `bestLap` is in seconds. The rules in the achievements test read it as the score to report.
class RaceMission : public Mission {
public:
    double bestLap = 0.0;
    void OnMissionStart() override {}
    void OnMissionEnd(bool) override {}
    void OnReward() override {}
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

class GamesServiceTest : public services_test::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // Has to follow the base SetUp, so that the service keeps its data in the folder of this
        // test.
        dt::GamesService::SetFolder(folder);
        parked = dt::GameObject::Create("Parked");
        parked->SetActive(false);
    }
    template <class T>
    T* Parked() {
        return dt::GameObject::Create("Part", parked->transform())->AddComponent<T>();
    }
    dt::GameObject* parked = nullptr;
};

TEST_F(GamesServiceTest, TheFirstInstanceSignsInAndStaysASecondGoes) {
    std::vector<bool> answers;
    // Added before either instance exists, so that no answer is missed. The single `true` expected
    // below shows that only one of the two signed in.
    GamesServiceInstance::onAuthResult.AddListener([&answers](bool ok) { answers.push_back(ok); });
    auto* first = dt::GameObject::Create("Service")->AddComponent<GamesServiceInstance>();
    auto* second = dt::GameObject::Create("Service again")->AddComponent<GamesServiceInstance>();
    Frames(1);
    EXPECT_EQ(GamesServiceInstance::Instance(), first);
    EXPECT_NE(second, GamesServiceInstance::Instance());
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    EXPECT_TRUE(dt::GamesService::IsSignedIn());

    // Signed out (a sign-in that failed), showing the achievements signs in and opens them.
    dt::GamesService::SignOut();
    // Counts the openings, so that the check below fails both when signing in does not lead on to
    // the achievements and when they open twice.
    int shown = 0;
    dt::GamesService::onShowAchievements().AddListener([&shown] { ++shown; });
    GamesServiceInstanceHelper helper;
    helper.ShowAchievements();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dt::GamesService::IsSignedIn());
}

TEST_F(GamesServiceTest, TriggersUnlockTheirAchievementsAndARaceReportsItsBestLapInWholeMilliseconds) {
    dt::GameObject::Create("Service")->AddComponent<GamesServiceInstance>();
    auto* triggers = dt::GameObject::Create("Achievements")->AddComponent<GamesServiceAchievements>();
    // Builds a rule from four parts: a test for the mission, the achievement, the score board and
    // a function that reads the score. The cast in the last one relies on the first having matched
    // the exact type, so it must not be called for a mission that did not match. The strings are
    // captured as pointers, which works because the callers pass literals.
    const auto raceRule = [](const char* id, const char* achievement, const char* board) {
        return GamesServiceAchievements::MissionRule{
            [id](const Mission& m) { return IsExactly<RaceMission>(&m) && m.missionID == id; }, achievement,
            board, [](const Mission& m) { return static_cast<const RaceMission&>(m).bestLap; }};
    };
    triggers->missionRules = {raceRule("race_desert", "desert_race", "desert"),
                              raceRule("race_waterfront", "waterfront_race", "waterfront")};

    GlobalEvents::OnWorldItemPickedUp(Parked<MoneyPickup>());
    EXPECT_FALSE(dt::GamesService::IsUnlocked(triggers->blinkerAchievement)) << "only the police blinker";
    GlobalEvents::OnWorldItemPickedUp(Parked<PoliceBlinkerPickup>());
    EXPECT_TRUE(dt::GamesService::IsUnlocked(triggers->blinkerAchievement));
    GlobalEvents::OnRefuelCarInGasStation();
    EXPECT_TRUE(dt::GamesService::IsUnlocked(triggers->refuelAchievement));

    auto* race = Parked<RaceMission>();
    // In milliseconds this is 83456.7, and the board below must hold 83456: the fraction is cut
    // off, not rounded up to 83457.
    race->bestLap = 83.4567;
    // No rule names this race, so even winning it unlocks nothing. The next mission has a rule but
    // is lost, which must also change nothing.
    race->missionID = "race_city";
    GlobalEvents::OnMissionEnd(race, true);
    race->missionID = "race_desert";
    GlobalEvents::OnMissionEnd(race, false);
    // The two are the blinker and refuel achievements unlocked above.
    EXPECT_EQ(dt::GamesService::UnlockedAchievements().size(), 2u) << "another race, or a lost one: nothing";
    GlobalEvents::OnMissionEnd(race, true);
    EXPECT_TRUE(dt::GamesService::IsUnlocked("desert_race"));
    EXPECT_EQ(dt::GamesService::BestScore("desert"), 83456);
    EXPECT_FALSE(dt::GamesService::IsUnlocked("waterfront_race"));

    triggers->SetEnabled(false);
    race->missionID = "race_waterfront";
    GlobalEvents::OnMissionEnd(race, true);
    EXPECT_FALSE(dt::GamesService::IsUnlocked("waterfront_race")) << "not listening while disabled";
}

// 0.0009 seconds is 0.9 milliseconds and becomes 0. Negative and NaN laps also give 0; NaN needs a
// check of its own, because converting it to an integer is undefined in C++.
TEST(LapMilliseconds, AreTruncatedWholeMilliseconds) {
    EXPECT_EQ(GamesServiceAchievements::Milliseconds(83.4567), 83456);
    EXPECT_EQ(GamesServiceAchievements::Milliseconds(0.0009), 0);
    EXPECT_EQ(GamesServiceAchievements::Milliseconds(-3.0), 0);
    EXPECT_EQ(GamesServiceAchievements::Milliseconds(NAN), 0);
}

TEST_F(GamesServiceTest, StarsShowTheMailButtonUpToTheThresholdAndTheStoreButtonAbove) {
    dt::GameObject* dialog = dt::GameObject::Create("Rating");
    auto* rater = dialog->AddComponent<AppRater>();
    rater->emailButton = dt::GameObject::Create("Mail", dialog->transform());
    rater->rateButton = dt::GameObject::Create("Store", dialog->transform());
    dt::GameObject* stars = dt::GameObject::Create("Stars", dialog->transform());
    // The stars stay inactive until the five toggles, the bar and its listener are in place,
    // because the bar reports a rating of 0 as soon as it is enabled.
    stars->SetActive(false);
    std::vector<dt::Toggle*> toggles;
    for (int i = 0; i < 5; ++i)
        toggles.push_back(dt::CreateUiObject("Star", stars->transform())->AddComponent<dt::Toggle>());
    auto* bar = stars->AddComponent<RatingBar>();
    std::vector<int> ratings;
    // Passes each rating on to the rater, so the cases below test the bar and the dialog's buttons
    // together.
    bar->onRatingChanged.AddListener([&ratings, rater](int r) {
        ratings.push_back(r);
        rater->OnRatingChanged(r);
    });
    stars->SetActive(true);
    EXPECT_EQ(ratings, (std::vector<int>{0})) << "cleared when enabled";

    // Toggle indexes start at 0, so index 2 means three stars. The press also has to light stars 0
    // and 1, and those changes must not be reported as ratings of their own.
    toggles[2]->Press();
    EXPECT_EQ(ratings, (std::vector<int>{0, 3})) << "the third star: three stars, once";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(toggles[i]->isOn(), i <= 2) << i;

    // With 0 stars neither button shows, 1 and 2 stars show the mail button, and 3 is the lowest
    // rating that shows the store button.
    const struct {
        int stars;
        bool mail, store;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, false, true}, {5, false, true}};
    for (const auto& c : cases) {
        // ChangeRating takes the index of the last lit star, one less than the rating: 3 stars is
        // index 2, and no stars is -1.
        bar->ChangeRating(c.stars - 1);
        EXPECT_EQ(rater->emailButton->activeSelf(), c.mail) << c.stars;
        EXPECT_EQ(rater->rateButton->activeSelf(), c.store) << c.stars;
    }
}

// Undoes percent encoding: for "%20" the digits "20" are read as hexadecimal 32, a space, and
// skipped. A '%' with fewer than two characters after it is copied as it is, and so is '+'. A '%'
// followed by something that is not a hexadecimal digit makes std::stoi throw.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(GamesServiceTest, TheMailSubjectIsEncodedAndOnlyWebAndMailLinksOpen) {
    AppRater rater;
    rater.email = "help@example.com";
    const std::string address = rater.MailAddress();
    const std::string prefix = "mailto:help@example.com?subject=";
    // rfind with position 0 can match only at the start, so this checks that the address begins
    // with the prefix. It is an ASSERT because the subject is cut out by the prefix's length.
    ASSERT_EQ(address.rfind(prefix, 0), 0u);
    const std::string subject = address.substr(prefix.size());
    // Left unencoded, these characters could end the subject early or start another field of the
    // link. '%' is not among them, since it begins every escape.
    EXPECT_EQ(subject.find_first_of(" &#?=\n"), std::string::npos) << subject;
    EXPECT_EQ(PercentDecoded(subject), dt::Application::productName() + " v" + dt::Application::version());

    std::vector<std::vector<std::string>> launched;
    // Records each command line instead of starting a program, and reports success.
    dt::SystemLinks::SetLauncherForTests([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    EXPECT_TRUE(rater.SendEmail());
    EXPECT_FALSE(URLLinker::OpenLink("file:///home/player/.ssh/id_rsa"));
    // Still one launch, the mail's: the file link was refused before it reached the launcher.
    // Element 1 of the command line is the address.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0][1], address);
}

TEST_F(GamesServiceTest, APictureNameThatWouldLeaveTheDataFolderIsRefused) {
    dt::Application::SetPersistentDataPath(folder.string());
    EXPECT_EQ(NativeShare::ImagePath("screenshot.png"), (folder / "screenshot.png").string());
    // Covers a parent folder, an absolute path, a subfolder, the two dot names and an empty name.
    // Refusal is an empty path, so a caller has to check for it before using the result.
    for (const char* name :
         {"../screenshot.png", "/tmp/screenshot.png", "shots/screenshot.png", "..", ".", ""})
        EXPECT_EQ(NativeShare::ImagePath(name), "") << name;
}

TEST_F(GamesServiceTest, ASharedPictureThatIsNotWrittenThisTimeFailsTheShareEvenWithAnOldOne) {
    dt::Application::SetPersistentDataPath(folder.string());
    // An earlier run's picture lies there; no renderer draws here, so no new one comes.
    std::ofstream(folder / "screenshot.png") << "old picture";
    std::vector<std::string> printed;
    // Collects what sharing would print, so the end of the test can check that the old picture was
    // not passed on.
    dt::SystemLinks::SetPrinterForTests([&printed](const std::string& line) { printed.push_back(line); });
    auto* share = dt::GameObject::Create("Share")->AddComponent<NativeShare>();
    std::vector<bool> done;
    share->onShareDone.AddListener([&done](bool ok) { done.push_back(ok); });
    share->Share();
    Frames(1);
    EXPECT_TRUE(done.empty()) << "waits for the picture";
    // Runs past the number of frames the share waits for its picture, so it has to give up. It
    // must then report false exactly once, although a file with the right name is there.
    Frames(NativeShare::kCaptureFrames + 2);
    EXPECT_EQ(done, (std::vector<bool>{false}));
    EXPECT_TRUE(printed.empty()) << "nothing handed on without the picture";
}

}  // namespace
