#pragma once
// Dropdown: a choice among options, each a text and an optional icon. The
// caption (captionText, captionImage) shows the chosen option; a click opens a
// list of every option over the whole canvas, and a click on an option chooses
// it and closes the list (a click anywhere else, or the back key, only closes
// it).
//
// value is the chosen index, kept within the options (0 with none); listeners
// hear every change by SetValue or by the player, not by
// SetValueWithoutNotify. Adding or clearing options refreshes the caption;
// after changing options otherwise, call RefreshShownValue.
//
// The list is built on opening, as objects under the root canvas drawn above
// everything else on it: a see-through blocker over the canvas, then the list
// below the drop-down (above it when there is no room below), one item per
// option with the look set by the fields below.
//
// Limits: every option is shown at once (no scrolling of long lists).
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace dt {

class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        Sprite image;
    };

    const std::vector<OptionData>& options() const { return options_; }
    void AddOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int value() const { return value_; }
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    void RefreshShownValue();

    Ref<Text> captionText;
    Ref<Image> captionImage;

    // The list's look. itemHeight 0 takes the drop-down's own height.
    float itemHeight = 0.0f;
    float itemFontSize = 14.0f;
    Vec4 listColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 itemColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 chosenItemColor{0.85f, 0.9f, 1.0f, 1.0f};
    Vec4 itemTextColor{0.1f, 0.1f, 0.1f, 1.0f};

    bool IsExpanded() const;
    void Show();
    void Hide();

    Notification<int> onValueChanged;

    void OnPointerClick(const PointerEventData&) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class DropdownItem;
    void Set(int value, bool notify);
    void Choose(int index);

    std::vector<OptionData> options_;
    int value_ = 0;
    Ref<GameObject> blocker_;
    Ref<GameObject> list_;
};

}  // namespace dt
