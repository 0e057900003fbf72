#include "platform/ui/UiFont.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/engine/Log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <imstb_truetype.h>

namespace dt {

namespace {

// Latin, Latin-1, Latin Extended-A, Cyrillic with its supplement, general
// punctuation, currency signs and the replacement character.
const ImWchar kRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x0400, 0x052F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0xFFFD, 0xFFFD, 0,
};
// The large sizes: Basic Latin, Latin-1, the basic Cyrillic letters and the
// replacement character.
const ImWchar kLargeRanges[] = {0x0020, 0x00FF, 0x0400, 0x045F, 0xFFFD, 0xFFFD, 0};
constexpr std::size_t kSizeCount = std::size(UiFont::kBakedSizes);

struct FontState {
    ImFontAtlas atlas;
    ImFont* font = nullptr;                   // the layout font, at kBakedSize
    std::array<ImFont*, kSizeCount> sizes{};  // by kBakedSizes; null where none was baked
    std::string path = UiFont::kDefaultPath;
    std::vector<unsigned char> data;  // the file's bytes, which the atlas reads while building
    bool built = false;
    bool loaded = false;
    std::uint32_t generation = 0;
};

FontState& State() {
    static FontState state;
    return state;
}

// The file's bytes when it is a font stb_truetype can read.
bool ReadFont(const std::string& path, std::vector<unsigned char>& out, std::string& why) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "cannot be opened";
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    const int offset = out.size() >= 12 ? stbtt_GetFontOffsetForIndex(out.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&info, out.data(), offset)) {
        why = "is not a TrueType font";
        return false;
    }
    return true;
}

void Build(FontState& s) {
    s.atlas.Clear();
    s.font = nullptr;
    s.sizes.fill(nullptr);
    s.loaded = false;
    std::string why;
    if (ReadFont(s.path, s.data, why)) {
        for (std::size_t i = 0; i < kSizeCount; ++i) {
            const float size = UiFont::kBakedSizes[i];
            ImFontConfig config;
            config.FontDataOwnedByAtlas = false;
            // Sideways oversampling keeps small text smooth; large glyphs have the pixels already.
            config.OversampleH = size <= UiFont::kBakedSize ? 2 : 1;
            config.OversampleV = 1;
            s.sizes[i] =
                s.atlas.AddFontFromMemoryTTF(s.data.data(), static_cast<int>(s.data.size()), size, &config,
                                             size <= UiFont::kBakedSize ? kRanges : kLargeRanges);
            if (size == UiFont::kBakedSize) s.font = s.sizes[i];
        }
        if (!s.font) s.sizes.fill(nullptr);
    }
    if (s.font) {
        s.loaded = true;
    } else {
        Log::Warning("Interface font " + s.path + " " + (why.empty() ? "could not be loaded" : why) +
                     "; using the built-in font (Latin letters only)");
        ImFontConfig config;
        config.SizePixels = UiFont::kBakedSize;
        s.font = s.atlas.AddFontDefault(&config);
    }
    s.atlas.Build();
    s.built = true;
    ++s.generation;
}

FontState& Built() {
    FontState& s = State();
    if (!s.built) Build(s);
    return s;
}

}  // namespace

void UiFont::SetPath(std::string path) {
    FontState& s = State();
    if (path == s.path) return;
    s.path = std::move(path);
    s.built = false;
}

const std::string& UiFont::path() {
    return State().path;
}

ImFontAtlas& UiFont::Atlas() {
    return Built().atlas;
}

ImFont* UiFont::Font() {
    return Built().font;
}

ImFont* UiFont::FontForPixels(float pixels) {
    FontState& s = Built();
    ImFont* chosen = nullptr;
    for (std::size_t i = 0; i < kSizeCount && s.sizes[i]; ++i) {
        chosen = s.sizes[i];
        if (kBakedSizes[i] >= pixels) break;
    }
    return chosen ? chosen : s.font;
}

bool UiFont::loaded() {
    return Built().loaded;
}

std::uint32_t UiFont::generation() {
    return Built().generation;
}

}  // namespace dt
