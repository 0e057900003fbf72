#pragma once
// A fresh engine, preferences store, catalogue and template registry for every
// test, and a data folder of the test's own (removed afterwards).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/state/GameTimer.h"
#include "localization/BuiltInResources.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/platform/engine/EngineFixture.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"

using namespace drivetown;

namespace catalogue_test {

class CatalogueTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::Prefs::Reset();
        GameTimer::ResetForTests();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        std::string pattern = (std::filesystem::temp_directory_path() / "dt-cars-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        BuiltInResources::SetFolder(root_);
    }
    void TearDown() override {
        EngineTest::TearDown();
        BuiltInResources::SetFolder({});
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        GameTimer::ResetForTests();
        dt::Prefs::Reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Writes the test's own catalogue, data/cars.json.
    void WriteCatalogue(const std::string& text) {
        std::ofstream(root_ / "cars.json", std::ios::binary) << text;
    }

private:
    std::filesystem::path root_;
};

}  // namespace catalogue_test
