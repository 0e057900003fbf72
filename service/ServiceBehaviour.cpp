/*
 * The part both garages share: it holds the serviced car, switches categories and moves the
 * camera. TakeCar has to come first and ReleaseCar last, because ChangeCategory reverts the edits
 * of the car held between them. Category clicks arrive through the static notification, and
 * OnFrame then eases the camera towards the active category's pose.
 */
#include "service/ServiceBehaviour.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "service/ServiceMenu.h"

namespace drivetown {

ServiceMenu* ServiceBehaviour::Ui() const {
    return static_cast<ServiceMenu*>(ui_.get());
}
void ServiceBehaviour::SetUi(ServiceMenu* menu) {
    ui_ = menu;
}

void ServiceBehaviour::OnCreate() {
    categories.clear();
    for (CarServiceCategory* c : gameObject()->GetComponentsInChildren<CarServiceCategory>(true))
        categories.emplace_back(c);
    if (!money) money = dt::GameObject::FindFirst<PlayerMoney>(true);
}

void ServiceBehaviour::OnEnable() {
    const dt::Ref<ServiceBehaviour> self(this);
    categoryListener_ =
        CarServiceCategory::onServiceCategoryChanged.AddListener([self](CarServiceCategory* c) {
            // The notification reaches every enabled service, so open_ keeps a closed garage from
            // reacting to another's buttons.
            if (ServiceBehaviour* service = self.get(); service && service->open_) service->ChangeCategory(c);
        });
}

void ServiceBehaviour::OnDisable() {
    CarServiceCategory::onServiceCategoryChanged.RemoveListener(categoryListener_);
}

CarServiceCategory* ServiceBehaviour::FirstDefault() const {
    for (const auto& c : categories)
        if (c && c->isDefault) return c.get();
    return nullptr;
}

bool ServiceBehaviour::TakeCar(dt::GameObject* object) {
    car_.reset();
    if (object && tunedCarOf) car_ = tunedCarOf(*object);
    if (!Car()) {
        car_.reset();
        dt::Log::Warning(object ? "[Service] the car " + dt::Log::Quote(object->name()) + " cannot be tuned"
                                : std::string("[Service] no car to service"));
        SetPassBehaviour(nullptr);
        return false;
    }
    SetPassBehaviour(car_->Commands());
    return true;
}

void ServiceBehaviour::ReleaseCar() {
    // The commands came from the car, so passing to them ends before the car is dropped.
    SetPassBehaviour(nullptr);
    car_.reset();
}

void ServiceBehaviour::Refill(CarServiceCategory* category) {
    if (category && category->ui) category->ui->onUpdateCategory.Invoke();
}

void ServiceBehaviour::UpdateMenu() {
    if (ServiceMenu* menu = Ui()) menu->UpdateCategory();
}

void ServiceBehaviour::ChangeCategory(CarServiceCategory* category) {
    // Null is allowed: it hides the panels and turns the orbit camera off.
    activeCategory = category;
    Refill(category);
    OnCategoryActivated(category);
    if (const TunedCar* c = Car()) c->revert();
    for (const auto& other : categories) {
        if (!other || !other->ui || !other->ui->ui) continue;
        if (other.get() == category)
            other->ui->ui->Show();
        else
            other->ui->ui->Hide();
    }
    if (rotatingCamera) {
        rotatingCamera->SetEnabled(category && category->useRotation);
        rotatingCamera->Reset();
    }
    UpdateMenu();
}

void ServiceBehaviour::OnExitCategory() {
    ChangeCategory(defaultCategory.get());
    // ChangeCategory fills the buttons before it reverts the edits; this second fill follows the
    // revert.
    Refill(defaultCategory.get());
}

void ServiceBehaviour::OnRotateCamera(const dt::PointerEventData& drag) {
    if (rotatingCamera && rotatingCamera->enabled()) rotatingCamera->OnDrag(drag);
}

void ServiceBehaviour::OnFrame() {
    if (!open_ || !camTransform) return;
    const CarServiceCategory* category = activeCategory.get();
    if (!category || category->useRotation) return;
    // The clamp keeps a long frame from overshooting. At 0.25 a frame covers a quarter of what
    // remains: 4 units become 3, then 2.25.
    const float t = std::clamp(CAMERA_SPEED * dt::Time::deltaTime(), 0.0f, 1.0f);
    dt::Transform& cam = *camTransform;
    const dt::Vec3 position = cam.position() + (category->cameraPos.position - cam.position()) * t;
    dt::Quat from = cam.rotation();
    dt::Quat to = category->cameraPos.rotation;
    // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
    // the shorter way round.
    if (glm::dot(from, to) < 0.0f) to = -to;
    cam.SetPositionAndRotation(position, glm::normalize(from * (1.0f - t) + to * t));
}

}  // namespace drivetown
