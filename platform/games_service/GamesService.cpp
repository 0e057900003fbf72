/*
 * Keeps one player profile in memory and mirrors it to a JSON file. Authenticate must succeed
 * first: it loads the file or makes a new profile, and until then the queries answer empty, false
 * or 0 and nothing is stored. After that, each new achievement or better score changes the shared
 * state and rewrites the whole file through Save. Signing out clears the memory only, so the next
 * sign-in reads the file again.
 */
#include "platform/games_service/GamesService.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace dt {

namespace {

using Json = nlohmann::json;

constexpr std::uintmax_t kMaxProfileBytes = 256 * 1024;

struct State {
    std::filesystem::path folder;
    // Tells a folder set to an empty path from one never set: the first yields no file path at
    // all, the second falls back to the application's data folder.
    bool folderSet = false;
    bool signedIn = false;
    std::string userId;
    std::vector<std::string> achievements;
    std::vector<std::pair<std::string, std::int64_t>> scores;
    Notification<> show;
};

// A function-local static is built on first use, so it is ready even for code that runs during
// static initialisation.
State& S() {
    static State state;
    return state;
}

// Ids pass through here both when stored and when looked up, so an id longer than the limit still
// matches its shortened entry. The limit counts bytes, not characters.
std::string Cut(std::string_view id) {
    return std::string(id.substr(0, GamesService::kMaxIdBytes));
}

std::string NewUserId() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id = "local-";
    // Both bounds of the distribution are included, so each draw indexes one of the 16 hex digits;
    // the id is 6 + 16 = 22 characters long.
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(device)];
    return id;
}

// Reads the profile; false when there is none or it cannot be used.
bool Load(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // On failure file_size returns the largest uintmax_t, so a file whose size cannot be read is
    // refused here as well.
    if (std::filesystem::file_size(path, error) > kMaxProfileBytes) {
        Log::Warning("[GamesService] the profile is larger than 256 KiB; a new one is made");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next check.
    const Json json = Json::parse(text.str(), nullptr, false);
    // A usable user id is the one thing a profile must have. It is checked before the state is
    // touched, so a refused file changes nothing in memory.
    if (!json.is_object() || !json.contains("user_id") || !json["user_id"].is_string() ||
        json["user_id"].get<std::string>().empty()) {
        Log::Warning("[GamesService] the profile is not readable; a new one is made");
        return false;
    }
    State& s = S();
    s.userId = Cut(json["user_id"].get<std::string>());
    s.achievements.clear();
    s.scores.clear();
    // Both lists are optional, and entries of the wrong type are passed over one by one, so a
    // single odd entry does not cost the player the profile. The count limits hold for loaded data
    // too.
    if (json.contains("achievements") && json["achievements"].is_array())
        for (const Json& a : json["achievements"])
            if (a.is_string() && s.achievements.size() < GamesService::kMaxAchievements)
                s.achievements.push_back(Cut(a.get<std::string>()));
    if (json.contains("scores") && json["scores"].is_object())
        for (const auto& [board, score] : json["scores"].items())
            if (score.is_number_integer() && s.scores.size() < GamesService::kMaxBoards)
                s.scores.emplace_back(Cut(board), score.get<std::int64_t>());
    return true;
}

bool Save() {
    const std::filesystem::path path = GamesService::FilePath();
    if (path.empty()) return false;
    const State& s = S();
    Json json = Json::object();
    json["user_id"] = s.userId;
    json["achievements"] = s.achievements;
    Json scores = Json::object();
    for (const auto& [board, score] : s.scores) scores[board] = score;
    json["scores"] = std::move(scores);
    std::error_code error;
    // The error is not looked at here: without the folder the stream below fails to open, and that
    // is reported.
    std::filesystem::create_directories(path.parent_path(), error);
    // Written aside first, so a crash mid-write leaves the old profile.
    const std::filesystem::path next = path.string() + ".new";
    {
        // The block closes the stream before the rename, so buffered text is written out before
        // the file takes its final name.
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        // The replace handler writes U+FFFD for invalid UTF-8, such as an id cut in the middle of
        // a character; the default handler would throw.
        out << json.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (!out) {
            Log::Warning("[GamesService] cannot write the profile '" + path.string().substr(0, 200) + "'");
            return false;
        }
    }
    std::filesystem::rename(next, path, error);
    if (error) {
        Log::Warning("[GamesService] cannot keep the profile: " + error.message());
        return false;
    }
    return true;
}

}  // namespace

