#pragma once
// Internal to platform/render: the enabled renderers, cameras, lights and
// flares, kept up to date by their OnEnable/OnDisable. Components leave the
// lists in OnDisable, which the engine always calls before deleting them, so
// the raw pointers here are never stale.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace dt {

class MeshRenderer;
class Camera;
class Light;
class LensFlare;

struct RenderWorld {
    std::vector<MeshRenderer*> renderers;
    std::vector<Camera*> cameras;  // in the order they were enabled
    std::vector<Light*> lights;
    std::vector<LensFlare*> flares;
    // Changes whenever the set of static renderers or what they draw changes.
    std::uint64_t staticVersion = 1;

    static RenderWorld& Get() {
        static RenderWorld world;
        return world;
    }

    template <class T>
    static void Add(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
};

}  // namespace dt
