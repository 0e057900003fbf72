// The shipped data folder, as the build copies it beside this test program.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "localization/BuiltInResources.h"
#include "localization/LocalizationSettings.h"
#include "localization/LocalizationXmlUtil.h"
#include "platform/engine/LogCapture.h"

using namespace drivetown;

namespace localization_test {
namespace {

using Lexicor::Document;
using Lexicor::Language;
using Lexicor::LocalizationSettings;
using Lexicor::LocalizationXmlUtil;

// The indices of the placeholders of a format text ("{0}", "{1:00}" -> {"0", "1"}).
std::set<std::string> Placeholders(const std::string& text) {
    // A set ignores order and repeats, so a translation may move a placeholder or use it twice.
    std::set<std::string> found;
    // The search goes on just after each brace, so in "{{0}" the first brace gives nothing and the
    // second still gives "0".
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        std::size_t end = open + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // At least one digit and a proper ending are required: "{}", "{a}" and an unfinished "{12"
        // give nothing. In "{1:00}" the digits end at index 2, on the colon, and "1" is taken.
        if (end > open + 1 && end < text.size() && (text[end] == '}' || text[end] == ':' || text[end] == ','))
            found.insert(text.substr(open + 1, end - open - 1));
    }
    return found;
}

class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears any folder chosen earlier, so that the shipped data is read.
        BuiltInResources::SetFolder({});
        // Without this, settings cached earlier would be returned instead of being loaded from the
        // folder.
        LocalizationSettings::ResetForTests();
    }
    void TearDown() override { LocalizationSettings::ResetForTests(); }
};

TEST_F(DataFilesTest, TheSettingsOfferEnglishRussianAndGerman) {
    dt::LogCapture log;
    const LocalizationSettings& settings = LocalizationSettings::GetSettings();
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    EXPECT_EQ(settings.defaultLanguage, Language::English);
    // Compared as vectors, so the order of the languages counts as well.
    EXPECT_EQ(settings.Languages(),
              (std::vector<Language>{Language::English, Language::Russian, Language::German}));
}

TEST_F(DataFilesTest, EveryLanguageHasEveryTextWithTheSamePlaceholders) {
    dt::LogCapture log;
    Document english = LocalizationXmlUtil::LoadFile("English/Data");
    ASSERT_TRUE(english);
    // GetValues returns the ids of the texts, which GetValue below turns into the texts
    // themselves.
    const std::vector<std::string> ids = LocalizationXmlUtil::GetValues(english.get());
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "an id given twice";

    for (Language language : LocalizationSettings::GetSettings().Languages()) {
        const std::string name = std::string(Lexicor::ToString(language)) + "/Data";
        Document doc = LocalizationXmlUtil::LoadFile(name);
        ASSERT_TRUE(doc) << name;
        const std::vector<std::string> own = LocalizationXmlUtil::GetValues(doc.get());
        // Equal sets mean that no id is missing and none is extra.
        EXPECT_EQ(std::set<std::string>(own.begin(), own.end()),
                  std::set<std::string>(ids.begin(), ids.end()))
            << name;
        // With the sets equal, a different count can only come from a repeated id.
        EXPECT_EQ(own.size(), ids.size()) << name << ": an id given twice";
        for (const std::string& id : ids) {
            // A missing text becomes an empty one, so it fails the next check instead of being
            // dereferenced.
            const std::string value = LocalizationXmlUtil::GetValue(doc.get(), id).value_or("");
            EXPECT_FALSE(value.empty()) << name << " " << id;
            // Dereferencing is fine here, since each id was read from the English document.
            EXPECT_EQ(Placeholders(value), Placeholders(*LocalizationXmlUtil::GetValue(english.get(), id)))
                << name << " " << id;
        }
    }
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace localization_test
