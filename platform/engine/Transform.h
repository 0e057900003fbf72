#pragma once
// Transform: the pose of a GameObject and its place in the hierarchy.
//
// Axes and Euler angles follow Math.h: left-handed, +X right, +Y up, +Z
// forward; Euler angles in degrees, each read back in [0, 360).
// World pose = parent's world pose * local pose. World rotation ignores the
// scale of the parents; lossyScale is exact only without rotated non-uniform
// parents (the world matrix holds the whole truth, and the point conversions use it).
// Directions (TransformDirection) are rotated only, not scaled.
//
// Every Transform belongs to exactly one GameObject and lives as long as it.
// Children keep the order in which they were attached.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace dt {

class GameObject;

class Transform : public RefTarget {
public:
    GameObject* gameObject() const { return gameObject_; }

    Vec3 position() const;
    void SetPosition(const Vec3& position);
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& position);

    Quat rotation() const;
    void SetRotation(const Quat& rotation);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& rotation);

    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& scale);
    Vec3 lossyScale() const;

    // Sets world position and rotation in one go.
    void SetPositionAndRotation(const Vec3& position, const Quat& rotation);
    // Sets local position, rotation and scale in one go.
    void SetLocalPose(const Vec3& position, const Quat& rotation, const Vec3& scale);

    Vec3 forward() const;  // +Z of this transform, in world space
    Vec3 right() const;    // +X
    Vec3 up() const;       // +Y
    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const;

    Transform* parent() const { return parent_; }
    // Reparents (nullptr: to the root of the object's scene). With keepWorldPose
    // the world pose stays and the local pose is recomputed; without it, the
    // local pose stays. Making a transform a child of itself or of its own
    // descendant is refused with an error in the log. A parent in another scene
    // moves the object, with its children, into that scene.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // nullptr when i is out of range.
    Transform* GetChild(int i) const;
    // Index among the parent's children (or among the scene's roots).
    int siblingIndex() const;
    // The first direct child with this name.
    Transform* FindChild(std::string_view name) const;
    // A descendant by a path of child names separated by '/'
    // ("All Audio Sources/Indicator Sound AudioSource"); nullptr when any step is missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    Transform* root();

    Vec3 TransformPoint(const Vec3& localPoint) const;
    Vec3 InverseTransformPoint(const Vec3& worldPoint) const;
    Vec3 TransformDirection(const Vec3& localDirection) const;
    Vec3 InverseTransformDirection(const Vec3& worldDirection) const;

    // Turns forward towards the world point `target`, up as close to `worldUp` as it can.
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0.0f, 1.0f, 0.0f));
    // Rotates by Euler angles in degrees about the local axes (local) or the world axes.
    void Rotate(const Vec3& eulerDegrees, bool local = true);
    // Rotates by `degrees` about `axis`, given in local (local) or world coordinates.
    void RotateAround(const Vec3& axis, float degrees, bool local = true);
    // Moves by `offset`, given in local axes (local) or world axes.
    void Translate(const Vec3& offset, bool local = true);

    // Changes whenever the world pose of this transform changes (its own or an
    // ancestor's): readers that mirror the pose elsewhere compare it.
    std::uint32_t poseVersion() const;

private:
    friend class GameObject;
    friend struct EngineCore;
    explicit Transform(GameObject* owner) : gameObject_(owner) {}
    ~Transform() override = default;

    void MarkDirty();
    void UpdateWorld() const;
    void AttachTo(Transform* parent, int index);

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    Vec3 localPosition_{0.0f};
    Quat localRotation_ = IdentityQuat();
    Vec3 localScale_{1.0f};

    mutable Mat4 world_{1.0f};
    mutable Quat worldRotation_ = IdentityQuat();
    mutable std::uint32_t poseVersion_ = 0;
    mutable bool dirty_ = true;
};

}  // namespace dt