// Signing in again while signed in only repeats the success and leaves the file alone. The
// callback may be empty.
void GamesService::Authenticate(std::function<void(bool, std::string)> done) {
    State& s = S();
    bool ok = s.signedIn;
    std::string message = "already signed in";
    if (!ok) {
        const std::filesystem::path path = FilePath();
        if (path.empty()) {
            message = "no data folder for the profile";
        } else if (Load(path)) {
            ok = true;
            message = "signed in";
        } else {
            // Reached when there is no file or Load refused it. The lists are cleared so that the
            // new id starts with nothing, and the sign-in counts only if the profile could be
            // written.
            s.userId = NewUserId();
            s.achievements.clear();
            s.scores.clear();
            ok = Save();
            message = ok ? "signed in with a new profile" : "the profile cannot be written";
        }
        s.signedIn = ok;
        if (!ok) s.userId.clear();
    }
    // Called last, once the state is settled, so the callback can already use the other methods.
    if (done) done(ok, message);
}

bool GamesService::IsSignedIn() {
    return S().signedIn;
}

std::string GamesService::UserId() {
    return S().signedIn ? S().userId : std::string();
}

bool GamesService::UnlockAchievement(std::string_view id) {
    State& s = S();
    if (!s.signedIn) {
        Log::Info("[GamesService] not signed in: the achievement '" + Cut(id) + "' is not stored");
        return false;
    }
    // Tested before the limit, so an achievement already held reports success even when the list
    // is full, and no file is written.
    if (IsUnlocked(id)) return true;
    if (id.empty() || s.achievements.size() >= kMaxAchievements) return false;
    s.achievements.push_back(Cut(id));
    return Save();
}

bool GamesService::IsUnlocked(std::string_view id) {
    const std::string cut = Cut(id);
    for (const std::string& a : S().achievements)
        if (a == cut) return S().signedIn;
    return false;
}

std::vector<std::string> GamesService::UnlockedAchievements() {
    return S().signedIn ? S().achievements : std::vector<std::string>{};
}

bool GamesService::ReportScore(std::string_view board, std::int64_t score) {
    State& s = S();
    if (!s.signedIn || board.empty()) return false;
    const std::string cut = Cut(board);
    for (auto& [name, best] : s.scores) {
        if (name != cut) continue;
        // A score that does not beat the best is still a success, without a write: with 500 kept,
        // 400 changes nothing and 700 replaces it.
        if (score <= best) return true;
        best = score;
        return Save();
    }
    if (s.scores.size() >= kMaxBoards) return false;
    s.scores.emplace_back(cut, score);
    return Save();
}

std::int64_t GamesService::BestScore(std::string_view board) {
    const std::string cut = Cut(board);
    for (const auto& [name, best] : S().scores)
        if (name == cut && S().signedIn) return best;
    // An unknown board and a signed-out player both give 0, so 0 does not prove that a score was
    // reported.
    return 0;
}

void GamesService::ShowAchievementsUI() {
    S().show.Invoke();
}

Notification<>& GamesService::onShowAchievements() {
    return S().show;
}

void GamesService::SetFolder(std::filesystem::path folder) {
    S().folder = std::move(folder);
    S().folderSet = true;
}

std::filesystem::path GamesService::FilePath() {
    const std::filesystem::path folder =
        S().folderSet ? S().folder : std::filesystem::path(Application::PersistentDataPath());
    return folder.empty() ? folder : folder / kFileName;
}

void GamesService::SignOut() {
    State& s = S();
    s.signedIn = false;
    s.userId.clear();
    s.achievements.clear();
    s.scores.clear();
}

void GamesService::ResetForTests() {
    SignOut();
    S().folder.clear();
    S().folderSet = false;
    S().show.RemoveAllListeners();
}

namespace {
// Initialising this constant does the registration. It uses the default order, State, so the
// listeners are removed after the engine's objects are destroyed.
const bool kGamesServiceReset = TestResets::Add(&GamesService::ResetForTests);
}  // namespace

}  // namespace dt
