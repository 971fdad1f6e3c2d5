// 4 x 4 float matrices for the Direct3D renderer, laid out as D3DMATRIX (row
// by row) and used with row vectors: the translation sits in the fourth row
// and in A x B the transform A acts first. Every function writes all 16
// elements of the caller's matrix. No platform headers: testable alone.
#pragma once

struct KMatrix4 {
    float m11, m12, m13, m14;
    float m21, m22, m23, m24;
    float m31, m32, m33, m34;
    float m41, m42, m43, m44;
};

static_assert(sizeof(KMatrix4) == 16 * sizeof(float), "KMatrix4 must match D3DMATRIX");

void MakeIdentityMatrix(KMatrix4 *out);
void MakeTranslationMatrix(KMatrix4 *out, float x, float y, float z);
void MakeScalingMatrix(KMatrix4 *out, float x, float y, float z);
// Turns counter-clockwise for a positive angle when y points up.
void MakeRotationZMatrix(KMatrix4 *out, float degrees);
// Left-handed orthographic projection: x in -width/2..width/2 and y in
// -height/2..height/2 map to -1..1, z in zNear..zFar to 0..1.
void MakeOrthoMatrix(KMatrix4 *out, float width, float height, float zNear, float zFar);
KMatrix4 *ComputeOrthoMatrix(KMatrix4 *out, float width, float height, float zNear, float zFar);
// The product a x b: with row vectors, a acts first.
KMatrix4 MultiplyMatrix(const KMatrix4 &a, const KMatrix4 &b);
