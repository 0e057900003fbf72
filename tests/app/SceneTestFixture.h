#pragma once
// A fresh engine, input, interface, preferences and physics world for every
// test of the game's scenes, with the game's build list registered.
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsManager.h"
#include "city/life/CityNavMesh.h"
#include "content/cars/CarAssembly.h"
#include "core/events/GlobalEvents.h"
#include "core/scenes/SceneLoader.h"
#include "localization/BuiltInResources.h"
#include "platform/ads_sdk/AdSdkStandIns.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "scenes/BuildList.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"

using namespace drivetown;

namespace app_test {

class SceneTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        ResetAll();
        RegisterBuildList(dt::Engine::Instance());
    }
    void TearDown() override { ResetAll(); }

    static void Frames(int count = 1) { dt::Engine::Instance().RunFrames(count, kFrame); }
    static void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // A tap at a point of the window (pixels, top-left origin), over two frames.
    static void Tap(dt::Vec2 point) {
        dt::Input::InjectTouchDown(7, point);
        Frames();
        dt::Input::InjectTouchUp(7, point);
        Frames();
    }

    // Taps the centre of the shown interface element named `name`; false when there is none.
    static bool TapNamed(const std::string& name) {
        for (dt::RectTransform* rect : dt::GameObject::FindAll<dt::RectTransform>()) {
            if (rect->gameObject()->name() != name || !rect->gameObject()->activeInHierarchy()) continue;
            const dt::Vec2 centre = rect->screenRect().center();
            Tap(dt::Vec2(centre.x, dt::UiSystem::Instance().screenSize().y - centre.y));
            return true;
        }
        return false;
    }
    // Presses and lets go of a key, a frame each.
    static void PressKey(dt::Key key) {
        dt::Input::InjectKeyDown(key);
        Frames();
        dt::Input::InjectKeyUp(key);
        Frames();
    }

    static std::string ActiveSceneName() {
        return dt::Engine::Instance().activeScene() ? dt::Engine::Instance().activeScene()->name() : "";
    }

private:
    static void ResetAll() { dt::TestResets::RunAll(); }
};

// The city's tests: the shipped catalogue and the car templates, as the game
// registers them at start.
class CitySceneFixture : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        BuiltInResources::SetFolder(DT_TEST_DATA_DIR);
        CarAssembly::RegisterTemplates();
        // Nothing here walks the navigation mesh; its tests build their own.
        CityNavMesh::enabled = false;
        // The ad SDKs stay silent: their threads would answer at wall-clock
        // times, in the middle of the frames a test counts.
        dt::AdSdkSettings silent;
        silent.latencySeconds = 600.0f;
        AdsManager::SetSdkFactory({[silent] { return std::make_shared<dt::LiteAdSdk>(silent); },
                                   [silent] { return std::make_shared<dt::HeavyAdSdk>(silent); }});
    }
    void TearDown() override {
        SceneTest::TearDown();
        BuiltInResources::SetFolder({});
        CityNavMesh::enabled = true;
    }
};

}  // namespace app_test
