#pragma once
// Draw-list building: the interface's shapes as Dear ImGui draw lists (ImGui
// is only the drawing back end here; its widgets are not used).
//
// UiDrawBuilder writes the shapes of one canvas into one ImDrawList, in screen
// pixels with ImGui's convention (origin at the top left, y down): shapes are
// given in an element's local units and mapped through the element's map to
// the screen. Untextured shapes sample the font atlas's white pixel, so text
// and flat shapes share one texture; sprites switch to their own texture,
// whose ImTextureID is the UiTexture's address until the GL back end swaps in
// its GL name (UiDrawLists::textures lists them).
//
// UiDrawLists: the lists of one build, bottom canvas first, valid until the
// next build.
#include <vector>

#include <imgui.h>

#include "platform/engine/Math.h"
#include "platform/ui/RectTransform.h"

namespace dt {

struct UiTexture;

struct UiDrawLists {
    int width = 0;
    int height = 0;
    std::vector<ImDrawList*> lists;
    // The sprite textures the lists use, each once.
    std::vector<const UiTexture*> textures;
    ImTextureID fontTexture = nullptr;
};

class UiDrawBuilder {
public:
    UiDrawBuilder(ImDrawList& list, float screenHeight, std::vector<const UiTexture*>& textures);

    // The element about to draw: its rect, its map to the screen, the colour
    // every shape is multiplied by, and the screen clip rect (bottom-left origin).
    void BeginElement(const UiRect& rect, const UiMatrix& toScreen, const Vec4& multiply);
    void SetClip(const UiRect* clip);
    const UiRect& rect() const { return rect_; }
    const UiMatrix& toScreen() const { return toScreen_; }
    // `color` times the element's multiplier, packed; transparent colours are skipped by the shapes.
    ImU32 Pack(const Vec4& color) const;

    // A convex polygon (a fan from the first point) in local units with texture
    // coordinates; a null texture is the font atlas.
    void Polygon(const Vec2* points, const Vec2* uvs, int count, ImU32 color, const UiTexture* texture);
    // The same without a texture.
    void FlatPolygon(const Vec2* points, int count, ImU32 color);
    // A glyph or image quad in local units: corners top-left, top-right,
    // bottom-right, bottom-left and the texture's region.
    void Quad(const Vec2 corners[4], const Vec2& uvMin, const Vec2& uvMax, ImU32 color,
              const UiTexture* texture);

private:
    ImVec2 ToList(const Vec2& local) const;
    void UseTexture(const UiTexture* texture);

    ImDrawList& list_;
    float screenHeight_;
    std::vector<const UiTexture*>& textures_;
    ImVec2 white_;
    const UiTexture* texture_ = nullptr;
    UiRect rect_;
    UiMatrix toScreen_;
    Vec4 multiply_{1.0f};
};

}  // namespace dt
