// Scenes drawn both by the software device, through its interface, and by the reference
// rasteriser, compared pixel by pixel. A scene follows from a source of numbers: a seeded
// generator for the test, the fuzzer's bytes for the fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ddraw/factories.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/raster/reference.h"

namespace differential {

namespace ref = raster::reference;

// Where a scene's choices come from.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint32_t Next() = 0;
    // From lo to hi, both included.
    int Range(int lo, int hi) { return lo + int(Next() % std::uint32_t(hi - lo + 1)); }
    // True once in n on average. A source that gives zeros makes this true for every n, makes
    // Range return lo and makes Pick take the first option.
    bool OneIn(int n) { return Range(1, n) == 1; }
    // An option listed twice is twice as likely, which is how the tables below weight their
    // choices.
    template <class T, std::size_t N>
    T Pick(const T (&options)[N]) {
        return options[std::size_t(Range(0, int(N) - 1))];
    }
};

// A linear congruential generator on 64 bits. The same seed gives the same numbers, so a scene
// that fails can be drawn again from its seed.
class Seeded final : public Source {
public:
    explicit Seeded(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() override {
        // The low bits of such a state repeat after short periods, so the result comes from the
        // top 31 bits. Bit 31 of the number is therefore zero.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state_ >> 33);
    }

private:
    std::uint64_t state_;
};

// Bytes, four a number; zeros once they run out.
class Bytes final : public Source {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t Next() override {
        std::uint32_t v = 0;
        // The first byte ends up highest. If only 01 and 02 are left, the number is 0x01020000,
        // and the calls after it give 0.
        for (int i = 0; i < 4; ++i) v = v << 8 | (at_ < size_ ? data_[at_++] : 0);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

// What is drawn with one call: states, then a strip of screen vertices or a world quad.
struct Draw {
    // An index into the scene's pictures and surfaces, or -1 for no texture. Being an index, it
    // shows the new picture when the texture is repainted between frames.
    int texture = -1;
    // Turns keying on for this draw. Whether the texture has a key at all is decided when it is
    // painted.
    bool colourKey = false;
    raster::ColorOp colorOp = raster::ColorOp::Modulate;
    raster::AlphaOp alphaOp = raster::AlphaOp::SelectTexture;
    bool blend = false;
    raster::Factor source = raster::Factor::One, destination = raster::Factor::Zero;
    ref::Cull cull = ref::Cull::None;
    bool world = false;
    std::vector<ref::Vertex> screen;  // what the device is given, or for a world quad what it comes to
    float corner[4][5] = {};          // world quad: x, y, z, u, v
    int ambient[3] = {}, emissive[3] = {}, alpha = 255;  // world quad's material, in 255ths
};

// Holds everything twice: the target surface and the texture surfaces for the device, an image and
// raw pictures for the reference. Whatever changes one side must change the other in the same
// step, since Compare expects equal pixels after every frame. The source of numbers is kept by
// reference and has to outlive the scene.
class Scene {
public:
    explicit Scene(Source& source) : in_(source) {
        static const int sizes[][2] = {{300, 300}, {300, 300}, {61, 47}, {8, 8}, {1, 1}, {130, 20}, {33, 90}};
        // 300 x 300 stands in the table twice, so it comes up in two of seven scenes; the small
        // and narrow sizes try the edges.
        const int size = in_.Range(0, 6);
        width_ = sizes[size][0], height_ = sizes[size][1];
        target_ = ddraw::CreateSurface(width_, height_, win32::PixelFormat::X8R8G8B8);
        device_ = ddraw::CreateDevice(target_);
        image_.width = width_, image_.height = height_;
        // The reference starts from black, so a first frame without Noise expects the new target
        // surface to be black too.
        image_.pixels.assign(std::size_t(width_) * height_, 0);
        // The states up to the projection are set once and hold for the whole scene. Apply sets
        // only those that differ between draws. Flat shading gives each triangle the colour of its
        // first vertex.
        device_->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
        device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        device_->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
        // White ambient light and no other light: a lit corner's colour is the material's ambient
        // plus its emissive, the sum that Add works out for the reference.
        device_->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
        // Clip space is x, y, z / 2 and w = z: a world point at depth z lands at width / 2
        // * (1 + x / z), and with depths of powers of two that is exact.
        D3DMATRIX m{};
        // For example x = 1 at depth z = 2 gives x / w = 0.5, and on a target 300 wide it lands at
        // 150 * 1.5 = 225. Depth comes to z / 2 / z = 0.5 everywhere, so no quad is cut by the
        // near or far plane.
        m._11 = m._22 = 1;
        m._33 = 0.5f;
        m._34 = 1;
        device_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
        const int textures = in_.Range(1, 3);
        // Sized before the loop, so that the reference to a picture stays valid while the surfaces
        // are added one by one.
        pictures_.resize(std::size_t(textures));
        for (int i = 0; i < textures; ++i) {
            static const win32::PixelFormat formats[] = {
                win32::PixelFormat::R5G6B5,   win32::PixelFormat::R5G6B5,   win32::PixelFormat::X8R8G8B8,
                win32::PixelFormat::A8R8G8B8, win32::PixelFormat::B8G8R8,   win32::PixelFormat::A1R5G5B5,
                win32::PixelFormat::A4R4G4B4};
            ref::Picture& p = pictures_[std::size_t(i)];
            p.format = in_.Pick(formats);
            // Width and height are separate powers of two from 1 to 256. Rectangle relies on this:
            // dividing a texel position by such a size is exact.
            p.width = 1 << in_.Range(0, 8);
            p.height = 1 << in_.Range(0, 8);
            // The surface has the same index as its picture and must be in the list before
            // Paint(i), which locks it by that index.
            textures_.push_back(ddraw::CreateSurface(p.width, p.height, p.format));
            Paint(i);
        }
    }
    ~Scene() {
        for (IDirectDrawSurface7* t : textures_) t->Release();
        device_->Release();
        target_->Release();
    }
    // The destructor releases the surfaces and the device, so a copy would release them a second
    // time.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Frames of the scene: new, repeated or changed; "" when the device drew every one as
    // the reference did, else where it first did not.
    std::string Run(int frames) {
        std::vector<Draw> draws;
        for (int f = 0; f < frames; ++f) {
            // The first frame has to make its draws. Later ones make new draws, repaint a texture
            // or change a colour one time in six each, and otherwise, half the time, repeat the
            // draws unchanged.
            const int change = f == 0 ? 0 : in_.Range(0, 5);
            if (change == 0 || draws.empty()) {
                draws.clear();
                const int count = in_.Range(1, 10);
                for (int i = 0; i < count; ++i) Add(draws);
            } else if (change == 1) {
                Paint(in_.Range(0, int(textures_.size()) - 1));
            } else if (change == 2) {
                Draw& d = draws[std::size_t(in_.Range(0, int(draws.size()) - 1))];
                // The mask leaves the top two bits of each channel alone, so colours shift without
                // jumping across the range. The same bits flip in all vertices, so a quad of one
                // colour stays of one colour. Changing a world quad here would alter the reference
                // only, as Apply takes its colour from the material.
                const std::uint32_t change = in_.Next() & 0x3F3F3F3F;
                if (!d.world)  // a world quad's colour is its material's
                    for (ref::Vertex& v : d.screen) v.diffuse ^= change;
            }
            // Otherwise the same again, over what the last frame left or over new pixels.
            if (in_.OneIn(2)) Noise();
            device_->BeginScene();
            // Both sides get the draws in the same order, because blending reads what the earlier
            // draws left.
            for (const Draw& d : draws) {
                Apply(d);
                Reference(d);
                ++drawn_;
            }
            device_->EndScene();
            // The comparison is made once a frame, so a difference is placed by frame and pixel,
            // and the list gives all the draws of that frame. Run stops at the first difference,
            // so each later frame starts from equal pixels even without new noise.
            if (std::string d = Compare(); !d.empty())
                return "frame " + std::to_string(f) + ": " + d + "\n" + Describe(draws);
        }
        return "";
    }

