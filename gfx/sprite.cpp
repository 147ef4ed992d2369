// CSprite: loading a picture into a power-of-two texture, the colour key, and the two
// ways of drawing it.
#include "gfx/sprite.h"

#include <cstring>

#include "gfx/picture.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// Turns a picture into a texture with power-of-two sides and draws only the part the picture
// fills. Load comes first: it makes the surface and records the picture and texture sizes, whose
// ratio gives both drawing methods their texture coordinates. ApplyColorKey has to follow each
// Load, because the key is set on the surface and a load replaces that. Draw works in screen
// pixels, while DrawInWorld maps a 300 by 300 frame onto 10 by 10 world units.
constexpr float kFrameWidth = 300;
constexpr float kFrameHeight = 300;
constexpr DWORD kSpecular = 0xFF000000;  // alpha 255, no colour

}  // namespace

void CSprite::Load(IDirect3DDevice7* device, const char* path, DWORD entry) {
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    HBITMAP bitmap = LoadPicture(path, entry);
    if (!bitmap) return;

    BITMAP description{};
    GetObjectA(bitmap, sizeof(BITMAP), &description);
    pictureWidth = DWORD(description.bmWidth);
    // GDI reports a negative height for a bitmap stored top row first, so -200 counts as 200.
    pictureHeight = DWORD(description.bmHeight < 0 ? -description.bmHeight : description.bmHeight);

    // Doubling from 16 finds the first power of two that holds the picture: 300 ends at 512, and
    // 16 or less stays at 16.
    textureWidth = 16;
    while (textureWidth < pictureWidth) textureWidth *= 2;
    textureHeight = 16;
    while (textureHeight < pictureHeight) textureHeight *= 2;

    DWORD width = textureWidth, height = textureHeight;
    D3DX_SURFACEFORMAT format = D3DX_SF_R5G6B5;
    D3DXCreateTexture(device, nullptr, &width, &height, &format, nullptr, &surface, nullptr);
    if (!surface) {
        DeleteObject(bitmap);
        return;
    }
    // The granted sides can differ from those asked for, and the texture coordinates must be based
    // on the real ones.
    textureWidth = width;
    textureHeight = height;

    DDBLTFX fill{};
    fill.dwSize = 100;
    fill.dwFillColor = 0;
    // The picture fills only the top-left part, so the texels beyond it are made black first.
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);

    HDC textureDC = nullptr;
    if (surface->GetDC(&textureDC) == DD_OK) {
        HDC memoryDC = CreateCompatibleDC(textureDC);
        SelectObject(memoryDC, bitmap);
        BitBlt(textureDC, 0, 0, int(pictureWidth), int(pictureHeight), memoryDC, 0, 0, SRCCOPY);
        // The memory DC goes before the bitmap, because GDI won't delete a bitmap still selected
        // into a DC.
        DeleteDC(memoryDC);
        surface->ReleaseDC(textureDC);
    }
    DeleteObject(bitmap);
}

void CSprite::ApplyColorKey() {
    if (!surface) return;
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = kDDSurfaceDesc2Size;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;
    const BYTE* p = static_cast<const BYTE*>(desc.lpSurface);
    DWORD key = 0;
    // The key is built from the stored bytes, lowest first, so it is in the surface's own format:
    // 16-bit bytes 1F F8 give 0xF81F. The pointer is valid only until Unlock.
    switch (desc.ddpfPixelFormat.dwRGBBitCount) {
    case 8: key = p[0]; break;
    case 16: key = p[0] | (DWORD(p[1]) << 8); break;
    case 24: key = p[0] + 256 * DWORD(p[1]) + 65536 * DWORD(p[2]); break;
    case 32: key = p[0] | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); break;
    default: key = 0; break;
    }
    surface->Unlock(nullptr);
    DDCOLORKEY range{key, key};
    surface->SetColorKey(DDCKEY_SRCBLT, &range);
}

void CSprite::Draw(IDirect3DDevice7* device, float x, float y, float scaleX, float scaleY, float alpha) {
    float w = float(pictureWidth) * scaleX;
    float h = float(pictureHeight) * scaleY;
    DWORD level = DWORD(int(alpha * 255.0f));
    // Colour fades along with alpha: 0.5 gives level 127 and diffuse 0x7F7F7F7F.
    DWORD diffuse = (level << 24) | (level << 16) | (level << 8) | level;
    // A 300 pixel picture in a 512 texel side ends at 0.586. The test avoids dividing by zero
    // before the first load.
    float uMax = textureWidth ? float(pictureWidth) / float(textureWidth) : 0.0f;
    float vMax = textureHeight ? float(pictureHeight) / float(textureHeight) : 0.0f;
    ScreenVertex vertices[4] = {
        {x, y, 0, 1, diffuse, kSpecular, 0, 0},
        {x, y + h, 0, 1, diffuse, kSpecular, 0, vMax},
        {x + w, y, 0, 1, diffuse, kSpecular, uMax, 0},
        {x + w, y + h, 0, 1, diffuse, kSpecular, uMax, vMax},
    };
    device->SetTexture(0, surface);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenVertexFormat, vertices, 4, 0);
}

void CSprite::DrawInWorld(IDirect3DDevice7* device, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                          const D3DXVECTOR3& scale) {
    float w = float(pictureWidth) * 10 / kFrameWidth * scale.x;
    float h = float(pictureHeight) * 10 / kFrameHeight * scale.y;
    float uMax = textureWidth ? float(pictureWidth) / float(textureWidth) : 0.0f;
    float vMax = textureHeight ? float(pictureHeight) / float(textureHeight) : 0.0f;
    WorldVertex vertices[4] = {
        {0, 0, 0, 0, 0, -1, 0, 0},
        {0, h, 0, 0, 0, -1, 0, vMax},
        {w, 0, 0, 0, 0, -1, uMax, 0},
        {w, h, 0, 0, 0, -1, uMax, vMax},
    };
    D3DXMATRIX world;
    // Here rotation.x is the yaw about y and rotation.y the pitch about x. Corner 0 lies at the
    // origin, so the quad turns about that corner. The call overwrites the whole matrix, so the
    // translation is written after it.
    D3DXMatrixRotationYawPitchRoll(&world, rotation.x, rotation.y, rotation.z);
    // Frame pixel 0 lands at -5, 150 at 0 and 300 at 5.
    world._41 = position.x * 10 / kFrameWidth - 5;
    world._42 = position.y * 10 / kFrameHeight - 5;
    world._43 = scale.z * position.z;
    world._44 = 1;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->SetTexture(0, surface);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kWorldVertexFormat, vertices, 4, 0);
}

// CSprite has no destructor, so the owner must call this to give the reference back. A second call
// does nothing.
void CSprite::Release() {
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
}
