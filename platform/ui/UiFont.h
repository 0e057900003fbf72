#pragma once
// UiFont: the interface's one font, baked into a Dear ImGui font atlas with
// Latin (Basic, Latin-1, Extended-A), Cyrillic and general punctuation.
//
// The font file is DejaVuSans at kDefaultPath unless SetPath names another
// TrueType file. It is loaded on first use (the first text laid out or the
// drawing back end's set-up); when it is missing or not a font, one line goes
// to the log and ImGui's built-in font (ASCII only) stands in.
//
// Sizes: glyphs are baked at kBakedSize pixels and scaled to each text's size.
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

    // Takes effect at the next use (the atlas is rebuilt).
    static void SetPath(std::string path);
    static const std::string& path();

    // The built atlas and its font.
    static ImFontAtlas& Atlas();
    static ImFont* Font();
    // False when the stand-in font is used.
    static bool loaded();
    static std::uint32_t generation();
};

}  // namespace dt
