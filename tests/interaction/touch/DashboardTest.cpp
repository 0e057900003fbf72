// Dashboard: needles by the share of the maximum, texts only on change, and
// nothing while the car cannot be controlled.
#include "interaction/touch/Dashboard.h"

#include <gtest/gtest.h>

#include <string>

#include "TouchTestSupport.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/VehicleController.h"

using namespace drivetown;

namespace {

// Runs a dashboard beneath a real vehicle controller and compares its needle and texts with the
// engine's own readings. SetUp hangs the dashboard, needle and texts under the car and never
// assigns the car, so the dashboard must find it itself. The speed gauge gets a text but no
// needle, which covers a gauge with a part left out.
class DashboardTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        car_ = dt::GameObject::Create("Car")->AddComponent<dt::VehicleController>();
        rpmNeedle_ = dt::GameObject::Create("RpmNeedle", car_->transform())->transform();
        rpmText_ = dt::GameObject::Create("RpmText", car_->transform())->AddComponent<dt::Text>();
        speedText_ = dt::GameObject::Create("SpeedText", car_->transform())->AddComponent<dt::Text>();
        dashboard_ = Make<Dashboard>(
            "Dashboard", dt::Vec3(0.0f),
            [&](Dashboard* d) {
                d->rpm.transform = rpmNeedle_;
                d->rpm.minAngle = 10.0f;
                d->rpm.maxAngle = -250.0f;
                d->rpm.text = rpmText_;
                d->speed.text = speedText_;
            },
            car_->transform());
    }
    dt::VehicleController* car_ = nullptr;
    dt::Transform* rpmNeedle_ = nullptr;
    dt::Text* rpmText_ = nullptr;
    dt::Text* speedText_ = nullptr;
    Dashboard* dashboard_ = nullptr;
};

TEST_F(DashboardTest, NeedleAndTextsFollowTheEngineWhileTheCarIsDriven) {
    ASSERT_EQ(dashboard_->car.get(), car_);
    Frames(2);
    const float rpm = car_->rpm();
    const float share = std::clamp(rpm / car_->settings().engine.maxRpm, 0.0f, 1.0f);
    // The needle runs from 10 to -250 degrees, a span of 260: half the maximum rpm gives 10 - 130
    // = -120.
    const dt::Quat expected =
        glm::angleAxis(glm::radians(10.0f - 260.0f * share), dt::Vec3(0.0f, 0.0f, 1.0f));
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(rpmNeedle_->localRotation(), expected)), 1.0f, 1e-5f);
    EXPECT_EQ(rpmText_->text(), std::to_string(static_cast<int>(rpm)));
    EXPECT_EQ(speedText_->text(), "0");

    const auto revision = speedText_->revision();
    Frames(3);
    EXPECT_EQ(speedText_->revision(), revision);  // unchanged values are not written again
}

TEST_F(DashboardTest, NothingMovesWhileTheCarCannotBeControlled) {
    car_->canControl = false;
    Frames(2);
    EXPECT_EQ(rpmText_->text(), "");
    // Even a needle set to zero rpm would fail here: 10 degrees gives w = cos(5°), about 0.996.
    EXPECT_NEAR(rpmNeedle_->localRotation().w, 1.0f, 1e-6f);
}

}  // namespace
