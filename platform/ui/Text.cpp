#include "platform/ui/Text.h"

namespace dt {

void Text::SetText(std::string text) {
    text_ = std::move(text);
    ++revision_;
}

}  // namespace dt
