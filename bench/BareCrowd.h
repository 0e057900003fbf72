#pragma once
// A bare DetourCrowd on a mesh made from tiles of the game's navigation build,
// what the benchmarks set the game's crowd against. Header-only, for bench/
// programs.
#include <algorithm>

#include "platform/engine/Math.h"
#include "platform/nav/NavBuild.h"
#include "platform/nav/NavTileCodec.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourTileCache.h>

namespace bench {

// A Detour crowd on a mesh made from the game's navigation tiles, with no
// component around it.
class BareCrowd {
public:
    BareCrowd(const dt::NavBuildSettings& s, const dt::NavTileSet& tiles) {
        dtNavMeshParams mp{};
        std::copy_n(&tiles.boundsMin.x, 3, mp.orig);
        mp.tileWidth = mp.tileHeight = static_cast<float>(s.tileSize) * s.cellSize;
        mp.maxTiles = 4096;
        mp.maxPolys = 4096;
        dtTileCacheParams tp{};
        std::copy_n(&tiles.boundsMin.x, 3, tp.orig);
        tp.cs = s.cellSize;
        tp.ch = s.cellHeight;
        tp.width = tp.height = s.tileSize;
        tp.walkableHeight = s.agentHeight;
        tp.walkableRadius = s.agentRadius;
        tp.walkableClimb = s.agentClimb;
        tp.maxSimplificationError = 1.3f;
        tp.maxTiles = static_cast<int>(tiles.layers.size());
        tp.maxObstacles = 1;
        mesh_->init(&mp);
        cache_->init(&tp, &alloc_, &codec_, &flags_);
        for (const auto& layer : tiles.layers) {
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(layer.size()), DT_ALLOC_PERM));
            std::copy(layer.begin(), layer.end(), data);
            cache_->addTile(data, static_cast<int>(layer.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr);
        }
        for (int z = 0; z < tiles.tilesZ; ++z)
            for (int x = 0; x < tiles.tilesX; ++x) cache_->buildNavMeshTilesAt(x, z, mesh_);
        crowd_->init(s.maxAgents, s.maxAgentRadius, mesh_);
    }
    ~BareCrowd() {
        dtFreeCrowd(crowd_);
        dtFreeTileCache(cache_);
        dtFreeNavMesh(mesh_);
    }
    BareCrowd(const BareCrowd&) = delete;
    BareCrowd& operator=(const BareCrowd&) = delete;

    // An agent from the mesh nearest `from` heading for the mesh nearest `to`.
    void Add(const dt::Vec3& from, const dt::Vec3& to, float radius, float height, float speed) {
        dtCrowdAgentParams p{};
        p.radius = radius;
        p.height = height;
        p.maxAcceleration = 8.0f;
        p.maxSpeed = speed;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 1.5f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                        DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        const float reach[3] = {2, 4, 2};
        float start[3];
        dtPolyRef ref = 0;
        crowd_->getNavMeshQuery()->findNearestPoly(&from.x, reach, crowd_->getFilter(0), &ref, start);
        const int index = crowd_->addAgent(ref ? start : &from.x, &p);
        float target[3];
        crowd_->getNavMeshQuery()->findNearestPoly(&to.x, reach, crowd_->getFilter(0), &ref, target);
        if (index >= 0 && ref) crowd_->requestMoveTarget(index, ref, target);
    }
    void Update(float dt) { crowd_->update(dt, nullptr); }
    // Agents with a valid target.
    int walking() const {
        int n = 0;
        for (int i = 0; i < crowd_->getAgentCount(); ++i)
            n +=
                crowd_->getAgent(i)->active && crowd_->getAgent(i)->targetState == DT_CROWDAGENT_TARGET_VALID;
        return n;
    }

private:
    // Polygons walkable for the default filter, as the game's mesh sets them.
    struct Flags final : dtTileCacheMeshProcess {
        void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override {
            for (int i = 0; i < params->polyCount; ++i) flags[i] = areas[i] ? 1 : 0;
        }
    };
    dt::navdetail::PlainTileCodec codec_;
    dtTileCacheAlloc alloc_;
    Flags flags_;
    dtNavMesh* mesh_ = dtAllocNavMesh();
    dtTileCache* cache_ = dtAllocTileCache();
    dtCrowd* crowd_ = dtAllocCrowd();
};

}  // namespace bench
