#pragma once
// Checks of command-line values shared by drivetown-server and the load
// generator, so both refuse the same bad values.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <string>

namespace dt::server {

// A number in [min, max]; "nan" and "inf" are refused (a plain range check
// lets a NaN through, as every comparison with it is false).
inline CLI::Validator FiniteRange(double min, double max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            double value = 0.0;
            const char* end = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(text.data(), end, value);
            if (ec != std::errc{} || ptr != end || !std::isfinite(value))
                return "'" + text + "' is not a finite number";
            if (value < min || value > max)
                return "'" + text + "' is not in [" + std::to_string(min) + ", " + std::to_string(max) + "]";
            return "";
        },
        "FINITE in [" + std::to_string(min) + " - " + std::to_string(max) + "]");
}

// The port of "HOST:PORT" (1 to 65535, digits only), or -1.
inline int PortOf(const std::string& hostPort) {
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0) return -1;
    const char* begin = hostPort.data() + colon + 1;
    const char* end = hostPort.data() + hostPort.size();
    int port = 0;
    auto [ptr, ec] = std::from_chars(begin, end, port);
    if (begin == end || ec != std::errc{} || ptr != end || port < 1 || port > 65535) return -1;
    return port;
}

inline CLI::Validator HostPort() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return PortOf(text) < 0 ? "'" + text + "' is not HOST:PORT with a port of 1 to 65535" : "";
        },
        "HOST:PORT");
}

}  // namespace dt::server
