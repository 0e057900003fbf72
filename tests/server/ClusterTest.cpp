// A cluster on one machine, as an operator runs it: a Redis of the test's own
// (its own port and folder, nothing saved), drivetown-server --master and
// three room servers, all separate processes, and the game's own client
// going through the front. Each test stops everything it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/NetClient.h"
#include "server/Registry.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerHarness.h"

// Checks room placement, the loss of a room server and the loss of the registry against real
// server processes. SetUp starts Redis, then the room servers, then the master, and learns the
// servers' ports from their logs. Clients are driven from the test's own thread, so waits on them
// pass Pump to WaitUntil. The cluster's state is read from two sides: the master's HTTP pages and
// the registry itself. TearDown drops the clients before it stops the servers they talk to.
extern char** environ;

namespace dt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handed to each room server as the life of its registry entry. Kept short because one test waits
// for an entry to expire: 1.5 s plus 3 s of slack.
constexpr double kTtlSeconds = 1.5;

// One program of the cluster, its output in a file; killed if still running
// when it goes.
class Process {
public:
    // The log is truncated at each start, so WaitFor can't match text left by an earlier process.
    // A failed spawn leaves pid_ at -1, which running() and Stop() read as "no process".
    Process(const std::vector<std::string>& args, fs::path log) : log_(std::move(log)) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Must come after the open above: stderr copies whatever stdout is at this point, so in
        // the other order it would miss the log.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        // The array points into the strings of `args`, which outlive the spawn call. The list has
        // to end in a null pointer.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Looks the program up in PATH, which is how plain "redis-server" is found. The pid is not
        // to be relied on after an error, so it is reset.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { Stop(SIGTERM); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Tells whether Stop has yet to collect the process. One that exited by itself still counts as
    // running until then, so TearDown also checks its exit code.
    bool running() const { return pid_ > 0; }
    // Signals and waits (at most 3 s, then it is killed); true when it exited 0.
    bool Stop(int signal) {
        // The guard matters: kill() with pid -1 would signal every process this user may signal.
        if (pid_ <= 0) return false;
        kill(pid_, signal);
        int status = 0;
        // 300 looks 10 ms apart make the 3 s. WNOHANG returns 0 while the child still runs, so
        // only its own pid ends the loop.
        for (int i = 0; i < 300; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A process ended by a signal did not exit normally and gives false, so
                // Stop(SIGKILL) returns false even when it worked.
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(10ms);
        }
        kill(pid_, SIGKILL);
        // Blocks until the child is collected, so no zombie stays behind; SIGKILL can't be caught
        // or ignored.
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return false;
    }
    // Reads the whole log afresh on each call, since the process may still be writing. A log that
    // can't be opened reads as empty.
    std::string Output() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The first match of `pattern`'s group 1 within `seconds`, or "".
    std::string WaitFor(const std::string& pattern, double seconds = 5.0) const {
        const std::regex re(pattern);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The text is searched before the clock is checked, so a wait of 0.0 seconds still takes
        // one look at the log.
        do {
            std::smatch m;
            const std::string text = Output();
            // A pattern without a group returns the whole match, so callers can take an empty
            // result as "not found".
            if (std::regex_search(text, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < end);
        return "";
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
};

// Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. Redis needs
// its number up front because the servers are told it on their command lines and a restarted Redis
// must come back at the same address.
int FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Every callback a client heard, in order.
class Heard : public NetListener {
public:
    // Order matters here: tests check the first event and the last two, besides asking whether one
    // occurred at all.
    std::vector<std::string> events;
    net::NetError lastError = net::NetError::None;
    std::string lastText;
    void OnMasterConnected() override { events.push_back("master"); }
    void OnRoomJoined() override { events.push_back("joined"); }
    void OnRoomLeft() override { events.push_back("left"); }
    void OnRandomJoinFailed(net::NetError code, const std::string& text) override {
        Failed("join failed", code, text);
    }
    void OnCreateRoomFailed(net::NetError code, const std::string& text) override {
        Failed("create failed", code, text);
    }
    void OnDisconnected(DisconnectCause cause) override {
        events.push_back(std::string("disconnected: ") + ToString(cause));
    }
    void OnPlayerEntered(const NetPlayer&) override { events.push_back("entered"); }
    void OnRoomPropertiesChanged(const NetProperties&) override { events.push_back("room properties"); }
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }

private:
    // Both kinds of failure end here. The event name goes on the list, but only the latest code
    // and text are kept.
    void Failed(const char* what, net::NetError code, const std::string& text) {
        events.push_back(what);
        lastError = code;
        lastText = text;
    }
};

// Members are destroyed in reverse order, `heard` before `client`. The destructor therefore
// unregisters the listener first, so the client never holds a pointer to a dead one.
struct Player {
    NetClient client{FastClientOptions()};
    Heard heard;
    Player() { client.AddListener(&heard); }
    ~Player() { client.RemoveListener(&heard); }
};

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/drivetown-cluster-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        redisPort_ = FreeTcpPort();
        // Returns once Redis accepts connections, so the servers started next find their registry
        // there.
        StartRedis();
        for (int i = 0; i < 3; ++i) StartRoomServer();
        master_ = std::make_unique<Process>(
            std::vector<std::string>{DRIVETOWN_SERVER_BINARY, "--master", "--port", "0", "--metrics", "0",
                                     "--registry", "127.0.0.1:" + std::to_string(redisPort_)},
            dir_ / "master.log");
        // The servers were given port 0, so the real ports are known only from what they print.
        // Page() needs the status port, and so does the wait for three servers below.
        masterPort_ = master_->WaitFor(R"(master listening on 127\.0\.0\.1:(\d+))");
        statusPort_ = master_->WaitFor(R"(metrics on http://127\.0\.0\.1:(\d+)/metrics)");
        ASSERT_FALSE(masterPort_.empty()) << master_->Output();
        ASSERT_FALSE(statusPort_.empty()) << master_->Output();
        ASSERT_TRUE(WaitForServers(3)) << "the master never saw three room servers\n" << Page("/");
    }

