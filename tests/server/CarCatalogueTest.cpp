// The network car templates the server reads from a car catalogue.
#include "server/CarCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dt::server::ParseCatalogueTemplates;

// Eight list entries go in and two names come out. The number 7, the missing name, the bare
// string, the empty name and the 257-character name are passed over without failing the read, and
// the second "Hatchback Online" is dropped as a repeat. The comparison is of whole vectors, so
// order counts too.
TEST(CarCatalogueTest, TakesEveryUsableTemplateNameOnceInOrder) {
    const std::string longName(257, 'x');
    const auto read = ParseCatalogueTemplates(R"({"cars": [
        {"id": "a", "templateName": "Hatchback Online"},
        {"id": "b", "templateName": 7},
        {"id": "c"},
        "not a car",
        {"id": "d", "templateName": ""},
        {"id": "e", "templateName": ")" + longName +
                                              R"("},
        {"id": "f", "templateName": "Sedan Online"},
        {"id": "g", "templateName": "Hatchback Online"}]})");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.templates, (std::vector<std::string>{"Hatchback Online", "Sedan Online"}));
}

TEST(CarCatalogueTest, RefusesCataloguesWithoutTemplates) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Error texts are compared whole, so rewording one in the parser breaks this table. An object
    // under "cars" counts as no list at all.
    for (const Case& c : {Case{"", "not a JSON object"}, Case{"[1, 2]", "not a JSON object"},
                          Case{R"({"cars": {}})", "no \"cars\" list"},
                          Case{R"({"cars": [{"id": "a"}]})", "no car names a network template"}}) {
        const auto read = ParseCatalogueTemplates(c.text);
        EXPECT_FALSE(read.ok) << c.text;
        EXPECT_TRUE(read.templates.empty()) << c.text;
        EXPECT_EQ(read.error, c.why) << c.text;
    }
    // An unreadable file is reported in the result as well, with its path in the message.
    const auto missing = dt::server::ReadCatalogueTemplates("/nonexistent/cars.json");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("/nonexistent/cars.json"), std::string::npos);
}

}  // namespace
