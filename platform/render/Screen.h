#pragma once
// Screen: the size in pixels of the picture the cameras draw into. The window
// sets it when it opens and when it is resized; with no window it stays at
// 1280 x 720, so headless runs and tests see a sensible screen.
namespace dt {

class Screen {
public:
    static int width();
    static int height();
    // Values below 1 are raised to 1.
    static void SetSize(int width, int height);
};

}  // namespace dt
