// The interface's click: heard for a click on an interactable element of any
// canvas, not for a disabled one, a press that slides off, or after the sound
// is switched off.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/ClickSound.h"

namespace drivetown {
namespace {

class ClickSoundTest : public dt::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        sound = dt::GameObject::Create("Click sound")->AddComponent<ClickSound>();
        sound->clip = std::make_shared<dt::AudioClip>("click", 22050, 1, std::vector<std::int16_t>(900, 800));
    }
    ClickSound* sound = nullptr;
};

TEST_F(ClickSoundTest, AClickOnAnInteractableElementOfAnyCanvasIsHeard) {
    dt::Canvas* first = MakeCanvas("First");
    dt::Canvas* second = MakeCanvas("Second", 1);
    auto* button =
        Box(first->transform(), "Button", {0, 0}, {100, 40})->gameObject()->AddComponent<dt::Button>();
    Box(second->transform(), "Toggle", {0, -100}, {100, 40})->gameObject()->AddComponent<dt::Toggle>();
    Tap({400, 300});
    Tap({400, 200});
    EXPECT_EQ(sound->clicks(), 2);

    // Not for a disabled button, nor a press that slides off before it ends.
    button->interactable = false;
    Tap({400, 300});
    button->interactable = true;
    Down({400, 300});
    Up({600, 500});
    EXPECT_EQ(sound->clicks(), 2);

    // Not once the sound is off; again once it is back.
    sound->SetEnabled(false);
    Tap({400, 300});
    EXPECT_EQ(sound->clicks(), 2);
    sound->SetEnabled(true);
    Tap({400, 300});
    EXPECT_EQ(sound->clicks(), 3);
}

}  // namespace
}  // namespace drivetown
