#pragma once
// ServiceButton: one option slot in a category's container: the touch button,
// the option's icon and three markers (price, free, advert), each an element
// with its text. ServiceApplyButton: the apply button with its price element,
// price text and advert marker; the button itself sits on the same object.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace drivetown {

struct PriceConfig {
    dt::Ref<dt::GameObject> ui;
    dt::Ref<dt::Text> text;

    void SetShown(bool shown) const {
        if (dt::GameObject* object = ui.get()) object->SetActive(shown);
    }
    bool Shown() const { return ui && ui->activeSelf(); }
};

class ServiceButton : public dt::Component {
public:
    dt::Ref<dt::Button> button;
    dt::Ref<dt::Image> image;  // the option's icon; a colour without an icon shows as its swatch
    dt::Ref<dt::Text> label;   // the option's name, when there is a label
    PriceConfig money;
    PriceConfig free;
    PriceConfig ad;
};

class ServiceApplyButton : public dt::Component {
public:
    dt::Ref<dt::GameObject> price;
    dt::Ref<dt::Text> text;
    dt::Ref<dt::GameObject> ad;

    // The button on the same object, looked up once.
    dt::Button* Button() {
        if (!button_) button_ = gameObject()->GetComponent<dt::Button>();
        return button_.get();
    }

private:
    dt::Ref<dt::Button> button_;
};

}  // namespace drivetown