    void TearDown() override {
        // Clients go first, while their servers still run.
        players_.clear();
        if (master_) {
            // A clean exit on SIGTERM is part of what each test checks. The pointer is null if
            // SetUp stopped before the master was started.
            EXPECT_TRUE(master_->Stop(SIGTERM)) << master_->Output();
        }
        for (auto& room : rooms_) {
            // Skips a server the test has killed itself: Stop has already set its pid to -1, and
            // asking again would return false.
            if (room->running()) {
                EXPECT_TRUE(room->Stop(SIGTERM)) << room->Output();
            }
        }
        if (redis_) redis_->Stop(SIGTERM);
        // With an error code, remove_all reports a failure here instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void StartRedis() {
        // Each start gets its own log, redis-1.log and then redis-2.log, so a restart keeps the
        // first run's output.
        redis_ = std::make_unique<Process>(
            std::vector<std::string>{"redis-server", "--port", std::to_string(redisPort_), "--bind",
                                     "127.0.0.1", "--save", "", "--appendonly", "no", "--dir", dir_.string()},
            dir_ / ("redis-" + std::to_string(++redisStarts_) + ".log"));
        ASSERT_FALSE(redis_->WaitFor("Ready to accept connections").empty()) << redis_->Output();
    }

    void StartRoomServer() {
        // The size before the push is the new server's index. `rooms_` and `roomAddresses_` grow
        // together, so the same index means the same server in both; the kill test relies on this.
        const int n = static_cast<int>(rooms_.size());
        rooms_.push_back(std::make_unique<Process>(
            std::vector<std::string>{DRIVETOWN_SERVER_BINARY, "--port", "0", "--registry",
                                     "127.0.0.1:" + std::to_string(redisPort_), "--registry-ttl-seconds",
                                     std::to_string(kTtlSeconds), "--allow-template", "Car", "--max-players",
                                     "8"},
            dir_ / ("room-" + std::to_string(n) + ".log")));
        const std::string port = rooms_.back()->WaitFor(R"(listening on 127\.0\.0\.1:(\d+))");
        ASSERT_FALSE(port.empty()) << rooms_.back()->Output();
        roomAddresses_.push_back("127.0.0.1:" + port);
    }

