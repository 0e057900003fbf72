#pragma once
// Shared fixture of the touch-control tests: a clean engine, bus, interface and
// physics; a screen canvas with the InteractiveCanvas; a camera at the origin
// looking along +Z; and a builder that sets a component's fields before its
// creation, as scene data does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/events/GlobalEvents.h"
#include "interaction/touch/InteractiveCanvas.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

class TouchTest : public dt::test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ResetAll();
        dt::UiSystem::Instance().SetScreenSize(
            dt::Vec2(static_cast<float>(dt::Screen::width()), static_cast<float>(dt::Screen::height())));
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        ResetAll();
    }

    InteractiveCanvas* MakeCanvas() {
        dt::GameObject* object = dt::GameObject::Create("InteractiveCanvas");
        object->AddComponent<dt::Canvas>();
        return object->AddComponent<InteractiveCanvas>();
    }
    dt::Camera* MakeCamera() { return dt::GameObject::Create("Camera")->AddComponent<dt::Camera>(); }
    // T on a new object at `position` (under `parent` when given), `setup` run
    // on it before the object is created.
    template <class T>
    T* Make(const std::string& name, const dt::Vec3& position, const std::function<void(T*)>& setup = {},
            dt::Transform* parent = nullptr) {
        dt::GameObject* object = dt::GameObject::Create(name, parent);
        object->transform()->SetPosition(position);
        object->SetActive(false);
        T* component = object->AddComponent<T>();
        if (setup) setup(component);
        object->SetActive(true);
        return component;
    }

private:
    static void ResetAll() {
        GlobalEvents::ResetForTests();
        dt::Time::SetTimeScale(1.0f);
        dt::Sprites::ResetForTests();
        dt::UiSystem::Instance().ResetForTests();
    }
};
