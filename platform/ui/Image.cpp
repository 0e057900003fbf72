#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDraw.h"

namespace dt {

namespace {

// A point of the rect given as fractions of it (0,0 bottom-left), and its
// place in the sprite's region (uvMin is the top-left corner).
Vec2 At(const UiRect& r, const Vec2& f) {
    return r.min() + r.size() * f;
}
Vec2 UvAt(const Sprite& s, const Vec2& f) {
    return {s.uvMin.x + (s.uvMax.x - s.uvMin.x) * f.x, s.uvMax.y + (s.uvMin.y - s.uvMax.y) * f.y};
}

// Where a ray from the centre of the unit square at `degrees` leaves it.
Vec2 Edge(float degrees) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    const Vec2 d(std::cos(a), std::sin(a));
    return Vec2(0.5f) + d * (0.5f / std::max(std::fabs(d.x), std::fabs(d.y)));
}

}  // namespace

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetSprite(std::string_view name) {
    if (const Sprite* s = Sprites::Find(name)) {
        sprite = *s;
        return;
    }
    Log::Warning("Image " + gameObject()->name() + ": no sprite named " + Log::Quote(name));
    sprite = Sprite();
}

void Image::Draw(UiDrawBuilder& builder) {
    const ImU32 col = builder.Pack(color);
    if ((col & IM_COL32_A_MASK) == 0) return;
    UiRect r = builder.rect();
    if (preserveAspect && sprite.size.x > 0.0f && sprite.size.y > 0.0f && r.width > 0.0f && r.height > 0.0f) {
        const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
        const Vec2 pivot = rt ? rt->pivot() : Vec2(0.5f);
        const float aspect = sprite.size.x / sprite.size.y;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        }
    }

    // The shape as fractions of the rect, then mapped to the rect and the sprite.
    Vec2 f[8];
    int count = 0;
    const float amount = type == ImageType::Filled ? fillAmount_ : 1.0f;
    if (amount <= 0.0f) return;
    if (amount >= 1.0f || fillMethod != FillMethod::Radial) {
        Vec2 lo(0.0f), hi(1.0f);
        if (amount < 1.0f && fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1)
                lo.x = 1.0f - amount;
            else
                hi.x = amount;
        } else if (amount < 1.0f && fillMethod == FillMethod::Vertical) {
            if (fillOrigin == 1)
                lo.y = 1.0f - amount;
            else
                hi.y = amount;
        }
        f[0] = {lo.x, hi.y};
        f[1] = hi;
        f[2] = {hi.x, lo.y};
        f[3] = lo;
        count = 4;
    } else {
        // Sweep from the origin's side round the centre, through the corners passed.
        static constexpr float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
        const float start = kStart[std::clamp(fillOrigin, 0, 3)];
        const float sweep = amount * 360.0f;
        const float turn = fillClockwise ? -1.0f : 1.0f;
        f[count++] = Vec2(0.5f);
        f[count++] = Edge(start);
        float corners[4];
        int cornerCount = 0;
        for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
            float along = std::fmod((corner - start) * turn + 720.0f, 360.0f);
            if (along > 0.0f && along < sweep) corners[cornerCount++] = along;
        }
        for (int i = 1; i < cornerCount; ++i)  // at most four: a plain insertion sort
            for (int j = i; j > 0 && corners[j] < corners[j - 1]; --j) std::swap(corners[j], corners[j - 1]);
        for (int i = 0; i < cornerCount; ++i) f[count++] = Edge(start + turn * corners[i]);
        f[count++] = Edge(start + turn * sweep);
    }
    Vec2 points[8];
    Vec2 uvs[8];
    for (int i = 0; i < count; ++i) {
        points[i] = At(r, f[i]);
        uvs[i] = UvAt(sprite, f[i]);
    }
    if (sprite.texture)
        builder.Polygon(points, uvs, count, col, sprite.texture.get());
    else
        builder.FlatPolygon(points, count, col);
}

}  // namespace dt
