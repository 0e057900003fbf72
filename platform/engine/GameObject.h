#pragma once
// GameObject: a named scene object with a Transform and components.
//
// Sections: creation and identity; active flags; components on this object;
// components among parents and children; scene-wide lookups; destruction and
// persistence; templates and instantiation.
//
// Objects are owned by their scene and deleted by the engine: Destroy takes
// effect at the end of the frame (after a delay, at the end of the first frame
// whose game time reaches it). Keep a Ref<GameObject> across frames, never a
// raw pointer.
//
// While a scene or a template copy is being built, components added to it get
// no calls yet: once the builder returns, every component of the build (on
// active objects) gets OnCreate and OnEnable, in the order they were added;
// they start before their first frame call. Outside a build, AddComponent
// creates and enables the new component at once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace dt {

class Scene;
struct Template;

class GameObject : public RefTarget {
public:
    // An empty active object in the scene being built, else under `parent`
    // (in the parent's scene), else at the root of the active scene.
    static GameObject* Create(std::string name, Transform* parent = nullptr);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // Layers are 0..31; another value is refused with a warning in the log.
    void SetLayer(int layer);

    // The object's own flag, and whether it and all its parents are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Deactivating disables every enabled component below (OnDisable, routines
    // stop); activating enables them again (and creates those never created).
    void SetActive(bool active);

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    Scene* scene() const { return scene_; }
    // Destroy was called (the object is deleted at the end of the frame).
    bool isDestroying() const { return destroying_; }

    // --- components on this object
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetOrAddComponent();
    // Removed at the end of the frame (OnDisable, OnDestroy, then deleted).
    void RemoveComponent(Component* component);
    int componentCount() const { return static_cast<int>(components_.size()); }
    Component* GetComponentAt(int i) const;

    // --- among parents (this object first) and children (this object first,
    //     then depth first in child order). Without includeInactive, objects not
    //     active in the hierarchy are skipped. Disabled components are found.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // --- scene-wide, over all loaded scenes (persistent objects included), in
    //     hierarchy order. Without includeInactive, only objects active in the
    //     hierarchy count.
    template <class T>
    static T* FindFirst(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindAll(bool includeInactive = false);

    // --- destruction and persistence. Destroying an object destroys its
    //     children. Null pointers and repeated calls are ignored.
    static void Destroy(GameObject* object, float delaySeconds = 0.0f);
    static void Destroy(Component* component);
    // Keeps the object through scene changes. A child cannot outlive its parent,
    // so for a child the whole hierarchy from its root is kept.
    static void MakePersistent(GameObject* object);

    // --- templates. The copy is built (see above), then placed, then created.
    // At a world pose, attached to `parent` (world pose kept).
    static GameObject* Instantiate(const Template& from, const Vec3& position, const Quat& rotation,
                                   Transform* parent = nullptr);
    // Under `parent` with the template's own local pose.
    static GameObject* Instantiate(const Template& from, Transform* parent = nullptr);
    // Under `parent` at a local pose with a uniform local scale.
    static GameObject* InstantiateLocal(const Template& from, Transform* parent, const Vec3& localPosition,
                                        const Quat& localRotation, float uniformScale = 1.0f);

    ~GameObject() override;

    // Walks components in lookup order; `visit` returns true to stop. For the
    // lookups above; usable directly for custom searches.
    using Visitor = bool (*)(Component*, void* context);
    void VisitInParents(bool includeInactive, Visitor visit, void* context) const;
    void VisitInChildren(bool includeInactive, Visitor visit, void* context) const;
    static void VisitAll(bool includeInactive, Visitor visit, void* context);

private:
    friend struct EngineCore;
    friend class Transform;
    GameObject(std::string name, Scene* scene);

    // Takes ownership and wires the component's callbacks; `callMask` says which
    // per-step calls the class overrides.
    void Attach(Component* component, std::uint8_t callMask);

    template <class T>
    static constexpr std::uint8_t CallMaskOf();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool persistent_ = false;
    Scene* scene_;
    Transform transform_;
    std::vector<Component*> components_;  // owned
};

// A named builder of objects: Instantiate calls `build` to make a fresh copy.
// The builder creates the root object (under the parent it is given) and its
// children and components, and returns the root.
struct Template {
    std::string name;
    std::function<GameObject*(Transform* parent)> build;
};

// --- implementation of the templates above

template <class T>
constexpr std::uint8_t GameObject::CallMaskOf() {
    std::uint8_t mask = 0;
    // A call that cannot be named from here (declared non-public) counts as overridden.
    if constexpr (requires { &T::OnFixedStep; }) {
        if (!std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>) mask |= 1;
    } else {
        mask |= 1;
    }
    if constexpr (requires { &T::OnFrame; }) {
        if (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) mask |= 2;
    } else {
        mask |= 2;
    }
    if constexpr (requires { &T::OnLateFrame; }) {
        if (!std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>) mask |= 4;
    } else {
        mask |= 4;
    }
    return mask;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs T derived from dt::Component");
    T* component = new T(std::forward<Args>(args)...);
    static_cast<Component*>(component)->typeId_ = detail::ComponentTypeId<T>();
    Attach(component, CallMaskOf<T>());
    return component;
}

template <class T>
T* GameObject::GetComponent() const {
    for (Component* c : components_)
        if (auto* t = ComponentCast<T>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> found;
    for (Component* c : components_)
        if (auto* t = ComponentCast<T>(c)) found.push_back(t);
    return found;
}

template <class T>
T* GameObject::GetOrAddComponent() {
    if (T* existing = GetComponent<T>()) return existing;
    return AddComponent<T>();
}

namespace detail {
template <class T>
bool FindFirstVisitor(Component* c, void* context) {
    if (auto* t = ComponentCast<T>(c)) {
        *static_cast<T**>(context) = t;
        return true;
    }
    return false;
}
template <class T>
bool FindAllVisitor(Component* c, void* context) {
    if (auto* t = ComponentCast<T>(c)) static_cast<std::vector<T*>*>(context)->push_back(t);
    return false;
}
}  // namespace detail

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    T* found = nullptr;
    VisitInParents(includeInactive, &detail::FindFirstVisitor<T>, &found);
    return found;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitInChildren(includeInactive, &detail::FindFirstVisitor<T>, &found);
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    VisitInChildren(includeInactive, &detail::FindAllVisitor<T>, &found);
    return found;
}

template <class T>
T* GameObject::FindFirst(bool includeInactive) {
    T* found = nullptr;
    VisitAll(includeInactive, &detail::FindFirstVisitor<T>, &found);
    return found;
}

template <class T>
std::vector<T*> GameObject::FindAll(bool includeInactive) {
    std::vector<T*> found;
    VisitAll(includeInactive, &detail::FindAllVisitor<T>, &found);
    return found;
}

}  // namespace dt
