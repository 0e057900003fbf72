#pragma once
// BuiltInResources: the read-only files the game ships in data/ beside its
// program (the build copies the source data/ folder there). A resource is
// named by a relative path without its extension: the settings asset
// "Settings" is data/Settings.json, the English texts "English/Data" are
// data/English/Data.xml.
//
// Limits: main thread only. A name is a '/'-separated relative path whose
// parts are not empty, "." or ".."; any other name (absolute, with "..", a
// backslash or a NUL) is refused with an error in the log, so no name can
// reach a file outside the data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace drivetown {

class BuiltInResources {
public:
    // The data folder: data/ in the folder of the running program, unless
    // SetFolder chose another.
    static const std::filesystem::path& Folder();
    // Replaces the data folder (tests point it at a folder of their own); an
    // empty path goes back to the one beside the program.
    static void SetFolder(std::filesystem::path folder);

    // True for a name that may be looked up (see Limits).
    static bool IsValidName(std::string_view name);
    // The file of resource `name` with `extension` (".png") when it exists;
    // none when it does not (logs nothing) or the name is refused (logged).
    static std::optional<std::filesystem::path> Find(std::string_view name, std::string_view extension);
    // True when `name` is a folder inside the data folder ("German", a
    // language's folder); false when it is not (logs nothing) or the name is
    // refused (logged).
    static bool HasFolder(std::string_view name);
    // The whole text of resource `name` with `extension` (".xml"); none, with
    // a log line, when the name is refused or the file cannot be read. A
    // resource that is simply absent logs nothing: callers decide what that means.
    static std::optional<std::string> LoadText(std::string_view name, std::string_view extension);
};

}  // namespace drivetown
