// The matrix helpers with the game's camera, and the projection of world points.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx.h"

namespace {

void ExpectMatrix(const D3DXMATRIX& m, const float (&want)[16], float tolerance = 1e-6f) {
    const float* got = &m._11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i / 4 + 1 << i % 4 + 1;
}

// Window pixel of a world point through view and projection onto a 300 by 300 viewport.
void Project(const D3DXMATRIX& view, const D3DXMATRIX& proj, float x, float y, float z, double& px, double& py) {
    double v[4] = {x * view._11 + y * view._21 + z * view._31 + view._41, x * view._12 + y * view._22 + z * view._32 + view._42,
                   x * view._13 + y * view._23 + z * view._33 + view._43, 1};
    double c[4];
    const float* p = &proj._11;
    for (int j = 0; j < 4; ++j) c[j] = v[0] * p[j] + v[1] * p[4 + j] + v[2] * p[8 + j] + v[3] * p[12 + j];
    px = 150 * (1 + c[0] / c[3]);
    py = 150 * (1 - c[1] / c[3]);
}

}  // namespace

TEST(Matrix, GameCamera) {
    D3DXVECTOR3 eye{0, 0, -12.06f}, at{0, 0, 0}, up{0, -1, 0};
    D3DXMATRIX view, proj;
    ASSERT_EQ(D3DXMatrixLookAt(&view, &eye, &at, &up), &view);
    ExpectMatrix(view, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, -12.06f, 1});
    D3DXMatrixPerspectiveFov(&proj, 0.78539819f, 1.0f, 1.0f, 1000.0f);
    ExpectMatrix(proj, {2.4142134f, 0, 0, 0, 0, 2.4142134f, 0, 0, 0, 0, -1.001001f, -1, 0, 0, -1.001001f, 0}, 1e-5f);
    double px, py;
    Project(view, proj, 0, 0, 0, px, py);
    EXPECT_NEAR(px, 150, 1e-4);
    EXPECT_NEAR(py, 150, 1e-4);
    Project(view, proj, -5, -5, 0, px, py);
    EXPECT_NEAR(px, -0.1377, 1e-3);
    EXPECT_NEAR(py, -0.1377, 1e-3);
    Project(view, proj, 5, 5, 0, px, py);
    EXPECT_NEAR(px, 300.1377, 1e-3);
    EXPECT_NEAR(py, 300.1377, 1e-3);
}

TEST(Matrix, AspectScalesTheFirstDiagonalElement) {
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFov(&proj, 1.0f, 0.5f, 2.0f, 10.0f);
    float c = std::cos(0.5f) / std::sin(0.5f);
    ExpectMatrix(proj, {c * 0.5f, 0, 0, 0, 0, c, 0, 0, 0, 0, 10.0f / -8.0f, -1, 0, 0, 20.0f / -8.0f, 0}, 1e-5f);
}

TEST(Matrix, YawPitchRollRollsFirstThenPitchesThenYaws) {
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, 0, 0, 0);
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const float q = 1.5707964f;  // a quarter turn
    // Roll alone turns +x into +y; pitch alone turns +y into +z; yaw alone turns +z into +x.
    D3DXMatrixRotationYawPitchRoll(&m, 0, 0, q);
    EXPECT_NEAR(m._12, 1, 1e-6);
    D3DXMatrixRotationYawPitchRoll(&m, 0, q, 0);
    EXPECT_NEAR(m._23, 1, 1e-6);
    D3DXMatrixRotationYawPitchRoll(&m, q, 0, 0);
    EXPECT_NEAR(m._31, 1, 1e-6);
    // All three: +x rolls to +y, pitches to +z, yaws to +x.
    D3DXMatrixRotationYawPitchRoll(&m, q, q, q);
    EXPECT_NEAR(m._11, 1, 1e-6);
    EXPECT_NEAR(m._12, 0, 1e-6);
    EXPECT_NEAR(m._13, 0, 1e-6);
    // And +y: rolls to -x, pitch keeps it, yaws to +z.
    EXPECT_NEAR(m._23, 1, 1e-6);
}
