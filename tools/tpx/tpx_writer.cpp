// Packing BMP file images into a TPX archive with zlib.
#include "tools/tpx/tpx_writer.h"

#include <stdexcept>

#include <zlib.h>

Bytes PackTpx(const std::vector<Bytes>& images) {
    Bytes archive;
    for (const Bytes& image : images) {
        // Starts as the worst-case length, so the buffer always suffices; compress2 then
        // overwrites it with the actual stream length.
        uLongf packedSize = compressBound(uLong(image.size()));
        Bytes packed(packedSize);
        if (compress2(packed.data(), &packedSize, image.data(), uLong(image.size()), Z_BEST_COMPRESSION) != Z_OK)
            throw std::runtime_error("zlib could not compress an image");
        // Written only after compression, since packedSize holds just the upper bound before that.
        kit::Put32(archive, std::uint32_t(packedSize));
        kit::Put32(archive, std::uint32_t(image.size()));
        // Leaves out the buffer's unused tail beyond packedSize.
        archive.insert(archive.end(), packed.begin(), packed.begin() + long(packedSize));
    }
    return archive;
}