    // Draw calls made so far.
    int Drawn() const { return drawn_; }

private:
    // New noise in the picture of a texture, in its top-left corner; zero around it. Some
    // texels take the key's value, and the key is one of the texels' values or a range.
    void Paint(int i) {
        ref::Picture& p = pictures_[std::size_t(i)];
        // One time in three the noise spans the full width, and separately the full height;
        // otherwise it covers a part, at least one texel.
        const int pw = in_.OneIn(3) ? p.width : in_.Range(1, p.width), ph = in_.OneIn(3) ? p.height : in_.Range(1, p.height);
        // A raw texel has as many bits as its format, and both the key and the noise must fit in
        // them.
        const std::uint32_t mask = win32::BitsPerPixel(p.format) == 16 ? 0xFFFFu
                                   : win32::BitsPerPixel(p.format) == 24 ? 0xFFFFFFu
                                                                         : 0xFFFFFFFFu;
        const std::uint32_t key = in_.Next() & mask;
        const int keyed = in_.Range(0, 3);  // in quarters of the texels
        p.raw.assign(std::size_t(p.width) * p.height, 0);
        // One number from the source seeds the whole picture. Drawn texel by texel, a 256 x 256
        // picture would use up 262144 bytes of a fuzzer's input.
        std::uint32_t seed = in_.Next();
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t noise = (seed ^ (seed >> 15) ^ (seed << 7)) & mask;
                // Two bits of the seed are compared with keyed: at 0 no texel is given the key on
                // purpose, at 2 about half are, at 3 about three quarters.
                p.raw[std::size_t(y) * p.width + x] = int((seed >> 8) & 3) < keyed ? key : noise;
            }
        DDSURFACEDESC2 d{};
        d.dwSize = kDDSurfaceDesc2Size;
        IDirectDrawSurface7* t = textures_[std::size_t(i)];
        t->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        // The whole surface is written, zeros included, so nothing of an earlier picture remains.
        // Rows are lPitch bytes apart, which may be more than the width needs.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, p.format, x,
                                p.raw[std::size_t(y) * p.width + x]);
        t->Unlock(nullptr);
        p.hasKey = !in_.OneIn(4);
        p.keyLow = key;
        // One time in four the key is a range of up to 0xFFF raw values above the low end. The
        // mask caps it for the format: with 16 bits, 0xFFF0 + 0x100 becomes 0xFFFF.
        p.keyHigh = in_.OneIn(4) ? std::min(mask, key + (in_.Next() & 0xFFF)) : key;
        DDCOLORKEY k{p.keyLow, p.keyHigh};
        // A null key takes away the one the surface had from an earlier Paint.
        t->SetColorKey(DDCKEY_SRCBLT, p.hasKey ? &k : nullptr);
    }

