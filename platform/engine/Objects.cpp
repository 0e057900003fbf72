// GameObject, Transform, Component and Scene: the public operations. The
// engine-wide parts (activation, destruction, builds) live in Engine.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/EngineCore.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"

namespace dt {

// Ids start at 1, so 0 is not handed out as the id of a type.
std::uint32_t detail::NewComponentTypeId() {
    static std::uint32_t last = 0;
    return ++last;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(this) {}

// components_ holds raw pointers, so this deletes no component; that has to be dealt with before
// the object goes.
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return EngineCore::Get().CreateObject(std::move(name), parent);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("Layer " + std::to_string(layer) + " refused for object '" + name_ +
                     "': layers are 0 to 31");
        return;
    }
    layer_ = layer;
}

// Only the object's own flag is set here. RefreshActive works out the effect on the hierarchy, and
// is skipped when the flag does not change.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    EngineCore::Get().RefreshActive(this);
}

void GameObject::Attach(Component* component, std::uint8_t callMask) {
    EngineCore::Get().Attach(this, component, callMask);
}

// A component of another object is ignored without a log line, unlike the static Destroy, which
// takes a component of any object.
void GameObject::RemoveComponent(Component* component) {
    if (!component || component->gameObject_ != this) return;
    EngineCore::Get().QueueDestroy(component);
}

Component* GameObject::GetComponentAt(int i) const {
    if (i < 0 || i >= static_cast<int>(components_.size())) return nullptr;
    return components_[static_cast<std::size_t>(i)];
}

void GameObject::VisitInParents(bool includeInactive, Visitor visit, void* context) const {
    for (const Transform* t = &transform_; t; t = t->parent_) {
        const GameObject* o = t->gameObject_;
        // Skips this object but keeps climbing: an inactive child may still have active parents
        // above it.
        if (!includeInactive && !o->activeInHierarchy_) continue;
        for (Component* c : o->components_)
            if (visit(c, context)) return;
    }
}

namespace {
// Returns true once `visit` has asked to stop, which ends the recursion at every level above as
// well.
bool VisitSubtree(const GameObject* o, bool includeInactive, GameObject::Visitor visit, void* context) {
    // The whole subtree can be left out here, as nothing below an inactive object is active in the
    // hierarchy.
    if (!includeInactive && !o->activeInHierarchy()) return false;
    for (int i = 0; i < o->componentCount(); ++i)
        if (visit(o->GetComponentAt(i), context)) return true;
    const Transform* t = o->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (VisitSubtree(t->GetChild(i)->gameObject(), includeInactive, visit, context)) return true;
    return false;
}
}  // namespace

void GameObject::VisitInChildren(bool includeInactive, Visitor visit, void* context) const {
    VisitSubtree(this, includeInactive, visit, context);
}

// Loaded scenes come first, in list order, and persistent objects last, so FindFirst prefers a
// match in a loaded scene.
void GameObject::VisitAll(bool includeInactive, Visitor visit, void* context) {
    EngineCore& core = EngineCore::Get();
    for (const auto& scene : core.scenes)
        for (GameObject* root : scene->roots_)
            if (VisitSubtree(root, includeInactive, visit, context)) return;
    for (GameObject* root : core.persistent->roots_)
        if (VisitSubtree(root, includeInactive, visit, context)) return;
}

void GameObject::Destroy(GameObject* object, float delaySeconds) {
    if (object) EngineCore::Get().QueueDestroy(object, delaySeconds);
}

void GameObject::Destroy(Component* component) {
    if (component) EngineCore::Get().QueueDestroy(component);
}

void GameObject::MakePersistent(GameObject* object) {
    if (!object) return;
    EngineCore& core = EngineCore::Get();
    // Scenes hold root objects in their lists, so the root is what moves, taking the whole
    // hierarchy with it.
    GameObject* root = object->transform_.root()->gameObject_;
    core.MoveToScene(root, core.persistent.get());
}

