// InteractiveSound: the clip follows the state being moved to; one source per
// object however often the component is enabled.
#include "interaction/objects/InteractiveSound.h"

#include <gtest/gtest.h>

#include <memory>

#include "interaction/objects/InteractiveCarPart.h"
#include "platform/audio/AudioDevice.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LogCapture.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

class InteractiveSoundTest : public dt::test::EngineTest {
protected:
    // A door with a short "open" clip and a long "close" clip, told apart by
    // whether the source still plays half a second later.
    InteractiveSound* MakeDoor() {
        dt::GameObject* object = dt::GameObject::Create("Door");
        object->SetActive(false);
        part_ = object->AddComponent<InteractiveCarPart>();
        part_->time = 0.1f;
        auto* sound = object->AddComponent<InteractiveSound>();
        sound->open = std::make_shared<dt::AudioClip>("open", 0.2f);
        sound->close = std::make_shared<dt::AudioClip>("close", 5.0f);
        sound->audioConfig.maxDistance = 20.0f;
        object->SetActive(true);
        return sound;
    }
    bool PlaysAfterHalfASecond(InteractiveSound* sound) {
        Frames(5, 0.1f);
        return sound->source->isPlaying();
    }
    InteractiveCarPart* part_ = nullptr;
};

TEST_F(InteractiveSoundTest, OpeningPlaysOpenAndClosingPlaysClose) {
    InteractiveSound* sound = MakeDoor();
    ASSERT_TRUE(sound->source);
    EXPECT_EQ(sound->source->maxDistance, 20.0f);
    EXPECT_EQ(sound->source->spatialBlend, 1.0f);
    EXPECT_FALSE(sound->source->isPlaying());

    part_->Interact();
    EXPECT_TRUE(sound->source->isPlaying());
    EXPECT_FALSE(PlaysAfterHalfASecond(sound));  // the short opening clip is over

    part_->Interact();
    EXPECT_TRUE(PlaysAfterHalfASecond(sound));  // the long closing clip goes on
}

TEST_F(InteractiveSoundTest, ReEnablingKeepsOneSourceAndOneListener) {
    InteractiveSound* sound = MakeDoor();
    for (int i = 0; i < 3; ++i) {
        sound->SetEnabled(false);
        sound->SetEnabled(true);
    }
    EXPECT_EQ(sound->gameObject()->GetComponents<dt::AudioSource>().size(), 1u);
    EXPECT_EQ(part_->onInteract.listenerCount(), 1);
    sound->SetEnabled(false);
    EXPECT_EQ(part_->onInteract.listenerCount(), 0);
}

TEST_F(InteractiveSoundTest, PlainInteractiveObjectsPlayNothing) {
    dt::GameObject* object = dt::GameObject::Create("Radio");
    object->SetActive(false);
    auto* radio = object->AddComponent<InteractiveObject>();
    auto* sound = object->AddComponent<InteractiveSound>();
    sound->open = std::make_shared<dt::AudioClip>("open", 1.0f);
    sound->close = sound->open;
    object->SetActive(true);
    radio->Interact();
    EXPECT_FALSE(sound->source->isPlaying());
}

TEST_F(InteractiveSoundTest, WithoutAnInteractiveObjectItWarnsAndStaysSilent) {
    dt::LogCapture capture;
    dt::GameObject::Create("Lonely")->AddComponent<InteractiveSound>();
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, dt::LogLevel::Warning);
}

}  // namespace