    // New pixels under the next frame, written through a lock as the game would.
    void Noise() {
        DDSURFACEDESC2 d{};
        d.dwSize = kDDSurfaceDesc2Size;
        target_->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        std::uint32_t seed = in_.Next();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t v = seed ^ (seed >> 13);
                win32::WriteRaw(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, win32::PixelFormat::X8R8G8B8,
                                x, v);
                // The surface gets noise in its unused top byte as well. The reference keeps the
                // 24 colour bits only, and Compare masks the device's pixel in the same way.
                image_.pixels[std::size_t(y) * width_ + x] = v & 0x00FFFFFFu;
            }
        target_->Unlock(nullptr);
    }

    std::uint32_t Colour() {
        // Colours at the ends and around the middle of the channel range, opaque and fully
        // transparent, where rounding in modulation and blending shows first.
        static const std::uint32_t colours[] = {0xFFFFFFFF, 0x7F7F7F7F, 0x80808080, 0xFF000000, 0x00FFFFFF,
                                                0xA0A0A0A0, 0x1F1F1F1F, 0x40FF8020};
        return in_.OneIn(2) ? in_.Pick(colours) : in_.Next();
    }

    // A value on a grid of 1/steps from lo to hi.
    float Grid(float lo, float hi, int steps) {
        // The steps count from lo, and hi is reached only if it lies on that grid. Grid(0.125,
        // 10.4, 8) has int(82.2) = 82 steps, so its largest value is 10.375. hi must not be below
        // lo.
        return lo + float(in_.Range(0, int((hi - lo) * float(steps)))) / float(steps);
    }

