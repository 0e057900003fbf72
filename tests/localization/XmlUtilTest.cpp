/*
 * Checks the helpers that read, list and change the id-to-text entries of a localization document.
 * Most tests parse a short XML text into an owning Document and pass its raw pointer to the static
 * helpers, which accept null as a document without entries when reading. Problems show up as
 * captured log lines, so the tests compare their number and level as well as the values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/LocalizationXmlUtil.h"
#include "platform/engine/LogCapture.h"

using namespace drivetown;

namespace localization_test {
namespace {

using Lexicor::Document;
using Lexicor::LocalizationXmlUtil;
using Strings = std::vector<std::string>;

// The second argument is only a source name; no file is read.
Document Parse(const std::string& text) {
    return LocalizationXmlUtil::Parse(text, "test");
}

// Holds the awkward cases on purpose: the id "a" twice, an id with a capital letter, a value with
// markup, CDATA and an entity, and a note element whose id must not be found as a text.
const char* const kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<data>
  <text id="a">first a</text>
  <text id="b">bee</text>
  <text id="a">second a</text>
  <text id="Case">upper</text>
  <text id="rich">Hello <b>bold</b> <![CDATA[<raw>]]> &amp; more</text>
  <note lang="x" id="n">not a text</note>
</data>)";

TEST(XmlUtilTest, LooksUpIdsExactlyAndTakesTheFirstOfAnId) {
    Document doc = Parse(kTexts);
    ASSERT_TRUE(doc);
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "a"), "first a");
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "b"), "bee");
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "Case"), "upper");
    EXPECT_FALSE(LocalizationXmlUtil::GetValue(doc.get(), "case").has_value());
    EXPECT_FALSE(LocalizationXmlUtil::GetValue(doc.get(), "n").has_value())
        << "only text elements hold values";
    EXPECT_FALSE(LocalizationXmlUtil::GetValue(nullptr, "a").has_value());
    EXPECT_TRUE(LocalizationXmlUtil::ContainsValue(doc.get(), "b"));
    EXPECT_FALSE(LocalizationXmlUtil::ContainsValue(doc.get(), "c"));
}

TEST(XmlUtilTest, TheValueIsAllTheTextOfTheElement) {
    Document doc = Parse(kTexts);
    // The text inside <b> counts but its tags do not, CDATA is taken literally, and &amp; has been
    // decoded.
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "rich"), "Hello bold <raw> & more");
}

TEST(XmlUtilTest, ADeeplyNestedTextGivesWhatWasReadBeforeTheLimitAndOneWarning) {
    // A value nested 50,000 tags deep must not exhaust the stack.
    constexpr int kDepth = 50000;
    std::string text = "<data><text id=\"deep\">start <i>in ";
    for (int i = 0; i < kDepth; ++i) text += "<b>";
    text += "bottom";
    for (int i = 0; i < kDepth; ++i) text += "</b>";
    text += " out</i> end</text><text id=\"next\">fine</text></data>";
    Document doc = Parse(text);
    ASSERT_TRUE(doc);
    // Created after the parse, so the single line counted below comes from GetValue.
    dt::LogCapture log;
    // Text is gathered in document order until the depth limit, then reading stops for good:
    // "bottom" is lost, and so are " out" and " end", although these lie at shallow levels.
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "deep"), "start in ");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Warning);
    EXPECT_NE(log.Lines()[0].text.find("deep"), std::string::npos) << "names the id";
    // The limit ends one value, not the document: the next entry reads normally.
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "next"), "fine");
}

TEST(XmlUtilTest, AnIdCannotSelectAnotherEntry) {
    Document doc = Parse(kTexts);
    // Pasted into an XPath query, the quoted ones would end the string and match "b" or
    // everything. The last is six characters with a NUL in the middle; cut at the NUL it would
    // become the existing id "b".
    const std::string attempts[] = {
        "x' or @id='b", "x\" or @id=\"b", "b' or '1'='1", "*", "'", std::string("b\0tail", 6),
    };
    for (const std::string& id : attempts)
        EXPECT_FALSE(LocalizationXmlUtil::GetValue(doc.get(), id).has_value()) << id;
}

TEST(XmlUtilTest, MalformedTextsGiveNoDocumentAndOneError) {
    // The last text is well-formed XML, but its root is not <data>, so it is refused like the
    // broken ones.
    const char* const texts[] = {
        "",
        "<data><text id=\"a\">unclosed</data>",
        "not xml at all",
        "<?xml version=\"1.0\"?><strings><text id=\"a\">x</text></strings>",
    };
    for (const char* text : texts) {
        dt::LogCapture log;
        EXPECT_FALSE(Parse(text)) << text;
        ASSERT_EQ(log.Lines().size(), 1u) << text;
        EXPECT_EQ(log.Lines()[0].level, dt::LogLevel::Error);
    }
}

TEST(XmlUtilTest, EmptyDataSetHasNoKeys) {
    // An empty document is still a document: it is not null, and it lists no keys.
    Document doc = LocalizationXmlUtil::EmptyXml();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(LocalizationXmlUtil::GetKeys(doc.get()).empty());
    EXPECT_NE(LocalizationXmlUtil::EmptyXmlRaw.find("<?xml"), std::string::npos);
}

TEST(XmlUtilTest, WritingReusesTheElementOfAnIdOrAppendsOne) {
    Document doc = Parse(R"(<data><text id="a" extra="1">old<b>x</b></text><text id="b">bee</text></data>)");
    // The characters & and < are stored as text, so the value comes back unchanged and no <fresh>
    // element appears.
    LocalizationXmlUtil::WriteValue(doc.get(), "a", "new & <fresh>");
    LocalizationXmlUtil::WriteValue(doc.get(), "c", "sea");
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "a"), "new & <fresh>");
    EXPECT_EQ(LocalizationXmlUtil::GetValue(doc.get(), "c"), "sea");
    // "a" keeps its place at the front because its element is reused; the unknown id "c" goes to
    // the end.
    EXPECT_EQ(LocalizationXmlUtil::GetKeys(doc.get()), (Strings{"a", "b", "c"}));
    // Reuse does not keep everything: the old children and the extra attribute are gone.
    EXPECT_FALSE(doc->child("data").child("text").attribute("extra"));

    EXPECT_TRUE(LocalizationXmlUtil::DeleteValue(doc.get(), "a"));
    // The second delete finds nothing and says so.
    EXPECT_FALSE(LocalizationXmlUtil::DeleteValue(doc.get(), "a"));
    EXPECT_EQ(LocalizationXmlUtil::GetKeys(doc.get()), (Strings{"b", "c"}));
}

TEST(XmlUtilTest, KeysAndValuesListings) {
    Document one = Parse(R"(<data><text lang="en" id="a">1</text><text id="b">2</text><x/></data>)");
    Document two = Parse(R"(<data><text id="c">3</text><text id="b">4</text></data>)");
    // Keys are the first attribute of every child element, values the id attributes.
    EXPECT_EQ(LocalizationXmlUtil::GetKeys(one.get()), (Strings{"en", "b", ""}));
    EXPECT_EQ(LocalizationXmlUtil::GetValues(one.get()), (Strings{"a", "b"}));
    // Documents are merged in the order given and a repeated key stays where it first appeared: c
    // and b from `two`, then en and the empty key from `one`, whose own b is dropped. The null
    // document is skipped.
    EXPECT_EQ(LocalizationXmlUtil::GetKeys({two.get(), one.get(), nullptr}), (Strings{"c", "b", "en", ""}));
    EXPECT_TRUE(LocalizationXmlUtil::GetKeys(nullptr).empty());
}

}  // namespace
}  // namespace localization_test
