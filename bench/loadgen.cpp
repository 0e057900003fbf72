// drivetown-loadgen: simulated players against the room server, and the same
// traffic against a plain ENet echo server for comparison.
//
// Sections: options; the simulated players (one ENet host per thread, many
// peers each); a run; the echo server; figures from /proc; main.
//
// A run: N players in rooms of R (the first of each group creates the room,
// the others join it at random by its group property), each creates one
// networked car and then, for S seconds, sends its observed stream 5 times a
// second (the car body and wheel buffers) and a remote call to the others 10
// times a second; --mix free-ride sends what the game's free ride sends
// instead (the stream with the engine's state, a call a second, a chat line
// each ten seconds). The wire bytes per player are ENet's own totals. Each message carries its send time, so
// every receiver measures the relay latency. With --echo the same packets go through a plain ENet relay
// ("--serve-echo PORT" runs one) that forwards each packet to the other R - 1 peers of its group on the same
// tick as the server, which shows what the server's own work costs. --rounds runs the two in turns and ends
// with min/median/max of each one's p99, CPU and memory.
#include <enet/enet.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Protocol.h"
#include "server/CommandLine.h"

namespace {

using namespace dt::net;
using Clock = std::chrono::steady_clock;

// --- options
struct Options {
    std::string server;
    std::string echo;
    // Must be a multiple of roomSize, which main checks: against the room server a player counts
    // as ready once its room is full, so 95 players in rooms of 10 would leave the last five
    // waiting until formSeconds runs out.
    int clients = 100;
    int roomSize = 10;
    double seconds = 10.0;
    int threads = 4;
    // 0 stands for no process given: both /proc readers then return -1 and Print leaves out the
    // CPU and memory lines.
    int serverPid = 0;
    int echoPid = 0;
    double formSeconds = 20.0;
    std::string templateName = "LoadgenCar";
    // Negative means a normal load run. From 0 up, main becomes the echo server instead, and 0
    // lets the system pick a free port, which ServeEcho prints.
    int serveEcho = -1;
    int rounds = 3;
    int tickMs = 5;
    std::string mix = "dense";
    double connectRate = 0.0;  // connections a second in all; 0: all at once
};

constexpr double kStreamInterval = 1.0 / 5.0;
constexpr double kCallInterval = 1.0 / 10.0;
// Pause between the last player becoming ready and the first memory reading, so that the cost of
// forming the rooms is not booked as traffic.
constexpr double kSettleSeconds = 0.5;
// Time the workers keep receiving after sending stops. Messages still on their way then count as
// delivered, not lost.
constexpr double kDrainSeconds = 1.0;
// The car body buffer (N = 11 bits: ceil((97 + 77) / 8)) and the wheel buffer (ceil((1 + 198) / 8)).
constexpr std::size_t kBodyBytes = 22;
constexpr std::size_t kWheelBytes = 25;
// Free ride as the game plays it: the city's quantizer entry 0 is 15 bits wide
// (ceil((97 + 105) / 8) and ceil((1 + 270) / 8) bytes); the stream leads with
// the engine's rpm and gas; the brake light changes about once a second and a
// player chats about every ten seconds, on the free-ride screen's scene view.
constexpr std::size_t kFreeRideBodyBytes = 26;
constexpr std::size_t kFreeRideWheelBytes = 34;
constexpr double kFreeRideCallInterval = 1.0;
constexpr double kFreeRideChatInterval = 10.0;
constexpr std::int32_t kFreeRideChatView = 22;

// Splits at the last colon and resolves the host part through ENet, which can block on a name
// lookup. On false the address may already be partly filled, so callers must not use it.
bool ParseAddress(const std::string& text, ENetAddress& address) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    if (enet_address_set_host(&address, text.substr(0, colon).c_str()) != 0) return false;
    const int port = dt::server::PortOf(text);
    if (port < 0) return false;
    address.port = static_cast<enet_uint16>(port);
    return true;
}

// --- the simulated players
struct Player {
    // Against the room server a player goes Connecting, Hello, Joining, InRoom, and stays in
    // Joining while its room fills. A move to another server puts it back to Connecting. Against
    // the echo it goes from Connecting straight to InRoom. Failed is final: no code moves a player
    // out of it.
    enum class Phase { Connecting, Hello, Joining, InRoom, Failed };
    // Number within the whole run, not within its worker. It decides the group, the leader, the
    // connection time and the offset of the sends.
    int index = 0;
    int group = 0;
    bool leader = false;
    ENetPeer* peer = nullptr;
    Phase phase = Phase::Connecting;
    std::int32_t actor = 0;
    int members = 0;  // players in its room, as this player knows
    // 0 means no join is pending. Join clears it, so the loop in Run sends one request per
    // scheduled time and then waits for the server's answer.
    double nextJoin = 0.0;
    double joinBackoff = 0.1;  // doubles per fruitless join: they count towards flooding
    double nextStream = 0.0;
    // 0 until the first SendDue of the traffic, which uses it as the sign that this player's send
    // times are not set yet.
    double nextCall = 0.0;
    double nextChat = 0.0;
    std::int32_t sequence = 0;
    bool onRoomServer = false;  // sent on by a master front
};