    void States(Draw& d) {
        d.texture = in_.OneIn(8) ? -1 : in_.Range(0, int(textures_.size()) - 1);
        d.colourKey = !in_.OneIn(3);
        static const raster::ColorOp colours[] = {raster::ColorOp::Modulate, raster::ColorOp::Modulate,
                                                  raster::ColorOp::SelectTexture};
        static const raster::AlphaOp alphas[] = {raster::AlphaOp::SelectTexture, raster::AlphaOp::Modulate,
                                                 raster::AlphaOp::BlendDiffuseAlpha, raster::AlphaOp::BlendDiffuseAlpha};
        d.colorOp = in_.Pick(colours);
        d.alphaOp = in_.Pick(alphas);
        static const raster::Factor factors[] = {raster::Factor::Zero, raster::Factor::One, raster::Factor::SrcAlpha,
                                                 raster::Factor::InvSrcAlpha};
        // 0 leaves blending off with the factors at their defaults, 1 adds, 2 is ordinary
        // transparency, and 3 and 4 pick any pair of the four factors.
        const int blend = in_.Range(0, 4);
        d.blend = blend != 0;
        if (blend == 1) d.source = raster::Factor::One, d.destination = raster::Factor::One;
        if (blend == 2) d.source = raster::Factor::SrcAlpha, d.destination = raster::Factor::InvSrcAlpha;
        if (blend >= 3) d.source = in_.Pick(factors), d.destination = in_.Pick(factors);
    }

    // An axis-aligned picture quad as the game draws it: texels per pixel a power of two
    // or a few other steps of eighths, so that every sample is on a grid of 1/4096 texel.
    void Rectangle(Draw& d, float x0, float y0, float w, float h, std::uint32_t diffuse, bool asTriangles) {
        const ref::Picture* p = d.texture >= 0 ? &pictures_[std::size_t(d.texture)] : nullptr;
        // Without a texture the size counts as 1, so the coordinates can still be worked out.
        const float W = p ? float(p->width) : 1, H = p ? float(p->height) : 1;
        // Steps below zero mirror the picture. The repeated 1 makes the unscaled quad the
        // likeliest.
        static const float steps[] = {1, 1, 1, 1, 0.5f, 2, 0.75f, 1.25f, 0.625f, 1.5f, 3, 0.25f, -1, -0.5f};
        const float su = in_.Pick(steps), sv = in_.OneIn(3) ? in_.Pick(steps) : su;
        // The start in texels may lie up to 8 before the picture or 4 past its end, so that
        // clamping at the edges is drawn too.
        const float u0 = Grid(-8, W + 4, 64), v0 = Grid(-8, H + 4, 64);
        // From texels to texture coordinates: a picture 64 wide, u0 = 8, a quad 32 wide and a step
        // of 0.5 give uA = 8 / 64 = 0.125 and uB = 24 / 64 = 0.375.
        const float uA = u0 / W, uB = (u0 + w * su) / W, vA = v0 / H, vB = (v0 + h * sv) / H;
        d.screen = {{x0, y0, 1, uA, vA, diffuse},
                    {x0, y0 + h, 1, uA, vB, diffuse},
                    {x0 + w, y0, 1, uB, vA, diffuse},
                    {x0 + w, y0 + h, 1, uB, vB, diffuse}};
        // The last vertex again adds a triangle without area. The pixels stay the same, but the
        // call is no longer a strip of exactly four vertices.
        if (asTriangles) d.screen.push_back(d.screen.back());
    }

