#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/engine/LogCapture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiFont.h"
#include "tests/platform/ui/UiFixture.h"

namespace dt::test {
namespace {

// Vertex positions are in ImGui's pixels: origin at the top left, y down.
struct Box2 {
    float x0, y0, x1, y1;
};

class DrawTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
    }
    const ImDrawList& Build() {
        const UiDrawLists& out = UiSystem::Instance().BuildDrawLists();
        EXPECT_EQ(out.lists.size(), 1u);
        return *out.lists.front();
    }
    static Box2 BoundsOf(const ImDrawList& list) {
        Box2 b{1e9f, 1e9f, -1e9f, -1e9f};
        for (const ImDrawVert& v : list.VtxBuffer) {
            b.x0 = std::min(b.x0, v.pos.x);
            b.y0 = std::min(b.y0, v.pos.y);
            b.x1 = std::max(b.x1, v.pos.x);
            b.y1 = std::max(b.y1, v.pos.y);
        }
        return b;
    }
    // `e`: pixels a shape may pass the box by (a glyph's bitmap has a transparent rim of under a pixel).
    static void ExpectInside(const Box2& inner, const Box2& outer, float e = 1e-3f) {
        EXPECT_GE(inner.x0, outer.x0 - e);
        EXPECT_GE(inner.y0, outer.y0 - e);
        EXPECT_LE(inner.x1, outer.x1 + e);
        EXPECT_LE(inner.y1, outer.y1 + e);
    }
    static ImU32 Color(float r, float g, float b, float a = 1.0f) {
        return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
    }
    // The element at canvas (100, 50), 80 x 40: pixels x 460..540, y (down) 230..270.
    static constexpr Box2 kRect{460, 230, 540, 270};

    Canvas* canvas = nullptr;
};

TEST_F(DrawTest, AnImageIsAQuadOverItsRectInItsColour) {
    Box(canvas->transform(), "Box", {100, 50}, {80, 40}, Vec4(1, 0, 0, 1));
    const ImDrawList& list = Build();
    ASSERT_EQ(list.VtxBuffer.Size, 4);
    EXPECT_EQ(list.IdxBuffer.Size, 6);
    const Box2 b = BoundsOf(list);
    EXPECT_FLOAT_EQ(b.x0, kRect.x0);
    EXPECT_FLOAT_EQ(b.y0, kRect.y0);
    EXPECT_FLOAT_EQ(b.x1, kRect.x1);
    EXPECT_FLOAT_EQ(b.y1, kRect.y1);
    for (const ImDrawVert& v : list.VtxBuffer) EXPECT_EQ(v.col, Color(1, 0, 0));
}

TEST_F(DrawTest, FilledImagesDrawOnlyTheirShare) {
    Image* image = Box(canvas->transform(), "Gauge", {100, 50}, {80, 40});
    image->type = ImageType::Filled;
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        int vertices;
        Box2 within;
    };
    const Case cases[] = {
        {"half from the left", FillMethod::Horizontal, 0, 0.5f, 4, {460, 230, 500, 270}},
        {"a quarter from the right", FillMethod::Horizontal, 1, 0.25f, 4, {520, 230, 540, 270}},
        {"a quarter from the top", FillMethod::Vertical, 1, 0.25f, 4, {460, 230, 540, 240}},
        // From the bottom, clockwise: through the bottom-left corner to the left edge.
        {"a quarter turn", FillMethod::Radial, 0, 0.25f, 4, {460, 250, 500, 270}},
        {"a whole turn", FillMethod::Radial, 0, 1.0f, 4, {460, 230, 540, 270}},
        {"nothing", FillMethod::Horizontal, 0, 0.0f, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->SetFillAmount(c.amount);
        const ImDrawList& list = Build();
        ASSERT_EQ(list.VtxBuffer.Size, c.vertices);
        if (c.vertices > 0) ExpectInside(BoundsOf(list), c.within);
    }
    image->SetFillAmount(0.75f);
    image->fillMethod = FillMethod::Radial;
    EXPECT_EQ(Build().VtxBuffer.Size, 6);  // centre, start, three corners, end
    image->SetFillAmount(std::nanf(""));
    EXPECT_EQ(image->fillAmount(), 0.0f);
}

