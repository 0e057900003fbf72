/*
 * Builds the world a car service test runs in, piece by piece: MakeMoney, MakeCar and MakeGarage
 * create engine objects and return them or leave pointers to them in the fixture, so a test makes
 * just the parts it uses. The garage gets at the car's tuning through the TunedCar that
 * RecordingCar::Tuned returns, a bundle of callbacks over the component's two states. A test can
 * therefore drive the service and then read the shown state, the owned state and the save count
 * straight from the component. The engine and the preferences are reset around each test, so no
 * pointer may be kept from one test to the next.
 */
#pragma once
// A garage with its categories, a player's car with a recording tuning
// controller and money, on a fresh engine and store. The car keeps a current
// (shown) and a saved (owned) state: the commands change the current one,
// save copies it to the saved one and revert back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/player/PlayerCar.h"
#include "economy/PlayerMoney.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleController.h"
#include "service/CarService.h"
#include "service/CarServiceUI.h"
#include "service/MenuService.h"
#include "tuning/TuningBehaviour.h"

using namespace drivetown;

namespace service_test {

// Each command writes one field of `current` and leaves `saved` alone, so a difference between the
// two is a choice not yet saved. An index is not checked against `config`: SetWheel(99) is stored
// as it stands.
class RecordingCar : public TuningBehaviour {
public:
    TuningConfig config;
    TuningState current;
    TuningState saved;
    int saves = 0;

    void SetChassisColor(int i) override { current.ChassisColor = i; }
    void SetWheel(int i) override { current.Wheel = i; }
    void SetWheelColor(int i) override { current.WheelColor = i; }
    void SetEngine(int i) override { current.EngineTear = i; }
    void SetSuspension(int i) override { current.SuspensionTear = i; }
    void SetBrakes(int i) override { current.BrakesTear = i; }
    void SetDoors(int i) override { current.Door = i; }
    void SetGlassTint(float v) override { current.GlassTint = v; }
    void SetCarNumber(const std::string& n) override { current.Number = n; }

    // The callbacks hold a Ref to this component and test it before use. With an empty Ref the
    // config is null, both states are default ones, and save and revert do nothing.
    TunedCar Tuned() {
        const dt::Ref<RecordingCar> self(this);
        TunedCar car;
        car.id = "sedan";
        car.commands = this;
        car.config = [self]() -> const TuningConfig* { return self ? &self->config : nullptr; };
        car.currentState = [self] { return self ? self->current : TuningState{}; };
        car.savedState = [self] { return self ? self->saved : TuningState{}; };
        // Counting the saves lets a test tell a save from none even when both states were already
        // equal.
        car.save = [self] {
            if (!self) return;
            self->saved = self->current;
            ++self->saves;
        };
        car.revert = [self] {
            if (self) self->current = self->saved;
        };
        return car;
    }
};

template <class Entry>
std::vector<Entry> Priced(std::vector<std::int32_t> prices, LockType lock = LockType::NONE) {
    std::vector<Entry> entries;
    int n = 0;
    for (std::int32_t price : prices) {
        Entry e;
        e.price = price;
        e.lockType = lock;
        e.ID = "option_" + std::to_string(n++);
        entries.push_back(e);
    }
    return entries;
}

class ServiceTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Resetting before the test as well as after it clears what a test outside this fixture may
    // have left in the engine or the preferences.
    void SetUp() override {
        dt::Engine::Instance().ResetForTests();
        dt::Prefs::Reset();
    }
    void TearDown() override {
        dt::Engine::Instance().ResetForTests();
        dt::Prefs::Reset();
    }
    // Steps of a fixed length make timing repeatable: Frames(60) advances the engine by about one
    // second.
    static void Frames(int n = 1) { dt::Engine::Instance().RunFrames(n, kFrame); }

    // The player's money, `amount` to start with.
    PlayerMoney* MakeMoney(std::int32_t amount) {
        auto* m = dt::GameObject::Create("Money")->AddComponent<PlayerMoney>();
        m->withSound = false;
        m->SetMoney(amount);
        return m;
    }

    // The player's car, driven, with paint at 300, 200 and 0 and four engine tiers.
    RecordingCar* MakeCar() {
        dt::GameObject* object = dt::GameObject::Create("Car");
        controller = object->AddComponent<dt::VehicleController>();
        RecordingCar* car = object->AddComponent<RecordingCar>();
        // Each kind of option needs its flag and its list. Suspension, brakes and doors are not
        // set here and keep the defaults of TuningConfig.
        car->config.chassisColor = true;
        // A state's index picks the entry at that position, so paint 1 costs 200 and the free
        // paint is the last one, while for engines and wheels the free option is index 0.
        car->config.chassisColors = Priced<ChassisColorConfig>({300, 200, 0});
        car->config.engine = true;
        car->config.engineConfigs = Priced<EngineConfig>({0, 400, 800, 1600});
        car->config.wheels = true;
        car->config.wheelConfigs = Priced<ModelConfig>({0, 150});
        car->config.wheelColor = true;
        car->config.wheelColors = Priced<ColorConfig>({10, 20, 30});
        car->config.maxRepairCost = 1000;
        // The player on foot is an object separate from the car, registered before the car is set
        // as the driven one.
        walker = dt::GameObject::Create("Walker");
        PlayerCar::SetPlayer(walker);
        PlayerCar::Set(object, true);
        return car;
    }

