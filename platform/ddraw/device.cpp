// The software Direct3D 7 device: states, transforms, material, texture and strips of
// pre-transformed or lit world vertices, recorded and rasterised into an X8R8G8B8 render
// target when the scene ends or the target is read.
#include <algorithm>
#include <array>
#include <cstring>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/ddraw/factories.h"
#include "platform/raster/raster.h"
#include "platform/ddraw/scene_record.h"
#include "platform/ddraw/surface.h"
#include "platform/win32/com/object.h"

namespace ddraw {
namespace {

// Turns Direct3D 7 strip draws into entries of a record and rasterises that record into the target
// surface later. State setters only store values; DrawPrimitive reads them at the moment of the
// call, so a later state change doesn't alter what is already recorded. A draw needs an open
// scene, while clears and context text may join the record at any time. Pixels appear when Settle
// runs: at EndScene, on destruction, or when it is called through the Drawer and DcDrawer
// interfaces attached to the target. Until then the device holds a reference to each texture noted
// for drawing.
constexpr int kRenderStates = 256;
constexpr int kStageStates = 32;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// Row-vector order: the product applies a first, then b, so world times view times projection
// takes a model point to clip space. It walks the sixteen floats from _11 as one array, and sums
// in double to limit rounding before the result is narrowed.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    const float* x = &a._11;
    const float* y = &b._11;
    D3DMATRIX r{};
    float* o = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(x[4 * i + k]) * y[4 * k + j];
            o[4 * i + j] = float(sum);
        }
    return r;
}

std::uint32_t Byte(float f) {
    // Written as a negated test so that NaN also gives 0. In range, 0.5 becomes 127.5 and rounds
    // to 128.
    if (!(f > 0)) return 0;
    if (f >= 1) return 255;
    return std::uint32_t(std::lround(f * 255.0f));
}

// A vertex in clip space with its texture coordinates.
struct ClipVertex {
    double x, y, z, w, u, v;
};

// Linear interpolation of u and v is right here because clip space comes before the divide by w;
// after the divide it would bend the texture.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Keeps the part of the polygon where distance(v) >= 0.
template <class F>
std::vector<ClipVertex> ClipAgainst(const std::vector<ClipVertex>& in, F distance) {
    // Walks the edges p to q, the last one closing back to the first vertex, and emits vertices in
    // their original order, so a convex polygon keeps its winding and gains at most one vertex. An
    // empty input skips the loop, so the modulo never sees zero.
    std::vector<ClipVertex> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % in.size()];
        double dp = distance(p), dq = distance(q);
        if (dp >= 0) out.push_back(p);
        // The signs differ here, so dp - dq can't be zero. With distances -1 at p and 3 at q, t =
        // -1 / (-1 - 3) = 0.25, a quarter of the way to q, where the distance is 0.
        if ((dp >= 0) != (dq >= 0)) out.push_back(Lerp(p, q, dp / (dp - dq)));
    }
    return out;
}