    std::string Page(const std::string& path) {
        // A refused connection, a timeout and any status but 200 all come back as an empty page,
        // so a polling caller simply tries again.
        httplib::Client http("127.0.0.1", std::stoi(statusPort_));
        http.set_connection_timeout(1, 0);
        http.set_read_timeout(1, 0);
        auto response = http.Get(path.c_str());
        return response && response->status == 200 ? response->body : "";
    }
    bool MetricIs(const std::string& line) {
        // The newlines on both sides force a match of the whole line: a value of 4 is not found in
        // a line that ends in 40.
        return Page("/metrics").find("\n" + line + "\n") != std::string::npos;
    }
    // The front reads the registry and sees `n` live room servers holding `rooms` rooms.
    bool WaitForServers(int n, double seconds = 5.0, int rooms = -1) {
        // All conditions are checked on one fetched page, so they held together and not one after
        // another. A negative `rooms` leaves the room count out.
        return WaitUntil(
            [&] {
                const std::string page = Page("/metrics");
                const auto has = [&page](const std::string& line) {
                    return page.find("\n" + line + "\n") != std::string::npos;
                };
                return has("drivetown_registry_up 1") &&
                       has("drivetown_cluster_servers " + std::to_string(n)) &&
                       (rooms < 0 || has("drivetown_cluster_rooms " + std::to_string(rooms)));
            },
            [this] { Pump(); }, seconds);
    }

    std::vector<server::ServerEntry> Registered() {
        // Asks Redis directly, past the master. A registry that can't be read gives an empty list,
        // which HolderOf turns into an empty address.
        server::Registry registry({"127.0.0.1", redisPort_});
        return registry.ReadAll().value_or(std::vector<server::ServerEntry>{});
    }
    // The room server whose room has lobby property n == `n`.
    std::string HolderOf(std::int32_t n) {
        // Finds only rooms that list "n" among their lobby keys, as Creator does. An empty result
        // means that no server has written such a room.
        for (const server::ServerEntry& e : Registered())
            for (const server::RoomSummary& r : e.roomList)
                if (auto it = r.lobbyProperties.find("n");
                    it != r.lobbyProperties.end() && *it->second.Get<std::int32_t>() == n)
                    return e.address;
        return "";
    }

    Player& NewPlayer() {
        // Players are held by pointer, so references and Player* kept by the tests stay valid
        // while the vector grows. Connect only starts the connection; the waits that follow pump
        // it through.
        players_.push_back(std::make_unique<Player>());
        Player& p = *players_.back();
        p.client.Connect("127.0.0.1:" + masterPort_, "drivetown", "1.0");
        return p;
    }
    // Serves all players, not just those being waited for, so bystanders keep exchanging packets
    // with their servers during a long wait.
    void Pump() {
        for (auto& p : players_) p->client.Receive();
        for (auto& p : players_) p->client.Send(Now());
    }
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    bool AllIn(NetState state, const std::vector<Player*>& who, double seconds = 5.0) {
        // True only if all of them are in `state` at the same look; passing through it at
        // different times is not enough.
        return WaitUntil(
            [&] {
                return std::all_of(who.begin(), who.end(),
                                   [&](Player* p) { return p->client.state() == state; });
            },
            [this] { Pump(); }, seconds);
    }
    // A player on the master that created the room with lobby property n.
    Player& Creator(std::int32_t n) {
        // Returns once the request is made, not once the room exists. Callers wait for InRoom, or
        // for the failure event when a refusal is expected.
        Player& p = NewPlayer();
        // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning
        // void.
        EXPECT_TRUE(AllIn(NetState::OnMaster, {&p}));
        RoomOptions options;
        options.maxPlayers = 4;
        options.customProperties = {{"n", NetValue(n)}};
        // Publishes "n" to the lobby, where joiners' filters and HolderOf look for it.
        options.lobbyKeys = {"n"};
        EXPECT_TRUE(p.client.CreateRoom(options));
        return p;
    }
    Player& Joiner(std::int32_t n) {
        // Like Creator, returns before the answer is known, so it serves both for joins that
        // succeed and for those meant to fail.
        Player& p = NewPlayer();
        EXPECT_TRUE(AllIn(NetState::OnMaster, {&p}));
        EXPECT_TRUE(p.client.JoinRandomRoom({{"n", NetValue(n)}}, 0));
        return p;
    }

