#pragma once
// A fresh engine, preferences store and settings cache for every test, a data
// folder of the test's own (removed afterwards), and the device language
// chosen through the locale variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "localization/BuiltInResources.h"
#include "localization/LocalizationSettings.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace localization_test {

// Sets a locale variable for the test's lifetime (nullptr unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    void Set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class LocalizationTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dt::Prefs::Reset();
        Lexicor::LocalizationSettings::ResetForTests();
        std::string pattern = (std::filesystem::temp_directory_path() / "dt-loc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        BuiltInResources::SetFolder(root_ / "data");
    }
    void TearDown() override {
        EngineTest::TearDown();
        BuiltInResources::SetFolder({});
        Lexicor::LocalizationSettings::ResetForTests();
        dt::Prefs::Reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Writes `text` to `relative` under the test's folder (data/ is its data folder).
    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // English, Russian and German offered, English the default.
    void WriteSettings() {
        Write("data/Settings.json",
              R"({"defaultLanguage": "English", "LanguageStates": [
                   {"name": "English", "language": "English"},
                   {"name": "Russian", "language": "Russian", "icon": "Icons/ru"},
                   {"name": "Deutsch", "language": "German"}]})");
    }
    // A language file with one entry.
    void WriteTexts(const std::string& language, const std::string& id, const std::string& value) {
        Write("data/" + language + "/Data.xml",
              "<?xml version=\"1.0\"?>\n<data><text id=\"" + id + "\">" + value + "</text></data>");
    }

    const std::filesystem::path& root() const { return root_; }

    // The device language for every test unless it sets its own.
    ScopedEnv lcAll{"LC_ALL", "en_US.UTF-8"};
    ScopedEnv lcMessages{"LC_MESSAGES", nullptr};
    ScopedEnv lang{"LANG", nullptr};

private:
    std::filesystem::path root_;
};

}  // namespace localization_test
