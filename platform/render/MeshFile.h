#pragma once
// MeshFile: reads meshes from the game's text mesh format (".mesh").
//
// One statement a line; '#' starts a comment; blank lines are fine:
//   v  x y z            a position
//   vt u v              a texture coordinate
//   vn x y z            a normal
//   f  a b c [d ...]    a face of 3 or more corners, fanned into triangles;
//                       a corner is p, p/t, p//n or p/t/n, 1-based indices
//                       into the lists above (negative: counted back from
//                       the last one read so far)
//   g  [name]           starts the next submesh (material slot); so does
//   usemtl [name]
//   o, s, mtllib        accepted and ignored
// Faces list their corners clockwise as seen from the front, in the engine's
// left-handed axes (+X right, +Y up, +Z forward). When any corner has no
// normal, smooth normals are computed for the whole mesh.
//
// Limits: files up to 64 MiB and 4,000,000 vertices. Anything else (an unknown
// statement, a bad number, an index out of range, a face of fewer than three
// corners, no triangles at all) refuses the whole file with one error line
// naming the file and the line; the result is then nullptr.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/render/Mesh.h"

namespace dt {

class MeshFile {
public:
    static constexpr std::size_t kMaxBytes = 64u << 20;
    static constexpr std::size_t kMaxVertices = 4'000'000;

    // `name` names the mesh and the source in log lines.
    static std::shared_ptr<Mesh> Parse(std::string_view text, std::string_view name);
    static std::shared_ptr<Mesh> Load(const std::filesystem::path& path);
};

}  // namespace dt
