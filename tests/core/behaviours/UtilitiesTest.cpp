// Utilities and ApplicationNameText.
#include "core/behaviours/Utilities.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "BehaviourTestSupport.h"
#include "core/behaviours/ApplicationNameText.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

using namespace drivetown;

namespace {

// The layer wraps to the range 0 to 31, also for negative numbers: -1 and 63 both become 31, the
// top bit, and 1000 becomes 8, since 31 times 32 is 992. An empty mask contains no layer.
TEST(UtilitiesTest, MaskContainsLayerTakesTheLayerModulo32) {
    struct Case {
        std::uint32_t mask;
        int layer;
        bool contains;
    };
    const Case cases[] = {
        {0b1000u, 3, true},        {0b1000u, 2, false},     {0b1000u, 35, true},  // 35 is layer 3
        {0b0010u, 33, true},       {0b0010u, 32, false},    {1u, 32, true},       // 32 is layer 0
        {0x80000000u, 31, true},   {0x80000000u, -1, true}, {0x80000000u, 63, true},
        {0xFFFFFFFFu, 1000, true}, {0u, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " layer " << c.layer);
        EXPECT_EQ(Utilities::IsMaskContainsLayer(c.mask, c.layer), c.contains);
    }
}

TEST(UtilitiesTest, DistanceIsEuclidean) {
    // The differences are 3, 4 and 0, so the distance is the root of 9 + 16, which is 5.
    EXPECT_FLOAT_EQ(Utilities::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
    EXPECT_FLOAT_EQ(Utilities::Distance({-1, 0, 0}, {-1, 0, 0}), 0.0f);
}

class ApplicationNameTextTest : public BehaviourTest {};

TEST_F(ApplicationNameTextTest, ShowsTheProductNameOnCreation) {
    dt::GameObject* label = dt::GameObject::Create("Title");
    // The label needs its text component first, because the name is written as soon as
    // ApplicationNameText is added; no frame runs before the check.
    auto* text = label->AddComponent<dt::Text>("placeholder");
    label->AddComponent<ApplicationNameText>();
    EXPECT_EQ(text->text(), dt::Application::productName());
}

}  // namespace