    // Appends one draw, or 2 to 10 for a run of copies. The states are picked first, and a case
    // may then override some of them.
    void Add(std::vector<Draw>& draws) {
        Draw d;
        States(d);
        const float fw = float(width_), fh = float(height_);
        switch (in_.Range(0, 9)) {
        case 0:
        case 1:
        case 2: {  // a picture quad, sometimes off the edges
            const float w = Grid(0.125f, fw * 1.3f, 8), h = Grid(0.125f, fh * 1.3f, 8);
            Rectangle(d, Grid(-w, fw + 2, 8), Grid(-h, fh + 2, 8), w, h, Colour(), in_.OneIn(4));
            // Vertex 1 is the first of the strip's second triangle, so under flat shading only
            // that triangle changes colour.
            if (in_.OneIn(6)) d.screen[1].diffuse = Colour();  // then two triangles of their own colours
            break;
        }
        case 3: {  // the whole target, as the background is
            Rectangle(d, 0, 0, fw, fh, Colour(), false);
            break;
        }
        case 4:
        case 5: {  // a run of additive copies of one quad, as the glows are
            d.blend = true, d.source = d.destination = raster::Factor::One;
            const float w = Grid(1, fw, 4), h = Grid(1, fh, 4);
            Rectangle(d, Grid(-w / 2, fw, 4), Grid(-h / 2, fh, 4), w, h, in_.OneIn(2) ? 0x7F7F7F7Fu : Colour(), false);
            const int copies = in_.Range(2, 10);
            const float dx = Grid(-3, 3, 8), dy = Grid(-3, 3, 8);
            for (int i = 0; i < copies; ++i) {
                Draw c = d;
                // Each copy is moved from the first one's place, i times the step. Both steps may
                // be 0, and then the copies lie exactly on one another.
                for (ref::Vertex& v : c.screen) v.x += dx * float(i), v.y += dy * float(i);
                // Now and then a copy overwrites instead of adding, which breaks the run in the
                // middle.
                if (in_.OneIn(8)) c.blend = false;
                draws.push_back(c);
            }
            // The copies are already in the list, the first of them being the quad itself, so the
            // push after the switch must not happen.
            return;
        }
        case 6:
        case 7: {  // any strip, tilted, sometimes in perspective
            const int count = in_.Range(3, 6);
            const bool perspective = in_.OneIn(2);
            // Values of 1 / w. Different ones within a strip make the texture coordinates run in
            // perspective.
            static const float rhws[] = {1, 0.5f, 0.25f, 2};
            static const ref::Cull culls[] = {ref::Cull::None, ref::Cull::None, ref::Cull::Clockwise,
                                              ref::Cull::CounterClockwise};
            d.cull = in_.Pick(culls);
            for (int i = 0; i < count; ++i)
                d.screen.push_back({Grid(-20, fw + 20, 16), Grid(-20, fh + 20, 16), perspective ? in_.Pick(rhws) : 1,
                                    Grid(-0.25f, 1.25f, 256), Grid(-0.25f, 1.25f, 256), Colour()});
            break;
        }
        default: {  // a world quad, lit by the ambient light alone
            d.world = true;
            static const float depths[] = {1, 2, 4};
            const bool flat = in_.OneIn(3);
            const float z = in_.Pick(depths);
            const float x0 = Grid(-1.25f, 1, 64), y0 = Grid(-1.25f, 1, 64);
            const float x1 = x0 + Grid(0.0625f, 1.25f, 64), y1 = y0 + Grid(0.0625f, 1.25f, 64);
            // In strip order: top left, bottom left, top right, bottom right. World y points up,
            // so y1 is the top edge.
            const float xy[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
            const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                const float zk = flat ? z : in_.Pick(depths);
                // Scaling by the depth cancels the division by w: 0.5 at depth 4 is stored as 2
                // and comes back as 2 / 4 = 0.5. The corner keeps its place on the screen whatever
                // its depth, and only the texture's perspective changes.
                d.corner[k][0] = xy[k][0] * zk, d.corner[k][1] = xy[k][1] * zk, d.corner[k][2] = zk;
                d.corner[k][3] = uv[k][0] * Grid(0.5f, 1.25f, 16), d.corner[k][4] = uv[k][1] * Grid(0.5f, 1.25f, 16);
            }
            for (int c = 0; c < 3; ++c) {
                d.ambient[c] = in_.Range(0, 255);
                // Ambient and emissive together stay within 255, so the lit colour needs no
                // clamping: an ambient of 200 leaves at most 55.
                d.emissive[c] = in_.OneIn(2) ? 0 : in_.Range(0, 255 - d.ambient[c]);
            }
            d.alpha = in_.OneIn(2) ? 255 : in_.Range(0, 255);
            std::uint32_t lit = std::uint32_t(d.alpha) << 24;
            for (int c = 0; c < 3; ++c) lit |= std::uint32_t(d.ambient[c] + d.emissive[c]) << (16 - 8 * c);
            for (int k = 0; k < 4; ++k) {
                const float* p = d.corner[k];
                // The projection and viewport worked out by hand for the reference, with y turned
                // over: y = 2 at depth 4 on a target 300 high gives 150 * (1 - 0.5) = 75. The
                // reciprocal of the depth serves as rhw.
                d.screen.push_back({float(width_ * 0.5 * (1 + double(p[0]) / p[2])),
                                    float(height_ * 0.5 * (1 - double(p[1]) / p[2])), 1 / p[2], p[3], p[4], lit});
            }
            break;
        }
        }
        draws.push_back(d);
    }