namespace {
// On success the build is left open: the caller places the root and must then call EndBuild, so
// that OnCreate and OnEnable see the final pose. On failure it returns null with no build left
// open, and the caller must not call EndBuild.
GameObject* BuildCopy(const Template& from, Transform* parent) {
    EngineCore& core = EngineCore::Get();
    if (!from.build) {
        Log::Error("Template '" + from.name + "' has no builder; nothing instantiated");
        return nullptr;
    }
    core.BeginBuild();
    GameObject* root = from.build(parent);
    if (!root) {
        Log::Error("Template '" + from.name + "' built no object");
        // BeginBuild has already run, so this path has to close the build itself.
        core.EndBuild();
        return nullptr;
    }
    // Covers a builder that did not use the parent it was given. The local pose is kept, so the
    // root sits under `parent` just as the template placed it.
    if (root->transform()->parent() != parent) root->transform()->SetParent(parent, false);
    return root;
}
}  // namespace

GameObject* GameObject::Instantiate(const Template& from, const Vec3& position, const Quat& rotation,
                                    Transform* parent) {
    GameObject* root = BuildCopy(from, parent);
    if (!root) return nullptr;
    // Set after the root is under `parent`, so the pose is taken as a world pose and converted to
    // the parent's space.
    root->transform()->SetPositionAndRotation(position, rotation);
    EngineCore::Get().EndBuild();
    return root;
}

GameObject* GameObject::Instantiate(const Template& from, Transform* parent) {
    GameObject* root = BuildCopy(from, parent);
    if (!root) return nullptr;
    EngineCore::Get().EndBuild();
    return root;
}

GameObject* GameObject::InstantiateLocal(const Template& from, Transform* parent, const Vec3& localPosition,
                                         const Quat& localRotation, float uniformScale) {
    GameObject* root = BuildCopy(from, parent);
    if (!root) return nullptr;
    root->transform()->SetLocalPose(localPosition, localRotation, Vec3(uniformScale));
    EngineCore::Get().EndBuild();
    return root;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

// A component also counts as being destroyed when its object is, even if it was not queued itself.
bool Component::isDestroying() const {
    return destroying_ || (gameObject_ && gameObject_->isDestroying());
}

// Null while the component has no object. AddComponent runs the constructor before Attach, so
// constructors should not rely on a transform.
Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    EngineCore::Get().SetEnabled(this, enabled);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return EngineCore::Get().routines.Start(this, std::move(routine));
}

// A handle to a running routine of another component is refused and left as it was. In the other
// cases the handle is reset, even if its routine had already ended.
void Component::StopRoutine(RoutineHandle& handle) {
    RoutineScheduler& s = EngineCore::Get().routines;
    if (handle.slot_ != 0 && handle.slot_ < s.tasks.size()) {
        const auto& task = s.tasks[handle.slot_];
        // Slots are told apart by generation: a stale handle whose slot now holds a newer routine
        // does not match, so it raises no ownership warning.
        if (task.active && task.generation == handle.generation_ && task.owner != this) {
            Log::Warning("StopRoutine: the routine belongs to another component; not stopped");
            return;
        }
    }
    s.Stop(handle.slot_, handle.generation_);
    handle.Reset();
}

void Component::StopAllRoutines() {
    EngineCore::Get().routines.StopAll(this);
}

bool RoutineHandle::IsRunning() const {
    return EngineCore::Get().routines.IsRunning(slot_, generation_);
}

// ---------------------------------------------------------------- Scene

GameObject* Scene::GetRoot(int i) const {
    if (i < 0 || i >= static_cast<int>(roots_.size())) return nullptr;
    return roots_[static_cast<std::size_t>(i)];
}

// A SceneLoad without state reads as finished, with progress 1 and isDone true, so code that waits
// on it does not hang.
float SceneLoad::progress() const {
    return state_ ? state_->progress : 1.0f;
}
bool SceneLoad::isDone() const {
    return state_ ? state_->done : true;
}

// ---------------------------------------------------------------- Transform

