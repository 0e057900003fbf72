#pragma once

namespace drivetown {

// Where the city's overlays put their main controls, in canvas units of the
// 1280 x 720 reference screen: each rect's bottom-left corner sits at (x, y)
// from the point of the screen named by its anchor (0,0 bottom left .. 1,1
// top right). Shared with the screenshot check.
struct OverlayRect {
    float x, y, width, height;
    float anchorX, anchorY;
};

namespace city_overlay {
inline constexpr float kReferenceWidth = 1280.0f;
inline constexpr float kReferenceHeight = 720.0f;

// In the car.
inline constexpr OverlayRect kExitButton{20.0f, -80.0f, 140.0f, 60.0f, 0.0f, 1.0f};
inline constexpr OverlayRect kCameraButton{180.0f, -80.0f, 140.0f, 60.0f, 0.0f, 1.0f};
inline constexpr OverlayRect kSpeed{-120.0f, 70.0f, 160.0f, 60.0f, 0.5f, 0.0f};
// On foot.
inline constexpr OverlayRect kJoystick{60.0f, 60.0f, 220.0f, 220.0f, 0.0f, 0.0f};
inline constexpr OverlayRect kEnterButton{-260.0f, 80.0f, 200.0f, 90.0f, 1.0f, 0.0f};
// Both.
inline constexpr OverlayRect kSettingsButton{-130.0f, -80.0f, 110.0f, 60.0f, 1.0f, 1.0f};
inline constexpr OverlayRect kHintsToggle{-130.0f, -260.0f, 110.0f, 50.0f, 1.0f, 1.0f};

}  // namespace city_overlay

}  // namespace drivetown
