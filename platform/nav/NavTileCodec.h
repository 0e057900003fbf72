#pragma once
// The tile layers' "compression": none. The layers are small and a city's whole
// set reads from disk faster than any decompression; the cache reader checks a
// layer's size against its grid before the tile cache sees it, and the
// decompressor refuses anything that does not fill the grids exactly.
#include <cstring>

#include <recastnavigation/DetourTileCacheBuilder.h>

namespace dt::navdetail {

struct PlainTileCodec final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        // The tile cache makes room for four grids and fills three (heights,
        // areas, connections): a layer of any other size is refused.
        if (compressedSize < 0 ||
            static_cast<long>(compressedSize) * 4 != static_cast<long>(maxBufferSize) * 3)
            return DT_FAILURE | DT_INVALID_PARAM;
        std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Bytes of a layer's header before its grid (the tile cache aligns it to 4).
inline constexpr int kLayerHeaderBytes = (static_cast<int>(sizeof(dtTileCacheLayerHeader)) + 3) & ~3;

}  // namespace dt::navdetail
