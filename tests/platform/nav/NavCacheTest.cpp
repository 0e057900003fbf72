// The mesh's cache file: read on the second start, built again for another
// layout, and never trusted: damaged files are rebuilt with one log line.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/LogCapture.h"
#include "platform/nav/NavCache.h"
#include "tests/platform/nav/NavFixture.h"

namespace dt::test {
namespace {

// Any number will do: the tests need one value that stays the same from load to load, and kLayout
// + 1 as another layout.
constexpr std::uint64_t kLayout = 0x5eed0001;

// The file's layout, for forging damaged copies with a good checksum: a
// preamble (magic 8, version 4, layout hash 8, checksum 8), then the settings
// (7 floats, 3 ints), bounds (6 floats), tile grid (2 ints), link and layer
// counts, the links (30 bytes each) and the layers (size, then the layer: a
// 56-byte header with its tile x at byte 8, its
// grid's x minimum at 20 and width at 48, then heights, areas and
// connections, a grid each).
constexpr std::size_t kChecksumAt = 20;
// 8 + 4 + 8 + 8 bytes of preamble. The checksum covers the body from here on and not the preamble.
constexpr std::size_t kBodyAt = 28;
constexpr std::size_t kSettingsAt = kBodyAt;
// Seven floats and three ints of four bytes each make the 40 bytes of settings.
constexpr std::size_t kBoundsAt = kSettingsAt + 40;
constexpr std::size_t kTilesXAt = kBoundsAt + 24;
constexpr std::size_t kLinkCountAt = kTilesXAt + 8;
constexpr std::size_t kLayerCountAt = kLinkCountAt + 4;
// Adds up to 108, which puts the first layer at 138 behind one link of 30 bytes. A change to the
// file's format has to be followed in these offsets, or the damage lands in the wrong field.
constexpr std::size_t kLinksAt = kLayerCountAt + 4;
constexpr std::size_t kFirstLayerAt = kLinksAt + 30;  // the fixture has one link
constexpr std::size_t kLayerHeader = 56;

using Bytes = std::vector<std::uint8_t>;

// Works out the 64-bit FNV-1a hash of the body and writes it into the preamble. It has to match
// the cache's own checksum; otherwise each forged file would be refused there and the checks
// behind it would never run. The buffer must hold at least the 28 bytes of the preamble.
void Reseal(Bytes& b) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = kBodyAt; i < b.size(); ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    std::memcpy(b.data() + kChecksumAt, &h, sizeof(h));
}

// Copies bytes because fields may lie at odd places: the first layer's size is at 138, no multiple
// of four. There is no bounds check, so the caller answers for the offset.
template <class T>
void Poke(Bytes& b, std::size_t at, T value) {
    std::memcpy(b.data() + at, &value, sizeof(T));
}

class NavCacheTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        // The process id keeps test runs going on at the same time apart, the test's name keeps
        // the tests of one run apart.
        folder = std::filesystem::temp_directory_path() /
                 ("dt-navcache-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        NavTest::TearDown();
    }
    static NavBuildInput Fixture() {
        NavBuildInput in = WalledSquare();
        // Exactly one link, as kFirstLayerAt counts on it. It crosses from z = -1 to z = 1 at x =
        // -3 and is marked as stairs, so a path takes it only if its area mask allows stairs.
        in.links.push_back({Vec3(-3, 0, -1), Vec3(-3, 0, 1), 0.5f, true, NavArea::Stairs});
        return in;
    }
    Navigation::Source Load(std::uint64_t layout = kLayout, const NavBuildSettings& s = Small()) {
        return Navigation::Instance().Load(Fixture(), s, folder, layout);
    }
    std::filesystem::path File(std::uint64_t layout = kLayout) const {
        return NavCache::FileFor(folder, layout);
    }
    Bytes ReadFile() const {
        std::ifstream in(File(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file; the stream closes on return, so the next load sees all the bytes.
    void WriteFile(const Bytes& b) const {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::filesystem::path folder;
};

TEST_F(NavCacheTest, SecondLoadReadsTheFileAndFindsTheSamePaths) {
    ASSERT_EQ(Load(), Navigation::Source::Built);
    ASSERT_TRUE(std::filesystem::exists(File()));
    std::vector<Vec3> built, cached;
    ASSERT_TRUE(Navigation::Instance().FindPath({0, 0, -5}, {0, 0, 5}, built));

    LogCapture log;
    EXPECT_EQ(Load(), Navigation::Source::Cache);
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_TRUE(Navigation::Instance().FindPath({0, 0, -5}, {0, 0, 5}, cached));
    // Equal to the last bit, not just close: a mesh read from the file must give the very same
    // corners as the one built.
    EXPECT_EQ(built, cached);
    // The link came back with the file: it is a short way through the wall.
    EXPECT_TRUE(Navigation::Instance().FindPath({-3, 0, -2}, {-3, 0, 2}, cached,
                                                NavAreaBit(NavArea::Ground) | NavAreaBit(NavArea::Stairs)));
    // Few corners show that the path went over the link and not round the wall.
    EXPECT_LT(cached.size(), 5u);
}

TEST_F(NavCacheTest, CacheLivesBesideThePlayersData) {
    Navigation& nav = Navigation::Instance();
    // This form of Load takes its folder from the application's data path. While that is unset the
    // mesh is still built, it just isn't kept.
    EXPECT_EQ(nav.Load(Fixture(), Small(), kLayout), Navigation::Source::Built);  // no data folder: no file
    EXPECT_FALSE(std::filesystem::exists(folder));
    Application::SetPersistentDataPath(folder.string());
    EXPECT_EQ(nav.Load(Fixture(), Small(), kLayout), Navigation::Source::Built);
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_EQ(nav.Load(Fixture(), Small(), kLayout), Navigation::Source::Cache);
}

TEST_F(NavCacheTest, AnotherLayoutOrOtherSettingsBuildAgainWithoutComplaint) {
    ASSERT_EQ(Load(), Navigation::Source::Built);
    LogCapture log;
    NavBuildSettings finer = Small();
    // The layout is the same, so a file for it is there; it is the settings stored inside that no
    // longer match.
    finer.cellSize = 0.15f;
    EXPECT_EQ(Load(kLayout, finer), Navigation::Source::Built);
    EXPECT_EQ(Load(kLayout + 1), Navigation::Source::Built);
    // An outdated file is an ordinary case, so anything logged about it stays below a warning,
    // unlike damage.
    for (const auto& line : log.Lines()) EXPECT_LT(line.level, LogLevel::Warning) << line.text;
    // The other layout's file is gone; the folder keeps one.
    EXPECT_FALSE(std::filesystem::exists(File(kLayout)));
    EXPECT_TRUE(std::filesystem::exists(File(kLayout + 1)));
    EXPECT_EQ(Load(kLayout + 1), Navigation::Source::Cache);
}

// One way to spoil a good file. A case meant for the checks behind the checksum calls Reseal after
// its change; one without it is to be caught by the preamble or the checksum.
struct Damage {
    const char* name;
    const char* found;  // what the log line says is wrong
    std::function<void(Bytes&)> apply;
};

TEST_F(NavCacheTest, DamagedFilesAreBuiltAgainWithOneLogLine) {
    // Cells in one layer, and also the bytes in each of its three arrays: heights, areas,
    // connections.
    const std::size_t grid = static_cast<std::size_t>(Small().tileSize) * Small().tileSize;
    // The four bytes skipped are the layer's size, which stands before its header.
    const std::size_t layer = kFirstLayerAt + 4;  // the first layer's header
    const Damage damages[] = {
        {"empty", "not a navigation cache", [](Bytes& b) { b.clear(); }},
        {"cut in the preamble", "not a navigation cache", [](Bytes& b) { b.resize(10); }},
        {"cut in the middle", "checksum", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"last byte gone", "checksum", [](Bytes& b) { b.pop_back(); }},
        {"not a cache file", "not a navigation cache", [](Bytes& b) { b[0] = 'X'; }},
        {"a byte of a layer altered", "checksum", [](Bytes& b) { b[b.size() - 7] ^= 0x40; }},
        {"bytes after the end", "after its end",
         [](Bytes& b) {
             b.insert(b.end(), {1, 2, 3});
             Reseal(b);
         }},
        {"a huge layer count", "more tile layers",
         [](Bytes& b) {
             Poke<std::uint32_t>(b, kLayerCountAt, 0xFFFFFFFFu);
             Reseal(b);
         }},
        {"one layer too many", "more tile layers",
         [](Bytes& b) {
             std::uint32_t n;
             std::memcpy(&n, b.data() + kLayerCountAt, 4);
             // The file still holds n layers, so reading runs out just one short: the smallest lie
             // the count can tell.
             Poke<std::uint32_t>(b, kLayerCountAt, n + 1);
             Reseal(b);
         }},
        {"a huge link count", "more links",
         [](Bytes& b) {
             // At 30 bytes a link this would be some 64 GB, and the product doesn't fit in 32
             // bits.
             Poke<std::uint32_t>(b, kLinkCountAt, 0x7FFFFFFFu);
             Reseal(b);
         }},
        {"a tile grid of 100000 tiles a side", "tile grid out of range",
         [](Bytes& b) {
             // A square of that side has ten thousand million tiles, more than a 32-bit int can
             // count.
             Poke<std::int32_t>(b, kTilesXAt, 100000);
             Reseal(b);
         }},
        {"no tiles", "tile grid out of range",
         [](Bytes& b) {
             Poke<std::int32_t>(b, kTilesXAt, 0);
             Reseal(b);
         }},
        {"bounds that are not numbers", "not a box",
         [](Bytes& b) {
             // Every comparison with NaN is false, so a test for "minimum above maximum" alone
             // would let this box pass.
             Poke<float>(b, kBoundsAt, NAN);
             Reseal(b);
         }},
        {"a negative cell size", "settings out of range",
         [](Bytes& b) {
             Poke<float>(b, kSettingsAt, -0.2f);
             Reseal(b);
         }},
        {"a link of infinite radius", "link out of range",
         [](Bytes& b) {
             // The radius follows the link's two end points, six floats or 24 bytes in.
             Poke<float>(b, kLinksAt + 24, INFINITY);
             Reseal(b);
         }},
        {"a link of an unknown area", "link out of range",
         [](Bytes& b) {
             b[kLinksAt + 29] = 99;
             Reseal(b);
         }},
        {"a layer claiming 4 GB", "wrong size",
         [](Bytes& b) {
             // Sixteen short of 2^32: adding the 56-byte header in 32 bits would wrap round to 40
             // and look like a small size.
             Poke<std::uint32_t>(b, kFirstLayerAt, 0xFFFFFFF0u);
             Reseal(b);
         }},
        {"a layer of another grid size", "does not fit its grid",
         [&](Bytes& b) {
             b[layer + 48] = 31;
             Reseal(b);
         }},
        {"a layer outside the tile grid", "does not fit its grid",
         [&](Bytes& b) {
             Poke<std::int32_t>(b, layer + 8, 200);
             Reseal(b);
         }},
        {"a layer away from its tile", "does not fit its grid",
         [&](Bytes& b) {
             // Tile number and grid position are stored separately, so they can contradict each
             // other; here only the position is changed.
             Poke<float>(b, layer + 20, 55.0f);
             Reseal(b);
         }},
        {"a cell of an unknown area", "does not fit its grid",
         [&](Bytes& b) {
             // Past the header and all the heights, this is the area of cell 40.
             b[layer + kLayerHeader + grid + 40] = 200;
             Reseal(b);
         }},
        {"a cell joined to one off the grid", "does not fit its grid",
         [&](Bytes& b) {
             // The connections start after two full arrays. Cell (0, 0) has no neighbour at -x, so
             // following this bit would step outside the grid.
             b[layer + kLayerHeader + 2 * grid] |= 1;  // cell (0, 0) towards -x
             Reseal(b);
         }},
    };
    ASSERT_EQ(Load(), Navigation::Source::Built);
    const Bytes good = ReadFile();
    // Makes sure that the header and the three arrays of the first layer are really in the file,
    // so the pokes above stay inside the buffer.
    ASSERT_GT(good.size(), layer + kLayerHeader + 3 * grid);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Every case starts from the good bytes, so the damages don't pile up.
        Bytes bad = good;
        d.apply(bad);
        WriteFile(bad);
        {
            LogCapture log;
            EXPECT_EQ(Load(), Navigation::Source::Built);
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
            EXPECT_NE(log.Lines()[0].text.find("damaged"), std::string::npos) << log.Lines()[0].text;
            EXPECT_NE(log.Lines()[0].text.find(d.found), std::string::npos) << log.Lines()[0].text;
        }
        // Comparing every byte also shows that the same input always gives the same file, with
        // nothing in it that changes from one build to the next.
        EXPECT_EQ(ReadFile(), good);  // written anew
        std::vector<Vec3> corners;
        EXPECT_TRUE(Navigation::Instance().FindPath({0, 0, -5}, {0, 0, 5}, corners));
    }
}

TEST_F(NavCacheTest, HugeFileIsRefusedBeforeItIsRead) {
    ASSERT_EQ(Load(), Navigation::Source::Built);
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(File(), NavCache::kMaxFileBytes + 1);  // sparse: no disk used
    LogCapture log;
    EXPECT_EQ(Load(), Navigation::Source::Built);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("larger than a cache file can be"), std::string::npos)
        << log.Lines()[0].text;
    EXPECT_LT(std::filesystem::file_size(File()), NavCache::kMaxFileBytes);
}

TEST_F(NavCacheTest, RandomDamageNeverCrashesTheLoad) {
    ASSERT_EQ(Load(), Navigation::Source::Built);
    const Bytes good = ReadFile();
    // A fixed seed, so the round number in a failure message is enough to get the same damage
    // again.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        Bytes bad = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        // The mask is between 1 and 255 and never 0, so each step really changes the byte it hits.
        for (int i = 0; i < flips; ++i)
            bad[random() % bad.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        // Rounds 0, 3, 6 and so on keep the old checksum; the other 200 of the 300 get a fitting
        // one.
        if (round % 3 != 0) Reseal(bad);  // mostly past the checksum, into the counts and grids
        WriteFile(bad);
        LogCapture log;
        const Navigation::Source source = Load();
        // Built and Cache are both fine: a resealed change may leave values that are within range,
        // and such a file can be read as it is. Only ending up without a mesh is a failure.
        ASSERT_NE(source, Navigation::Source::None) << "round " << round;
        EXPECT_LE(log.Lines().size(), 1u) << "round " << round;
        std::vector<Vec3> corners;
        // The answer is ignored, since altered cells may cut the way. The search and the frame are
        // there to walk over whatever mesh was loaded.
        Navigation::Instance().FindPath({0, 0, -5}, {0, 0, 5}, corners);
        Frames(1);
    }
}

}  // namespace
}  // namespace dt::test
