/*
 * Joins the walking motor and the look controller to a scene object. Enabling builds both from the
 * object's pose, each fixed step feeds them the stored input and writes the result back, and
 * disabling drops them. The pose last written is remembered, so a difference at the next step
 * shows that other code moved the object.
 */
#include "platform/character/FirstPersonCharacter.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/PhysicsSystem.h"

namespace dt {

namespace {

Quat YawRotation(float degrees) {
    return QuatFromEuler(Vec3(0.0f, degrees, 0.0f));
}

}  // namespace

float FirstPersonCharacter::pitch() const {
    return controller_ ? controller_->pitch() : 0.0f;
}

float FirstPersonCharacter::yaw() const {
    return controller_ ? controller_->yaw() : transform()->eulerAngles().y;
}

void FirstPersonCharacter::OnCreate() {
    // A child that already has this name is reused, so a scene can bring its own view.
    Transform* view = transform()->FindChild(kViewName);
    view_ = view ? view : GameObject::Create(kViewName, transform())->transform();
}

void FirstPersonCharacter::OnEnable() {
    PhysicsSystem::Install();
    motor_ = std::make_unique<CharacterMotor>(PhysicsSystem::Instance().world(), settings,
                                              transform()->position());
    controller_ = std::make_unique<FirstPersonController>(*motor_);
    controller_->SetYaw(transform()->eulerAngles().y);
    WritePose();
}

void FirstPersonCharacter::OnDisable() {
    // The controller refers to the motor, so it goes first.
    controller_.reset();
    motor_.reset();
}

void FirstPersonCharacter::OnFixedStep() {
    if (!controller_) return;
    // Someone else moved or turned the object since the last step.
    if (transform()->position() != writtenPosition_) motor_->Teleport(transform()->position());
    if (transform()->rotation() != writtenRotation_) controller_->SetYaw(transform()->eulerAngles().y);

    controller_->walkSpeed = walkSpeed;
    controller_->sprintMultiplier = sprintMultiplier;
    controller_->aimSensitivity = aimSensitivity;
    controller_->pitchLimit = pitchLimit;
    controller_->eyeHeight = eyeHeight;
    controller_->Step(input_, Time::deltaTime());
    // Without this, a second step before the next SetInput would turn the view by the same drag
    // again.
    input_.aimDelta = Vec2(0.0f);
    WritePose();
}

void FirstPersonCharacter::WritePose() {
    transform()->SetPositionAndRotation(motor_->position(), YawRotation(controller_->yaw()));
    // Read back from the transform, so OnFixedStep compares against exactly what the transform
    // returns.
    writtenPosition_ = transform()->position();
    writtenRotation_ = transform()->rotation();
    if (Transform* view = view_.get()) {
        view->SetLocalPosition(Vec3(0.0f, eyeHeight, 0.0f));
        view->SetLocalRotation(QuatFromEuler(Vec3(controller_->pitch(), 0.0f, 0.0f)));
    }
}

}  // namespace dt
