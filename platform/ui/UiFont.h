#pragma once
// UiFont: the interface's one font, baked into a Dear ImGui font atlas with
// Latin (Basic, Latin-1, Extended-A), Cyrillic and general punctuation.
//
// The font file is DejaVuSans at kDefaultPath unless SetPath names another
// TrueType file. It is loaded on first use (the first text laid out or the
// drawing back end's set-up); when it is missing or not a font, one line goes
// to the log and ImGui's built-in font (ASCII only) stands in.
//
// Sizes: texts are laid out by the metrics of the font baked at kBakedSize
// pixels, so a text's layout does not depend on the screen; each glyph is
// drawn from the baked size nearest above its size on the screen
// (FontForPixels), so large titles stay sharp. The two large sizes hold
// Basic Latin, Latin-1 and the basic Cyrillic letters only, which keeps the
// atlas within 2048 x 2048; other characters come from the layout font.
// generation() changes whenever the atlas is rebuilt (after SetPath), so
// laid-out texts and uploaded textures know to start over.
//
// Limits: main thread only; code points above U+FFFF show as '?'.
#include <cstdint>
#include <string>

#include <imgui.h>

namespace dt {

class UiFont {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr float kBakedSize = 32.0f;
    static constexpr float kBakedSizes[] = {10.0f, 16.0f, kBakedSize, 48.0f, 80.0f};

    // Takes effect at the next use (the atlas is rebuilt).
    static void SetPath(std::string path);
    static const std::string& path();

    // The built atlas and its font.
    static ImFontAtlas& Atlas();
    static ImFont* Font();
    // The font to draw glyphs shown `pixels` high from: the smallest baked
    // size at least that large, else the largest (the layout font when only
    // the stand-in is there).
    static ImFont* FontForPixels(float pixels);
    // False when the stand-in font is used.
    static bool loaded();
    static std::uint32_t generation();
};

}  // namespace dt
