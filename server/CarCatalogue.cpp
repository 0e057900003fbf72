/*
 * Turns the car catalogue into the list of network template names a room server can allow.
 * ReadCatalogueTemplates checks the size, loads the file and hands its text to
 * ParseCatalogueTemplates; a failure in either comes back as a result with ok false and a reason.
 */
#include "server/CarCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace dt::server {
namespace {

// 4 x 1,048,576 = 4,194,304 bytes; a file of exactly this size still passes.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;
constexpr std::size_t kMaxNameBytes = 256;

CatalogueTemplates Fail(std::string why) {
    CatalogueTemplates result;
    result.error = std::move(why);
    return result;
}

}  // namespace

CatalogueTemplates ParseCatalogueTemplates(const std::string& text) {
    // The false turns parse exceptions off: malformed text yields a discarded value, tested next.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Fail("not a JSON object");
    const auto cars = doc.find("cars");
    if (cars == doc.end() || !cars->is_array()) return Fail("no \"cars\" list");
    CatalogueTemplates result;
    for (const nlohmann::json& car : *cars) {
        if (!car.is_object()) continue;
        const auto name = car.find("templateName");
        if (name == car.end() || !name->is_string()) continue;
        const std::string& value = name->get_ref<const std::string&>();
        if (value.empty() || value.size() > kMaxNameBytes) continue;
        // Searching the list keeps catalogue order: "a", "b", "a" gives "a", "b".
        if (std::find(result.templates.begin(), result.templates.end(), value) == result.templates.end())
            result.templates.push_back(value);
    }
    if (result.templates.empty()) return Fail("no car names a network template");
    result.ok = true;
    return result;
}

CatalogueTemplates ReadCatalogueTemplates(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return Fail("cannot read " + file.string() + ": " + error.message());
    if (size > kMaxFileBytes) return Fail(file.string() + " is larger than 4 MiB");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot open " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    CatalogueTemplates result = ParseCatalogueTemplates(text.str());
    // The parser knows no file name, so the path is added here.
    if (!result.ok) result.error = file.string() + ": " + result.error;
    return result;
}

std::filesystem::path DefaultCataloguePath() {
    std::error_code error;
    // Linux's link to the running program; if it cannot be read, the working directory is used.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : program.parent_path();
    return folder / "data" / "cars.json";
}

}  // namespace dt::server