void Transform::MarkDirty() {
    // This rests on UpdateWorld cleaning the parents before the child: a clean transform has only
    // clean ones above it. Clearing dirty_ any other way would make this early return miss
    // children.
    if (dirty_) return;  // a dirty transform's children are dirty already
    dirty_ = true;
    ++poseVersion_;
    for (Transform* child : children_) child->MarkDirty();
}

// Rebuilds the cached world matrix and rotation on demand. Scale is applied first, then rotation,
// then translation, and the parent's matrix goes in front.
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        // Rotation is kept apart from the matrix, because a matrix with scale in it does not give
        // back a clean rotation. Normalizing stops rounding errors from growing down a deep
        // hierarchy.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

// Several changes between two reads count as one, so compare versions for equality and don't use
// them to count changes.
std::uint32_t Transform::poseVersion() const {
    UpdateWorld();  // clean, so that the next change counts again
    return poseVersion_;
}

Vec3 Transform::position() const {
    UpdateWorld();
    return Vec3(world_[3]);
}

void Transform::SetPosition(const Vec3& position) {
    // The world point is taken into the parent's space. With an unrotated parent at x = 10 and
    // scale 2, a world x of 14 is stored as (14 - 10) / 2 = 2.
    localPosition_ = parent_ ? Vec3(glm::inverse(parent_->localToWorld()) * Vec4(position, 1.0f)) : position;
    MarkDirty();
}

void Transform::SetLocalPosition(const Vec3& position) {
    localPosition_ = position;
    MarkDirty();
}

Quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quat& rotation) {
    const Quat r = glm::normalize(rotation);
    // Solves parent * local = r for local. With a parent yaw of 90 degrees and a wanted yaw of
    // 120, the local yaw becomes 30.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : r;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& rotation) {
    localRotation_ = glm::normalize(rotation);
    MarkDirty();
}

void Transform::SetLocalScale(const Vec3& scale) {
    localScale_ = scale;
    MarkDirty();
}

// Multiplies the scales axis by axis up the hierarchy and leaves rotation out. It is therefore
// approximate when a rotated child sits under a parent with uneven scale.
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPositionAndRotation(const Vec3& position, const Quat& rotation) {
    SetRotation(rotation);
    SetPosition(position);
}

void Transform::SetLocalPose(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    localPosition_ = position;
    localRotation_ = glm::normalize(rotation);
    localScale_ = scale;
    MarkDirty();
}

Vec3 Transform::forward() const {
    return rotation() * Vec3(0.0f, 0.0f, 1.0f);
}
Vec3 Transform::right() const {
    return rotation() * Vec3(1.0f, 0.0f, 0.0f);
}
Vec3 Transform::up() const {
    return rotation() * Vec3(0.0f, 1.0f, 0.0f);
}

// The reference points at the cached matrix, whose contents change at a later update; copy it to
// keep a pose.
const Mat4& Transform::localToWorld() const {
    UpdateWorld();
    return world_;
}

Mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(i)];
}

// A linear search among the parent's children, or among the scene's roots for an object without a
// parent.
int Transform::siblingIndex() const {
    if (parent_) {
        const auto& list = parent_->children_;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    const auto& roots = gameObject_->scene_->roots_;
    return static_cast<int>(std::find(roots.begin(), roots.end(), gameObject_) - roots.begin());
}

// Looks at direct children only, inactive ones included; the first one wins when names repeat.
Transform* Transform::FindChild(std::string_view name) const {
    for (Transform* child : children_)
        if (child->gameObject_->name() == name) return child;
    return nullptr;
}

// Walks one name per level: "a/b" finds child "a", then its child "b". An empty part gives null,
// so "/a", "a//b" and "a/" find nothing. There is no backtracking: if the first "a" has no "b", a
// second "a" is not tried.
Transform* Transform::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Transform* at = this;
    std::size_t start = 0;
    while (at) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty()) return nullptr;
        at = at->FindChild(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(at);
}