class Device final : public win32::ComObject<IDirect3DDevice7>, public Drawer, public win32::DcDrawer {
public:
    explicit Device(IDirectDrawSurface7* target) : target_(target) {
        // The device's own reference keeps the target alive as long as record entries may still
        // have to land in it. The same object is attached twice, once for each interface the
        // surface calls back through.
        target_->AddRef();
        SurfaceOf(target_)->AttachDrawer(this, this);
        renderStates_.fill(0);
        renderStates_[D3DRENDERSTATE_ZENABLE] = 0;  // no depth buffer is attached
        renderStates_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
        renderStates_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        renderStates_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
        renderStates_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
        renderStates_[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
        renderStates_[D3DRENDERSTATE_COLORKEYENABLE] = FALSE;
        renderStates_[D3DRENDERSTATE_LIGHTING] = TRUE;
        renderStates_[D3DRENDERSTATE_AMBIENT] = 0;
        stage_.fill(0);
        stage_[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        stage_[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stage_[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stage_[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        stage_[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage_[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        stage_[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        stage_[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        stage_[D3DTSS_MINFILTER] = D3DTFN_POINT;
        world_ = view_ = projection_ = Identity();
        material_ = {};
    }
    ~Device() override {
        // What is pending still lands: the target may be read after the device is gone.
        Settle();
        // Detached before the reference goes: the target can outlive the device and must not keep
        // pointers to a destroyed drawer. Settle has to come earlier still, since it needs both
        // the target and the noted textures.
        SurfaceOf(target_)->AttachDrawer(nullptr, nullptr);
        if (texture_) texture_->Release();
        target_->Release();
    }

    HRESULT BeginScene() override {
        // Scenes don't nest; a second BeginScene fails and leaves the open one as it was.
        if (inScene_) return D3DERR_SCENE_IN_SCENE;
        inScene_ = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
        inScene_ = false;
        Settle();
        return D3D_OK;
    }

    void Clear(std::uint32_t colour) { record_.Clear(colour); }

    // Drawer: the record lands in the target, unless it repeats what the target shows.
    // The textures it sampled are let go even when nothing was kept to draw (all of it off
    // the target), which still took them.
    void Settle() override {
        // The flag makes a nested call return at once, so a callback from a surface during
        // rendering can't replay the record or release the readers twice.
        if (settling_ || (record_.Empty() && readers_.empty())) return;
        settling_ = true;
        Surface* target = SurfaceOf(target_);
        // Compared before rendering, because landing the record moves the version on. Equality
        // means nothing else has written to the target since this device last did, which is what
        // lets Render skip a record that repeats the picture.
        const bool untouched = target->Version() == drawnVersion_;
        if (!record_.Empty() && record_.Render(target->View(), untouched)) {
            target->Touched();
            drawnVersion_ = target->Version();
        }
        // Textures are let go only after Render, since recorded draws point to their texels.
        // Releasing one may destroy it if the caller has already dropped its own reference.
        for (IDirectDrawSurface7* texture : readers_) {
            SurfaceOf(texture)->ForgetReader(this);
            texture->Release();
        }
        readers_.clear();
        settling_ = false;
    }

    // DcDrawer: text on the target's context joins the record.
    bool RecordText(const HDC__& dc, int x, int y, const char* text, int length) override {
        // Text shares the record with the triangles, so it keeps its place in the drawing order
        // without forcing the earlier drawing to land first.
        record_.Text(dc, x, y, text, length);
        return true;
    }
    void SettlePixels(bool willWrite) override {
        Settle();
        // The mark must follow Settle. Settle stores the version it leaves behind; marking
        // afterwards makes the two differ, so the next Settle knows the pixels are no longer the
        // record's own. Marked first, the outside write would go unnoticed.
        if (willWrite) SurfaceOf(target_)->Touched();
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // The cast to an unsigned type lets one comparison reject negative values too, which keeps
        // the array index in range.
        if (DWORD(state) >= kRenderStates) return DDERR_INVALIDPARAMS;
        switch (state) {
        case D3DRENDERSTATE_SRCBLEND:
        case D3DRENDERSTATE_DESTBLEND:
            if (value != D3DBLEND_ZERO && value != D3DBLEND_ONE && value != D3DBLEND_SRCALPHA &&
                value != D3DBLEND_INVSRCALPHA)
                return Unsupported();
            break;
        case D3DRENDERSTATE_SHADEMODE:
            if (value != D3DSHADE_FLAT && value != D3DSHADE_GOURAUD) return Unsupported();
            break;
        case D3DRENDERSTATE_CULLMODE:
            if (value != D3DCULL_NONE && value != D3DCULL_CW && value != D3DCULL_CCW) return Unsupported();
            break;
        default: break;
        }
        // Reached only with an accepted value, so a refused call leaves the old state in force.
        // States without a case above are stored unchecked. FactorOf and CullKeeps rely on these
        // checks for their fallback branches.
        renderStates_[state] = value;
        return D3D_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
        if (stage >= 8 || DWORD(state) >= kStageStates) return DDERR_INVALIDPARAMS;
        // Only stage 0 is rendered: stages 1 to 7 exist in the interface but are refused as
        // unsupported, and 8 upwards are invalid parameters.
        if (stage != 0) return Unsupported();
        switch (state) {
        case D3DTSS_COLOROP:
            if (value != D3DTOP_MODULATE && value != D3DTOP_SELECTARG1) return Unsupported();
            break;
        case D3DTSS_ALPHAOP:
            if (value != D3DTOP_MODULATE && value != D3DTOP_SELECTARG1 && value != D3DTOP_BLENDDIFFUSEALPHA)
                return Unsupported();
            break;
        case D3DTSS_COLORARG1:
        case D3DTSS_ALPHAARG1:
            if (value != D3DTA_TEXTURE) return Unsupported();
            break;
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG2:
            // At stage 0 no earlier stage has produced a colour, so the current colour is the
            // diffuse one and both values mean the same.
            if (value != D3DTA_CURRENT && value != D3DTA_DIFFUSE) return Unsupported();
            break;
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
            if (value != D3DTFG_POINT) return Unsupported();
            break;
        case D3DTSS_ADDRESS:
            if (value != D3DTADDRESS_CLAMP && value != D3DTADDRESS_WRAP) return Unsupported();
            break;
        }
        stage_[state] = value;
        return D3D_OK;
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        if (!matrix) return DDERR_INVALIDPARAMS;
        switch (state) {
        // The matrix is copied, so the caller may reuse its own at once. The three are multiplied
        // together anew for each world-space draw.
        case D3DTRANSFORMSTATE_WORLD: world_ = *matrix; return D3D_OK;
        case D3DTRANSFORMSTATE_VIEW: view_ = *matrix; return D3D_OK;
        case D3DTRANSFORMSTATE_PROJECTION: projection_ = *matrix; return D3D_OK;
        }
        return DDERR_INVALIDPARAMS;
    }

    HRESULT SetMaterial(D3DMATERIAL7* material) override {
        if (!material) return DDERR_INVALIDPARAMS;
        material_ = *material;
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override {
        if (stage >= 8) return DDERR_INVALIDPARAMS;
        // Clearing a stage that is never used is harmless and succeeds; binding a texture there is
        // refused.
        if (stage != 0) return texture ? Unsupported() : D3D_OK;
        if (texture && !SurfaceOf(texture)) return DDERR_INVALIDPARAMS;
        // The new reference is taken before the old one is dropped: setting the texture that is
        // already bound could otherwise destroy it in between. Draws recorded with the old texture
        // hold a separate reference through readers_.
        if (texture) texture->AddRef();
        if (texture_) texture_->Release();
        texture_ = texture;
        return D3D_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD format, void* vertices, DWORD count, DWORD) override {
        if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
        if (type != D3DPT_TRIANGLESTRIP) return Unsupported();
        if (format != kScreenFormat && format != kWorldFormat) return Unsupported();
        if (!vertices) return DDERR_INVALIDPARAMS;
        // Fewer than three vertices make no triangle, so the call succeeds and records nothing.
        if (count < 3) return D3D_OK;
        // Checked before NoteTexture, so a refused draw neither holds the texture nor adds to the
        // record.
        if (DependsOnUnrendered(format, static_cast<const float*>(vertices), count)) return Unsupported();
        Surface* target = SurfaceOf(target_);
        const TextureKey key = NoteTexture();
        raster::Target rt;
        const win32::PixelView& view = target->View();
        rt.pixels = reinterpret_cast<std::uint32_t*>(view.pixels);
        rt.width = view.width;
        rt.height = view.height;
        rt.pitchPixels = view.pitch / 4;

        raster::Shading sh = BaseShading();
        const float* f = static_cast<const float*>(vertices);  // both formats are 8 floats a vertex
        if (format == kScreenFormat) {
            // A four-vertex strip is first offered to the record as one rectangle. Flat shading
            // colours its two triangles from vertices 0 and 1, so only those two diffuse values
            // (floats 4 and 12) must match. Culling must be off, since it is decided for each
            // triangle.
            if (count == 4 && renderStates_[D3DRENDERSTATE_CULLMODE] == D3DCULL_NONE &&
                std::memcmp(f + 4, f + 12, 4) == 0) {
                raster::Vertex v[4];
                for (int k = 0; k < 4; ++k) {
                    const float* p = f + 8 * k;
                    // Takes x, y, rhw, u and v; z at index 2 is left out because there is no depth
                    // test.
                    v[k] = {p[0], p[1], p[3], p[6], p[7]};
                }
                std::memcpy(&sh.diffuse, f + 4, 4);
                // When the record doesn't accept the four corners as a rectangle, control falls
                // through to the triangles below.
                if (record_.Rectangle(rt, v, sh, key)) return D3D_OK;
            }
            for (DWORD i = 0; i + 2 < count; ++i) {
                raster::Vertex v[3];
                for (int k = 0; k < 3; ++k) {
                    const float* p = f + 8 * (i + k);
                    v[k] = {p[0], p[1], p[3], p[6], p[7]};
                }
                // Flat shading takes the colour of the triangle's first vertex.
                std::uint32_t diffuse;
                std::memcpy(&diffuse, f + 8 * i + 4, 4);
                sh.diffuse = diffuse;
                DrawScreen(rt, v, sh, key, i);
            }
        } else {
            // One colour serves the whole strip, as it comes from the material and the ambient
            // light; the vertex normals at floats 3 to 5 are not read.
            sh.diffuse = LitColour();
            D3DMATRIX m = Multiply(Multiply(world_, view_), projection_);
            if (count == 4 && renderStates_[D3DRENDERSTATE_CULLMODE] == D3DCULL_NONE) {
                raster::Vertex v[4];
                bool inside = true;
                for (int k = 0; k < 4 && inside; ++k) {
                    const float* p = f + 8 * k;
                    ClipVertex c = Transform(m, p[0], p[1], p[2], p[6], p[7]);
                    // The shortcut needs all four corners between the near and far planes, as it
                    // does no clipping. One corner outside ends the loop, and the strip goes
                    // through the clipped path instead.
                    inside = c.z >= 0 && c.z <= c.w && c.w > 0;
                    double rhw = 1.0 / c.w;
                    // Divides by w and maps -1..1 to the target, with y flipped because rows run
                    // downwards. On a 640x480 target, a divided point (0.5, 0.5) lands at x = 320
                    // * 1.5 = 480 and y = 240 * 0.5 = 120.
                    v[k] = {float(rt.width * 0.5 * (1 + c.x * rhw)), float(rt.height * 0.5 * (1 - c.y * rhw)),
                            float(rhw), float(c.u), float(c.v)};
                }
                if (inside && record_.Rectangle(rt, v, sh, key)) return D3D_OK;
            }
            for (DWORD i = 0; i + 2 < count; ++i) {
                std::vector<ClipVertex> poly;
                for (int k = 0; k < 3; ++k) {
                    const float* p = f + 8 * (i + k);
                    poly.push_back(Transform(m, p[0], p[1], p[2], p[6], p[7]));
                }
                // The part in front of the near plane and before the far plane.
                poly = ClipAgainst(poly, [](const ClipVertex& c) { return c.z; });
                // After both cuts 0 <= z <= w holds for the remaining vertices. The sides of the
                // view are not clipped here, so x and y may lie outside the target.
                poly = ClipAgainst(poly, [](const ClipVertex& c) { return c.w - c.z; });
                if (poly.size() < 3) continue;
                std::vector<raster::Vertex> screen;
                for (const ClipVertex& c : poly) {
                    double rhw = 1.0 / c.w;
                    screen.push_back({float(rt.width * 0.5 * (1 + c.x * rhw)), float(rt.height * 0.5 * (1 - c.y * rhw)),
                                      float(rhw), float(c.u), float(c.v)});
                }
                // Clipping keeps the winding, so the first three corners decide for the whole
                // polygon; i is the triangle's place in the strip, not in the fan below.
                bool keepWinding = CullKeeps(screen[0], screen[1], screen[2], i);
                if (!keepWinding) continue;
                // The clipped polygon is convex, so a fan from its first corner covers it. Two
                // planes can turn a triangle into at most five corners, giving three triangles.
                for (std::size_t k = 1; k + 1 < screen.size(); ++k)
                    record_.Triangle(rt, screen[0], screen[k], screen[k + 1], sh, key);
            }
        }
        return D3D_OK;
    }

private:
    // Both layouts fill 32 bytes with u and v at floats 6 and 7, which is why the draw code can
    // step by 8 for either. Here the position and rhw take floats 0 to 3, diffuse 4 and specular
    // 5.
    static constexpr DWORD kScreenFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    static constexpr DWORD kWorldFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    static constexpr HRESULT D3D_OK = 0;

    static HRESULT Unsupported() {
        // Stops a build with assertions on at the offending call; with NDEBUG the caller gets the
        // error code instead.
        assert(!"the software device does not render this");
        return DDERR_UNSUPPORTED;
    }

    // Wrapped addressing and Gouraud shading are the defaults but are not rendered (texels
    // are clamped, triangles flat): a draw whose pixels they would change is refused, as
    // other states the device does not render are. Texture coordinates within [0, 1] read
    // the same texels either way, and a triangle of one colour is the same shaded either way;
    // a world vertex's colour is the material's, the same for all.
    bool DependsOnUnrendered(DWORD format, const float* f, DWORD count) const {
        if (texture_ && stage_[D3DTSS_ADDRESS] == D3DTADDRESS_WRAP)
            for (DWORD i = 0; i < count; ++i) {
                const float u = f[8 * i + 6], v = f[8 * i + 7];
                // The negated form also refuses NaN coordinates. A u of 1.25 is refused too:
                // wrapping would read at 0.25, clamping at the edge.
                if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return true;
            }
        if (format == kScreenFormat && renderStates_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_GOURAUD)
            for (DWORD i = 0; i + 2 < count; ++i)
                if (std::memcmp(f + 8 * i + 4, f + 8 * (i + 1) + 4, 4) != 0 ||
                    std::memcmp(f + 8 * i + 4, f + 8 * (i + 2) + 4, 4) != 0)
                    return true;
        return false;
    }

    static ClipVertex Transform(const D3DMATRIX& m, float x, float y, float z, float u, float v) {
        return {double(x) * m._11 + double(y) * m._21 + double(z) * m._31 + m._41,
                double(x) * m._12 + double(y) * m._22 + double(z) * m._32 + m._42,
                double(x) * m._13 + double(y) * m._23 + double(z) * m._33 + m._43,
                double(x) * m._14 + double(y) * m._24 + double(z) * m._34 + m._44, u, v};
    }

    // Gathers the state shared by all triangles of a draw; the diffuse colour is left for the
    // caller to fill in. Without a bound texture both texture pointers are null.
    raster::Shading BaseShading() {
        raster::Shading sh;
        Surface* tex = SurfaceOf(texture_);
        const bool keyed = renderStates_[D3DRENDERSTATE_COLORKEYENABLE] != FALSE;
        sh.texture = tex ? &tex->Texels(keyed) : nullptr;
        sh.cache = tex ? tex->TexelCache(keyed) : nullptr;
        sh.colorOp = stage_[D3DTSS_COLOROP] == D3DTOP_SELECTARG1 ? raster::ColorOp::SelectTexture
                                                                  : raster::ColorOp::Modulate;
        switch (stage_[D3DTSS_ALPHAOP]) {
        case D3DTOP_MODULATE: sh.alphaOp = raster::AlphaOp::Modulate; break;
        case D3DTOP_BLENDDIFFUSEALPHA: sh.alphaOp = raster::AlphaOp::BlendDiffuseAlpha; break;
        default: sh.alphaOp = raster::AlphaOp::SelectTexture; break;
        }
        sh.blend = renderStates_[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
        sh.source = FactorOf(renderStates_[D3DRENDERSTATE_SRCBLEND]);
        sh.destination = FactorOf(renderStates_[D3DRENDERSTATE_DESTBLEND]);
        return sh;
    }

    static raster::Factor FactorOf(DWORD blend) {
        switch (blend) {
        case D3DBLEND_ZERO: return raster::Factor::Zero;
        case D3DBLEND_SRCALPHA: return raster::Factor::SrcAlpha;
        case D3DBLEND_INVSRCALPHA: return raster::Factor::InvSrcAlpha;
        default: return raster::Factor::One;
        }
    }

    // Lighting with no light source: material ambient times the ambient light, plus the
    // material's emissive colour; alpha from the material's diffuse alpha.
    std::uint32_t LitColour() const {
        // With lighting off the colour is opaque white, which leaves a texture unchanged when
        // modulated.
        if (renderStates_[D3DRENDERSTATE_LIGHTING] == FALSE) return 0xFFFFFFFFu;
        DWORD ambient = renderStates_[D3DRENDERSTATE_AMBIENT];
        float ar = float((ambient >> 16) & 255) / 255, ag = float((ambient >> 8) & 255) / 255,
              ab = float(ambient & 255) / 255;
        // Ambient light 0x00804020 with a material ambient of 1, no emissive and a diffuse alpha
        // of 0.5 gives 0x80804020. Sums above 1 are held at 255 by Byte.
        std::uint32_t r = Byte(material_.ambient.r * ar + material_.emissive.r);
        std::uint32_t g = Byte(material_.ambient.g * ag + material_.emissive.g);
        std::uint32_t b = Byte(material_.ambient.b * ab + material_.emissive.b);
        std::uint32_t a = Byte(material_.diffuse.a);
        return (a << 24) | (r << 16) | (g << 8) | b;
    }

    // Strips alternate their winding; the cull mode applies to the triangle as listed.
    bool CullKeeps(const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c, DWORD index) const {
        DWORD mode = renderStates_[D3DRENDERSTATE_CULLMODE];
        if (mode == D3DCULL_NONE) return true;
        // Twice the signed area. Corners (0,0), (10,0), (0,10) give 100, clockwise on screen, so
        // D3DCULL_CCW keeps them and D3DCULL_CW drops them. Adding (10,10) to the strip gives -100
        // for the second triangle, which the odd index turns back to 100.
        double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        if (index & 1) area = -area;
        bool clockwise = area > 0;  // y points down the target
        return mode == D3DCULL_CW ? !clockwise : clockwise;
    }

    // Pre-transformed vertices are clipped by the rasteriser's scissor to the target.
    void DrawScreen(const raster::Target& rt, const raster::Vertex v[3], const raster::Shading& sh, TextureKey key,
                    DWORD index) {
        if (!CullKeeps(v[0], v[1], v[2], index)) return;
        record_.Triangle(rt, v[0], v[1], v[2], sh, key);
    }

    // The texture about to be drawn with: kept, and told of the pending drawing, until
    // the record lands.
    TextureKey NoteTexture() {
        Surface* tex = SurfaceOf(texture_);
        if (!tex) return {};
        // Each texture is listed once however many draws use it, so Settle's single release
        // matches the single AddRef.
        if (std::find(readers_.begin(), readers_.end(), texture_) == readers_.end()) {
            tex->NoteReader(this);
            texture_->AddRef();
            readers_.push_back(texture_);
        }
        // The version identifies the contents drawn with. Colour keying counts only if the surface
        // has a key, so toggling the state for a texture without one doesn't make the draw look
        // different.
        return {tex->Version(), renderStates_[D3DRENDERSTATE_COLORKEYENABLE] != FALSE && tex->HasSourceKey()};
    }

    IDirectDrawSurface7* target_;
    IDirectDrawSurface7* texture_ = nullptr;
    std::array<DWORD, kRenderStates> renderStates_;
    std::array<DWORD, kStageStates> stage_;
    D3DMATRIX world_, view_, projection_;
    D3DMATERIAL7 material_;
    bool inScene_ = false;
    SceneRecord record_;
    std::vector<IDirectDrawSurface7*> readers_;  // textures the record samples, one reference each
    std::uint64_t drawnVersion_ = 0;             // the target's version after the record last landed
    bool settling_ = false;
};

}  // namespace

void ClearTarget(IDirect3DDevice7* device, std::uint32_t colour) {
    // A null pointer or another implementation of the interface fails the cast and is ignored.
    if (auto* d = dynamic_cast<Device*>(device)) d->Clear(colour);
}

IDirect3DDevice7* CreateDevice(IDirectDrawSurface7* renderTarget) {
    Surface* target = SurfaceOf(renderTarget);
    // Drawing addresses the target as 32-bit pixels with a pitch of bytes / 4, so other formats
    // are turned away with null, as is a surface that SurfaceOf doesn't recognise.
    if (!target || target->View().format != win32::PixelFormat::X8R8G8B8) return nullptr;
    return new Device(renderTarget);
}

}  // namespace ddraw
