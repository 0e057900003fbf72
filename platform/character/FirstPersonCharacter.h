#pragma once
// FirstPersonCharacter: the walking player as a scene component. It owns a
// CharacterMotor in the scene's physics world and a FirstPersonController,
// and a child object "FPSmain", the view: the camera and the maps follow its
// position and rotation.
//
// Each physics step it applies the input record last given to SetInput: the
// move stays until replaced, the aim delta is used once. It then writes the
// feet position and the yaw to its object and the eye height and pitch to the
// view. Moving the object from outside (placing the player at a car's
// get-out point) moves the character there and faces it the object's way.
//
// Limits: the character is rebuilt when the component is enabled, at the
// object's pose, with the pitch level again; it is never pushed out of
// geometry it is placed inside.
#include <memory>

#include "platform/character/FirstPersonController.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace dt {

class FirstPersonCharacter : public Component {
public:
    static constexpr const char* kViewName = "FPSmain";

    CharacterSettings settings;  // read when enabled
    // Read every step.
    float walkSpeed = 1.5f;
    float sprintMultiplier = 1.0f;
    float aimSensitivity = 0.05f;  // times FirstPersonController::SharedAimSensitivity()
    float pitchLimit = 85.0f;
    float eyeHeight = 1.6f;

    void SetInput(const FirstPersonInput& input) { input_ = input; }
    // The input the next step uses (its aim delta is cleared by each step).
    const FirstPersonInput& input() const { return input_; }
    // Null once the view object is destroyed.
    Transform* view() const { return view_.get(); }
    // Null while disabled.
    const CharacterMotor* motor() const { return motor_.get(); }
    float pitch() const;
    float yaw() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnFixedStep() override;
    void OnDisable() override;

private:
    void WritePose();

    Ref<Transform> view_;
    std::unique_ptr<CharacterMotor> motor_;
    std::unique_ptr<FirstPersonController> controller_;
    FirstPersonInput input_;
    Vec3 writtenPosition_{0.0f};
    Quat writtenRotation_ = IdentityQuat();
};

}  // namespace dt
