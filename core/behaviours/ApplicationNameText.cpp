/*
 * Copies the product name into the object's text once, at creation; a later change is not
 * followed.
 */
#include "core/behaviours/ApplicationNameText.h"

#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace drivetown {

void ApplicationNameText::OnCreate() {
    if (auto* text = gameObject()->GetComponent<dt::Text>()) text->SetText(dt::Application::productName());
}

}  // namespace drivetown
