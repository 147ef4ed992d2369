// The matrix helpers: right-handed look-at and perspective, and yaw-pitch-roll rotation.
// Matrices apply to row vectors (a point times the matrix); m41..m43 translate.
#include <cmath>

#include "platform/d3dx/d3dx.h"

namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Normalise(const D3DXVECTOR3& v) {
    float length = std::sqrt(Dot(v, v));
    if (length == 0) return v;
    return {v.x / length, v.y / length, v.z / length};
}

D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    const float* x = &a._11;
    const float* y = &b._11;
    D3DXMATRIX r{};
    float* o = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += x[4 * i + k] * y[4 * k + j];
            o[4 * i + j] = sum;
        }
    return r;
}

}  // namespace

// z = normalise(eye - at), x = normalise(up x z), y = z x x; the axes are the first three
// columns, the fourth row moves the eye to the origin.
D3DXMATRIX* D3DXMatrixLookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                             const D3DXVECTOR3* up) {
    if (!out || !eye || !at || !up) return out;
    D3DXVECTOR3 z = Normalise(Sub(*eye, *at));
    D3DXVECTOR3 x = Normalise(Cross(*up, z));
    D3DXVECTOR3 y = Cross(z, x);
    D3DXMATRIX m{};
    m._11 = x.x, m._12 = y.x, m._13 = z.x, m._14 = 0;
    m._21 = x.y, m._22 = y.y, m._23 = z.y, m._24 = 0;
    m._31 = x.z, m._32 = y.z, m._33 = z.z, m._34 = 0;
    m._41 = -Dot(x, *eye), m._42 = -Dot(y, *eye), m._43 = -Dot(z, *eye), m._44 = 1;
    *out = m;
    return out;
}

// Aspect is height over width and scales x; depth maps near..far to 0..1 with w = -z.
D3DXMATRIX* D3DXMatrixPerspectiveFov(D3DXMATRIX* out, float fovy, float aspect, float zNear, float zFar) {
    if (!out) return out;
    float c = std::cos(fovy / 2) / std::sin(fovy / 2);
    D3DXMATRIX m{};
    m._11 = c * aspect;
    m._22 = c;
    m._33 = zFar / (zNear - zFar);
    m._34 = -1;
    m._43 = zNear * zFar / (zNear - zFar);
    *out = m;
    return out;
}

// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    if (!out) return out;
    D3DXMATRIX z{}, x{}, y{};
    float cz = std::cos(roll), sz = std::sin(roll);
    z._11 = cz, z._12 = sz, z._21 = -sz, z._22 = cz, z._33 = 1, z._44 = 1;
    float cx = std::cos(pitch), sx = std::sin(pitch);
    x._11 = 1, x._22 = cx, x._23 = sx, x._32 = -sx, x._33 = cx, x._44 = 1;
    float cy = std::cos(yaw), sy = std::sin(yaw);
    y._11 = cy, y._13 = -sy, y._22 = 1, y._31 = sy, y._33 = cy, y._44 = 1;
    *out = Product(Product(z, x), y);
    return out;
}