    static DWORD Blend(raster::Factor f) {
        switch (f) {
        case raster::Factor::Zero: return D3DBLEND_ZERO;
        case raster::Factor::One: return D3DBLEND_ONE;
        case raster::Factor::SrcAlpha: return D3DBLEND_SRCALPHA;
        case raster::Factor::InvSrcAlpha: return D3DBLEND_INVSRCALPHA;
        }
        // Reached only by a value that is none of the enumerators.
        return D3DBLEND_ONE;
    }

    // Device states last from call to call, so each one that can differ is set for every draw;
    // otherwise the previous draw's would carry over.
    void Apply(const Draw& d) {
        device_->SetTexture(0, d.texture >= 0 ? textures_[std::size_t(d.texture)] : nullptr);
        device_->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, d.colourKey ? TRUE : FALSE);
        device_->SetTextureStageState(0, D3DTSS_COLOROP,
                                      d.colorOp == raster::ColorOp::Modulate ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        // Selecting the first argument means the texture, the default for that argument.
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP,
                                      d.alphaOp == raster::AlphaOp::Modulate            ? D3DTOP_MODULATE
                                      : d.alphaOp == raster::AlphaOp::BlendDiffuseAlpha ? D3DTOP_BLENDDIFFUSEALPHA
                                                                                        : D3DTOP_SELECTARG1);
        device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, d.blend ? TRUE : FALSE);
        device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, Blend(d.source));
        device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, Blend(d.destination));
        device_->SetRenderState(D3DRENDERSTATE_CULLMODE, d.cull == ref::Cull::None        ? D3DCULL_NONE
                                                         : d.cull == ref::Cull::Clockwise ? D3DCULL_CW
                                                                                          : D3DCULL_CCW);
        if (d.world) {
            D3DMATERIAL7 m{};
            m.ambient = {float(d.ambient[0]) / 255, float(d.ambient[1]) / 255, float(d.ambient[2]) / 255, 1};
            m.emissive = {float(d.emissive[0]) / 255, float(d.emissive[1]) / 255, float(d.emissive[2]) / 255, 0};
            // With no light enabled the diffuse colour adds nothing, but its alpha becomes the
            // alpha of the lit vertex.
            m.diffuse = {1, 1, 1, float(d.alpha) / 255};
            device_->SetMaterial(&m);
            float v[4][8] = {};
            for (int k = 0; k < 4; ++k) {
                v[k][0] = d.corner[k][0], v[k][1] = d.corner[k][1], v[k][2] = d.corner[k][2];
                // Position, normal, texture coordinates: the normal's z is -1, towards the viewer.
                v[k][5] = -1;
                v[k][6] = d.corner[k][3], v[k][7] = d.corner[k][4];
            }
            device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, v, 4, 0);
            return;
        }
        std::vector<float> v;
        for (const ref::Vertex& s : d.screen) {
            float f[8] = {s.x, s.y, 0, s.rhw, 0, 0, s.u, s.v};
            // The colours travel as 32-bit patterns in the float array. Assigning them would
            // convert the number and change its bits.
            std::memcpy(&f[4], &s.diffuse, 4);
            const std::uint32_t specular = 0xFF000000u;
            std::memcpy(&f[5], &specular, 4);
            v.insert(v.end(), f, f + 8);
        }
        device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
                               v.data(), DWORD(d.screen.size()), 0);
    }

    // Both kinds of draw go through the screen vertices here. For a world quad they are the
    // projected and lit corners from Add, so the device's own transform and lighting are checked
    // as well.
    void Reference(const Draw& d) {
        ref::State st;
        st.texture = d.texture >= 0 ? &pictures_[std::size_t(d.texture)] : nullptr;
        st.colourKey = d.colourKey;
        st.colorOp = d.colorOp;
        st.alphaOp = d.alphaOp;
        st.blend = d.blend;
        st.source = d.source;
        st.destination = d.destination;
        st.cull = d.cull;
        ref::DrawStrip(image_, st, d.screen.data(), int(d.screen.size()));
    }

    std::string Compare() {
        const win32::PixelView v = ddraw::ViewOf(target_);
        int differ = 0, fx = 0, fy = 0;
        std::uint32_t got = 0, want = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t p = win32::ReadRaw(v.pixels + y * v.pitch, v.format, x) & 0x00FFFFFFu;
                const std::uint32_t r = image_.pixels[std::size_t(y) * width_ + x];
                // The count goes up only for unequal pixels, and the first of them in row order
                // leaves its place and both values.
                if (p != r && differ++ == 0) fx = x, fy = y, got = p, want = r;
            }
        if (differ == 0) return "";
        char text[160];
        std::snprintf(text, sizeof text, "%d of %dx%d pixels differ, first at %d,%d: device %06x, reference %06x", differ,
                      width_, height_, fx, fy, got, want);
        return text;
    }

    std::string Describe(const std::vector<Draw>& draws) const {
        std::string out;
        char line[256];
        for (const Draw& d : draws) {
            const ref::Picture* p = d.texture >= 0 ? &pictures_[std::size_t(d.texture)] : nullptr;
            // Without a texture the picture's values print as 0. The key is printed even when the
            // picture has it switched off, so read it together with the flag before it.
            std::snprintf(line, sizeof line,
                          "  %s texture %d (%dx%d format %d key %d %x-%x) keyed %d colour %d alpha %d blend %d %d/%d "
                          "cull %d:",
                          d.world ? "world" : "screen", d.texture, p ? p->width : 0, p ? p->height : 0,
                          p ? int(p->format) : 0, p ? p->hasKey : 0, p ? p->keyLow : 0, p ? p->keyHigh : 0,
                          d.colourKey, int(d.colorOp), int(d.alphaOp), d.blend, int(d.source), int(d.destination),
                          int(d.cull));
            out += line;
            for (const ref::Vertex& s : d.screen) {
                std::snprintf(line, sizeof line, " (%g,%g %g %g,%g %08x)", s.x, s.y, s.rhw, s.u, s.v, s.diffuse);
                out += line;
            }
            out += "\n";
        }
        return out;
    }

    Source& in_;
    int width_ = 0, height_ = 0;
    IDirectDrawSurface7* target_ = nullptr;
    IDirect3DDevice7* device_ = nullptr;
    std::vector<IDirectDrawSurface7*> textures_;
    std::vector<ref::Picture> pictures_;
    // Colour bits only, the top byte zero, in rows of width_ without padding.
    ref::Image image_;
    int drawn_ = 0;
};

}  // namespace differential
