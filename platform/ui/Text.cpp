/*
 * Turns a string with optional tags into glyph quads and draws them. Markup splits it into
 * characters that carry an index into styles_, Relayout breaks these into lines and places the
 * quads, and Draw repeats that work only when its key changes. Layout measures down from the
 * rect's top-left corner, and Draw flips it to the rect's upward y. A tag that Markup does not
 * accept stays in the text as ordinary characters.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/engine/Utf8.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiFont.h"

namespace dt {

namespace {

constexpr std::size_t kMaxTagLength = 32;
constexpr float kMaxTagSize = 500.0f;
constexpr float kItalicLean = 0.2f;   // horizontal shift per unit of height above the baseline
constexpr float kBoldOffset = 0.05f;  // second stroke's shift, in line heights

struct StyledChar {
    char32_t cp;
    std::uint16_t style;
};

enum class Tag { Bold, Italic, Color, Size };

bool TagNamed(std::string_view name, Tag& tag) {
    if (name == "b")
        tag = Tag::Bold;
    else if (name == "i")
        tag = Tag::Italic;
    else if (name == "color")
        tag = Tag::Color;
    else if (name == "size")
        tag = Tag::Size;
    else
        return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or "#rrggbbaa".
bool ParseColor(std::string_view text, Vec4& color) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // "#ff8000" runs three rounds and leaves alpha at 1; its middle pair gives (8 * 16 + 0) / 255,
    // about 0.5.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = HexDigit(text[1 + i * 2]);
        const int lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    color = Vec4(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

// Splits the text into characters with their style; tags become styles.
class Markup {
public:
    Markup(std::vector<StyledChar>& chars, std::vector<Text::Style>& styles)
        : chars_(chars), styles_(styles) {}

    void Parse(std::string_view text, bool rich) {
        for (std::size_t pos = 0; pos < text.size();) {
            if (rich && text[pos] == '<') {
                const std::size_t close = text.find('>', pos + 1);
                // The distance counts '<' but not '>', so at most 31 characters fit between them.
                // The limit also keeps a stray '<' from pairing with a distant '>'.
                if (close != std::string_view::npos && close - pos <= kMaxTagLength &&
                    Apply(text.substr(pos + 1, close - pos - 1))) {
                    pos = close + 1;
                    continue;
                }
            }
            const char32_t cp = utf8::Next(text, pos);
            chars_.push_back({cp, current_});
        }
    }

private:
    // Returns false before any member has changed, so that Parse can go on and take the '<' as a
    // plain character.
    bool Apply(std::string_view tag) {
        Tag kind;
        if (!tag.empty() && tag[0] == '/') {
            // Tags close only in reverse order: in "<b><i>x</b>" the "</b>" stays as text because
            // the italic tag is still open.
            if (!TagNamed(tag.substr(1), kind) || open_.empty() || open_.back().kind != kind) return false;
            // Only the index goes back; the closed style stays in styles_, since characters
            // already refer to it.
            current_ = open_.back().previous;
            open_.pop_back();
            return true;
        }
        const std::size_t eq = tag.find('=');
        // Without '=' the position is npos, and substr then yields the whole tag as the name.
        if (!TagNamed(tag.substr(0, eq), kind)) return false;
        const bool wantsValue = kind == Tag::Color || kind == Tag::Size;
        // Refuses both "<b=1>" and "<size>".
        if (wantsValue != (eq != std::string_view::npos)) return false;
        // Style indices are 16 bits wide; one past that range would wrap round to another style.
        if (styles_.size() >= std::numeric_limits<std::uint16_t>::max()) return false;
        // Starting from the current style lets nested tags add up, so italic inside bold is both.
        Text::Style style = styles_[current_];
        const std::string_view value = wantsValue ? tag.substr(eq + 1) : std::string_view();
        switch (kind) {
            case Tag::Bold:
                style.bold = true;
                break;
            case Tag::Italic:
                style.italic = true;
                break;
            case Tag::Color:
                if (!ParseColor(value, style.color)) return false;
                style.hasColor = true;
                break;
            case Tag::Size: {
                float size = 0.0f;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
                // The number must fill the whole value, so "12px" is refused; the negated
                // comparison refuses NaN too.
                if (error != std::errc() || end != value.data() + value.size() || !(size > 0.0f) ||
                    size > kMaxTagSize)
                    return false;
                style.size = size;
                break;
            }
        }
        open_.push_back({kind, current_});
        styles_.push_back(style);
        current_ = static_cast<std::uint16_t>(styles_.size() - 1);
        return true;
    }

    struct Open {
        Tag kind;
        std::uint16_t previous;
    };
    std::vector<StyledChar>& chars_;
    std::vector<Text::Style>& styles_;
    std::vector<Open> open_;
    std::uint16_t current_ = 0;
};

ImWchar GlyphCode(char32_t cp) {
    // ImWchar may be 16 bits wide, where a larger code point would be cut down to an unrelated
    // character; U+FFFD stands in for it.
    return cp > 0xFFFF ? static_cast<ImWchar>(0xFFFD) : static_cast<ImWchar>(cp);
}

struct Line {
    std::size_t begin, end;
    float width = 0.0f;
    float height = 0.0f;
    float ascent = 0.0f;
};

}  // namespace

void Text::SetText(std::string text) {
    text_ = std::move(text);
    ++revision_;
}

void Text::Relayout(const Vec2& rectSize, float pixelScale) {
    glyphs_.clear();
    // Style 0, the element's own look, must exist before parsing, because Markup starts from that
    // index.
    styles_.assign(1, Style{});
    std::vector<StyledChar> chars;
    Markup(chars, styles_).Parse(text_, richText);

    const ImFont* font = UiFont::Font();
    const float baked = font->FontSize;
    auto sizeOf = [&](std::uint16_t style) {
        return styles_[style].size > 0.0f ? styles_[style].size : fontSize;
    };
    auto advance = [&](const StyledChar& c) {
        // Advances are stored for the baked size: 10 units at a baked size of 20 become 15 at size
        // 30.
        return font->GetCharAdvance(GlyphCode(c.cp)) * sizeOf(c.style) / baked;
    };

    // Lines: at '\n', and with wrap where the next character would pass the width.
    const float maxWidth = wrap ? rectSize.x : std::numeric_limits<float>::infinity();
    std::vector<Line> lines;
    std::size_t begin = 0;
    std::size_t lastSpace = std::string::npos;
    float x = 0.0f;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t cp = chars[i].cp;
        if (cp == '\n') {
            lines.push_back({begin, i});
            begin = i + 1;
            lastSpace = std::string::npos;
            x = 0.0f;
            continue;
        }
        const float a = advance(chars[i]);
        // A space never causes a break, so spaces may hang past the edge. Requiring i > begin puts
        // at least one character on a line, even in a rect narrower than that character.
        if (cp != ' ' && x + a > maxWidth && i > begin) {
            if (lastSpace != std::string::npos) {
                lines.push_back({begin, lastSpace});
                // The space at the break belongs to neither line.
                begin = lastSpace + 1;
            } else {
                lines.push_back({begin, i});
                begin = i;
            }
            lastSpace = std::string::npos;
            x = 0.0f;
            // The part of the word already passed moves to the new line and must be measured
            // again. With unit advances and width 4, "ab cd" breaks at 'd'; 'c' moves down, so x
            // restarts at 1.
            for (std::size_t j = begin; j < i; ++j) x += advance(chars[j]);
        }
        if (cp == ' ') lastSpace = i;
        x += a;
    }
    // Runs for empty text too, which therefore has one empty line.
    lines.push_back({begin, chars.size()});

    float blockHeight = 0.0f;
    for (Line& line : lines) {
        float width = 0.0f;
        float trailing = 0.0f;
        // An empty line has no character to take a size from; without fontSize, blank lines would
        // have no height.
        float size = line.begin < line.end ? 0.0f : fontSize;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const float a = advance(chars[i]);
            width += a;
            // Any other character resets the sum, so only spaces at the end are left out of the
            // width, and centred or right-aligned text lines up by what is visible.
            trailing = chars[i].cp == ' ' ? trailing + a : 0.0f;
            size = std::max(size, sizeOf(chars[i].style));
        }
        line.width = width - trailing;
        line.height = size * lineSpacing;
        line.ascent = font->Ascent * size / baked;
        blockHeight += line.height;
    }

    // The alignment values count row by row, three columns each: 5 gives column 2 (right) and row
    // 1 (middle).
    const int column = static_cast<int>(alignment) % 3;
    const int row = static_cast<int>(alignment) / 3;
    // A block taller than the rect starts above it when centred: height 30 in 20 gives -5, an
    // equal overflow at both ends.
    float y = row == 0 ? 0.0f : (row == 1 ? (rectSize.y - blockHeight) * 0.5f : rectSize.y - blockHeight);
    for (const Line& line : lines) {
        float pen =
            column == 0 ? 0.0f : (column == 1 ? (rectSize.x - line.width) * 0.5f : rectSize.x - line.width);
        // Characters of different sizes on a line share this baseline, set by the largest of them.
        const float baseline = y + line.ascent;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const StyledChar& c = chars[i];
            const float size = sizeOf(c.style);
            // Drawn from the baked size nearest its size on the screen; placed by the layout font.
            const ImFont* look = UiFont::FontForPixels(size * pixelScale);
            // Searched without a fallback, so that a character absent from this font is noticed
            // and taken from the layout font, which may supply its own fallback glyph.
            const ImFontGlyph* g = look->FindGlyphNoFallback(GlyphCode(c.cp));
            if (!g) {
                look = font;
                g = font->FindGlyph(GlyphCode(c.cp));
            }
            // Worked out after the font is settled, since the two may have different baked sizes.
            const float scale = size / look->FontSize;
            if (g && g->Visible) {
                const Style& style = styles_[c.style];
                const float top = baseline - look->Ascent * scale + g->Y0 * scale;
                const float bottom = baseline - look->Ascent * scale + g->Y1 * scale;
                const float left = pen + g->X0 * scale;
                const float right = pen + g->X1 * scale;
                // The shift is zero at the baseline: a top edge 10 above it moves right by 2, and
                // a bottom edge below it moves left.
                const float leanTop = style.italic ? kItalicLean * (baseline - top) : 0.0f;
                const float leanBottom = style.italic ? kItalicLean * (baseline - bottom) : 0.0f;
                Glyph glyph{{{left + leanTop, top},
                             {right + leanTop, top},
                             {right + leanBottom, bottom},
                             {left + leanBottom, bottom}},
                            {g->U0, g->V0},
                            {g->U1, g->V1},
                            c.style};
                glyphs_.push_back(glyph);
                if (style.bold) {
                    // Bold is a second copy shifted right by at least one unit: size 40 shifts by
                    // 2, size 10 by 1 rather than 0.5.
                    for (Vec2& corner : glyph.corners) corner.x += std::max(1.0f, size * kBoldOffset);
                    glyphs_.push_back(glyph);
                }
            }
            // Uses the same advances as the line breaking, whichever font drew the glyph, so the
            // placed text keeps the measured width. Invisible characters move the pen too.
            pen += advance(c);
        }
        y += line.height;
    }
}

void Text::Draw(UiDrawBuilder& builder) {
    const UiRect& r = builder.rect();
    const float pixelScale = glm::length(builder.toScreen().y);
    // Holds what Relayout depends on; a new input to the layout must be added here, or old glyphs
    // would stay in use. The element's colour is left out because it is applied below on each
    // draw.
    const Key key{revision_, UiFont::generation(), richText, fontSize,  alignment,
                  wrap,      lineSpacing,          r.size(), pixelScale};
    if (!hasLayout_ || !(key == laidOut_)) {
        Relayout(r.size(), pixelScale);
        laidOut_ = key;
        hasLayout_ = true;
    }
    const ImU32 plain = builder.Pack(color);
    const Vec2 topLeft(r.x, r.y + r.height);
    for (const Glyph& g : glyphs_) {
        const Style& style = styles_[g.style];
        // A tag's colour replaces the element's, but the alphas multiply, so fading the element
        // fades tagged text as well: 0.5 in both gives 0.25.
        const ImU32 col =
            style.hasColor ? builder.Pack(Vec4(Vec3(style.color), style.color.a * color.a)) : plain;
        Vec2 corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = Vec2(topLeft.x + g.corners[i].x, topLeft.y - g.corners[i].y);
        builder.Quad(corners, g.uvMin, g.uvMax, col, nullptr);
    }
}

}  // namespace dt
