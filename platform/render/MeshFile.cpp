/*
 * Turns OBJ-style text into a Mesh. Load reads the file and passes its text to Parse, which runs a
 * Parser over it line by line. Statements fill lists of positions, normals and texture
 * coordinates, and each face corner picks from those lists, so data must come before the faces
 * that use it. Equal corners share one mesh vertex. A statement that cannot be read ends the whole
 * load with one logged error and a null result, never a partial mesh.
 */
#include "platform/render/MeshFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Log.h"

namespace dt {

namespace {

bool IsSpace(char c) {
    // The carriage return counts as space, so files with Windows line ends read the same.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into words separated by spaces or tabs.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        // The words are views into the text, which must outlive them.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<float> ParseFloat(std::string_view word) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a number: "1.5x" is refused, and so are "inf" and "nan", which
    // from_chars itself accepts.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A 1-based or negative index into a list of `count` items, as a 0-based index.
std::optional<std::uint32_t> ParseIndex(std::string_view word, std::size_t count) {
    long long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value == 0) return std::nullopt;
    // Negative values count back from the items read so far. With 8 items, 1 gives 0, -1 gives 7
    // and -8 gives 0, while 9 and -9 are refused.
    const long long index = value > 0 ? value - 1 : static_cast<long long>(count) + value;
    if (index < 0 || index >= static_cast<long long>(count)) return std::nullopt;
    return static_cast<std::uint32_t>(index);
}

class Parser {
public:
    explicit Parser(std::string_view name) : name_(name) {}

    // Good for one call per Parser, since the collected lists are moved into the mesh.
    std::shared_ptr<Mesh> Run(std::string_view text) {
        std::size_t lineNumber = 0;
        std::size_t start = 0;
        // The <= lets the last line through without a line end; after a final line end it only
        // adds an empty line, which Statement accepts.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ++lineNumber;
            std::string_view line = text.substr(start, end - start);
            if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
            if (!Statement(Words(line))) {
                Log::Error("Mesh file '" + std::string(name_) + "', line " + std::to_string(lineNumber) +
                           ": " + error_ + "; the mesh is not loaded");
                return nullptr;
            }
            start = end + 1;
        }
        if (indices_.empty()) {
            Log::Error("Mesh file '" + std::string(name_) + "': no triangles; the mesh is not loaded");
            return nullptr;
        }
        // The last group has no following statement to close it. This must happen before indices_
        // is moved away.
        CloseSubMesh();
        auto mesh = std::make_shared<Mesh>(std::string(name_));
        // A single corner without a normal discards them all; SetData then computes normals from
        // the triangles.
        if (!allNormals_) normals_.clear();
        mesh->SetData(std::move(positions_), std::move(normals_), std::move(uvs_), std::move(indices_),
                      std::move(subMeshes_));
        return mesh;
    }

private:
    // Returns false so that callers can write `return Fail(...)`; Run logs the message with the
    // line number.
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    bool Statement(const std::vector<std::string_view>& w) {
        if (w.empty()) return true;
        const std::string_view key = w[0];
        if (key == "v" || key == "vn") {
            // Exactly three numbers: a fourth component or trailing vertex colours stop the load.
            if (w.size() != 4) return Fail("'" + std::string(key) + "' needs 3 numbers");
            Vec3 value;
            for (int i = 0; i < 3; ++i) {
                const auto f = ParseFloat(w[static_cast<std::size_t>(i) + 1]);
                if (!f)
                    return Fail("'" + std::string(w[static_cast<std::size_t>(i) + 1]) + "' is not a number");
                value[i] = *f;
            }
            (key == "v" ? filePositions_ : fileNormals_).push_back(value);
            return true;
        }
        if (key == "vt") {
            if (w.size() != 3) return Fail("'vt' needs 2 numbers");
            const auto u = ParseFloat(w[1]);
            const auto v = ParseFloat(w[2]);
            if (!u || !v) return Fail("'vt' needs 2 numbers");
            fileUvs_.emplace_back(*u, *v);
            return true;
        }
        if (key == "f") return Face(w);
        if (key == "g" || key == "usemtl") {
            // Group and material names are not kept; the order of the groups decides the submesh,
            // and so the material slot.
            CloseSubMesh();
            return true;
        }
        // Accepted and skipped, without starting a new submesh.
        if (key == "o" || key == "s" || key == "mtllib") return true;
        return Fail("unknown statement '" + std::string(key) + "'");
    }

    bool Face(const std::vector<std::string_view>& w) {
        if (w.size() < 4) return Fail("a face needs at least 3 corners");
        std::vector<std::uint32_t> corners;
        for (std::size_t i = 1; i < w.size(); ++i) {
            const auto corner = Corner(w[i]);
            // Corner has already set the error text.
            if (!corner) return false;
            corners.push_back(*corner);
        }
        // A fan around the first corner: four corners give (0,1,2) and (0,2,3). This suits convex
        // faces and keeps the file's winding.
        for (std::size_t i = 1; i + 1 < corners.size(); ++i)
            indices_.insert(indices_.end(), {corners[0], corners[i], corners[i + 1]});
        return true;
    }