    fs::path dir_;
    int redisPort_ = 0;
    int redisStarts_ = 0;
    std::unique_ptr<Process> redis_;
    std::vector<std::unique_ptr<Process>> rooms_;
    std::vector<std::string> roomAddresses_;
    std::unique_ptr<Process> master_;
    std::string masterPort_;
    std::string statusPort_;
    std::vector<std::unique_ptr<Player>> players_;
};

TEST_F(ClusterTest, TheFrontPlacesRoomsOnTheLeastLoadedServersAndSendsJoinersToThem) {
    std::vector<Player*> creators;
    for (std::int32_t n = 0; n < 3; ++n) creators.push_back(&Creator(n));
    ASSERT_TRUE(AllIn(NetState::InRoom, creators));
    // One room on each server: each creation counted against its server at once.
    // The front knows a room once its server has written it (within a second).
    ASSERT_TRUE(WaitForServers(3, 5.0, 3));
    // Three rooms with pairwise different holders, on three servers, means one room on each.
    EXPECT_NE(HolderOf(0), HolderOf(1));
    EXPECT_NE(HolderOf(1), HolderOf(2));
    EXPECT_NE(HolderOf(0), HolderOf(2));

    std::vector<Player*> joiners;
    for (std::int32_t n = 0; n < 3; ++n) joiners.push_back(&Joiner(n));
    ASSERT_TRUE(AllIn(NetState::InRoom, joiners));
    for (std::int32_t n = 0; n < 3; ++n) {
        // The matching property shows that the join reached the right room, and a count of 2 that
        // creator and joiner share it.
        const NetRoom* room = joiners[n]->client.room();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(*room->properties.at("n").Get<std::int32_t>(), n);
        EXPECT_EQ(room->playerCount(), 2);
        EXPECT_TRUE(creators[n]->heard.Has("entered"));
        EXPECT_EQ(creators[n]->heard.events.front(), "master");  // told once, before its room
    }

    // Nothing matches: refused on the front itself.
    Player& lost = Joiner(99);
    ASSERT_TRUE(WaitUntil([&] { return lost.heard.Has("join failed"); }, [this] { Pump(); }));
    EXPECT_EQ(lost.heard.lastError, net::NetError::NoMatch);
    EXPECT_EQ(lost.client.state(), NetState::OnMaster);

    // Leaving a room on a room server lands back on the front, whose joins work as before.
    Player& mover = *joiners[0];
    ASSERT_TRUE(mover.client.LeaveRoom());
    ASSERT_TRUE(AllIn(NetState::OnMaster, {&mover}));
    // The last two events only: returning to the front is announced as "left" and then "master",
    // with nothing after.
    const std::vector<std::string> tail(mover.heard.events.end() - 2, mover.heard.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"left", "master"}));
    ASSERT_TRUE(mover.client.JoinRandomRoom({{"n", NetValue(std::int32_t{1})}}, 0));
    ASSERT_TRUE(AllIn(NetState::InRoom, {&mover}));
    // The room's creator, its first joiner and the mover, within the limit of 4 set by Creator.
    EXPECT_EQ(mover.client.room()->playerCount(), 3);

    // A client of the first protocol cannot follow the front: told so, never sent on.
    RawClient old;
    old.Connect(static_cast<std::uint16_t>(std::stoi(masterPort_)));
    ASSERT_TRUE(WaitUntil([&] { return old.connected; }, [&] { old.Pump(); }));
    old.Send(net::Hello{1, "drivetown", "1.0"});
    ASSERT_TRUE(WaitUntil([&] { return old.Count<net::Welcome>() == 1; }, [&] { old.Pump(); }));
    EXPECT_EQ(old.Last<net::Welcome>()->protocol, 1);
    old.Send(net::JoinRandom{});
    ASSERT_TRUE(WaitUntil([&] { return old.Count<net::Error>() == 1; }, [&] { old.Pump(); }));
    EXPECT_EQ(old.Last<net::Error>()->code, net::NetError::NotAllowed);
    EXPECT_EQ(old.Count<net::GoToServer>(), 0);

    // One answer a connection: asking again (to skew placement, or to fill
    // the front with placements) is refused.
    RawClient greedy;
    greedy.Connect(static_cast<std::uint16_t>(std::stoi(masterPort_)));
    ASSERT_TRUE(WaitUntil([&] { return greedy.connected; }, [&] { greedy.Pump(); }));
    // This client takes its GoToServer but never follows it, so the master counts a placement for
    // which no room is made.
    greedy.Send(net::Hello{net::kProtocolVersion, "drivetown", "1.0"});
    greedy.Send(net::CreateRoom{});
    ASSERT_TRUE(WaitUntil([&] { return greedy.Count<net::GoToServer>() == 1; }, [&] { greedy.Pump(); }));
    greedy.Send(net::CreateRoom{});
    ASSERT_TRUE(WaitUntil([&] { return greedy.Count<net::Error>() == 1; }, [&] { greedy.Pump(); }));
    EXPECT_EQ(greedy.Last<net::Error>()->code, net::NetError::NotReady);
    EXPECT_EQ(greedy.Count<net::GoToServer>(), 1);

    // The status page: every server live, with the rooms and players.
    EXPECT_TRUE(WaitUntil(
        [&] { return Page("/").find("3 live room servers, 3 rooms, 6 players") != std::string::npos; },
        [this] { Pump(); }))
        << Page("/");
    // Six players are the three creators and three joiners. The mover only changed rooms, and the
    // one refused with NoMatch is still on the front.
    const std::string page = Page("/");
    for (const std::string& address : roomAddresses_)
        EXPECT_NE(page.find(address), std::string::npos) << page;
    // Three creators and the greedy client's first request make 4; its refused second one is not
    // counted.
    EXPECT_TRUE(MetricIs("drivetown_sent_on_total{request=\"CreateRoom\"} 4"));
    EXPECT_TRUE(MetricIs("drivetown_refusals_total{reason=\"not_allowed\"} 1"));
}

