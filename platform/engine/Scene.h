#pragma once
// Scenes: the objects loaded from one entry of the build list, identified by
// its build index. A scene builder is a function that creates the objects of a
// scene (GameObject::Create, AddComponent, Instantiate) and wires them; it runs
// on the main thread at a frame boundary, never in the middle of a frame.
//
// Persistent objects (GameObject::MakePersistent) live in a scene of their own
// that is never unloaded, never active and has build index -1.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dt {

class GameObject;
class Scene;

struct SceneBuilder {
    std::string name;
    std::function<void(Scene&)> build;
};

enum class LoadMode {
    Single,    // replaces every loaded scene except the persistent objects
    Additive,  // joins the loaded scenes; the active scene stays
};

class Scene {
public:
    // -1 for the empty start-up scene and for the persistent objects.
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    GameObject* GetRoot(int i) const;
    const std::vector<GameObject*>& roots() const { return roots_; }

private:
    friend struct EngineCore;
    friend class Transform;
    friend class GameObject;
    Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}

    int buildIndex_;
    std::string name_;
    bool loaded_ = false;
    bool persistent_ = false;
    std::vector<GameObject*> roots_;  // in order; the objects are owned by the engine
};

// Progress of a scene load or unload started in the background. Copies share
// the same progress. A load that could not start (unknown build index) is done
// at once and not valid.
class SceneLoad {
public:
    SceneLoad() = default;
    // 0 when requested, rising over the preparation frames, 1 when done.
    float progress() const;
    // True once the scene's objects are created, enabled and started (or, for
    // an unload, once its objects are gone).
    bool isDone() const;
    bool valid() const { return state_ != nullptr; }

    struct State {
        float progress = 0.0f;
        bool done = false;
    };

private:
    friend struct EngineCore;
    explicit SceneLoad(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace dt
