// The colour, alpha and blend stages of the rasteriser: per-triangle constants and the
// span loops that apply them.
#pragma once

#include <cstdint>

#include "platform/raster/raster.h"

namespace raster::detail {

// Spans are processed in chunks of at most this many pixels.
constexpr int kChunk = 512;

// Per-triangle constants of the colour, alpha and blend stages.
struct Stages {
    std::uint16_t mul[4];  // per channel b, g, r, a: result = (texel * mul + add) / 255
    std::uint16_t add[4];
    // The colour stage leaves the texels' colour as it is: they are the texture's own and the
    // stage multiplies by 255, or they were put through the stage already (their top byte
    // then is still the texture's alpha, which with opaque set is not read).
    bool identity = false;
    bool opaque = false;    // every texel has alpha 255, so the stage's alpha is opaqueAlpha
    std::uint16_t opaqueAlpha = 255;
    enum class Blend { Off, Over, Add, General } blend = Blend::Off;
    Factor source = Factor::One, destination = Factor::Zero;
};

Stages MakeStages(const Shading& shading);

// A span loop for the stages: n pixels of src onto dst, keep read only by a loop picked
// with masked set.
using SpanFunction = void (*)(const Stages& st, const std::uint32_t* src, const std::uint32_t* keep, std::uint32_t* dst,
                              int n);

// The loop for the stages and the texture's kind of key, picked once for many spans.
SpanFunction PickSpan(const Stages& st, bool alphaMarksKey, bool masked);

// One span of several drawn at once: n pixels of src onto dst, nothing keyed.
struct SpanJob {
    const std::uint32_t* src;
    std::uint32_t* dst;
    int n;
};
// Spans in order through the stages, which are set up once for all of them.
using SpansFunction = void (*)(const Stages& st, const SpanJob* jobs, int count);

// The loop over many spans that does what PickSpan(st, false, false) does, or null where
// there is none (then the spans go one by one).
SpansFunction PickSpans(const Stages& st);

// n pixels of src through the stages onto dst. keep, when not null, holds 0 for texels
// not drawn; with alphaMarksKey a texel whose top byte is 0 is not drawn.
void ShadeSpan(const Stages& st, const std::uint32_t* src, const std::uint32_t* keep, bool alphaMarksKey,
               std::uint32_t* dst, int n);

// Whether the span loops may use 256-bit vectors where the processor has them (they do
// by default); true when they will. The pixels are the same either way.
bool AllowWideVectors(bool allowed);

// kChunk opaque white texels, the texture of an untextured draw.
const std::uint32_t* WhiteTexels();

}  // namespace raster::detail