TEST_F(DrawTest, SpritesUseTheirTextureRegion) {
    auto texture = UiTexture::Create(2, 2, std::vector<std::uint8_t>(16, 255));
    Sprite sprite = Sprite::FromTexture("icon", texture);
    sprite.uvMin = {0.5f, 0.0f};
    sprite.uvMax = {1.0f, 0.5f};
    sprite.size = {20, 40};
    Sprites::Register(sprite);
    Image* image = Box(canvas->transform(), "Icon", {100, 50}, {80, 40});
    image->SetSprite("icon");
    image->preserveAspect = true;

    const UiDrawLists& out = UiSystem::Instance().BuildDrawLists();
    ASSERT_EQ(out.textures, (std::vector<const UiTexture*>{texture.get()}));
    const ImDrawList& list = *out.lists[0];
    ASSERT_EQ(list.CmdBuffer.Size, 1);
    EXPECT_EQ(list.CmdBuffer[0].TextureId, static_cast<ImTextureID>(const_cast<UiTexture*>(texture.get())));
    // Kept at 1:2, centred: 20 pixels wide.
    const Box2 b = BoundsOf(list);
    EXPECT_FLOAT_EQ(b.x0, 490.0f);
    EXPECT_FLOAT_EQ(b.x1, 510.0f);
    for (const ImDrawVert& v : list.VtxBuffer) {
        const bool left = v.pos.x < 500.0f;
        const bool top = v.pos.y < 250.0f;
        EXPECT_FLOAT_EQ(v.uv.x, left ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(v.uv.y, top ? 0.0f : 0.5f);
    }

    LogCapture log;
    image->SetSprite("missing");
    EXPECT_TRUE(image->sprite.empty());
    EXPECT_EQ(log.Lines().size(), 1u);
}

class TextDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ASSERT_TRUE(UiFont::loaded()) << "the interface font is missing: " << UiFont::path();
        label = Place(canvas->transform(), "Label", {100, 50}, {80, 40})->gameObject()->AddComponent<Text>();
        label->fontSize = 16.0f;
    }
    // Vertices 4..7 are the second glyph's, and so on.
    static ImDrawVert Corner(const ImDrawList& list, int glyph, int corner) {
        return list.VtxBuffer[glyph * 4 + corner];
    }
    Text* label = nullptr;
};

TEST_F(TextDrawTest, GlyphsLieInsideTheLabelAndCoverCyrillic) {
    label->SetText("Жук\u4E2D");  // the last is not in the font
    const ImDrawList& list = Build();
    ASSERT_EQ(list.VtxBuffer.Size, 4 * 4);
    ExpectInside(BoundsOf(list), kRect, 0.5f);
    for (const ImDrawVert& v : list.VtxBuffer) EXPECT_EQ(v.col, Color(0, 0, 0));
    // The Cyrillic letters are glyphs of their own, not the stand-in for a missing one.
    const ImVec2 missing = Corner(list, 3, 0).uv;
    for (int glyph = 0; glyph < 3; ++glyph)
        EXPECT_FALSE(Corner(list, glyph, 0).uv.x == missing.x && Corner(list, glyph, 0).uv.y == missing.y);

    label->alignment = TextAnchor::LowerRight;
    const Box2 b = BoundsOf(Build());
    EXPECT_NEAR(b.x1, kRect.x1, 2.0f);
    EXPECT_GT(b.y0, kRect.y0 + 15.0f);

    // Wrapping breaks at the space: two lines, the second lower.
    label->alignment = TextAnchor::UpperLeft;
    label->SetText("Wide words");
    const ImDrawList& wrapped = Build();
    EXPECT_GT(Corner(wrapped, 4, 0).pos.y, Corner(wrapped, 0, 0).pos.y + 10.0f);
}

// A glyph is drawn from a baked size at least as large as it shows on the
// screen (up to the largest baked), so a big title is not a small glyph
// scaled up; letters the large sizes lack still show from the layout font.
TEST_F(TextDrawTest, GlyphsAreDrawnFromABakedSizeNoSmallerThanOnTheScreen) {
    struct Row {
        const char* text;
        float fontSize;
        float canvasScale;
    };
    const ImFontAtlas& atlas = UiFont::Atlas();
    EXPECT_LE(atlas.TexWidth, 2048);
    EXPECT_LE(atlas.TexHeight, 2048);
    label->wrap = false;
    for (const Row row : {Row{"H", 16.0f, 1.0f}, Row{"H", 40.0f, 1.0f}, Row{"H", 72.0f, 1.0f},
                          Row{"\u0416", 72.0f, 1.0f}, Row{"H", 24.0f, 3.0f}}) {
        SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.fontSize) + " x " +
                     std::to_string(row.canvasScale));
        canvas->scaleFactor = row.canvasScale;
        label->fontSize = row.fontSize;
        label->SetText(row.text);
        const ImDrawList& list = Build();
        ASSERT_EQ(list.VtxBuffer.Size, 4);
        const float pixels = Corner(list, 0, 3).pos.y - Corner(list, 0, 0).pos.y;
        const float texels = (Corner(list, 0, 3).uv.y - Corner(list, 0, 0).uv.y) * atlas.TexHeight;
        EXPECT_GE(texels, 0.97f * pixels);
        EXPECT_LE(texels, 2.5f * pixels);  // and not far larger than needed
    }
    // A letter only the layout font has: drawn, not the stand-in for a missing one.
    canvas->scaleFactor = 1.0f;
    label->fontSize = 72.0f;
    label->SetText("\u0141\u4E2D");
    const ImDrawList& list = Build();
    ASSERT_EQ(list.VtxBuffer.Size, 2 * 4);
    EXPECT_FALSE(Corner(list, 0, 0).uv.x == Corner(list, 1, 0).uv.x &&
                 Corner(list, 0, 0).uv.y == Corner(list, 1, 0).uv.y);
}