    // The mesh vertex for one corner, made the first time its combination is seen.
    std::optional<std::uint32_t> Corner(std::string_view word) {
        // Position, texture coordinate and normal, as in "3", "3/1", "3//2" or "3/1/2".
        std::string_view parts[3];
        int count = 0;
        std::size_t start = 0;
        while (count < 3) {
            const std::size_t slash = word.find('/', start);
            parts[count++] = word.substr(start, slash == std::string_view::npos ? word.npos : slash - start);
            if (slash == std::string_view::npos) break;
            start = slash + 1;
            // Reached when a slash follows the third part, as in "1/2/3/".
            if (count == 3) {
                Fail("corner '" + std::string(word) + "' has too many parts");
                return std::nullopt;
            }
        }
        const auto p = ParseIndex(parts[0], filePositions_.size());
        if (!p) {
            Fail("corner '" + std::string(word) + "': no such position");
            return std::nullopt;
        }
        std::optional<std::uint32_t> t, n;
        // The middle part may be empty, which means no texture coordinate.
        if (count >= 2 && !parts[1].empty() && !(t = ParseIndex(parts[1], fileUvs_.size()))) {
            Fail("corner '" + std::string(word) + "': no such texture coordinate");
            return std::nullopt;
        }
        // An empty third part fails here, so "1/2/" is refused.
        if (count == 3 && !(n = ParseIndex(parts[2], fileNormals_.size()))) {
            Fail("corner '" + std::string(word) + "': no such normal");
            return std::nullopt;
        }
        if (!n) allNormals_ = false;
        // A missing part is stored as -1, which no real index equals, so "3" and "3/1" become
        // different vertices.
        const auto key =
            std::make_tuple(*p, t ? static_cast<long long>(*t) : -1LL, n ? static_cast<long long>(*n) : -1LL);
        if (const auto found = vertices_.find(key); found != vertices_.end()) return found->second;
        // Tested after the lookup, so at the limit faces can still reuse existing vertices.
        if (positions_.size() >= MeshFile::kMaxVertices) {
            Fail("more than " + std::to_string(MeshFile::kMaxVertices) + " vertices");
            return std::nullopt;
        }
        // These three lists grow together, so one index serves them all.
        positions_.push_back(filePositions_[*p]);
        uvs_.push_back(t ? fileUvs_[*t] : Vec2(0.0f));
        normals_.push_back(n ? fileNormals_[*n] : Vec3(0.0f));
        const auto index = static_cast<std::uint32_t>(positions_.size() - 1);
        vertices_.emplace(key, index);
        return index;
    }

    void CloseSubMesh() {
        const auto count = static_cast<std::uint32_t>(indices_.size()) - subMeshStart_;
        // Two group statements with no face between them make no empty submesh. Six indices, a
        // group line and three more give {0,6} and {6,3}.
        if (count > 0) subMeshes_.push_back({subMeshStart_, count});
        subMeshStart_ = static_cast<std::uint32_t>(indices_.size());
    }

    std::string_view name_;
    std::string error_;
    // Lists as read from the file; positions_, normals_ and uvs_ below hold the combined mesh
    // vertices.
    std::vector<Vec3> filePositions_, fileNormals_;
    std::vector<Vec2> fileUvs_;
    std::vector<Vec3> positions_, normals_;
    std::vector<Vec2> uvs_;
    std::vector<std::uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    std::uint32_t subMeshStart_ = 0;
    bool allNormals_ = true;
    std::map<std::tuple<std::uint32_t, long long, long long>, std::uint32_t> vertices_;
};

}  // namespace

std::shared_ptr<Mesh> MeshFile::Parse(std::string_view text, std::string_view name) {
    if (text.size() > kMaxBytes) {
        Log::Error("Mesh file '" + std::string(name) + "' is larger than 64 MiB; the mesh is not loaded");
        return nullptr;
    }
    return Parser(name).Run(text);
}

std::shared_ptr<Mesh> MeshFile::Load(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    // The error_code form reports a missing file here instead of throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        Log::Error("Mesh file '" + name + "' cannot be read: " + error.message());
        return nullptr;
    }
    // Checked before reading, so an oversized file is not pulled into memory first.
    if (size > kMaxBytes) {
        Log::Error("Mesh file '" + name + "' is larger than 64 MiB; the mesh is not loaded");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that has a size but could not be opened. An empty file passes and is refused
    // by Run for having no triangles.
    if (!in && !in.eof()) {
        Log::Error("Mesh file '" + name + "' cannot be read");
        return nullptr;
    }
    // The temporary string lives until Parse returns, as the parser's views into it require.
    return Parse(text.str(), name);
}

}  // namespace dt
