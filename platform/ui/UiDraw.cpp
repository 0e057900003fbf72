/*
 * Turns an element's shapes into vertices, indices and draw commands of one ImDrawList.
 * BeginElement and SetClip set the state for the shapes that follow; each shape then ends up in
 * Polygon, which picks the texture, maps the points through ToList and writes a triangle fan. The
 * list must already hold one clip rect and the font atlas's texture on its stacks, since the
 * builder replaces the top entries rather than adding to them.
 */
#include "platform/ui/UiDraw.h"

#include <imgui_internal.h>

#include <algorithm>

#include "platform/ui/UiFont.h"

namespace dt {

UiDrawBuilder::UiDrawBuilder(ImDrawList& list, float screenHeight, std::vector<const UiTexture*>& textures)
    : list_(list),
      screenHeight_(screenHeight),
      textures_(textures),
      white_(UiFont::Atlas().TexUvWhitePixel) {}

void UiDrawBuilder::BeginElement(const UiRect& rect, const UiMatrix& toScreen, const Vec4& multiply) {
    rect_ = rect;
    toScreen_ = toScreen;
    multiply_ = multiply;
}

void UiDrawBuilder::SetClip(const UiRect* clip) {
    // ImGui clip rects are top-left and bottom-right corners with y down, so the clip's upper edge
    // becomes the smaller y: on a 720 pixel high screen, y 100 and height 50 give 570 to 620.
    const ImVec4 wanted = clip ? ImVec4(clip->x, screenHeight_ - (clip->y + clip->height),
                                        clip->x + clip->width, screenHeight_ - clip->y)
                               : list_._Data->ClipRectFullscreen;
    const ImVec4& current = list_._ClipRectStack.back();
    // An unchanged rect is left in place, so that neighbouring shapes can share a draw command.
    if (current.x == wanted.x && current.y == wanted.y && current.z == wanted.z && current.w == wanted.w)
        return;
    list_.PopClipRect();
    list_.PushClipRect(ImVec2(wanted.x, wanted.y), ImVec2(wanted.z, wanted.w));
}

ImU32 UiDrawBuilder::Pack(const Vec4& color) const {
    const Vec4 c = glm::clamp(color * multiply_, Vec4(0.0f), Vec4(1.0f));
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

ImVec2 UiDrawBuilder::ToList(const Vec2& local) const {
    const Vec2 s = toScreen_.Apply(local);
    return ImVec2(s.x, screenHeight_ - s.y);
}

void UiDrawBuilder::UseTexture(const UiTexture* texture) {
    if (texture == texture_) return;
    texture_ = texture;
    list_.PopTextureID();
    list_.PushTextureID(texture ? reinterpret_cast<ImTextureID>(const_cast<UiTexture*>(texture))
                                : UiFont::Atlas().TexID);
    if (texture && std::find(textures_.begin(), textures_.end(), texture) == textures_.end())
        textures_.push_back(texture);
}

// A fan from the first point: right for convex polygons and for the
// star-shaped sweeps of radial fills, whose first point is the centre.
void UiDrawBuilder::Polygon(const Vec2* points, const Vec2* uvs, int count, ImU32 color,
                            const UiTexture* texture) {
    if (count < 3 || (color & IM_COL32_A_MASK) == 0) return;
    UseTexture(texture);
    list_.PrimReserve((count - 2) * 3, count);
    // Read only after PrimReserve, which can start a new vertex offset and set the current index
    // back to 0.
    const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
    for (int i = 0; i < count; ++i)
        list_.PrimWriteVtx(ToList(points[i]), uvs ? ImVec2(uvs[i].x, uvs[i].y) : white_, color);
    for (int i = 1; i + 1 < count; ++i) {
        list_.PrimWriteIdx(base);
        list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
}

void UiDrawBuilder::FlatPolygon(const Vec2* points, int count, ImU32 color) {
    Polygon(points, nullptr, count, color, nullptr);
}

void UiDrawBuilder::Quad(const Vec2 corners[4], const Vec2& uvMin, const Vec2& uvMax, ImU32 color,
                         const UiTexture* texture) {
    const Vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    Polygon(corners, uvs, 4, color, texture);
}

}  // namespace dt