// Each worker fills its own tally on its own thread without locks. RunAgainst adds them up after
// the threads are joined.
struct Tally {
    std::uint64_t streamsSent = 0, callsSent = 0;
    std::uint64_t streamsReceived = 0, callsReceived = 0;
    // ENet's datagram payload bytes while the traffic ran (UDP and IP headers not included).
    std::uint64_t wireSent = 0, wireReceived = 0, datagramsSent = 0, datagramsReceived = 0;
    // One entry per delivered message that carries a send time, streams and calls together. With
    // 100 players in rooms of 10 the dense mix delivers 100 * 15 * 9 = 13,500 a second, so ten
    // seconds hold about 135,000 entries.
    std::vector<std::uint32_t> latencyUs;
    void Add(const Tally& o) {
        wireSent += o.wireSent;
        wireReceived += o.wireReceived;
        datagramsSent += o.datagramsSent;
        datagramsReceived += o.datagramsReceived;
        streamsSent += o.streamsSent;
        callsSent += o.callsSent;
        streamsReceived += o.streamsReceived;
        callsReceived += o.callsReceived;
        latencyUs.insert(latencyUs.end(), o.latencyUs.begin(), o.latencyUs.end());
    }
};

// The one object the workers and the controlling thread share during a run. Workers raise ready
// and failed; RunAgainst sets sending, stopSending and done, in that order. A new one is made for
// each run, so the flags and the clock start afresh.
struct Shared {
    // Set before the workers start and not changed after. Sender and receiver read the same clock
    // even on different threads, so a latency is a plain difference of two times.
    Clock::time_point start = Clock::now();
    std::atomic<int> ready{0};  // players in a full room (or connected, for the echo)
    std::atomic<int> failed{0};
    std::atomic<bool> sending{false};
    std::atomic<bool> stopSending{false};
    std::atomic<bool> done{false};
    double Now() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
    std::int32_t NowUs() const { return static_cast<std::int32_t>(Now() * 1e6); }
};

// Drives a share of the players over one ENet host on one thread. Run connects them and then
// loops: start due connections, send due traffic, retry due joins, handle what arrived. The
// answers handled in Receive move each player on to its next phase. Options and Shared are held by
// reference and must outlive the worker.
class Worker {
public:
    Worker(const Options& options, Shared& shared, bool echo, std::vector<int> indices)
        : options_(options), shared_(shared), echo_(echo) {
        for (int i : indices) {
            Player p;
            p.index = i;
            // With rooms of 10, player 23 is in group 2 and joins, while player 20 is that group's
            // leader and creates the room. A group may be spread over several workers, since it is
            // matched by the room property and not by thread.
            p.group = i / options.roomSize;
            p.leader = i % options.roomSize == 0;
            players_.push_back(p);
        }
    }

