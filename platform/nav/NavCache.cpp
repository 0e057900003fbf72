/*
 * Turns a built navigation mesh into one checksummed file and back. Serialize lays out the body
 * first (settings, bounds, grid size, counts, links, layers), then puts a preamble with the body's
 * checksum in front, and Write stores the result. Read loads a file and hands it to Parse, which
 * walks the same fields in the same order and names the first check that fails. The order of the
 * Put and Get calls is the format itself, so both sides must change together, along with kVersion.
 */
#include "platform/nav/NavCache.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/nav/NavTileCodec.h"

namespace dt {

namespace {

constexpr char kMagic[8] = {'D', 'T', 'N', 'A', 'V', 'M', 'S', 'H'};
// Parse reports any other number as Stale, so raising it when the body's layout changes turns old
// files away before their fields are misread.
constexpr std::uint32_t kVersion = 1;
// magic, version, hash, checksum: what the checksum does not cover.
constexpr std::size_t kPreambleBytes = 8 + 4 + 8 + 8;

// 64-bit FNV-1a: xor a byte in, then multiply, letting the product wrap modulo 2^64. No bytes at
// all give the start value.
std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

class CacheWriter {
public:
    std::vector<std::uint8_t> bytes;
    // Appends the object's bytes as they lie in memory, so T must be trivially copyable and
    // sizeof(T) is its width in the file. Callers cast first for that reason: int goes in as
    // int32_t, sizes as uint32_t, bool as one byte.
    template <class T>
    void Put(const T& value) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void PutVec(const Vec3& v) {
        Put(v.x);
        Put(v.y);
        Put(v.z);
    }
};

// Reads fixed-size values; once short of bytes every read fails and `ok` stays false.
class CacheReader {
public:
    CacheReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Copies with memcpy because a field can start at any offset, such as after a link's two
    // single bytes. A failed read leaves `value` as it was.
    template <class T>
    bool Get(T& value) {
        if (!ok || size_ - pos_ < sizeof(T)) return ok = false;
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool GetVec(Vec3& v) { return Get(v.x) && Get(v.y) && Get(v.z); }
    std::size_t left() const { return size_ - pos_; }
    const std::uint8_t* here() const { return data_ + pos_; }
    // Checks nothing itself: n must not exceed left(), or the subtraction in Get and left() wraps
    // around.
    void Skip(std::size_t n) { pos_ += n; }
    bool ok = true;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Writes 7 floats and 3 ints, 40 bytes, in the order GetSettings reads them. maxAgentRadius goes
// with the floats, ahead of the ints, unlike its place in the struct.
void PutSettings(CacheWriter& w, const NavBuildSettings& s) {
    for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentClimb, s.maxSlopeDegrees,
                    s.maxAgentRadius})
        w.Put(f);
    for (std::int32_t i : {s.tileSize, s.maxObstacles, s.maxAgents}) w.Put(i);
}

bool GetSettings(CacheReader& r, NavBuildSettings& s) {
    std::int32_t tileSize = 0, maxObstacles = 0, maxAgents = 0;
    // The chain stops at the first failed read and `ok` then stays false, so Parse can ignore this
    // function's result and test once after the whole header.
    r.Get(s.cellSize) && r.Get(s.cellHeight) && r.Get(s.agentHeight) && r.Get(s.agentRadius) &&
        r.Get(s.agentClimb) && r.Get(s.maxSlopeDegrees) && r.Get(s.maxAgentRadius) && r.Get(tileSize) &&
        r.Get(maxObstacles) && r.Get(maxAgents);
    s.tileSize = tileSize;
    s.maxObstacles = maxObstacles;
    s.maxAgents = maxAgents;
    return r.ok;
}

}  // namespace

std::filesystem::path NavCache::FileFor(const std::filesystem::path& folder, std::uint64_t layoutHash) {
    char name[40];
    // Padded to 16 hex digits: 0x2a gives navmesh-000000000000002a.cache, 30 characters, which
    // fits the buffer. Write picks the files to remove by the same prefix and ending.
    std::snprintf(name, sizeof(name), "navmesh-%016llx.cache", static_cast<unsigned long long>(layoutHash));
    return folder / name;
}

std::vector<std::uint8_t> NavCache::Serialize(std::uint64_t layoutHash, const NavCacheContents& c) {
    CacheWriter body;
    PutSettings(body, c.settings);
    body.PutVec(c.tiles.boundsMin);
    body.PutVec(c.tiles.boundsMax);
    body.Put(static_cast<std::int32_t>(c.tiles.tilesX));
    body.Put(static_cast<std::int32_t>(c.tiles.tilesZ));
    // Both counts come before the data they count, so Parse can hold them against the remaining
    // bytes before it resizes anything.
    body.Put(static_cast<std::uint32_t>(c.links.size()));
    body.Put(static_cast<std::uint32_t>(c.tiles.layers.size()));
    for (const NavLink& link : c.links) {
        body.PutVec(link.start);
        body.PutVec(link.end);
        body.Put(link.radius);
        body.Put(static_cast<std::uint8_t>(link.bidirectional));
        body.Put(static_cast<std::uint8_t>(link.area));
    }
    for (const std::vector<std::uint8_t>& layer : c.tiles.layers) {
        body.Put(static_cast<std::uint32_t>(layer.size()));
        body.bytes.insert(body.bytes.end(), layer.begin(), layer.end());
    }
    // Put together second because the preamble holds the checksum of the finished body.
    CacheWriter file;
    file.bytes.insert(file.bytes.end(), kMagic, kMagic + sizeof(kMagic));
    file.Put(kVersion);
    file.Put(layoutHash);
    file.Put(Fnv1a(body.bytes.data(), body.bytes.size()));
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return std::move(file.bytes);
}

NavCacheStatus NavCache::Parse(const std::vector<std::uint8_t>& bytes, std::uint64_t layoutHash,
                               const NavBuildSettings& settings, NavCacheContents& out,
                               std::string& problem) {
    CacheReader r(bytes.data(), bytes.size());
    char magic[8] = {};
    std::uint32_t version = 0;
    std::uint64_t hash = 0, checksum = 0;
    for (char& c : magic) r.Get(c);
    r.Get(version);
    r.Get(hash);
    r.Get(checksum);
    if (!r.ok || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        problem = "not a navigation cache file";
        return NavCacheStatus::Damaged;
    }
    // Tested before the checksum, since another version may lay out or sum its body differently
    // and is Stale rather than Damaged.
    if (version != kVersion) {
        problem = "written by another version (" + std::to_string(version) + ")";
        return NavCacheStatus::Stale;
    }
    // The reads above succeeded, so there are at least 28 bytes and the subtraction cannot wrap.
    if (Fnv1a(bytes.data() + kPreambleBytes, bytes.size() - kPreambleBytes) != checksum) {
        problem = "its checksum does not match";
        return NavCacheStatus::Damaged;
    }
    if (hash != layoutHash) {
        problem = "made for another layout";
        return NavCacheStatus::Stale;
    }
    NavCacheContents c;
    std::int32_t tilesX = 0, tilesZ = 0;
    std::uint32_t linkCount = 0, layerCount = 0;
    GetSettings(r, c.settings);
    r.GetVec(c.tiles.boundsMin);
    r.GetVec(c.tiles.boundsMax);
    r.Get(tilesX);
    r.Get(tilesZ);
    r.Get(linkCount);
    r.Get(layerCount);
    if (!r.ok) {
        problem = "cut short in its header";
        return NavCacheStatus::Damaged;
    }
    if (!c.settings.Valid()) {
        problem = "build settings out of range";
        return NavCacheStatus::Damaged;
    }
    // Exact float comparison works here because the values were stored bit for bit. From here on
    // `settings` has also passed Valid().
    if (!(c.settings == settings)) {
        problem = "made with other build settings";
        return NavCacheStatus::Stale;
    }
    // One infinite or NaN term makes the whole sum non-finite, so a single test covers all the
    // coordinates; boundsMax is covered through the span. A flat box, with a span of 0, passes.
    const Vec3 span = c.tiles.boundsMax - c.tiles.boundsMin;
    if (!std::isfinite(span.x + span.y + span.z + c.tiles.boundsMin.x + c.tiles.boundsMin.y +
                       c.tiles.boundsMin.z) ||
        span.x < 0.0f || span.y < 0.0f || span.z < 0.0f) {
        problem = "bounds that are not a box";
        return NavCacheStatus::Damaged;
    }
    if (tilesX < 1 || tilesZ < 1 || tilesX > navdetail::kMaxTilesPerSide ||
        tilesZ > navdetail::kMaxTilesPerSide) {
        problem = "a tile grid out of range";
        return NavCacheStatus::Damaged;
    }
    c.tiles.tilesX = tilesX;
    c.tiles.tilesZ = tilesZ;
    // Start, end and radius are 7 floats, plus a byte each for direction and area: 30 bytes,
    // matching what Serialize writes per link.
    constexpr std::size_t kLinkBytes = 7 * sizeof(float) + 2;
    const std::size_t layerBytes = static_cast<std::size_t>(navdetail::kLayerHeaderBytes) +
                                   3 * static_cast<std::size_t>(settings.tileSize) * settings.tileSize;
    // Widened before multiplying. A 4 by 3 grid allows 4 * 3 * 8 = 96 layers.
    const std::uint64_t maxLayers =
        static_cast<std::uint64_t>(tilesX) * tilesZ * navdetail::kMaxLayersPerTile;
    if (linkCount > kMaxLinks || linkCount * kLinkBytes > r.left()) {
        problem = "more links than the file holds";
        return NavCacheStatus::Damaged;
    }
    // The 4 is the length stored before each layer. The link check above has passed, so the
    // subtraction on the right cannot wrap.
    if (layerCount > maxLayers || layerCount * (layerBytes + 4) > r.left() - linkCount * kLinkBytes) {
        problem = "more tile layers than the file holds";
        return NavCacheStatus::Damaged;
    }
    c.links.resize(linkCount);
    // These reads need no check of their own, as the bytes for all links were counted above.
    for (NavLink& link : c.links) {
        std::uint8_t bidirectional = 0, area = 0;
        r.GetVec(link.start);
        r.GetVec(link.end);
        r.Get(link.radius);
        r.Get(bidirectional);
        r.Get(area);
        const float sum = link.start.x + link.start.y + link.start.z + link.end.x + link.end.y + link.end.z;
        // The radius needs its own finite test because NaN would slip through both comparisons.
        // The area is checked as a raw number before it is cast to NavArea.
        if (!std::isfinite(sum) || !std::isfinite(link.radius) || link.radius <= 0.0f ||
            link.radius > 100.0f || bidirectional > 1 || !IsNavArea(area)) {
            problem = "a link out of range";
            return NavCacheStatus::Damaged;
        }
        link.bidirectional = bidirectional == 1;
        link.area = static_cast<NavArea>(area);
    }
    c.tiles.layers.resize(layerCount);
    for (std::vector<std::uint8_t>& layer : c.tiles.layers) {
        std::uint32_t size = 0;
        // Layers have one fixed size for a given tileSize: at 64 cells that is the header plus 3 *
        // 4096 = 12288 bytes.
        if (!r.Get(size) || size != layerBytes || size > r.left()) {
            problem = "a tile layer of the wrong size";
            return NavCacheStatus::Damaged;
        }
        layer.assign(r.here(), r.here() + size);
        r.Skip(size);
        // Needs the grid size already in c.tiles, as the layer's tile position is checked against
        // it.
        if (!navdetail::ValidLayer(layer, c.settings, c.tiles)) {
            problem = "a tile layer that does not fit its grid";
            return NavCacheStatus::Damaged;
        }
    }
    if (r.left() != 0) {
        problem = "bytes after its end";
        return NavCacheStatus::Damaged;
    }
    // The only write to `out`, so a failure at any earlier step leaves the caller's contents
    // untouched.
    out = std::move(c);
    return NavCacheStatus::Loaded;
}

bool NavCache::Write(const std::filesystem::path& file, std::uint64_t layoutHash,
                     const NavCacheContents& contents) {
    // An error from creating the folder is not looked at here; the stream below then fails to open
    // and reports it.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::vector<std::uint8_t> bytes = Serialize(layoutHash, contents);
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        // The enclosing block closes the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream stream(temp, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!stream) {
            Log::Warning("Navigation cache not written to " + Log::Quote(file.string()) +
                         "; the next start builds the mesh again");
            stream.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces an older file of that name.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::Warning("Navigation cache not written to " + Log::Quote(file.string()) + ": " +
                     Log::Clip(ec.message()));
        std::filesystem::remove(temp, ec);
        return false;
    }
    // Files of other layouts would only grow the folder.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // A leftover temporary file ends in ".tmp" and does not match.
        if (entry.path() != file && name.starts_with("navmesh-") && name.ends_with(".cache"))
            std::filesystem::remove(entry.path(), ec);
    }
    // Failing to remove an old file does not change the result, since the new one is already in
    // place.
    return true;
}

NavCacheStatus NavCache::Read(const std::filesystem::path& file, std::uint64_t layoutHash,
                              const NavBuildSettings& settings, NavCacheContents& out, std::string& problem) {
    std::error_code ec;
    // A folder or other non-file under this name also counts as Missing, and `problem` is not set.
    if (!std::filesystem::is_regular_file(file, ec)) return NavCacheStatus::Missing;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > kMaxFileBytes) {
        problem = ec ? "its size cannot be read" : "larger than a cache file can be";
        return NavCacheStatus::Damaged;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream stream(file, std::ios::binary);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream || stream.gcount() != static_cast<std::streamsize>(bytes.size())) {
        problem = "it cannot be read";
        return NavCacheStatus::Damaged;
    }
    return Parse(bytes, layoutHash, settings, out, problem);
}

}  // namespace dt
