// Leaves in a data folder what an earlier waterfront race would have: a
// ghost of a lap driven along the circuit's waypoints at a steady speed, so
// that a scripted run shows the ghost from its first race.
//   dt_make_ghost FOLDER SPEED_KMH
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <glm/geometric.hpp>

#include "content/city/CityGenerator.h"
#include "races/LapGhost.h"

using namespace drivetown;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dt_make_ghost FOLDER SPEED_KMH\n");
        return 2;
    }
    const float speed = std::strtof(argv[2], nullptr) / 3.6f;
    const CityLayout city = CityGenerator::Generate(CitySettings{});
    const CityCircuit* circuit = city.FindCircuit(CityLayout::kWaterfrontCircuit);
    if (!circuit || circuit->waypoints.size() < 2 || !(speed > 0.0f)) {
        std::fprintf(stderr, "dt_make_ghost: no waterfront circuit, or no speed\n");
        return 1;
    }
    // From the start line (just before waypoint 0) once round, sampled as the recorder does.
    const std::vector<dt::Vec3>& points = circuit->waypoints;
    GhostLap lap;
    lap.circuit = "race_" + std::string(CityLayout::kWaterfrontCircuit);
    float length = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i)
        length += glm::distance(points[i], points[(i + 1) % points.size()]);
    lap.lapTime = length / speed;
    std::size_t leg = 0;
    float along = 0.0f;
    for (int k = 0; static_cast<float>(k) / GhostLap::SAMPLE_RATE <= lap.lapTime; ++k) {
        const float wanted = static_cast<float>(k) / GhostLap::SAMPLE_RATE * speed;
        while (leg + 1 < points.size() * 2 &&
               along + glm::distance(points[leg % points.size()], points[(leg + 1) % points.size()]) <
                   wanted) {
            along += glm::distance(points[leg % points.size()], points[(leg + 1) % points.size()]);
            ++leg;
        }
        const dt::Vec3 from = points[leg % points.size()], to = points[(leg + 1) % points.size()];
        const float span = glm::distance(from, to);
        const dt::Vec3 at = from + (to - from) * (span > 0.0f ? (wanted - along) / span : 0.0f);
        const dt::Vec3 heading = to - from;
        lap.samples.push_back({at, glm::degrees(std::atan2(heading.x, heading.z))});
    }
    lap.samples.push_back(lap.samples.front());
    const std::filesystem::path file =
        GhostLap::PathFor(std::filesystem::path(argv[1]) / "ghosts", lap.circuit);
    if (!lap.Save(file)) return 1;
    std::printf("ghost: %s (%.1f s, %zu samples)\n", file.string().c_str(), lap.lapTime, lap.samples.size());
    return 0;
}