    void Run(const ENetAddress& address) {
        // One peer slot per player, so a player has to give up its old connection before it opens
        // another. ENet refuses a host of more than 4095 peers: 16,000 players need at least four
        // threads, at 4000 each.
        host_ = enet_host_create(nullptr, players_.size(), kChannelCount, 0, 0);
        if (!host_) {
            // Counts the whole share as failed so that RunAgainst stops waiting at once instead of
            // at the time limit.
            shared_.failed += static_cast<int>(players_.size());
            return;
        }
        // ENet's bound on the size of a packet this host takes in, set to the largest message the
        // protocol lets a server send.
        host_->maximumPacketSize = kMaxServerMessageBytes;
        // Hundreds of players share this socket: ENet's 256 KB would drop
        // datagrams whenever the thread falls a little behind.
        enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
        enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
        front_ = address;
        // A front holds at most ENet's peer table at once: the players may
        // come at a pace, each leaving the front as it is sent on.
        std::size_t connected = 0;
        const auto connectDue = [&](double now) {
            for (; connected < players_.size(); ++connected) {
                Player& p = players_[connected];
                // Players are held in rising index order, so the first one not yet due ends the
                // pass. At 50 connections a second player 100 is due at 2.0 s, whichever worker
                // holds it, which makes the rate hold over the workers together.
                if (options_.connectRate > 0.0 && now < p.index / options_.connectRate) break;
                p.peer = enet_host_connect(host_, &address, kChannelCount, 0);
                if (!p.peer) {
                    p.phase = Player::Phase::Failed;
                    ++shared_.failed;
                    continue;
                }
                // The way back from an ENet event to its player. The pointer stays good because
                // players_ does not grow after the constructor.
                p.peer->data = &p;
            }
        };
        connectDue(shared_.Now());
        bool counting = false;
        while (!shared_.done) {
            const double now = shared_.Now();
            // Read once per pass, so that the counters below and SendDue agree on whether traffic
            // runs in this pass.
            const bool traffic = shared_.sending && !shared_.stopSending;
            // Acts on the change only. The closing read needs a pass between stopSending and done,
            // which the drain pause in RunAgainst leaves time for.
            if (traffic != counting) {
                // The wire's totals over the traffic only: reset at its start, read at its end.
                counting = traffic;
                if (counting) {
                    host_->totalSentData = host_->totalReceivedData = 0;
                    host_->totalSentPackets = host_->totalReceivedPackets = 0;
                } else {
                    tally_.wireSent = host_->totalSentData;
                    tally_.wireReceived = host_->totalReceivedData;
                    tally_.datagramsSent = host_->totalSentPackets;
                    tally_.datagramsReceived = host_->totalReceivedPackets;
                }
            }
            connectDue(now);
            if (traffic) SendDue(now);
            // Joins wait here instead of sleeping in the handler, which would hold up the other
            // players on this thread.
            for (Player& p : players_)
                if (p.phase == Player::Phase::Joining && p.nextJoin > 0 && now >= p.nextJoin) Join(p);
            // Sends what this pass queued now, so that it does not wait for the service call
            // below.
            enet_host_flush(host_);
            ENetEvent event;
            // Waits up to 1 ms for a first event, which keeps an idle worker from spinning. The
            // inner loop then takes the rest without waiting, so a burst is handled before the
            // next sends.
            int r = enet_host_service(host_, &event, 1);
            while (r > 0) {
                Handle(event);
                r = enet_host_service(host_, &event, 0);
            }
        }
        // Players whose connection already ended have a null peer here. The others tell the server
        // they leave, so that it need not wait for a timeout before the next run.
        for (Player& p : players_)
            if (p.peer) enet_peer_disconnect_now(p.peer, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }

    const Tally& tally() const { return tally_; }

private:
    // Encodes into one buffer reused for each message; ENet copies the bytes when it creates the
    // packet, so the buffer is free again on return. Other channels than the reliable one use
    // flags 0, which ENet sends without resending and drops when they arrive out of order. A
    // message that cannot be encoded is not sent.
    void Send(Player& p, const ClientMessage& m, std::uint8_t channel) {
        buffer_.clear();
        if (!Encode(m, buffer_)) return;
        const enet_uint32 flags = channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        enet_peer_send(p.peer, channel, enet_packet_create(buffer_.data(), buffer_.size(), flags));
    }

    // To the room server a master front named, or back to the front.
    void Move(Player& p, const ENetAddress& to, bool roomServer) {
        // Frees the peer slot at once and raises no disconnect event, so the move is not counted
        // as a failure. The connect below depends on that free slot.
        if (p.peer) enet_peer_disconnect_now(p.peer, 0);
        p.peer = enet_host_connect(host_, &to, kChannelCount, 0);
        if (!p.peer) {
            p.phase = Player::Phase::Failed;
            ++shared_.failed;
            return;
        }
        p.peer->data = &p;
        // The new connection goes through Hello and Welcome again; onRoomServer then tells Receive
        // which of the two kinds of server answered.
        p.phase = Player::Phase::Connecting;
        p.onRoomServer = roomServer;
    }

    // Must run once per player, since RunAgainst compares the count with the number of clients.
    // Its callers see to that: the echo connects once, and a room reaches its full size once while
    // it forms.
    void Ready(Player& p) {
        p.phase = Player::Phase::InRoom;
        ++shared_.ready;
    }

    void Join(Player& p) {
        // Cleared before sending, so that the loop in Run does not repeat the request while the
        // answer is on its way.
        p.nextJoin = 0;
        Send(p,
             JoinRandom{{},
                        {{"loadgen_group", dt::NetValue(p.group)}},
                        static_cast<std::uint8_t>(options_.roomSize),
                        "loadgen",
                        {}},
             kReliableChannel);
    }

    void Handle(ENetEvent& event) {
        Player* p = event.peer ? static_cast<Player*>(event.peer->data) : nullptr;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // The echo knows no rooms or handshake, so a connection is enough to be ready. The
                // room server first wants a Hello, after a move as well.
                if (echo_) {
                    Ready(*p);
                } else {
                    p->phase = Player::Phase::Hello;
                    Send(*p, Hello{kProtocolVersion, "drivetown-loadgen", "1"}, kReliableChannel);
                }
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (p) {
                    // Prints about the first five failures only: when a server goes down, hundreds
                    // of players end at the same moment. The count is shared by the workers, so
                    // the limit is not exact.
                    if (p->phase != Player::Phase::Failed && shared_.failed < 5)
                        std::fprintf(stderr, "loadgen: player %d disconnected (%s, reason %u)\n", p->index,
                                     p->phase == Player::Phase::Connecting ? "while connecting"
                                     : p->onRoomServer                     ? "from its room server"
                                                                           : "from the front",
                                     event.data);
                    // A player that already failed for another reason was counted then and must
                    // not be counted twice.
                    if (p->phase != Player::Phase::Failed) ++shared_.failed;
                    p->phase = Player::Phase::Failed;
                    // ENet may reuse the slot after this event, so the player lets go of it;
                    // SendDue and the shutdown in Run both test for null.
                    p->peer = nullptr;
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                // The span points into the packet, which is destroyed right after, so Receive must
                // not keep it.
                if (p) Receive(*p, {event.packet->data, event.packet->dataLength});
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    // Works because both times come from this run's shared clock. A negative difference is raised
    // to 0 so that it cannot turn into a huge unsigned value.
    void Measure(std::int32_t sentUs) {
        const std::int32_t now = shared_.NowUs();
        tally_.latencyUs.push_back(static_cast<std::uint32_t>(std::max(0, now - sentUs)));
    }

    void Receive(Player& p, std::span<const std::uint8_t> bytes) {
        // The echo passes on what the players sent, so its traffic decodes as client messages,
        // while the room server wraps the same content in events of its own.
        if (echo_) {
            // The relay moves the players' own messages.
            auto decoded = DecodeClientMessage(bytes);
            if (!decoded.message) return;
            if (auto* s = std::get_if<Stream>(&*decoded.message)) {
                ++tally_.streamsReceived;
                // The send time is the last item of each stream and call that the send functions
                // build. Keep it last when changing a message: one that ends in another type is
                // still counted as delivered but gives no latency.
                if (const auto* t = s->items.back().Get<std::int32_t>()) Measure(*t);
            } else if (auto* c = std::get_if<Rpc>(&*decoded.message)) {
                ++tally_.callsReceived;
                if (const auto* t = c->args.back().Get<std::int32_t>()) Measure(*t);
            }
            return;
        }
        auto decoded = DecodeServerMessage(bytes);
        if (!decoded.message) return;
        std::visit(
            [&](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, Welcome>) {
                    p.phase = Player::Phase::Joining;
                    // A leader sent on to a room server falls through to the next branch and
                    // repeats its CreateRoom there.
                    if (p.onRoomServer && !p.leader) {
                        Join(p);  // the same request again, where the front sent it
                    } else if (p.leader) {
                        Send(p,
                             CreateRoom{{},
                                        static_cast<std::uint8_t>(options_.roomSize),
                                        true,
                                        true,
                                        {{"loadgen_group", dt::NetValue(p.group)}},
                                        {"loadgen_group"},
                                        "loadgen",
                                        {}},
                             kReliableChannel);
                    } else {
                        p.nextJoin = shared_.Now() + 0.2;  // let the leader create the room first
                    }
                } else if constexpr (std::is_same_v<T, GoToServer>) {
                    ENetAddress there{};
                    if (!ParseAddress(m.address, there)) {
                        std::fprintf(stderr, "loadgen: player %d sent to a bad address\n", p.index);
                        p.phase = Player::Phase::Failed;
                        ++shared_.failed;
                        return;
                    }
                    Move(p, there, true);
                } else if constexpr (std::is_same_v<T, Error>) {
                    // This test has to come before the general JoinRandom case, because a retry on
                    // the same room server could not lead to another one.
                    if (m.request == MsgType::JoinRandom && p.onRoomServer) {
                        Move(p, front_, false);  // the room filled meanwhile: ask the front again
                    } else if (m.request == MsgType::JoinRandom) {
                        // The room is not there yet or has no place: try again after 0.1, 0.2,
                        // 0.4, 0.8 and then 1.0 s at a time.
                        p.nextJoin = shared_.Now() + p.joinBackoff;
                        p.joinBackoff = std::min(1.0, p.joinBackoff * 2.0);
                    } else if (p.phase != Player::Phase::InRoom) {
                        std::fprintf(stderr, "loadgen: player %d refused: %s\n", p.index, m.text.c_str());
                        p.phase = Player::Phase::Failed;
                        ++shared_.failed;
                    }
                } else if constexpr (std::is_same_v<T, Joined>) {
                    p.actor = m.localActor;
                    p.members = static_cast<int>(m.players.size());
                    // Creates the player's car under the first view id of its actor, the same
                    // number SendDue works out for the streams and calls. The two have to agree.
                    Send(p,
                         Instantiate{
                             options_.templateName, {0, 0, 0}, {1, 0, 0, 0}, {p.actor * kViewsPerActor + 1}},
                         kReliableChannel);
                    // The last to join finds the room full here. The others get there through
                    // PlayerJoined: in a room of 10 the leader starts at 1 and is ready after nine
                    // of those.
                    if (p.members == options_.roomSize) Ready(p);
                } else if constexpr (std::is_same_v<T, PlayerJoined>) {
                    // The count goes up in any phase, but the player is made ready only from
                    // Joining, so that it is not counted twice.
                    if (++p.members == options_.roomSize && p.phase == Player::Phase::Joining) Ready(p);
                } else if constexpr (std::is_same_v<T, StreamEvent>) {
                    ++tally_.streamsReceived;
                    if (const auto* t = m.items.back().template Get<std::int32_t>()) Measure(*t);
                } else if constexpr (std::is_same_v<T, RpcEvent>) {
                    ++tally_.callsReceived;
                    if (const auto* t = m.args.back().template Get<std::int32_t>()) Measure(*t);
                }
            },
            *decoded.message);
    }

    // Sends at most one stream and one call per player and pass. A due time moves on by its
    // interval and not from now, so a late pass is caught up in the next ones and the average rate
    // holds.
    void SendDue(double now) {
        for (Player& p : players_) {
            if (p.phase != Player::Phase::InRoom || !p.peer) continue;
            if (p.nextCall == 0.0) {
                // Spread the players' sends over the intervals, from the start of the traffic.
                const double offset = (p.index % 97 + 1) / 98.0;
                p.nextStream = now + offset * kStreamInterval;
                p.nextCall = now + offset * kCallInterval;
            }
            // Against the echo no Joined arrives and actor stays 0, so a fixed view id stands in.
            const std::int32_t view = echo_ ? 1 : p.actor * kViewsPerActor + 1;
            if (options_.mix == "free-ride") {
                SendFreeRide(p, now, view);
                continue;
            }
            if (now >= p.nextStream) {
                p.nextStream += kStreamInterval;
                Send(p,
                     Stream{view,
                            {dt::NetValue(dt::NetBytes(kBodyBytes, 0x5A)),
                             dt::NetValue(std::int32_t{kBodyBytes}),
                             dt::NetValue(dt::NetBytes(kWheelBytes, 0xA5)),
                             dt::NetValue(std::int32_t{kWheelBytes}), dt::NetValue(shared_.NowUs())}},
                     kStreamChannel);
                ++tally_.streamsSent;
            }
            if (now >= p.nextCall) {
                p.nextCall += kCallInterval;
                Send(p,
                     Rpc{RpcTarget::Others,
                         view,
                         "Brake",
                         {dt::NetValue(++p.sequence % 2 == 0), dt::NetValue(shared_.NowUs())}},
                     kReliableChannel);
                ++tally_.callsSent;
            }
        }
    }

    // Relies on SendDue having set nextStream and nextCall before. It keeps the dense mix's stream
    // interval and replaces the contents and the call rate.
    void SendFreeRide(Player& p, double now, std::int32_t view) {
        // The first chat line is spread over the whole ten seconds: player 48 writes after 5 s, so
        // in a shorter run it writes none.
        if (p.nextChat == 0.0) p.nextChat = now + (p.index % 97 + 1) / 98.0 * kFreeRideChatInterval;
        if (now >= p.nextStream) {
            p.nextStream += kStreamInterval;
            Send(p,
                 Stream{view,
                        {dt::NetValue(3400.0f), dt::NetValue(0.4f),
                         dt::NetValue(dt::NetBytes(kFreeRideBodyBytes, 0x5A)),
                         dt::NetValue(std::int32_t{kFreeRideBodyBytes}),
                         dt::NetValue(dt::NetBytes(kFreeRideWheelBytes, 0xA5)),
                         dt::NetValue(std::int32_t{kFreeRideWheelBytes}), dt::NetValue(shared_.NowUs())}},
                 kStreamChannel);
            ++tally_.streamsSent;
        }
        if (now >= p.nextCall) {
            // Keeps the rhythm but limits the backlog to one call. With a call due at 10.0 and now
            // 10.3 the next is due at 11.0; with now 13.5 it is max(10.0, 12.5) + 1 = 13.5, so the
            // missed seconds are not sent in a burst.
            p.nextCall = std::max(p.nextCall, now - kFreeRideCallInterval) + kFreeRideCallInterval;
            Send(p,
                 Rpc{RpcTarget::Others,
                     view,
                     "Brake",
                     {dt::NetValue(++p.sequence % 2 == 0), dt::NetValue(shared_.NowUs())}},
                 kReliableChannel);
            ++tally_.callsSent;
        }
        if (now >= p.nextChat) {
            p.nextChat += kFreeRideChatInterval;
            Send(p,
                 Rpc{RpcTarget::Others,
                     echo_ ? view : kFreeRideChatView,
                     "Chat",
                     {dt::NetValue(std::string("anyone up for a race down the main street?")),
                      dt::NetValue(p.actor), dt::NetValue(shared_.NowUs())}},
                 kReliableChannel);
            // Chat lines count as calls, so the loss figures cover them too.
            ++tally_.callsSent;
        }
    }

    const Options& options_;
    Shared& shared_;
    bool echo_;
    // Filled in the constructor and fixed in size from then on, since the peers hold pointers into
    // it.
    std::vector<Player> players_;
    ENetHost* host_ = nullptr;
    ENetAddress front_{};  // where the players connect first
    Tally tally_;
    std::vector<std::uint8_t> buffer_;
};

// --- figures from /proc
double CpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!pid || !std::getline(stat, line)) return -1.0;
    // Fields after the command name (which may hold spaces): state is field 3, utime 14, stime 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    // The kernel counts in clock ticks: at 100 a second, 150 user and 50 system ticks make 2.0 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Walks the status lines by their first word and skips the rest of each until it meets VmRSS.
// Gives -1 without a pid, without the process, or when no such line exists.
long ResidentKilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (pid && status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Negative figures mean not measured, which Print and the summary in main test for. p50 and p99
// stay 0 until Print works them out.
struct Result {
    bool formed = false;
    double formSeconds = 0.0;
    Tally tally;
    double cpuPercent = -1.0;
    double trafficSeconds = 0.0;
    double kilobytesPerClient = -1.0;
    long kilobytesBefore = -1;
    long kilobytesWithClients = -1;
    long kilobytesAfterTraffic = -1;  // all of it: ENet's peers and queues too
    double p50 = 0.0, p99 = 0.0;
};

// --- a run
Result RunAgainst(const Options& o, const std::string& target, bool echo, int pid) {
    Result result;
    ENetAddress address{};
    if (!ParseAddress(target, address)) {
        std::fprintf(stderr, "loadgen: bad address %s\n", target.c_str());
        return result;
    }
    // Taken before the first player connects, as the base for the memory per client.
    const long rssBefore = ResidentKilobytes(pid);
    Shared shared;
    std::vector<std::unique_ptr<Worker>> workers;
    // No more threads than players, so each worker has at least one.
    const int threads = std::clamp(o.threads, 1, o.clients);
    for (int t = 0; t < threads; ++t) {
        std::vector<int> indices;
        // Deals the players out in turn: with 4 threads, thread 1 gets 1, 5, 9 and so on. A room's
        // members thus sit on different threads, and the shares differ by one at most.
        for (int i = t; i < o.clients; i += threads) indices.push_back(i);
        workers.push_back(std::make_unique<Worker>(o, shared, echo, indices));
    }
    // The worker list must be complete before this, because the threads hold references to its
    // elements.
    std::vector<std::thread> running;
    for (auto& w : workers) running.emplace_back([&w, &address] { w->Run(address); });

    // Ends when the last player is ready, at the first failure, or when the time is up. One failed
    // player is enough, as its room can no longer fill.
    while (shared.ready < o.clients && shared.failed == 0 && shared.Now() < o.formSeconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    result.formSeconds = shared.Now();
    result.formed = shared.ready == o.clients && shared.failed == 0;
    if (result.formed) {
        // Let the last joins, creations and acknowledgements settle before measuring.
        std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
        const long rssFormed = ResidentKilobytes(pid);
        if (rssBefore > 0 && rssFormed > 0) {
            result.kilobytesBefore = rssBefore;
            result.kilobytesWithClients = rssFormed;
            result.kilobytesPerClient = static_cast<double>(rssFormed - rssBefore) / o.clients;
        }
        // Read next to the start and end of the traffic, so that forming and draining stay out of
        // the CPU figure.
        const double cpuStart = CpuSeconds(pid);
        const double t0 = shared.Now();
        shared.sending = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
        shared.stopSending = true;
        const double cpuEnd = CpuSeconds(pid);
        result.kilobytesAfterTraffic = ResidentKilobytes(pid);
        // The measured time, since a sleep may last longer than asked. 3.0 s of CPU over 10 s
        // gives 30 percent; a process busy on several cores can pass 100.
        const double span = shared.Now() - t0;
        if (cpuStart >= 0 && cpuEnd >= 0) result.cpuPercent = 100.0 * (cpuEnd - cpuStart) / span;
        result.trafficSeconds = span;
        std::this_thread::sleep_for(std::chrono::duration<double>(kDrainSeconds));
    }
    // Set on failure too, or the joins below would wait forever. The tallies are read only after
    // them, when no worker writes any more.
    shared.done = true;
    for (auto& t : running) t.join();
    for (auto& w : workers) result.tally.Add(w->tally());
    return result;
}

// Takes the value at rank q * (n - 1), rounded down, without interpolation: of 100 values, q =
// 0.99 gives index 98. It reorders the vector, which is why it takes a reference, and turns
// microseconds into milliseconds.
double Percentile(std::vector<std::uint32_t>& v, double q) {
    if (v.empty()) return 0.0;
    const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k] / 1000.0;
}

// Also stores p50 and p99 in the result, which the summary in main reads, so it has to run for a
// round before that.
void Print(const char* label, const Options& o, Result& r) {
    const auto others = static_cast<std::uint64_t>(o.roomSize - 1);
    // Each message should reach the other members of its room: 100 streams in rooms of 10 make 900
    // deliveries.
    const std::uint64_t streamsExpected = r.tally.streamsSent * others;
    const std::uint64_t callsExpected = r.tally.callsSent * others;
    const auto lost = [](std::uint64_t expected, std::uint64_t got) {
        // The counts are unsigned, so more deliveries than expected must give 0 and not wrap
        // around.
        return expected > got ? expected - got : 0;
    };
    std::printf("%s: rooms formed: %s (%d rooms of %d in %.2f s)\n", label, r.formed ? "yes" : "NO",
                o.clients / o.roomSize, o.roomSize, r.formSeconds);
    std::printf("%s: streams sent %llu, delivered %llu of %llu, lost %llu\n", label,
                static_cast<unsigned long long>(r.tally.streamsSent),
                static_cast<unsigned long long>(r.tally.streamsReceived),
                static_cast<unsigned long long>(streamsExpected),
                static_cast<unsigned long long>(lost(streamsExpected, r.tally.streamsReceived)));
    std::printf("%s: calls sent %llu, delivered %llu of %llu, lost %llu\n", label,
                static_cast<unsigned long long>(r.tally.callsSent),
                static_cast<unsigned long long>(r.tally.callsReceived),
                static_cast<unsigned long long>(callsExpected),
                static_cast<unsigned long long>(lost(callsExpected, r.tally.callsReceived)));
    auto& lat = r.tally.latencyUs;
    const double p50 = Percentile(lat, 0.50), p99 = Percentile(lat, 0.99);
    r.p50 = p50;
    r.p99 = p99;
    const double max = lat.empty() ? 0.0 : *std::max_element(lat.begin(), lat.end()) / 1000.0;
    std::printf("%s: relay latency ms: p50 %.3f p99 %.3f max %.3f\n", label, p50, p99, max);
    if (r.trafficSeconds > 0) {
        // Turns totals over the players into a rate for one: 100 players for 10 s divide by 1000,
        // so 1,000,000 bytes come to 1000 B/s.
        const double perPlayer = 1.0 / (r.trafficSeconds * o.clients);
        std::printf(
            "%s: wire per player: sent %.0f B/s in %.1f datagrams/s, received %.0f B/s in %.1f datagrams/s "
            "(ENet payload; add 28 B of UDP and IP headers a datagram)\n",
            label, r.tally.wireSent * perPlayer, r.tally.datagramsSent * perPlayer,
            r.tally.wireReceived * perPlayer, r.tally.datagramsReceived * perPlayer);
    }
    if (r.cpuPercent >= 0) std::printf("%s: cpu %.1f%% of one core\n", label, r.cpuPercent);
    if (r.kilobytesPerClient >= 0)
        std::printf(
            "%s: memory %ld KB idle, %ld KB with the clients (%.2f KB per client), %ld KB after the "
            "traffic\n",
            label, r.kilobytesBefore, r.kilobytesWithClients, r.kilobytesPerClient, r.kilobytesAfterTraffic);
}

// --- the echo server
std::atomic<bool> echoStop{false};

// Relays like the room server does: what a tick's events produce waits in a
// queue of its own (ENet would send it at its next service call) and goes to
// ENet and out in one flush at the end of the tick.
int ServeEcho(int port, int roomSize, int tickMs) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    // 4095 is the most peers ENet allows on one host.
    ENetHost* host = enet_host_create(&address, 4095, kChannelCount, 0, 0);
    if (!host) {
        std::fprintf(stderr, "echo: cannot listen on port %d\n", port);
        return 1;
    }
    // Sized as the room server sizes its own, since arrivals wait for the tick.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 16 * 1024 * 1024);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 16 * 1024 * 1024);
    std::signal(SIGTERM, [](int) { echoStop = true; });
    std::signal(SIGINT, [](int) { echoStop = true; });
    std::fprintf(stderr, "echo listening on 127.0.0.1:%u\n", host->address.port);
    std::vector<std::vector<ENetPeer*>> groups;
    std::size_t connected = 0;
    // One pending delivery. It owns one reference to the packet, which has to be released whether
    // or not the packet is sent.
    struct Outgoing {
        ENetPeer* peer;
        std::uint8_t channel;
        ENetPacket* packet;
    };
    std::vector<Outgoing> queue;
    // Gives up one reference and frees the packet with the last one. ENet counts its own uses in
    // the same field, so a packet still being sent survives this.
    const auto release = [](ENetPacket* packet) {
        if (--packet->referenceCount == 0) enet_packet_destroy(packet);
    };
    const auto tick = std::chrono::milliseconds(tickMs);
    auto nextTick = Clock::now() + tick;
    while (!echoStop) {
        // As the room server: arrivals wait for the tick and are taken in batches.
        std::this_thread::sleep_until(std::min(nextTick, Clock::now() + std::chrono::milliseconds(20)));
        if (Clock::now() < nextTick) continue;
        ENetEvent event;
        int r = enet_host_service(host, &event, 0);
        while (r > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                // Groups are filled in the order of arrival, whatever group the player has for
                // itself. That is enough for the comparison, as each player still has roomSize - 1
                // others. The count runs on over the rounds, so a later run starts a new group if
                // the one before filled its groups.
                const std::size_t g = connected++ / static_cast<std::size_t>(roomSize);
                if (groups.size() <= g) groups.resize(g + 1);
                groups[g].push_back(event.peer);
                // Stored one higher than the index, so that 0 can mean no group.
                event.peer->data = reinterpret_cast<void*>(g + 1);
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                const auto g = reinterpret_cast<std::size_t>(event.peer->data);
                // Holds the packet while it is handed out. In a group of 10 the count goes to 1,
                // then to 10 with nine queue entries, and back to 9 at the release below. With no
                // other members that release frees it.
                ++event.packet->referenceCount;
                if (g != 0) {
                    for (ENetPeer* other : groups[g - 1]) {
                        if (other == event.peer) continue;
                        ++event.packet->referenceCount;
                        // The same packet goes to each peer without a copy and keeps the flags it
                        // came with, so a reliable message is passed on as reliable.
                        queue.push_back({other, event.channelID, event.packet});
                    }
                }
                release(event.packet);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                const auto g = reinterpret_cast<std::size_t>(event.peer->data);
                if (g != 0) std::erase(groups[g - 1], event.peer);
                // Entries for a peer that left in this tick lose their target, since ENet may give
                // its slot to a newcomer. The entries stay in the queue so that their references
                // are still released.
                for (Outgoing& o : queue)
                    if (o.peer == event.peer) o.peer = nullptr;
            }
            r = enet_host_service(host, &event, 0);
        }
        for (const Outgoing& o : queue) {
            // ENet adds its own reference when it accepts the packet, so ours can go right after.
            if (o.peer) enet_peer_send(o.peer, o.channel, o.packet);
            release(o.packet);
        }
        queue.clear();
        enet_host_flush(host);
        const auto now = Clock::now();
        // Keeps a steady beat and drops ticks that were missed. With a 5 ms tick due at 100,
        // finishing at 101 gives 105; finishing at 112 gives 112, so the next tick runs at once
        // and the lost ones are not made up.
        nextTick = std::min(std::max(nextTick + tick, now), now + tick);
    }
    for (const Outgoing& o : queue) release(o.packet);
    enet_host_destroy(host);
    return 0;
}

}  // namespace

