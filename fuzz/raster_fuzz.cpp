// Fuzz target: a scene of textures, states and draws made from the bytes, drawn by the
// software device and by the reference rasteriser; any pixel where they differ aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/raster/stages.h"
#include "tests/platform/raster/differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    differential::Bytes source(data, size);
    // The first choice is whether the wide loops may run; the narrow ones always can.
    raster::detail::AllowWideVectors(source.OneIn(2));
    differential::Scene scene(source);
    const std::string d = scene.Run(source.Range(1, 4));
    raster::detail::AllowWideVectors(true);
    if (!d.empty()) {
        std::fprintf(stderr, "the device and the reference differ: %s", d.c_str());
        std::abort();
    }
    return 0;
}
