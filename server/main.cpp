// drivetown-server: the room server for online play, as its own process.
// SIGTERM and SIGINT stop it cleanly (exit 0); SIGUSR1 logs a load summary.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/CarCatalogue.h"
#include "server/CommandLine.h"
#include "server/MasterServer.h"
#include "server/Metrics.h"
#include "server/RoomServer.h"

namespace {

// Set by the signal handlers and read by Run on an ordinary thread. A handler may interrupt the
// program at any instruction, even inside malloc or a log call, so it does no more than store to a
// lock-free atomic. Nothing here sets the flag back to false, so a stop that arrives during
// startup is still pending when Run begins.
std::atomic<bool> stopRequested{false};
// Only the room server's Run is given this flag. The handler is still worth installing in a
// master, because the default action of SIGUSR1 would end the process.
std::atomic<bool> summaryRequested{false};

void OnStopSignal(int) {
    stopRequested = true;
}
void OnSummarySignal(int) {
    summaryRequested = true;
}

// The braces zero sa_flags, so the handler stays installed after the first signal and SA_RESTART
// is off: a blocking call that the signal interrupts may return with EINTR instead of sleeping on,
// which lets a loop look at its flag sooner.
void Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Serves /metrics (and any page `more` adds); null when not asked for or
// when the port cannot be had (then logged).
std::unique_ptr<dt::server::MetricsEndpoint> ServeMetrics(
    const dt::server::ServerConfig& config, const std::string& where,
    const std::function<void(dt::server::MetricsEndpoint&)>& more = {}) {
    // The result of the parse is not tested because the check on --metrics has already run the
    // same parser on this text.
    std::string host;
    int port = 0;
    dt::server::ParseListenAddress(where, host, port);
    auto endpoint = std::make_unique<dt::server::MetricsEndpoint>(config.log);
    // The page holds its own shared_ptr to the metrics, so they live as long as the page does.
    // Callers must have set config.metrics before this, since Render is called through it without
    // a null check.
    endpoint->AddPage("/metrics", "text/plain; version=0.0.4",
                      [metrics = config.metrics] { return metrics->Render(); });
    // Extra pages are added before Start, so no request can arrive while the set of pages is still
    // growing.
    if (more) more(*endpoint);
    if (!endpoint->Start(host, port)) return nullptr;
    return endpoint;
}

// Runs before either server starts, so a signal during startup already meets these handlers. With
// SIGPIPE ignored, writing to a connection the other side has closed fails with EPIPE instead of
// killing the process.
void InstallSignals() {
    Install(SIGTERM, OnStopSignal);
    Install(SIGINT, OnStopSignal);
    Install(SIGUSR1, OnSummarySignal);
    std::signal(SIGPIPE, SIG_IGN);
}

// Takes the config by value because it adds the metrics to its own copy. Returns the exit code of
// the process: 1 for a failed start, 0 after a requested stop.
int RunMaster(dt::server::ServerConfig config, const std::string& metricsAddress) {
    dt::server::MasterConfig master;
    // The test also does the work: a successful parse leaves the address in master.registry. An
    // empty registry short-circuits and is never parsed.
    if (config.registry.empty() || !dt::server::ParseRegistryAddress(config.registry, master.registry)) {
        dt::server::LogToStderr(dt::server::LogLevel::Error,
                                "cannot start: a master needs the room registry (--registry HOST:PORT)");
        return 1;
    }
    // Must come before the copy into master.server. The copy then shares the same ServerMetrics
    // object as the endpoint; made afterwards, the server's pointer would stay null.
    if (!metricsAddress.empty()) config.metrics = std::make_shared<dt::server::ServerMetrics>();
    master.server = config;
    InstallSignals();
    dt::server::MasterServer server(master);
    if (!server.Start()) return 1;
    std::unique_ptr<dt::server::MetricsEndpoint> endpoint;
    if (config.metrics) {
        // These callbacks refer to the local server, so they must not run once it is gone. The
        // endpoint is declared after the server and is therefore destroyed first on each return
        // path.
        config.metrics->SetExtra([&server] { return server.ClusterMetrics(); });
        endpoint = ServeMetrics(config, metricsAddress, [&server](dt::server::MetricsEndpoint& e) {
            e.AddPage("/", "text/html; charset=utf-8", [&server] { return server.StatusPage(); });
        });
        if (!endpoint) return 1;
    }
    server.Run(stopRequested);
    // The endpoint stops before Shutdown because its pages call into the server.
    if (endpoint) endpoint->Stop();
    server.Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    dt::server::ServerConfig config;
    // Held as an int so that the range check sees the number as typed: 70000 is rejected, where a
    // 16-bit variable could not hold it. The two queue limits are likewise edited in kilobytes,
    // 256 and 4096 by default, and turned back into bytes after parsing.
    int port = config.port;
    std::size_t queueKb = config.peerQueueBytes / 1024;
    std::size_t kickKb = config.kickQueueBytes / 1024;
    CLI::App cli{"drivetown-server: the room server for Drivetown's online play", "drivetown-server"};
    cli.add_option("--address", config.address, "Address to listen on")->capture_default_str();
    cli.add_option("--port", port, "UDP port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--max-rooms", config.maxRooms, "Rooms the server holds at once")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_option("--max-players", config.maxPlayersPerRoom,
                   "Players per room (also the size of a room created without a limit)")
        ->check(CLI::Range(1, 255))
        ->capture_default_str();
    cli.add_option("--max-clients", config.maxClients, "Connections at once")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    cli.add_option("--allow-template", config.allowedTemplates,
                   "A template clients may create over the network (repeat for each car template; "
                   "without it, the car catalogue's network templates)");
    // Read only by a room server that was given no --allow-template, so a bad path does no harm
    // otherwise.
    std::string catalogue = dt::server::DefaultCataloguePath().string();
    cli.add_option("--catalogue", catalogue, "The car catalogue whose network templates are allowed")
        ->capture_default_str();
    cli.add_option("--timeout-ms", config.timeoutMaximumMs,
                   "Milliseconds after which a silent client is dropped")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    dt::server::ServerLimits& limits = config.limits;
    cli.add_option("--tick-ms", config.tickMs, "Milliseconds between flushes of what the server sends")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    cli.add_option("--peer-queue-kb", queueKb,
                   "Kilobytes waiting for one client past which its oldest stream updates are dropped")
        ->check(CLI::Range(16, 65536))
        ->capture_default_str();
    cli.add_option("--kick-queue-kb", kickKb, "Kilobytes waiting for one client past which it is cut off")
        ->check(CLI::Range(16, 1048576))
        ->capture_default_str();
    cli.add_option("--connections-per-address", limits.connectionsPerAddress,
                   "Connections one address may hold at once")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    cli.add_option("--rooms-per-address", limits.roomsPerAddress, "Rooms one address may hold at once")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_option("--lobby-idle-seconds", limits.lobbyIdleSeconds,
                   "Seconds a client past hello may stay in no room")
        ->check(dt::server::FiniteRange(1, 86400))
        ->capture_default_str();
    std::string metricsAddress;
    cli.add_option("--metrics", metricsAddress,
                   "Serve /metrics over HTTP on HOST:PORT (or PORT, on 127.0.0.1; 0: any free port)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // A CLI11 validator accepts by returning an empty string; other text becomes the
                // error shown. The parsed host and port are thrown away here and parsed again when
                // the endpoint starts.
                std::string host;
                int p = 0;
                return dt::server::ParseListenAddress(text, host, p) ? "" : "'" + text + "' is not HOST:PORT";
            },
            "HOST:PORT"));
    bool master = false;
    cli.add_flag("--master", master,
                 "Run as the front of a cluster: no rooms; clients are sent on to the room servers of "
                 "--registry");
    cli.add_option("--registry", config.registry,
                   "The cluster's room registry (Redis HOST:PORT); a room server registers there, the master "
                   "reads it")
        ->check(dt::server::HostPort());
    cli.add_option("--advertise", config.advertise,
                   "HOST:PORT clients reach this room server at (default: --address and the port)")
        ->check(dt::server::HostPort());
    cli.add_option("--registry-ttl-seconds", config.registryTtlSeconds,
                   "Seconds after its last update that a room server drops out of the registry")
        ->check(dt::server::FiniteRange(1, 600))
        ->capture_default_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help by throwing. exit prints the help or the error and gives the
        // matching code, 0 for help.
        return cli.exit(e);
    }
    config.port = static_cast<std::uint16_t>(port);
    config.peerQueueBytes = queueKb * 1024;
    config.kickQueueBytes = kickKb * 1024;
    // Only the maximum has an option, so the minimum is pulled down to it when needed:
    // --timeout-ms 2000 gives 2000 for both, while the default 15000 leaves the minimum at 5000.
    config.timeoutMinimumMs = std::min(config.timeoutMinimumMs, config.timeoutMaximumMs);
    // Several writes within one expiry, so a live server never drops out
    // between two, and often: the front places rooms by what it last read.
    config.registryIntervalSeconds = std::min(0.25, config.registryTtlSeconds / 3.0);

    // A master leaves here, before any template is looked up, since it holds no rooms in which to
    // create objects.
    if (master) return RunMaster(config, metricsAddress);
    // Names given on the command line replace the catalogue's list; they are not added to it.
    if (config.allowedTemplates.empty()) {
        const dt::server::CatalogueTemplates cars = dt::server::ReadCatalogueTemplates(catalogue);
        if (!cars.ok) {
            dt::server::LogToStderr(
                dt::server::LogLevel::Error,
                "cannot start: no network car templates to allow: " + cars.error.substr(0, 300) +
                    " (give --catalogue FILE or --allow-template NAME)");
            return 1;
        }
        config.allowedTemplates = cars.templates;
    }
    // Builds a quoted, comma-separated list for the log. Names are cut to 100 characters here
    // only; the config keeps them whole.
    std::string allowed;
    for (const std::string& name : config.allowedTemplates)
        allowed += (allowed.empty() ? "\"" : ", \"") + name.substr(0, 100) + "\"";
    dt::server::LogToStderr(dt::server::LogLevel::Info, "network templates allowed: " + allowed);

    InstallSignals();

    std::unique_ptr<dt::server::MetricsEndpoint> endpoint;
    // Created before the server, whose constructor is handed the config. Without --metrics the
    // pointer stays null and no endpoint is opened.
    if (!metricsAddress.empty()) config.metrics = std::make_shared<dt::server::ServerMetrics>();
    dt::server::RoomServer server(config);
    if (!server.Start()) return 1;
    // The assignment inside the condition runs only when metrics were asked for. An endpoint that
    // cannot start ends the process rather than leaving it running unobserved.
    if (config.metrics && !(endpoint = ServeMetrics(config, metricsAddress))) return 1;
    server.Run(stopRequested, &summaryRequested);
    server.Shutdown();
    // Unlike in a master, the endpoint can outlast Shutdown: the page added here captures the
    // shared metrics, not the server.
    if (endpoint) endpoint->Stop();
    return 0;
}