TEST_F(TextDrawTest, RichTextChangesTheLookAndIsShownAsItIsWhenOff) {
    label->wrap = false;
    label->SetText("<color=#ff0000>ab</color>c");
    const ImDrawList& coloured = Build();
    ASSERT_EQ(coloured.VtxBuffer.Size, 3 * 4);
    EXPECT_EQ(Corner(coloured, 0, 0).col, Color(1, 0, 0));
    EXPECT_EQ(Corner(coloured, 2, 0).col, Color(0, 0, 0));

    label->richText = false;
    EXPECT_EQ(Build().VtxBuffer.Size, 26 * 4);  // every character of the text
    label->richText = true;

    label->SetText("<b>x</b>");
    EXPECT_EQ(Build().VtxBuffer.Size, 2 * 4);  // bold strikes twice
    label->SetText("<i>l</i>");
    const ImDrawList& italic = Build();
    EXPECT_GT(Corner(italic, 0, 0).pos.x, Corner(italic, 0, 3).pos.x);  // leans right at the top
    label->SetText("x<size=40>x</size>");
    const ImDrawList& sized = Build();
    const float small = Corner(sized, 0, 3).pos.y - Corner(sized, 0, 0).pos.y;
    const float big = Corner(sized, 1, 3).pos.y - Corner(sized, 1, 0).pos.y;
    // Each drawn from its own baked size, whose pixel grid rounds the letter's box a little.
    EXPECT_NEAR(big / small, 40.0f / 16.0f, 0.15f);

    // Unknown, malformed or crossed tags stay text.
    label->SetText("<color=red>x");
    EXPECT_EQ(Build().VtxBuffer.Size, 12 * 4);
    label->SetText("<b><i>x</b>");  // "</b>" closes out of order: shown, bold too
    EXPECT_EQ(Build().VtxBuffer.Size, (1 + 4) * 2 * 4);
}

TEST_F(DrawTest, GroupsTogglesAndSelectablesChangeWhatIsDrawn) {
    Image* panel = Box(canvas->transform(), "Panel", {100, 50}, {80, 40}, Vec4(1, 1, 1, 1));
    panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    EXPECT_EQ(Build().VtxBuffer[0].col, Color(1, 1, 1, 0.5f));

    panel->gameObject()->GetComponent<CanvasGroup>()->alpha = 1.0f;
    auto* toggle = panel->gameObject()->AddComponent<Toggle>();
    toggle->colors.disabled = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    Image* mark = Box(panel->transform(), "Mark", {0, 0}, {10, 10});
    toggle->SetGraphic(mark);
    EXPECT_EQ(Build().VtxBuffer.Size, 4);  // the mark is hidden while off
    toggle->SetIsOn(true);
    EXPECT_EQ(Build().VtxBuffer.Size, 8);
    toggle->interactable = false;
    EXPECT_EQ(Build().VtxBuffer[0].col, Color(0.5f, 0.5f, 0.5f));
}

TEST_F(DrawTest, MasksClipAndCanvasesComeBottomFirst) {
    Image* view = Box(canvas->transform(), "View", {100, 50}, {80, 40});
    view->gameObject()->AddComponent<RectMask>();
    Box(view->transform(), "Inside", {0, 0}, {200, 200});
    const ImDrawList& list = Build();
    ASSERT_EQ(list.CmdBuffer.Size, 2);
    const ImVec4 clip = list.CmdBuffer[1].ClipRect;
    EXPECT_EQ(clip.x, kRect.x0);
    EXPECT_EQ(clip.y, kRect.y0);
    EXPECT_EQ(clip.z, kRect.x1);
    EXPECT_EQ(clip.w, kRect.y1);

    Canvas* top = MakeCanvas("Top", 1);
    Box(top->transform(), "Cover", {0, 0}, {10, 10});
    canvas->sortingOrder = 2;
    const UiDrawLists& out = UiSystem::Instance().BuildDrawLists();
    ASSERT_EQ(out.lists.size(), 2u);
    EXPECT_EQ(out.lists[0]->VtxBuffer.Size, 4);  // "Top", below at order 1
    EXPECT_EQ(out.lists[1]->VtxBuffer.Size, 8);
}

TEST_F(DrawTest, AMissingFontFallsBackWithOneLine) {
    auto* text =
        Place(canvas->transform(), "Label", {0, 0}, {200, 40})->gameObject()->AddComponent<Text>("Hi");
    {
        LogCapture log;
        UiFont::SetPath("/nonexistent/font.ttf");
        EXPECT_FALSE(UiFont::loaded());
        EXPECT_EQ(Build().VtxBuffer.Size, 2 * 4);
        Build();
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    UiFont::SetPath(UiFont::kDefaultPath);
    EXPECT_TRUE(UiFont::loaded());
    EXPECT_EQ(text->text(), "Hi");
}

}  // namespace
}  // namespace dt::test
