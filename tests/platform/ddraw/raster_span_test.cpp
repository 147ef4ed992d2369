// The rasteriser's span loops against the colour, alpha and blend rules worked out per
// pixel, with and without the 256-bit loops, over lengths that reach every loop's tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/raster/stages.h"

namespace {

using raster::AlphaOp;
using raster::ColorOp;
using raster::Factor;

// x / 255 rounded to nearest, halves up.
std::uint32_t Div255(std::uint32_t x) { return (2 * x + 255) / 510; }

// j counts bytes up from the low end: 0 is blue, 1 green, 2 red and 3 alpha.
std::uint32_t Channel(std::uint32_t p, int j) { return (p >> (8 * j)) & 255; }

// Factors are on the same 0 to 255 scale as the channels, so One is 255 and Div255(c * 255) gives
// c back exactly. The argument a is the alpha after the alpha op, not the texel's own.
std::uint32_t FactorOf(Factor f, std::uint32_t a) {
    switch (f) {
    case Factor::Zero: return 0;
    case Factor::One: return 255;
    case Factor::SrcAlpha: return a;
    case Factor::InvSrcAlpha: return 255 - a;
    }
    return 0;
}

// The colour of one pixel (0x00RRGGBB) by the rules, or dst when the texel is not drawn.
std::uint32_t Expected(const raster::Shading& sh, std::uint32_t texel, bool drawn, std::uint32_t dst) {
    // The top byte is dropped because the callers compare the three colour channels.
    if (!drawn) return dst & 0xFFFFFF;
    std::uint32_t da = sh.diffuse >> 24, ta = texel >> 24, alpha = 0;
    // BlendDiffuseAlpha rounds once over both products. With ta 255 and da 127 it is 32385 + 16256
    // = 48641, which gives 191. The sum cannot pass 255 * 255, so no clamp is needed.
    switch (sh.alphaOp) {
    case AlphaOp::SelectTexture: alpha = ta; break;
    case AlphaOp::SelectDiffuse: alpha = da; break;
    case AlphaOp::Modulate: alpha = Div255(ta * da); break;
    case AlphaOp::BlendDiffuseAlpha: alpha = Div255(ta * da + da * (255 - da)); break;
    }
    std::uint32_t out = 0;
    for (int j = 0; j < 3; ++j) {
        std::uint32_t c = Channel(texel, j), d = Channel(dst, j);
        if (sh.colorOp == ColorOp::Modulate) c = Div255(c * Channel(sh.diffuse, j));
        std::uint32_t v = c;
        // Rounding the two terms apart can come out one higher: c 1, d 2 and alpha 191 give 191 +
        // 128 = 319, so 1 here, but 1 + 1 = 2 apart. This weighted mean stays within 255, while
        // the other blends can pass it, as 200 + 100 under One and One does, and so are clamped.
        if (sh.blend && sh.source == Factor::SrcAlpha && sh.destination == Factor::InvSrcAlpha)
            v = Div255(c * alpha + d * (255 - alpha));  // one rounding for the two terms
        else if (sh.blend)
            v = std::min<std::uint32_t>(255, Div255(c * FactorOf(sh.source, alpha)) +
                                                 Div255(d * FactorOf(sh.destination, alpha)));
        out |= v << (8 * j);
    }
    return out;
}

// The factors have no effect on the expected colour when on is false.
struct Blend {
    bool on;
    Factor source, destination;
};

// Key mode 0 draws every texel, 1 marks skipped texels by a zero alpha, and 2 passes a separate
// mask. Each case is shaded twice from the same input; the narrow result is held to Expected, and
// the wide one to the narrow.
TEST(RasterSpan, EveryCombinationFollowsTheRulesWithAndWithoutWideLoops) {
    const Blend blends[] = {{false, Factor::One, Factor::Zero},
                            {true, Factor::One, Factor::One},
                            {true, Factor::SrcAlpha, Factor::InvSrcAlpha},
                            {true, Factor::One, Factor::InvSrcAlpha},
                            {true, Factor::Zero, Factor::SrcAlpha}};
    const AlphaOp alphaOps[] = {AlphaOp::SelectTexture, AlphaOp::Modulate, AlphaOp::BlendDiffuseAlpha};
    // Unequal channels, as in 0x80FF4010, would show a mix-up between channels that the grey
    // values hide.
    const std::uint32_t diffuses[] = {0xFFFFFFFF, 0x7F7F7F7F, 0x80FF4010, 0x00FFFFFF, 0x01020304};
    // A 256-bit vector holds eight pixels, so lengths sit on and beside multiples of 4, 8 and 16.
    // The longest, 300, also sets the size of row below.
    const int lengths[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 37, 300};
    std::uint32_t seed = 12345;
    // The fixed seed makes a failure repeatable. The high half is folded in because the low bits
    // of such a generator repeat quickly, and next() % 4 uses just those.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed ^ (seed >> 16); };
    for (int keyMode = 0; keyMode < 3; ++keyMode)
        for (bool opaque : {true, false})
            for (const Blend& b : blends)
                for (AlphaOp alphaOp : alphaOps)
                    for (ColorOp colorOp : {ColorOp::Modulate, ColorOp::SelectTexture})
                        for (std::uint32_t diffuse : diffuses)
                            for (int n : lengths) {
                                // Modes 1 and 2 fix the opaque flag, so there the opaque loop
                                // simply repeats the case with new pixels.
                                raster::Texture tex;
                                // Keys marked in alpha are for opaque textures, key masks for the others.
                                tex.opaque = keyMode == 1 || (keyMode == 0 && opaque);
                                raster::Shading sh;
                                sh.texture = &tex;
                                sh.diffuse = diffuse, sh.colorOp = colorOp, sh.alphaOp = alphaOp;
                                sh.blend = b.on, sh.source = b.source, sh.destination = b.destination;
                                std::vector<std::uint32_t> src(n), keep(n), dst(n);
                                std::vector<bool> drawn(n);
                                for (int i = 0; i < n; ++i) {
                                    src[i] = next();
                                    dst[i] = next();
                                    drawn[i] = keyMode == 0 || next() % 4 != 0;
                                    // Alpha is filled before the key mark clears it; the other
                                    // order would wipe out the marks.
                                    if (tex.opaque) src[i] |= 0xFF000000u;
                                    if (keyMode == 1 && !drawn[i]) src[i] &= 0x00FFFFFFu;  // the key marked in alpha
                                    keep[i] = drawn[i] ? 0xFFFFFFFFu : 0u;
                                }
                                const raster::detail::Stages st = raster::detail::MakeStages(sh);
                                // The target starts at every offset from a 32-byte boundary in turn.
                                const int offset = (n + int(diffuse)) & 7;
                                std::vector<std::uint32_t> results[2];
                                for (int wide = 0; wide < 2; ++wide) {
                                    raster::detail::AllowWideVectors(wide == 1);
                                    // The offset is at most 7, so 8 + 300 words hold the longest
                                    // span. ShadeSpan blends in place, so dst is copied in afresh
                                    // for each pass.
                                    alignas(32) static std::uint32_t row[8 + 300];
                                    std::copy(dst.begin(), dst.end(), row + offset);
                                    raster::detail::ShadeSpan(st, src.data(), keyMode == 2 ? keep.data() : nullptr,
                                                              keyMode == 1, row + offset, n);
                                    results[wide].assign(row + offset, row + offset + n);
                                }
                                // The switch outlives this call, and a failed ASSERT_EQ returns at
                                // once, so it is set back before the comparisons.
                                raster::detail::AllowWideVectors(true);
                                for (int i = 0; i < n; ++i) {
                                    // In key mode 1 alpha serves as the mark, so a drawn texel
                                    // counts as having alpha 255.
                                    std::uint32_t texel = keyMode == 1 ? src[i] | 0xFF000000u : src[i];
                                    ASSERT_EQ(results[0][i] & 0xFFFFFF, Expected(sh, texel, drawn[i], dst[i]))
                                        << "pixel " << i << " of " << n << ", diffuse " << std::hex << diffuse
                                        << ", blend " << int(b.source) << "/" << int(b.destination) << ", key mode "
                                        << keyMode << ", alpha op " << int(alphaOp) << ", colour op "
                                        << int(colorOp);
                                    // All 32 bits are compared here, so the two loops must also
                                    // agree on the top byte, which Expected leaves out.
                                    ASSERT_EQ(results[1][i], results[0][i]) << "the wide loops differ at " << i;
                                }
                            }
}

}  // namespace