    // Makes a category object with a panel below it. The panel carries the category's UI and its
    // group, and has two children: the "Options" container, which AddSlots fills, and the
    // category's own button.
    CarServiceCategory* AddCategory(dt::GameObject* service, const std::string& name,
                                    bool isDefault = false) {
        dt::GameObject* object = dt::GameObject::Create(name, service->transform());
        auto* category = object->AddComponent<CarServiceCategory>();
        category->isDefault = isDefault;
        dt::GameObject* panel = dt::GameObject::Create(name + " panel", object->transform());
        auto* ui = panel->AddComponent<CarServiceCategoryUI>();
        ui->ui = panel->AddComponent<GUIGroup>();
        ui->ui->fade = false;
        ui->main = dt::GameObject::Create("Options", panel->transform())->transform();
        ui->button = dt::GameObject::Create(name + " button", panel->transform())->AddComponent<dt::Button>();
        category->ui = ui;
        return category;
    }

    // `count` option slots in a category's container, each with its markers.
    static std::vector<ServiceButton*> AddSlots(CarServiceCategory* category, int count) {
        std::vector<ServiceButton*> slots;
        for (int i = 0; i < count; ++i) {
            dt::GameObject* o = dt::GameObject::Create("Slot", category->ui->main.get());
            auto* slot = o->AddComponent<ServiceButton>();
            slot->button = o->AddComponent<dt::Button>();
            slot->image = o->AddComponent<dt::Image>();
            // Each marker gets an object and a text of its own, so the money, free and ad markers
            // of one slot can be shown or hidden separately.
            for (PriceConfig* marker : {&slot->money, &slot->free, &slot->ad}) {
                dt::GameObject* m = dt::GameObject::Create("Marker", o->transform());
                marker->ui = m;
                marker->text = m->AddComponent<dt::Text>();
            }
            slots.push_back(slot);
        }
        return slots;
    }

    // The world garage with its categories, menu and apply button; the car
    // found through the recording controller.
    void MakeGarage() {
        dt::GameObject* object = dt::GameObject::Create("Garage");
        // The garage is built inactive and switched on in the last line, once the service has its
        // place, door, categories and menu. Switched on earlier, its components could run with
        // fields still null.
        object->SetActive(false);
        place = dt::GameObject::Create("Car place", object->transform())->transform();
        place->SetPosition(dt::Vec3(10.0f, 0.0f, 20.0f));
        paint = AddCategory(object, "Paint", true);
        engine = AddCategory(object, "Engine");
        wheelColors = AddCategory(object, "Wheel colours");
        repair = AddCategory(object, "Repair");
        dt::GameObject* doorObject = dt::GameObject::Create("Door", object->transform());
        door = doorObject->AddComponent<InteractiveTransform>();
        door->time = 0.0f;
        service = object->AddComponent<CarService>();
        service->carPlace = place;
        service->repairCategory = repair;
        service->door = door;
        // Every call builds a new TunedCar, but all of them refer to the same component. An object
        // without a RecordingCar, such as the walker, gives nullopt.
        service->tunedCarOf = [](dt::GameObject& o) -> std::optional<TunedCar> {
            if (auto* car = o.GetComponent<RecordingCar>()) return car->Tuned();
            return std::nullopt;
        };
        // Keeps every value in order, so a test can check how often the hold changed as well as
        // its last value. The listener captures the fixture, which still exists when TearDown
        // resets the engine.
        service->onSunHold.AddListener([this](bool hold) { sun.push_back(hold); });

        dt::GameObject* menuObject = dt::GameObject::Create("Menu");
        // Unlike the garage, the menu is not switched on by this function; SetUi receives it still
        // inactive.
        menuObject->SetActive(false);
        menu = menuObject->AddComponent<CarServiceUI>();
        menu->service = service;
        menu->chassisColor = paint;
        menu->engine = engine;
        menu->wheelsColor = wheelColors;
        menu->repair = repair;
        apply = dt::GameObject::Create("Apply", menuObject->transform())->AddComponent<ServiceApplyButton>();
        apply->gameObject()->AddComponent<dt::Button>();
        apply->price = dt::GameObject::Create("Price", apply->gameObject()->transform());
        apply->text = apply->price->AddComponent<dt::Text>();
        service->SetUi(menu);
        // A panel that asks for an update has its own part of the menu refreshed. These listeners
        // are added before the garage is switched on, so an update raised at that moment is not
        // missed. The repair panel has none.
        paint->ui->onUpdateCategory.AddListener([this] { menu->UpdateColorsUI(); });
        engine->ui->onUpdateCategory.AddListener([this] { menu->UpdateEngineUI(); });
        wheelColors->ui->onUpdateCategory.AddListener([this] { menu->UpdateWheelsColorUI(); });
        object->SetActive(true);
    }

    // Null until the function that fills them has run: MakeCar sets `controller` and `walker`,
    // MakeGarage the other pointers. The fixture never deletes the objects; they belong to the
    // engine.
    dt::VehicleController* controller = nullptr;
    dt::GameObject* walker = nullptr;
    dt::Transform* place = nullptr;
    CarServiceCategory* paint = nullptr;
    CarServiceCategory* engine = nullptr;
    CarServiceCategory* wheelColors = nullptr;
    CarServiceCategory* repair = nullptr;
    InteractiveTransform* door = nullptr;
    CarService* service = nullptr;
    CarServiceUI* menu = nullptr;
    ServiceApplyButton* apply = nullptr;
    std::vector<bool> sun;
};

}  // namespace service_test