TEST_F(ClusterTest, AKilledRoomServerTakesOnlyItsRoomsAndNewRoomsGoToTheOthers) {
    std::vector<Player*> creators, joiners;
    for (std::int32_t n = 0; n < 3; ++n) creators.push_back(&Creator(n));
    ASSERT_TRUE(AllIn(NetState::InRoom, creators));
    ASSERT_TRUE(WaitForServers(3, 5.0, 3));
    for (std::int32_t n = 0; n < 3; ++n) joiners.push_back(&Joiner(n));
    ASSERT_TRUE(AllIn(NetState::InRoom, joiners));
    const std::string dead = HolderOf(0);
    // An address that isn't found, an empty one included, gives index 3 and stops the test at the
    // next check.
    const auto index = std::find(roomAddresses_.begin(), roomAddresses_.end(), dead) - roomAddresses_.begin();
    ASSERT_LT(index, 3);

    // SIGKILL leaves the server no chance to say goodbye or to remove its entry, so the clients
    // must notice by timeout and the registry by expiry. Stop returns false here by design, so its
    // result is not checked.
    rooms_[index]->Stop(SIGKILL);
    // Its players see the ordinary disconnect; the others play on.
    ASSERT_TRUE(AllIn(NetState::Disconnected, {creators[0], joiners[0]}));
    EXPECT_TRUE(creators[0]->heard.Has("disconnected: timed out"));
    for (std::int32_t n = 1; n < 3; ++n) {
        EXPECT_EQ(creators[n]->client.state(), NetState::InRoom);
        // A state of InRoom alone could be stale. A property set by the creator and heard by the
        // joiner proves that the server still relays.
        ASSERT_TRUE(creators[n]->client.SetRoomProperties({{"lap", NetValue(std::int32_t{2})}}));
        ASSERT_TRUE(WaitUntil([&] { return joiners[n]->heard.Has("room properties"); }, [this] { Pump(); }));
    }

    // Its entry expires, and the front stops placing rooms there.
    ASSERT_TRUE(WaitForServers(2, kTtlSeconds + 3.0)) << Page("/");
    // The server leaves the live count, but the status page still lists its address, marked as
    // gone.
    EXPECT_NE(Page("/").find("<td>" + dead + "</td><td>gone</td>"), std::string::npos) << Page("/");

    std::vector<Player*> late;
    // Numbers from 10 up can't be confused with rooms 0 to 2 of the first round.
    for (std::int32_t n = 10; n < 14; ++n) late.push_back(&Creator(n));
    ASSERT_TRUE(AllIn(NetState::InRoom, late));
    // A client can be in its room before the server has written it to the registry. Without this
    // wait HolderOf could return "", which differs from `dead` and would let the check below pass
    // for nothing.
    const auto allWritten = [&] {
        for (std::int32_t n = 10; n < 14; ++n)
            if (HolderOf(n).empty()) return false;
        return true;
    };
    ASSERT_TRUE(WaitUntil(allWritten, [this] { Pump(); }));
    for (std::int32_t n = 10; n < 14; ++n) EXPECT_NE(HolderOf(n), dead);
    // A late joiner of a room that went with its server finds none.
    Player& seeker = Joiner(0);
    ASSERT_TRUE(WaitUntil([&] { return seeker.heard.Has("join failed"); }, [this] { Pump(); }));
    // The same answer as for a room that never existed: the dead server's rooms went with its
    // entry.
    EXPECT_EQ(seeker.heard.lastError, net::NetError::NoMatch);
}

