#pragma once
// FirstPersonController: the walking player's look and move. Each step takes
// one input record: a 2D move (x right, y forward, from a stick or keys) turned
// into a velocity relative to where the view faces, and an aim delta (screen
// pixels of a drag) scaled by the aim sensitivity into yaw and pitch degrees.
// It drives a CharacterMotor and hands out the view pose (eye position and
// rotation) that the camera and the maps follow.
//
// Limits: plain state, not a scene component; whoever owns the walking player
// copies viewPosition and viewRotation onto its view object after each step.
// Pitch is clamped to +-pitchLimit; yaw is kept in [0, 360).
#include "platform/character/CharacterMotor.h"
#include "platform/engine/Math.h"

namespace dt {

// One step of input.
struct FirstPersonInput {
    Vec2 move{0.0f};      // x right, y forward; longer than 1 is cut to 1
    Vec2 aimDelta{0.0f};  // drag since the last step, pixels; y down looks down
};

class FirstPersonController {
public:
    // The motor must outlive the controller.
    explicit FirstPersonController(CharacterMotor& motor);

    float walkSpeed = 1.5f;         // metres per second at full stick
    float sprintMultiplier = 1.0f;  // 1 = walking; the game raises it while sprinting
    float aimSensitivity = 0.05f;   // degrees per unit of aim delta, times the shared sensitivity
    float pitchLimit = 85.0f;       // degrees up and down
    float eyeHeight = 1.6f;         // above the feet

    // The player's look-speed choice, a factor on every controller's
    // aimSensitivity (1 until the game sets it). Values that are not finite
    // and above 0 are refused with a warning.
    static float SharedAimSensitivity();
    static void SetSharedAimSensitivity(float factor);

    void Step(const FirstPersonInput& input, float dt);
    // Turns the view at once; non-finite deltas are ignored.
    void Aim(const Vec2& degrees);
    void SetYaw(float degrees);

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    // Unit, horizontal: where walking forward goes.
    Vec3 forward() const;
    Vec3 viewPosition() const;
    Quat viewRotation() const;
    CharacterMotor& motor() { return motor_; }

private:
    CharacterMotor& motor_;
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
};

}  // namespace dt