// --- main
int main(int argc, char** argv) {
    Options o;
    CLI::App cli{"drivetown-loadgen: simulated players against the room server", "drivetown-loadgen"};
    using dt::server::FiniteRange;
    using dt::server::HostPort;
    cli.add_option("--server", o.server, "Room server (or master front) HOST:PORT")->check(HostPort());
    cli.add_option("--echo", o.echo, "Also run the same traffic against this echo server HOST:PORT")
        ->check(HostPort());
    cli.add_option("--clients", o.clients, "Simulated players")
        ->check(CLI::Range(1, 16000))
        ->capture_default_str();
    cli.add_option("--room-size", o.roomSize, "Players per room")
        ->check(CLI::Range(2, 255))
        ->capture_default_str();
    cli.add_option("--seconds", o.seconds, "Seconds of traffic")
        ->check(FiniteRange(0.1, 3600.0))
        ->capture_default_str();
    cli.add_option("--rounds", o.rounds, "Rounds, the server's and the echo's taking turns")
        ->check(CLI::Range(1, 50))
        ->capture_default_str();
    cli.add_option("--threads", o.threads, "Threads of simulated players")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    cli.add_option("--server-pid", o.serverPid, "Process id of the room server, for its CPU and memory")
        ->check(CLI::Range(1, 1 << 30));
    cli.add_option("--echo-pid", o.echoPid, "Process id of the echo server, for its CPU and memory")
        ->check(CLI::Range(1, 1 << 30));
    cli.add_option("--form-seconds", o.formSeconds, "Time the rooms have to form")
        ->check(FiniteRange(1.0, 600.0))
        ->capture_default_str();
    cli.add_option("--mix", o.mix,
                   "Message mix: dense (streams 5/s, calls 10/s) or free-ride (the game's free ride: 15-bit "
                   "buffers with the engine's state, a brake call a second, a chat line each ten seconds)")
        ->check(CLI::IsMember({"dense", "free-ride"}))
        ->capture_default_str();
    cli.add_option("--template", o.templateName, "Networked template the server allows (--allow-template)")
        ->capture_default_str();
    cli.add_option("--connect-rate", o.connectRate,
                   "Connections a second in all, for a master front's peer table (0: all at once)")
        ->check(FiniteRange(0, 1e6))
        ->capture_default_str();
    cli.add_option("--serve-echo", o.serveEcho, "Run a plain ENet echo server on this port instead (0: any)")
        ->check(CLI::Range(0, 65535));
    cli.add_option("--tick-ms", o.tickMs, "The echo server's tick, as the room server's --tick-ms")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Also the way out for --help, which CLI11 raises as a parse error; exit prints the text
        // and returns the matching status.
        return cli.exit(e);
    }
    if (enet_initialize() != 0) return 1;
    // Comes before the check for --server, which the echo mode does not need. It does use
    // --room-size, which should match that of the clients for equal fan-out.
    if (o.serveEcho >= 0) return ServeEcho(o.serveEcho, o.roomSize, o.tickMs);
    if (o.server.empty() || o.clients % o.roomSize != 0) {
        std::fprintf(stderr, "loadgen: give --server, and a number of clients that fills whole rooms\n");
        return 2;
    }
    std::printf("clients: %d in rooms of %d, %g s of traffic, %d threads, %d rounds\n", o.clients, o.roomSize,
                o.seconds, o.threads, o.rounds);
    // The server and the echo take turns, so a drift of the machine's load
    // touches both alike.
    std::vector<Result> rooms, echoes;
    bool ok = true;
    for (int round = 1; round <= o.rounds; ++round) {
        const std::string label = "server round " + std::to_string(round);
        rooms.push_back(RunAgainst(o, o.server, false, o.serverPid));
        Print(label.c_str(), o, rooms.back());
        // The exit status tells whether the rooms formed in all rounds. Lost messages and slow
        // figures are printed but do not change it.
        ok = ok && rooms.back().formed;
        if (o.echo.empty()) continue;
        const std::string echoLabel = "echo round " + std::to_string(round);
        echoes.push_back(RunAgainst(o, o.echo, true, o.echoPid));
        Print(echoLabel.c_str(), o, echoes.back());
        ok = ok && echoes.back().formed;
    }
    // Takes a copy, so sorting leaves the caller's order alone. For an even number of rounds the
    // median is the upper of the two middle values: of four, the third.
    const auto spread = [](const char* label, const char* what, std::vector<double> v) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        std::printf("%s %s min/median/max: %.3f / %.3f / %.3f\n", label, what, v.front(), v[v.size() / 2],
                    v.back());
    };
    for (auto* set : {&rooms, &echoes}) {
        const char* label = set == &rooms ? "server" : "echo";
        std::vector<double> p99, cpu, memory;
        for (const Result& r : *set) {
            p99.push_back(r.p99);
            // Rounds without a reading are left out, so that a -1 does not become the minimum; if
            // none is left, spread prints nothing.
            if (r.cpuPercent >= 0) cpu.push_back(r.cpuPercent);
            if (r.kilobytesAfterTraffic >= 0)
                memory.push_back(static_cast<double>(r.kilobytesAfterTraffic) / 1024.0);
        }
        spread(label, "p99 ms", p99);
        spread(label, "cpu %", cpu);
        spread(label, "memory MB", memory);
    }
    return ok ? 0 : 1;
}
