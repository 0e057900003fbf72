#pragma once
// The navigation mesh on disk: one file per city layout beside the player's
// data ("navmesh-<layout hash>.cache"), holding the build settings, the
// off-mesh links and the tile layers, with a checksum over all of it.
//
// The reader trusts nothing in the file: it checks the file's size before
// reading it, every count and length against what is left and against the
// mesh's limits before making room for it, the checksum, and every layer's
// grid (navdetail::ValidLayer) before the tile cache sees it. Written in the
// machine's byte order; a file from another machine fails the checks and is
// built again.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nav/NavBuild.h"

namespace dt {

struct NavCacheContents {
    NavBuildSettings settings;
    std::vector<NavLink> links;
    NavTileSet tiles;
};

enum class NavCacheStatus {
    Missing,  // no file
    Loaded,
    Stale,    // a sound file of another layout or other settings
    Damaged,  // cut short, altered, or not a cache file
};

class NavCache {
public:
    static constexpr std::uint64_t kMaxFileBytes = 128ull << 20;
    static constexpr std::uint32_t kMaxLinks = 4096;

    static std::filesystem::path FileFor(const std::filesystem::path& folder, std::uint64_t layoutHash);

    // Writes through a temporary file and a rename, so a crash never leaves half
    // a file under the real name; removes the files of other layouts. False
    // (with a log line) when the folder cannot be written.
    static bool Write(const std::filesystem::path& file, std::uint64_t layoutHash,
                      const NavCacheContents& contents);

    // Loaded only for a sound file of `layoutHash` made with `settings`;
    // `problem` says what was wrong otherwise. `out` is filled only when Loaded.
    static NavCacheStatus Read(const std::filesystem::path& file, std::uint64_t layoutHash,
                               const NavBuildSettings& settings, NavCacheContents& out, std::string& problem);

    // The same on bytes in memory (the robustness tests feed it damaged copies).
    static NavCacheStatus Parse(const std::vector<std::uint8_t>& bytes, std::uint64_t layoutHash,
                                const NavBuildSettings& settings, NavCacheContents& out,
                                std::string& problem);
    static std::vector<std::uint8_t> Serialize(std::uint64_t layoutHash, const NavCacheContents& contents);
};

}  // namespace dt
