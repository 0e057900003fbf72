/*
 * Turns resource names into paths under one data folder and reads their text. A lookup checks the
 * name with IsValidName, then joins it to Folder(). LoadText goes through Find and so refuses and
 * misses in the same way. The chosen folder is static state shared by all callers, without a lock.
 */
#include "localization/BuiltInResources.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/engine/Log.h"

namespace drivetown {

namespace {

std::filesystem::path& ChosenFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path FolderBesideProgram() {
    std::error_code error;
    // On Linux this link names the running executable, so the result does not depend on the
    // working directory; the fallback below does.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        dt::Log::Error("Cannot tell where the program is (" + error.message() +
                       "); reading game data from ./data");
        return "data";
    }
    return program.parent_path() / "data";
}

}  // namespace

const std::filesystem::path& BuiltInResources::Folder() {
    // Worked out once, at the first call, even when another folder is chosen.
    static const std::filesystem::path besideProgram = FolderBesideProgram();
    const std::filesystem::path& chosen = ChosenFolder();
    return chosen.empty() ? besideProgram : chosen;
}

void BuiltInResources::SetFolder(std::filesystem::path folder) {
    ChosenFolder() = std::move(folder);
}

bool BuiltInResources::IsValidName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Takes one part per round: "English/Data" gives "English", then "Data", then true. A leading,
    // trailing or doubled slash yields an empty part, so "/etc", "a/" and "a//b" are refused.
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::optional<std::filesystem::path> BuiltInResources::Find(std::string_view name,
                                                            std::string_view extension) {
    const std::string file = std::string(name) + std::string(extension);
    // Both are checked because the extension can change the verdict: "a" with "/../b" turns
    // invalid, while ".." with ".png" would pass as "...png".
    if (!IsValidName(name) || !IsValidName(file)) {
        dt::Log::Error("Refused to look up the resource '" + file +
                       "': not a plain name inside the data folder");
        return std::nullopt;
    }
    std::filesystem::path path = Folder() / file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

bool BuiltInResources::HasFolder(std::string_view name) {
    if (!IsValidName(name)) {
        dt::Log::Error("Refused to look up the folder '" + std::string(name) +
                       "': not a plain name inside the data folder");
        return false;
    }
    std::error_code error;
    return std::filesystem::is_directory(Folder() / std::string(name), error);
}

std::optional<std::string> BuiltInResources::LoadText(std::string_view name, std::string_view extension) {
    const std::optional<std::filesystem::path> path = Find(name, extension);
    if (!path) return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The check is on file, which fails when it could not be opened. An empty file sets the fail
    // bit on text only, so it gives an empty string, not none.
    if (!file) {
        dt::Log::Error("Cannot read the resource " + path->string());
        return std::nullopt;
    }
    return std::move(text).str();
}

}  // namespace drivetown
