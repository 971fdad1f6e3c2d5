// The matrix helpers of the Direct3D renderer. Plain C++, no platform calls.
#include "KMatrix4.h"

#include <cmath>
#include <cstring>

namespace {

// 2 pi and 360 as the 32-bit floats the angles are converted with.
const float kTwoPi = 6.2831855f;
const float kFullTurn = 360.0f;

// A degenerate extent gives 0 (that axis flattened) rather than an infinity
// or NaN that would poison every transform built on it.
double Reciprocal(double value) {
    return value == 0.0 ? 0.0 : 1.0 / value;
}

} // namespace

void MakeIdentityMatrix(KMatrix4 *out) {
    memset(out, 0, sizeof(*out));
    out->m11 = out->m22 = out->m33 = out->m44 = 1.0f;
}

void MakeTranslationMatrix(KMatrix4 *out, float x, float y, float z) {
    MakeIdentityMatrix(out);
    out->m41 = x;
    out->m42 = y;
    out->m43 = z;
}

void MakeScalingMatrix(KMatrix4 *out, float x, float y, float z) {
    memset(out, 0, sizeof(*out));
    out->m11 = x;
    out->m22 = y;
    out->m33 = z;
    out->m44 = 1.0f;
}

void MakeRotationZMatrix(KMatrix4 *out, float degrees) {
    // Not rounded to float: the exact results (cos of the float pi / 2 is not
    // 0) are what the renderer has always drawn with.
    double r = (double)degrees * (double)kTwoPi / (double)kFullTurn;
    float c = (float)cos(r);
    float s = (float)sin(r);
    memset(out, 0, sizeof(*out));
    out->m11 = c;
    out->m12 = s;
    out->m21 = -s;
    out->m22 = c;
    out->m33 = 1.0f;
    out->m44 = 1.0f;
}

KMatrix4 *ComputeOrthoMatrix(KMatrix4 *out, float width, float height, float zNear, float zFar) {
    memset(out, 0, sizeof(*out));
    out->m11 = width == 0.0f ? 0.0f : 2.0f / width;
    out->m22 = height == 0.0f ? 0.0f : 2.0f / height;
    double depthScale = Reciprocal((double)zFar - (double)zNear);
    out->m33 = (float)depthScale;
    out->m43 = (float)(-(double)zNear * depthScale);
    out->m44 = 1.0f;
    return out;
}

void MakeOrthoMatrix(KMatrix4 *out, float width, float height, float zNear, float zFar) {
    KMatrix4 temporary;
    ComputeOrthoMatrix(&temporary, width, height, zNear, zFar);
    memcpy(out, &temporary, sizeof(temporary));
}

KMatrix4 MultiplyMatrix(const KMatrix4 &a, const KMatrix4 &b) {
    float pa[16];
    float pb[16];
    memcpy(pa, &a, sizeof pa);
    memcpy(pb, &b, sizeof pb);
    float out[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += pa[row * 4 + k] * pb[k * 4 + col];
            out[row * 4 + col] = sum;
        }
    }
    KMatrix4 product;
    memcpy(&product, out, sizeof product);
    return product;
}
