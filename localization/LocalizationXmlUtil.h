#pragma once
// LocalizationXmlUtil: the language files' XML format. A document's element
// is `data`; each entry is a `text` element with an `id` attribute and the
// value as its text content:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <data>
//     <text id="demo_title">Drivetown</text>
//   </data>
//
// Ids are compared exactly (case-sensitive) by walking the elements, never by
// building a query text from them, so an id such as "x' or @id='y" is just an
// id that matches nothing. The first element of an id wins.
//
// Limits: main thread only; documents are held by the caller (Document).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace drivetown {

namespace Lexicor {

using Document = std::unique_ptr<pugi::xml_document>;

class LocalizationXmlUtil {
public:
    // An empty data set as text, and as a fresh document.
    static const std::string EmptyXmlRaw;
    static Document EmptyXml();

    // Parses the text resource `name` ("English/Data"). None, with one error
    // line giving the reason, when it is missing, cannot be parsed or has no
    // `data` element.
    static Document LoadFile(std::string_view name);
    // Parses XML text; none, with an error naming `origin`, when it is not a
    // well-formed document with a `data` element.
    static Document Parse(std::string_view text, std::string_view origin);

    // The text content of the first `text` element of `id` (all its text,
    // nested elements included); none when there is none or no document. Markup
    // nested more than 32 elements deep is not followed: the value is the text
    // before the too-deep element, with one warning.
    static std::optional<std::string> GetValue(const pugi::xml_document* doc, std::string_view id);
    static bool ContainsValue(const pugi::xml_document* doc, std::string_view id);
    // Reuses the element of `id` (clearing its attributes and content) or
    // appends a new one to the first `data` element. Does nothing without a
    // document or a `data` element.
    static void WriteValue(pugi::xml_document* doc, std::string_view id, std::string_view value);
    // Removes the first element of `id`; true when there was one.
    static bool DeleteValue(pugi::xml_document* doc, std::string_view id);
    // The first attribute's value of every child element of the first `data`
    // element, in order (empty for no document).
    static std::vector<std::string> GetKeys(const pugi::xml_document* doc);
    // The keys of several documents, without repeats, in first-seen order.
    static std::vector<std::string> GetKeys(const std::vector<const pugi::xml_document*>& docs);
    // The `id` attribute values of the child elements that have one.
    static std::vector<std::string> GetValues(const pugi::xml_document* doc);
};

}  // namespace Lexicor

}  // namespace drivetown
