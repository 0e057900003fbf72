#pragma once
// Navigation: the scene's walkable mesh, the crowd of agents walking it and the
// obstacles carving it, on the tile cache (so an obstacle rebuilds only the
// tiles it touches).
//
// A scene builds the mesh once at load: Load() reads the cache file of the
// layout's hash when it is sound, and otherwise builds from the input and
// writes the file (a damaged file is logged in one line and built over).
// Agents (NavMeshAgent) and obstacles (NavMeshObstacle) are components that
// join while enabled, with or without a mesh.
//
// When it runs: slot Navigation, at frame start after the network receive
// (Engine.h step 1): one crowd update per frame with the frame's game time —
// carving obstacles that changed are sent to the tile cache, the touched
// tiles are rebuilt (a few per frame), agents moved by others since the last
// update are put where they now are, the crowd steps, and the agents'
// transforms take their new poses. Destinations and speeds set during a
// frame act in the next frame's update.
//
// Allocation: a frame with no obstacle change allocates nothing after the
// agents have joined (the crowd and the queries have fixed buffers; the tile
// cache's scratch memory is kept). A carving change allocates while its tiles
// are rebuilt (Detour builds each new tile's data on the heap).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/nav/NavBuild.h"

namespace dt {

class NavMeshAgent;
class NavMeshObstacle;
struct NavRuntime;

class Navigation final : public EngineSystem {
public:
    static Navigation& Instance();
    // Adds it to the engine's systems (once; again after an engine reset).
    // Building or loading a mesh and an agent joining install it too.
    static void Install();

    enum class Source { None, Built, Cache };
    // The mesh for the layout `layoutHash`: read from its cache file in
    // `cacheFolder`, or built from `input` and written there. None (logged)
    // when there is no cache and the build fails; the old mesh is gone then.
    Source Load(const NavBuildInput& input, const NavBuildSettings& settings,
                const std::filesystem::path& cacheFolder, std::uint64_t layoutHash);
    // The same with the cache beside the player's data (Application's
    // persistent data path); with no such path, built without a cache.
    Source Load(const NavBuildInput& input, const NavBuildSettings& settings, std::uint64_t layoutHash);
    // Builds without a cache.
    bool Build(const NavBuildInput& input, const NavBuildSettings& settings);
    // Forgets the mesh; agents stay, off the mesh.
    void Clear();
    bool ready() const;
    const NavBuildSettings& settings() const { return settings_; }

    // The point of the mesh nearest `position` within `maxDistance` (any
    // direction) on an area of `areaMask`.
    bool SamplePosition(const Vec3& position, float maxDistance, Vec3& onMesh,
                        std::uint16_t areaMask = kNavAllAreas) const;
    // The corners of the shortest path (start and end included), links
    // included; false when either end is off the mesh or the path reaches only
    // part of the way (`corners` then holds that part).
    bool FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners,
                  std::uint16_t areaMask = kNavAllAreas) const;
    // Cost per metre of an area for paths (1 by default; below 1 is taken as
    // 1). Agents on their way plan again.
    void SetAreaCost(NavArea area, float cost);

    // One crowd update (what the frame start runs with the frame's game time).
    void Update(float dt);
    // Counts changes of the mesh's tiles: rebuilt by carving or loaded anew.
    std::uint32_t meshGeneration() const { return generation_; }
    // No carving change is waiting for its tiles.
    bool obstaclesUpToDate() const;
    // Tiles rebuilt per update at most (the rest wait for the next frames).
    static constexpr int kTileRebuildsPerUpdate = 8;

    void OnFrameStart() override;
    void ResetForTests();

private:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    Navigation();
    ~Navigation() override;
    // False with `problem` set when the layers do not make a mesh.
    bool Start(const NavTileSet& tiles, std::vector<NavLink> links, const NavBuildSettings& settings,
               std::string& problem);
    void UpdateObstacles();
    void UpdateAgents(float dt);
    void PlaceAgent(NavMeshAgent& agent);
    void LeaveCrowd(NavMeshAgent& agent);
    void RequestPath(NavMeshAgent& agent);
    // Agents on their way plan again (after a change of tiles or costs).
    void ReplanAll();
    bool UniformCosts() const;
    int FilterFor(std::uint16_t areaMask);
    void Join(NavMeshAgent* agent);
    void Leave(NavMeshAgent* agent);
    void Join(NavMeshObstacle* obstacle);
    void Leave(NavMeshObstacle* obstacle);

    std::unique_ptr<NavRuntime> runtime_;
    NavBuildSettings settings_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshObstacle*> obstacles_;
    float areaCosts_[kNavAreaCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::uint32_t generation_ = 0;
    bool tilesPending_ = false;
};

}  // namespace dt
