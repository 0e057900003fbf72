#pragma once

namespace drivetown {

// Where the toolkit demo scene puts its parts, in canvas units of its 1280 x
// 720 reference resolution: at that window size these are screen pixels,
// measured from the bottom-left corner. Shared with the screenshot check.
struct DemoRect {
    int x;  // left
    int y;  // bottom
    int width;
    int height;
};

namespace toolkit_demo {
inline constexpr int kReferenceWidth = 1280;
inline constexpr int kReferenceHeight = 720;
inline constexpr DemoRect kTitle{40, 650, 760, 50};
inline constexpr DemoRect kLanguageLabel{40, 596, 520, 40};
inline constexpr DemoRect kLanguageButton{40, 530, 300, 50};
inline constexpr DemoRect kShowPopupButton{900, 530, 340, 50};
inline constexpr DemoRect kPopup{320, 230, 640, 240};
inline constexpr DemoRect kTimeLabel{40, 92, 300, 36};
inline constexpr DemoRect kSlider{40, 40, 560, 40};
inline constexpr DemoRect kTimerText{620, 40, 160, 40};
inline constexpr DemoRect kVersion{900, 40, 340, 36};
}  // namespace toolkit_demo

}  // namespace drivetown
