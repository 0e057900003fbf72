#pragma once
// Client settings for tests against a loopback server: quick pings and short
// timeouts, so a lost peer is noticed within a second.
#include "platform/net/NetClient.h"

namespace dt::test {

inline NetClientOptions FastClientOptions() {
    NetClientOptions o;
    o.connectTimeoutMs = 2000;
    o.pingIntervalMs = 50;
    o.timeoutMinimumMs = 300;
    o.timeoutMaximumMs = 600;
    o.disconnectTimeoutMs = 500;
    return o;
}

}  // namespace dt::test
