#pragma once
// The network car templates of the game's car catalogue (data/cars.json):
// every car's "templateName", in catalogue order, without repeats. The room
// server allows exactly these when no --allow-template is given, so a
// standalone server accepts the cars the game creates.
//
// Limits: a file larger than 4 MiB, one that is not a JSON object with a
// "cars" list, or one that names no template is refused with the reason;
// entries that are not objects or whose name is not a non-empty string of at
// most 256 bytes are skipped.
#include <filesystem>
#include <string>
#include <vector>

namespace dt::server {

struct CatalogueTemplates {
    bool ok = false;
    std::vector<std::string> templates;
    std::string error;  // why not, when !ok
};

CatalogueTemplates ReadCatalogueTemplates(const std::filesystem::path& file);
CatalogueTemplates ParseCatalogueTemplates(const std::string& text);
// data/cars.json beside the running program.
std::filesystem::path DefaultCataloguePath();

}  // namespace dt::server
