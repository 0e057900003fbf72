/*
 * Gives each test an empty folder of its own, points the analytics at it before the test body
 * runs, and reads the recorded file back as parsed JSON, one value per line. Since the reader asks
 * the analytics for the path at each call, it follows whatever folder is set at that moment.
 */
#pragma once
// A fresh folder for the analytics file of each test, and its lines read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/analytics/Analytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"

namespace services_test {

class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so a test called Foo writes under services_Foo.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("services_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that broke off may have left its events here; removing a folder that does not
        // exist is no error.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dt::Analytics::SetFolder(folder);
    }
    void TearDown() override {
        dt::Application::SetPersistentDataPath({});
        std::filesystem::remove_all(folder);
    }

    static void Frames(int n) { dt::Engine::Instance().RunFrames(n, 1.0f / 60.0f); }

    // Every event recorded so far, in order.
    static std::vector<nlohmann::json> Events() {
        std::vector<nlohmann::json> lines;
        // With no file yet the stream fails to open, the loop is skipped and the list is empty. A
        // line that is not valid JSON throws.
        std::ifstream in(dt::Analytics::FilePath());
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    static std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const auto& e : Events()) names.push_back(e["event"].get<std::string>());
        return names;
    }

    std::filesystem::path folder;
};

}  // namespace services_test