// A transform counts as a child of itself. SetParent relies on this to refuse putting an object
// under itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Only links the two transforms. The caller must have detached this one from its old place, and
// must mark it dirty afterwards. An index that is negative or past the end appends.
void Transform::AttachTo(Transform* parent, int index) {
    parent_ = parent;
    auto& list = parent->children_;
    if (index < 0 || index > static_cast<int>(list.size()))
        list.push_back(this);
    else
        list.insert(list.begin() + index, this);
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    GameObject* self = gameObject_;
    // Such a link would close a loop, and the walks up and down the hierarchy would not end.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("Cannot put '" + self->name() + "' under '" + parent->gameObject_->name() +
                   "': it is that object or one of its parents");
        return;
    }
    if (self->destroying_) {
        Log::Warning("'" + self->name() + "' is being destroyed; it keeps its parent");
        return;
    }
    Vec3 worldPosition{0.0f}, worldScale{1.0f};
    Quat worldRotation = IdentityQuat();
    // The world pose has to be read while the old parent is still linked, since it is computed
    // through it.
    if (keepWorldPose) {
        worldPosition = position();
        worldRotation = rotation();
        worldScale = lossyScale();
    }
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else {
        EngineCore::RemoveRoot(self->scene_, self);
    }
    Scene* scene = parent ? parent->gameObject_->scene_ : self->scene_;
    if (parent)
        AttachTo(parent, -1);
    else
        scene->roots_.push_back(self);
    // The objects below move along, so their scene pointers have to change too.
    if (scene != self->scene_) EngineCore::SetSceneOfSubtree(self, scene);
    // The cached world pose came from the old parent. Without keepWorldPose, nothing further down
    // would mark it stale.
    MarkDirty();
    if (keepWorldPose) {
        const Vec3 parentScale = parent ? parent->lossyScale() : Vec3(1.0f);
        Vec3 scale = localScale_;
        // Divides out the new parent's scale: a world scale of 6 under a parent of 2 becomes a
        // local 3. An axis where the parent's scale is almost zero cannot be divided and keeps its
        // local value.
        for (int i = 0; i < 3; ++i)
            if (std::abs(parentScale[i]) > 1e-12f) scale[i] = worldScale[i] / parentScale[i];
        localScale_ = scale;
        SetRotation(worldRotation);
        SetPosition(worldPosition);
    }
    // Comes last, when links, scene and pose are settled: the new parents may be active where the
    // old ones were not, or the reverse, and component callbacks may run.
    EngineCore::Get().RefreshActive(self);
}

Vec3 Transform::TransformPoint(const Vec3& localPoint) const {
    return Vec3(localToWorld() * Vec4(localPoint, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& worldPoint) const {
    return Vec3(worldToLocal() * Vec4(worldPoint, 1.0f));
}

// Applies rotation only, so the length is kept; TransformPoint also applies scale and position.
Vec3 Transform::TransformDirection(const Vec3& localDirection) const {
    return rotation() * localDirection;
}

Vec3 Transform::InverseTransformDirection(const Vec3& worldDirection) const {
    return glm::inverse(rotation()) * worldDirection;
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 direction = target - position();
    // A target at nearly the same position gives no direction, so the rotation stays as it is. The
    // negated test catches NaN too.
    if (!(glm::length(direction) > 1e-6f)) return;
    SetRotation(LookRotation(direction, worldUp));
}

// The side of the multiplication picks the axes: q on the right turns about the object's own axes,
// q on the left about the world's.
void Transform::Rotate(const Vec3& eulerDegrees, bool local) {
    const Quat q = QuatFromEuler(eulerDegrees);
    if (local)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

// Turns in place about an axis through the object's own origin; the position does not change. An
// axis of almost no length is ignored, as it cannot be normalized.
void Transform::RotateAround(const Vec3& axis, float degrees, bool local) {
    if (!(glm::length(axis) > 1e-12f)) return;
    const Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (local)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

// A local offset is rotated but not scaled: (0, 0, 1) moves one world unit along forward, even on
// an object with scale 2.
void Transform::Translate(const Vec3& offset, bool local) {
    SetPosition(position() + (local ? TransformDirection(offset) : offset));
}

}  // namespace dt
