#include "localization/LocalizationXmlUtil.h"

#include <unordered_set>

#include "localization/BuiltInResources.h"
#include "platform/engine/Log.h"

namespace drivetown {

namespace Lexicor {
namespace {

// XML attribute values cannot hold a NUL, and pugixml compares C strings: an
// id with a NUL must not match the id it starts with.
bool IsMatchable(std::string_view id) {
    return id.find('\0') == std::string_view::npos;
}

pugi::xml_node FindText(const pugi::xml_document* doc, std::string_view id) {
    if (!doc || !IsMatchable(id)) return {};
    for (pugi::xml_node text : doc->child("data").children("text"))
        if (std::string_view(text.attribute("id").value()) == id) return text;
    return {};
}

// Deeper than any real text's markup; bounds the recursion below, so a file
// nesting tens of thousands of tags cannot exhaust the stack.
constexpr int kMaxTextDepth = 32;

// Appends the text inside `node`, in document order. False, with `out`
// holding what was read before it, when an element nests deeper than
// kMaxTextDepth; nothing after that point is read.
bool AppendInnerText(pugi::xml_node node, std::string& out, int depth) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            if (depth >= kMaxTextDepth || !AppendInnerText(child, out, depth + 1)) return false;
        }
    }
    return true;
}

// An id quoted in a log line: printable and short.
std::string Quoted(std::string_view id) {
    constexpr std::size_t kMax = 80;
    std::string shown;
    for (char c : id.substr(0, kMax)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (id.size() > kMax) shown += "...";
    return shown;
}

}  // namespace

const std::string LocalizationXmlUtil::EmptyXmlRaw = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data />\n";

Document LocalizationXmlUtil::EmptyXml() {
    return Parse(EmptyXmlRaw, "the empty data set");
}

Document LocalizationXmlUtil::LoadFile(std::string_view name) {
    std::optional<std::string> text = BuiltInResources::LoadText(name, ".xml");
    if (!text) {
        dt::Log::Error("Localization data " + std::string(name) + " is missing");
        return nullptr;
    }
    Document doc = Parse(*text, name);
    // The text is released here; only the parsed document is kept.
    return doc;
}

Document LocalizationXmlUtil::Parse(std::string_view text, std::string_view origin) {
    auto doc = std::make_unique<pugi::xml_document>();
    // Whitespace between nested parts of a value is part of the value.
    const pugi::xml_parse_result result =
        doc->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result) {
        dt::Log::Error("Localization data " + std::string(origin) + " is not well-formed XML: " +
                       result.description() + " at offset " + std::to_string(result.offset));
        return nullptr;
    }
    if (!doc->child("data")) {
        dt::Log::Error("Localization data " + std::string(origin) + " has no data element");
        return nullptr;
    }
    return doc;
}

std::optional<std::string> LocalizationXmlUtil::GetValue(const pugi::xml_document* doc, std::string_view id) {
    const pugi::xml_node text = FindText(doc, id);
    if (!text) return std::nullopt;
    std::string value;
    if (!AppendInnerText(text, value, 0))
        dt::Log::Warning("Localization text '" + Quoted(id) + "' nests more than " +
                         std::to_string(kMaxTextDepth) + " tags; using the text before that");
    return value;
}

bool LocalizationXmlUtil::ContainsValue(const pugi::xml_document* doc, std::string_view id) {
    return static_cast<bool>(FindText(doc, id));
}

void LocalizationXmlUtil::WriteValue(pugi::xml_document* doc, std::string_view id, std::string_view value) {
    if (!doc || !IsMatchable(id)) return;
    pugi::xml_node data = doc->child("data");
    if (!data) return;
    pugi::xml_node text = FindText(doc, id);
    if (text) {
        text.remove_attributes();
        text.remove_children();
    } else {
        text = data.append_child("text");
    }
    text.append_attribute("id").set_value(std::string(id).c_str());
    text.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
}

bool LocalizationXmlUtil::DeleteValue(pugi::xml_document* doc, std::string_view id) {
    const pugi::xml_node text = FindText(doc, id);
    return text && text.parent().remove_child(text);
}

std::vector<std::string> LocalizationXmlUtil::GetKeys(const pugi::xml_document* doc) {
    std::vector<std::string> keys;
    if (!doc) return keys;
    for (pugi::xml_node child : doc->child("data").children())
        if (child.type() == pugi::node_element) keys.emplace_back(child.first_attribute().value());
    return keys;
}

std::vector<std::string> LocalizationXmlUtil::GetKeys(const std::vector<const pugi::xml_document*>& docs) {
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (const pugi::xml_document* doc : docs)
        for (std::string& key : GetKeys(doc))
            if (seen.insert(key).second) keys.push_back(std::move(key));
    return keys;
}

std::vector<std::string> LocalizationXmlUtil::GetValues(const pugi::xml_document* doc) {
    std::vector<std::string> ids;
    if (!doc) return ids;
    for (pugi::xml_node child : doc->child("data").children())
        if (pugi::xml_attribute id = child.attribute("id")) ids.emplace_back(id.value());
    return ids;
}

}  // namespace Lexicor

}  // namespace drivetown
