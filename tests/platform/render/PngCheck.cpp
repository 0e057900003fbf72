// dt_png_check FILE WIDTH HEIGHT [--varied]: exits 0 when FILE is a PNG of
// that size (and, with --varied, its pixels are not all the same colour);
// otherwise says why and exits 1.
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool wantVaried = argc == 5 && std::strcmp(argv[4], "--varied") == 0;
    if (argc != 4 && !wantVaried) {
        std::fprintf(stderr, "usage: dt_png_check FILE WIDTH HEIGHT [--varied]\n");
        return 1;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(argv[1], &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "%s: not a readable picture: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    const int wantW = std::atoi(argv[2]);
    const int wantH = std::atoi(argv[3]);
    int status = 0;
    if (w != wantW || h != wantH) {
        std::fprintf(stderr, "%s: %d x %d pixels, expected %d x %d\n", argv[1], w, h, wantW, wantH);
        status = 1;
    }
    bool varied = false;
    for (long i = 1; i < static_cast<long>(w) * h && !varied; ++i)
        varied = std::memcmp(pixels, pixels + i * 4, 4) != 0;
    if (wantVaried && !varied) {
        std::fprintf(stderr, "%s: every pixel has the same colour\n", argv[1]);
        status = 1;
    }
    stbi_image_free(pixels);
    if (status == 0) std::printf("%s: %d x %d, %s\n", argv[1], w, h, varied ? "varied" : "one colour");
    return status;
}
