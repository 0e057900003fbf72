// udp_fault_proxy: a UDP relay between game clients and a room server that
// delays every datagram and drops some, each way, for the online tests.
//
//   udp_fault_proxy --listen-port P --server-port S --delay-ms D --loss PERCENT --seconds T [--seed N]
//
// It listens on 127.0.0.1:P (0: any free port, printed as "proxy listening on
// 127.0.0.1:PORT"), gives every client address its own socket towards
// 127.0.0.1:S, and exits after T seconds. At most 256 clients and 65536
// datagrams in flight; beyond that new ones are dropped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A datagram waiting for its delay to pass. The socket it leaves from also sets its direction: a
// client's upstream socket towards the server, the front socket back to a client. The bytes are a
// copy, because the receive buffer is reused for the next datagram.
struct Pending {
    Clock::time_point due;
    int socket;
    sockaddr_in to;
    std::vector<char> bytes;
};

// With a socket per client, the server sees each one as a separate sender, and the socket a reply
// arrives on tells which client it is for.
struct Client {
    sockaddr_in address;
    int upstream;
};

constexpr std::size_t kMaxClients = 256;
constexpr std::size_t kMaxPending = 65536;

// Opens a UDP socket on loopback; port 0 lets the system choose. Failure ends the process, so
// callers need no check.
int Bound(std::uint16_t port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("udp_fault_proxy: bind");
        std::exit(1);
    }
    return s;
}

// Compares just the port and address, leaving out the structure's padding.
bool Same(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

int main(int argc, char** argv) {
    int listenPort = 0, serverPort = 0, delayMs = 0, seed = 1;
    double loss = 0.0, seconds = 10.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        const char* v = argv[i + 1];
        if (o == "--listen-port")
            listenPort = std::atoi(v);
        else if (o == "--server-port")
            serverPort = std::atoi(v);
        else if (o == "--delay-ms")
            delayMs = std::atoi(v);
        else if (o == "--loss")
            loss = std::atof(v) / 100.0;
        else if (o == "--seconds")
            seconds = std::atof(v);
        else if (o == "--seed")
            seed = std::atoi(v);
        else {
            std::fprintf(stderr, "udp_fault_proxy: unknown option %s\n", o.c_str());
            return 2;
        }
    }
    // The server port defaults to 0, which is refused here, so that option is required. Loss is a
    // fraction by now: 5 percent is 0.05. The negated test on seconds also refuses a value that is
    // not a number.
    if (serverPort <= 0 || serverPort > 65535 || listenPort < 0 || listenPort > 65535 || delayMs < 0 ||
        loss < 0.0 || loss > 1.0 || !(seconds > 0.0 && seconds < 3600.0)) {
        std::fprintf(stderr, "udp_fault_proxy: bad options\n");
        return 2;
    }
    const int front = Bound(static_cast<std::uint16_t>(listenPort));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks for the port really bound, which differs from the option when that was 0.
    getsockname(front, reinterpret_cast<sockaddr*>(&bound), &length);
    std::printf("proxy listening on 127.0.0.1:%d\n", ntohs(bound.sin_port));
    // Output to a pipe is buffered, so without the flush a script waiting for the port would see
    // nothing yet.
    std::fflush(stdout);

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<Client> clients;
    std::deque<Pending> pending;
    long relayed = 0, dropped = 0;
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto delay = std::chrono::milliseconds(delayMs);

    // Serves both directions. The draw lies in [0, 1), so a loss of 0 drops nothing by chance and
    // a loss of 1 drops everything. The delay is the same for all, so appending keeps the queue
    // sorted by due time.
    const auto queue = [&](int socket, const sockaddr_in& to, const char* bytes, ssize_t n) {
        if (chance(random) < loss || pending.size() >= kMaxPending) {
            ++dropped;
            return;
        }
        pending.push_back({Clock::now() + delay, socket, to, std::vector<char>(bytes, bytes + n)});
    };

    char buffer[65536];
    while (Clock::now() < end) {
        // Rebuilt each turn because clients may have been added: slot 0 is the front socket and
        // slot i belongs to clients[i - 1].
        std::vector<pollfd> fds{{front, POLLIN, 0}};
        for (const Client& c : clients) fds.push_back({c.upstream, POLLIN, 0});
        // The wait of at most one millisecond keeps delayed datagrams leaving on time when nothing
        // arrives.
        poll(fds.data(), fds.size(), 1);
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n =
                recvfrom(front, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0) {
                Client* client = nullptr;
                for (Client& c : clients)
                    if (Same(c.address, from)) client = &c;
                if (!client && clients.size() < kMaxClients) {
                    clients.push_back({from, Bound(0)});
                    // Taken after the append, which may move the whole vector.
                    client = &clients.back();
                }
                if (client) queue(client->upstream, server, buffer, n);
            }
        }
        // Bounded by the polled sockets, so a client added this turn waits for the next one.
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n > 0) queue(front, clients[i - 1].address, buffer, n);
        }
        const auto now = Clock::now();
        // The front is always the earliest due, so the loop can stop at the first one that is not.
        while (!pending.empty() && pending.front().due <= now) {
            const Pending& p = pending.front();
            sendto(p.socket, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.to),
                   sizeof p.to);
            ++relayed;
            pending.pop_front();
        }
    }
    // Datagrams still waiting when time runs out are in neither count.
    std::printf("proxy done: %ld relayed, %ld dropped\n", relayed, dropped);
    for (const Client& c : clients) close(c.upstream);
    close(front);
    return 0;
}