// The fading overlay's blend (colour modulated, then over the target by the stage's constant
// alpha) for every pair of texel and target bytes in every channel, at fade levels across
// the range, with and without the wide loops.
TEST(RasterSpan, ModulatedOverGivesEveryPairOfBytesByTheRules) {
    raster::Texture tex;
    tex.opaque = true;
    std::vector<std::uint32_t> src(65536), dst(65536), row(65536);
    for (std::uint32_t i = 0; i < 65536; ++i) {
        const std::uint32_t s = i & 255, d = i >> 8;
        // Each channel is a one-to-one function of s, and of d in the target, so each sees all
        // 65536 pairs. For i = 0x1234 the texel is 0xFF34CB34 and the target 0x12ED1248.
        src[i] = 0xFF000000u | s << 16 | (255 - s) << 8 | s;
        dst[i] = d << 24 | (255 - d) << 16 | d << 8 | (d ^ 0x5A);
    }
    for (std::uint32_t level : {1u, 2u, 64u, 127u, 128u, 129u, 200u, 254u, 255u}) {
        raster::Shading sh;
        sh.texture = &tex;
        // Red, green and blue get different multipliers: level 200 gives 0xC8C89B0B. With opaque
        // texels the modulated alpha is the level itself.
        sh.diffuse = level << 24 | level << 16 | (255 - level / 2) << 8 | (level ^ 0xC3);
        sh.colorOp = ColorOp::Modulate, sh.alphaOp = AlphaOp::Modulate;
        sh.blend = true, sh.source = Factor::SrcAlpha, sh.destination = Factor::InvSrcAlpha;
        const raster::detail::Stages st = raster::detail::MakeStages(sh);
        std::vector<std::uint32_t> results[2];
        for (int wide = 0; wide < 2; ++wide) {
            raster::detail::AllowWideVectors(wide == 1);
            row = dst;
            raster::detail::ShadeSpan(st, src.data(), nullptr, false, row.data(), int(row.size()));
            results[wide] = row;
        }
        raster::detail::AllowWideVectors(true);
        for (std::size_t i = 0; i < row.size(); ++i) {
            ASSERT_EQ(results[0][i] & 0xFFFFFF, Expected(sh, src[i], true, dst[i])) << "level " << level << ", pixel " << i;
            ASSERT_EQ(results[1][i], results[0][i]) << "the wide loops differ, level " << level << ", pixel " << i;
        }
    }
}
