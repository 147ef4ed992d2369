// CSprite: one picture in a Direct3D texture, drawn as a faded screen quad or as a lit
// quad in world space.
#pragma once

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/ddraw.h"

struct CSprite {
    DWORD pictureWidth = 0;
    DWORD pictureHeight = 0;
    DWORD textureWidth = 0;
    DWORD textureHeight = 0;
    IDirectDrawSurface7* surface = nullptr;  // one reference; null when there is no texture

    // Releases any texture first; a picture that can't be read leaves no texture.
    void Load(IDirect3DDevice7* device, const char* path, DWORD entry);
    // The top-left texel's value becomes the texture's source colour key.
    void ApplyColorKey();
    // A screen quad with its top-left corner at frame pixel (x, y).
    void Draw(IDirect3DDevice7* device, float x, float y, float scaleX, float scaleY, float alpha);
    // A quad in the world plane, its corner 0 at the world point of frame pixel (position.x, position.y).
    void DrawInWorld(IDirect3DDevice7* device, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                     const D3DXVECTOR3& scale);
    void Release();
};

struct ScreenVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    DWORD specular;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 32);

struct WorldVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(WorldVertex) == 32);

constexpr DWORD kScreenVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4
constexpr DWORD kWorldVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;                      // 0x112
