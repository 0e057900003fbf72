#pragma once
// VehicleSettings: the vehicle package's process-wide switches, read by every
// car and by the player's input each step. One instance per process; the game
// sets it from its own settings panel and the game controller.
//
// Limits: main thread only. Nothing here is persisted; the game stores its own
// choices and writes them back here.
#include <memory>

#include "platform/input/Input.h"

namespace dt {

class AudioClip;

// Who drives the player's car: keys and a game controller on a desktop, or the
// on-screen controls (arrows or steering wheel, pedals, tilt) on a phone.
enum class VehicleControllerType { Keyboard = 0, Mobile = 1 };

// Keyboard bindings; a game controller's buttons mirror the same actions.
struct VehicleKeys {
    Key throttle = Key::W;
    Key brake = Key::S;
    Key steerLeft = Key::A;
    Key steerRight = Key::D;
    Key handbrake = Key::Space;
    Key startStopEngine = Key::I;
    Key lowBeam = Key::L;
    Key highBeam = Key::K;
    Key indicatorLeft = Key::Q;
    Key indicatorRight = Key::E;
    Key hazardLights = Key::Z;
    Key gearUp = Key::LeftShift;
    Key gearDown = Key::LeftControl;
    Key changeCamera = Key::C;
    Key slowMotion = Key::B;
};

class VehicleSettings {
public:
    static VehicleSettings& Instance();

    VehicleControllerType controllerType = VehicleControllerType::Keyboard;
    // With the automatic gearbox, holding the brake at rest engages reverse.
    bool autoReverse = true;
    // A car the player leaves keeps its engine running.
    bool keepEnginesAlive = false;
    // Played by indicator lamps that find no sound source of their own on the car.
    std::shared_ptr<AudioClip> indicatorClip;
    VehicleKeys keys;

    // On-screen steering (mobile controller type): tilt, a steering wheel, or
    // (neither set) arrow buttons.
    bool useAccelerometerForSteering = false;
    bool useSteeringWheelForSteering = false;
    float gyroSensitivity = 1.0f;      // tilt steering gain
    float uiButtonSensitivity = 1.0f;  // how fast the arrow buttons swing the steering

    // True when a keyboard is attached (the desktop); the camera reads its keys
    // only then. Phones report false.
    bool keyboardPresent = true;

    // Back to the defaults. Only for tests.
    static void ResetForTests();
};

}  // namespace dt
