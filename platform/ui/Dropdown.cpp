/*
 * Keeps the options and the chosen index, and builds the pop-up list afresh from ordinary
 * interface objects each time it opens. Show puts a blocker and then the list directly under the
 * canvas; a click on an item leads to Choose, a click on the blocker to Hide. Set and ClearOptions
 * change value_ and refresh the caption. list_ and blocker_ refer to the open parts, and list_
 * alone decides IsExpanded. Hide removes both and withdraws this drop-down from UiSystem.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace dt {

// One option of an open list: a click chooses it.
class DropdownItem final : public Selectable {
public:
    DropdownItem(Dropdown* owner, int index) : owner_(owner), index_(index) {}
    void OnPointerClick(const PointerEventData&) override {
        // The owner is looked up at the click, and nothing happens when it is null.
        if (Dropdown* d = owner_.get(); d && IsInteractable()) d->Choose(index_);
    }

private:
    Ref<Dropdown> owner_;
    int index_;
};

// The see-through cover behind an open list: a click on it closes the list.
class DropdownBlocker final : public UiBehaviour {
public:
    explicit DropdownBlocker(Dropdown* owner) : owner_(owner) {}
    bool TakesPress() const override { return true; }
    void OnPointerClick(const PointerEventData&) override {
        if (Dropdown* d = owner_.get()) d->Hide();
    }

private:
    Ref<Dropdown> owner_;
};

void Dropdown::AddOptions(std::vector<OptionData> options) {
    for (OptionData& o : options) options_.push_back(std::move(o));
    // value_ starts at 0, so the first options added put option 0 in the caption without telling
    // onValueChanged.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options_.push_back({t, {}});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    // This bypasses Set, so listeners do not hear of the reset.
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::SetValue(int value) {
    Set(value, true);
}

void Dropdown::SetValueWithoutNotify(int value) {
    Set(value, false);
}

void Dropdown::Set(int value, bool notify) {
    // Must come before the clamp, whose upper bound would be -1 with no options, below its lower
    // bound, which std::clamp does not allow.
    if (options_.empty()) return;
    // With 3 options, 7 becomes 2 and -4 becomes 0. The comparison comes after the clamp, so
    // asking for 7 while 2 is chosen counts as no change.
    value = std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
    if (value == value_) return;
    value_ = value;
    // The caption is brought up to date before the listeners run, so they find it matching the new
    // value.
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
    // With no valid choice an empty option stands in, which blanks the caption text and disables
    // the icon.
    const bool any = value_ >= 0 && value_ < static_cast<int>(options_.size());
    const OptionData none;
    const OptionData& shown = any ? options_[static_cast<std::size_t>(value_)] : none;
    if (Text* t = captionText.get(); t && t->text() != shown.text) t->SetText(shown.text);
    if (Image* i = captionImage.get()) {
        i->sprite = shown.image;
        i->SetEnabled(!shown.image.empty());
    }
}

bool Dropdown::IsExpanded() const {
    return static_cast<bool>(list_);
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (IsExpanded() || options_.empty() || !IsInteractable() || !isActiveAndEnabled()) return;
    RectTransform* own = gameObject()->GetOrAddComponent<RectTransform>();
    Canvas* canvas = own->canvas();
    UiMatrix toCanvas;
    // The drop-down's corners come in screen points but the list is placed in canvas units, so the
    // canvas's mapping is needed backwards.
    if (!canvas || !canvas->canvasToScreen().Invert(toCanvas)) {
        Log::Warning("Dropdown " + gameObject()->name() + " is not on a canvas; its list cannot open");
        return;
    }
    Transform* root = canvas->transform();

    // Created before the list, so that the list, as the later sibling, lies over it.
    GameObject* blocker = CreateUiObject("Dropdown Blocker", root);
    auto* cover = blocker->GetComponent<RectTransform>();
    cover->SetAnchors(Vec2(0.0f), Vec2(1.0f));
    cover->SetSizeDelta(Vec2(0.0f));
    cover->SetAnchoredPosition(Vec2(0.0f));
    // The image is there to be clicked, not seen: its alpha is 0.
    blocker->AddComponent<Image>()->color = Vec4(0.0f);
    blocker->AddComponent<DropdownBlocker>(this);

    // The drop-down's corners in canvas units (relative to the canvas centre).
    const auto corners = own->screenCorners();
    // The corners used are 0 bottom left, 1 top left and 3 bottom right. Lengths between them give
    // the width and height as they appear on the canvas, with the object's own scaling included.
    const Vec2 bottomLeft = toCanvas.Apply(corners[0]);
    const Vec2 topLeft = toCanvas.Apply(corners[1]);
    const float width = glm::length(toCanvas.Apply(corners[3]) - bottomLeft);
    const float height = itemHeight > 0.0f ? itemHeight : glm::length(topLeft - bottomLeft);
    const float listHeight = height * static_cast<float>(options_.size());
    // The list hangs below if it fits above the canvas's lower edge. Say that edge is -300, the
    // drop-down spans -250 to -220 and four items of 30 need 120: -370 is too low, so top becomes
    // -100 and the list ends at -220, on the drop-down's upper edge.
    const float top = bottomLeft.y - listHeight >= canvas->rect().y ? bottomLeft.y : topLeft.y + listHeight;

    GameObject* list = CreateUiObject("Dropdown List", root);
    auto* frame = list->GetComponent<RectTransform>();
    // With the pivot at the top left, the position set below is the list's top left corner.
    frame->SetPivot(Vec2(0.0f, 1.0f));
    frame->SetSizeDelta(Vec2(width, listHeight));
    frame->SetAnchoredPosition(Vec2(bottomLeft.x, top));
    list->AddComponent<Image>()->color = listColor;

    for (std::size_t i = 0; i < options_.size(); ++i) {
        const OptionData& option = options_[i];
        GameObject* item =
            CreateUiObject("Item " + std::to_string(i) + ": " + option.text, list->transform());
        auto* place = item->GetComponent<RectTransform>();
        // Items stretch across the list and hang from its top edge; with a height of 30, item 2
        // sits at -60.
        place->SetAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
        place->SetPivot(Vec2(0.5f, 1.0f));
        place->SetSizeDelta(Vec2(0.0f, height));
        place->SetAnchoredPosition(Vec2(0.0f, -height * static_cast<float>(i)));
        auto* background = item->AddComponent<Image>();
        background->color = static_cast<int>(i) == value_ ? chosenItemColor : itemColor;
        item->AddComponent<DropdownItem>(this, static_cast<int>(i))->SetTargetGraphic(background);

        // For a height of 30 the pad is 4.5 and the icon is 21 x 21. The label then starts at 30,
        // which is pad, icon and pad; without an icon it starts at 4.5.
        const float pad = height * 0.15f;
        float textLeft = pad;
        if (!option.image.empty()) {
            GameObject* icon = CreateUiObject("Item Icon", item->transform());
            auto* iconPlace = icon->GetComponent<RectTransform>();
            iconPlace->SetAnchors(Vec2(0.0f, 0.0f), Vec2(0.0f, 1.0f));
            iconPlace->SetPivot(Vec2(0.0f, 0.5f));
            iconPlace->SetSizeDelta(Vec2(height - 2.0f * pad, -2.0f * pad));
            iconPlace->SetAnchoredPosition(Vec2(pad, 0.0f));
            auto* picture = icon->AddComponent<Image>();
            picture->sprite = option.image;
            picture->preserveAspect = true;
            picture->raycastTarget = false;
            textLeft = height;
        }
        GameObject* label = CreateUiObject("Item Label", item->transform());
        auto* labelPlace = label->GetComponent<RectTransform>();
        labelPlace->SetAnchors(Vec2(0.0f), Vec2(1.0f));
        labelPlace->SetPivot(Vec2(0.0f, 0.5f));
        // The anchors stretch the label over the item, so this negative width is what is left
        // free: textLeft on the left and pad on the right.
        labelPlace->SetSizeDelta(Vec2(-textLeft - pad, 0.0f));
        labelPlace->SetAnchoredPosition(Vec2(textLeft, 0.0f));
        auto* text = label->AddComponent<Text>(option.text);
        text->color = itemTextColor;
        text->fontSize = itemFontSize;
        text->alignment = TextAnchor::MiddleLeft;
        text->wrap = false;
        text->richText = false;
        // Label and icon let the pointer through, so the item's background takes the click.
        text->raycastTarget = false;
    }
    blocker_ = blocker;
    list_ = list;
    UiSystem::Instance().SetExpanded(this);
}

// Can be called at any time: on a closed list both references are empty and the loop does nothing.
void Dropdown::Hide() {
    for (Ref<GameObject>* part : {&list_, &blocker_}) {
        if (GameObject* g = part->get(); g && !g->isDestroying()) {
            // Deactivating first takes the part off the screen at once, whenever Destroy actually
            // removes it.
            g->SetActive(false);
            GameObject::Destroy(g);
        }
        part->Reset();
    }
    // Another drop-down may be the registered one by now, and its entry must stay.
    if (UiSystem::Instance().expandedDropdown() == this) UiSystem::Instance().SetExpanded(nullptr);
}

void Dropdown::Choose(int index) {
    // Closing comes first, so listeners run with the list gone and may open it again. The index
    // dates from when the list was built; SetValue clamps it if options have changed since.
    Hide();
    SetValue(index);
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs under the canvas, not under this object, so it would stay open if it were not
    // closed here.
    Hide();
}

void Dropdown::OnDestroy() {
    Hide();
}

}  // namespace dt
