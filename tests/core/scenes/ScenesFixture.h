#pragma once
// A fresh engine with a small build list, the process-wide scene state
// cleared, and a record of every scene that finished loading.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/scenes/PreloaderScene.h"
#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneTransaction.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace scenes_test {

using dt::test::Strings;

// Every scene that finished loading, by name, in order.
class LoadRecorder : public dt::EngineSystem {
public:
    void OnSceneLoaded(dt::Scene& scene) override { loaded.push_back(scene.name()); }
    Strings loaded;
};

class ScenesTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetStatics();
        // Menu 0, levels 1..3, the preloader last (4).
        engine.SetBuildList({{"Menu", {}},
                             {"Level1", {}},
                             {"Level2", {}},
                             {"Level3", {}},
                             {"Preloader", BuildPreloaderScene}});
        engine.AddSystem(&recorder);
    }
    void TearDown() override {
        EngineTest::TearDown();
        ResetStatics();
    }
    static void ResetStatics() {
        QX::SceneLoader::ResetForTests();
        SceneTransaction::ResetForTests();
    }
    // Runs frames until `done` holds, at most `limit` of them; false if it never did.
    bool FramesUntil(const std::function<bool()>& done, int limit = 30) {
        for (int i = 0; i < limit && !done(); ++i) Frames();
        return done();
    }
    int preloaderIndex() const { return engine.sceneCount() - 1; }

    LoadRecorder recorder;
};

}  // namespace scenes_test
