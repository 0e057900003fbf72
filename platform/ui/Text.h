#pragma once
// Text: a line or block of interface text with its colour. Drawing comes with
// the canvas renderer; until then the component holds the state it will draw.
//
// revision() changes on every SetText, whether or not the content differs, so
// a renderer (or a test) can tell when the text was touched without comparing
// strings.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace dt {

class Text : public Component {
public:
    Text() = default;
    explicit Text(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    std::uint32_t revision() const { return revision_; }

    Vec4 color{0.0f, 0.0f, 0.0f, 1.0f};  // RGBA, each 0..1
    // Markup tags in the text are interpreted when on, shown literally when off.
    bool richText = true;

private:
    std::string text_;
    std::uint32_t revision_ = 0;
};

}  // namespace dt