TEST_F(ClusterTest, WithoutTheRegistryTheFrontRefusesNewRoomsAndRecoversWhenItReturns) {
    Player& playing = Creator(0);
    ASSERT_TRUE(AllIn(NetState::InRoom, {&playing}));

    redis_->Stop(SIGTERM);
    // Waits until the master itself has noticed the loss, so that the next request meets the
    // refusal and not a placement from older data.
    ASSERT_TRUE(WaitUntil([&] { return MetricIs("drivetown_registry_up 0"); }, [this] { Pump(); }));
    // Creator also expects to reach the master, so this shows that players can still connect while
    // the registry is down.
    Player& refused = Creator(1);
    ASSERT_TRUE(WaitUntil([&] { return refused.heard.Has("create failed"); }, [this] { Pump(); }));
    EXPECT_EQ(refused.heard.lastError, net::NetError::NoServer);
    EXPECT_NE(refused.heard.lastText.find("registry cannot be reached"), std::string::npos)
        << refused.heard.lastText;
    EXPECT_EQ(refused.client.state(), NetState::OnMaster);
    // One look without waiting: the line has to be in the log by now.
    EXPECT_FALSE(master_->WaitFor("room registry unreachable", 0.0).empty());
    // Rooms already made play on.
    EXPECT_EQ(playing.client.state(), NetState::InRoom);
    EXPECT_NE(Page("/").find("unreachable"), std::string::npos);

    // Redis saves nothing, so it comes back empty on the same port. The wait for three servers
    // passes only after each has registered anew.
    StartRedis();
    ASSERT_TRUE(WaitForServers(3)) << Page("/");
    RoomOptions options;
    options.customProperties = {{"n", NetValue(std::int32_t{1})}};
    options.lobbyKeys = {"n"};
    // The same client asks again on the same connection: a creation refused for want of a registry
    // does not use up its one answer, unlike a placement that was granted.
    ASSERT_TRUE(refused.client.CreateRoom(options));
    ASSERT_TRUE(AllIn(NetState::InRoom, {&refused}));
    EXPECT_FALSE(master_->WaitFor("room registry reachable again", 0.0).empty());
}

}  // namespace
}  // namespace dt::test
