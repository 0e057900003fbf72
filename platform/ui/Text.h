#pragma once
// Text: a line or block of interface text in the object's rect.
//
// Layout: lines break at '\n' and, with wrap, at spaces (a word wider than
// the rect breaks between letters); the block is aligned in the rect by
// `alignment`. Text that does not fit runs past the rect's bottom (it is not
// cut). fontSize is in canvas units; the font covers Latin and Cyrillic (see
// UiFont.h); characters it lacks show as the replacement character.
//
// Rich text: with richText on, <b>bold</b>, <i>italic</i>,
// <color=#rrggbb>..</color> (or #rrggbbaa) and <size=n>..</size> change the
// look of what they enclose (tags nest; a tag left open runs to the end); a
// tag that is not one of these, malformed or closed out of order, is shown as
// it stands. With richText off the text is shown exactly as it is. Bold is
// drawn twice, shifted; italic leans the glyphs.
//
// revision() changes on every SetText, whether or not the content differs, so
// a reader can tell when the text was touched without comparing strings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Graphic.h"

namespace dt {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
public:
    Text() { color = Vec4(0.0f, 0.0f, 0.0f, 1.0f); }
    explicit Text(std::string text) : Text() { text_ = std::move(text); }

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    std::uint32_t revision() const { return revision_; }

    // Markup tags in the text are interpreted when on, shown literally when off.
    bool richText = true;
    float fontSize = 14.0f;  // canvas units, the height of a line
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;  // times the line height

    void Draw(UiDrawBuilder& builder) override;

    // One laid-out glyph: its corners (top-left, top-right, bottom-right,
    // bottom-left) from the rect's top-left corner, x right and y down, in
    // canvas units; its region of the font atlas; its style.
    struct Glyph {
        Vec2 corners[4];
        Vec2 uvMin, uvMax;
        std::uint16_t style;
    };
    struct Style {
        bool hasColor = false;
        Vec4 color{1.0f};
        float size = 0.0f;  // 0: fontSize
        bool bold = false;
        bool italic = false;
    };

private:
    // `pixelScale`: screen pixels per canvas unit, which picks the baked size each glyph is drawn from.
    void Relayout(const Vec2& rectSize, float pixelScale);

    std::string text_;
    std::uint32_t revision_ = 0;

    // The layout of the last drawing, kept while nothing it depends on changes.
    struct Key {
        std::uint32_t revision = 0;
        std::uint32_t fontGeneration = 0;
        bool richText = false;
        float fontSize = 0.0f;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = false;
        float lineSpacing = 0.0f;
        Vec2 rectSize{-1.0f};
        float pixelScale = 0.0f;
        bool operator==(const Key&) const = default;
    };
    Key laidOut_;
    bool hasLayout_ = false;
    std::vector<Glyph> glyphs_;
    std::vector<Style> styles_;
};

}  // namespace dt
