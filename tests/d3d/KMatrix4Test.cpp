// The Direct3D renderer's matrix helpers: exact float results, and the row
// vector convention checked by transforming points.
#include "KMatrix4.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

const float *Elements(const KMatrix4 &m) {
    return &m.m11;
}

// Fills every element with a value no helper writes, so each must write all.
KMatrix4 Garbage() {
    KMatrix4 m;
    float *e = &m.m11;
    for (int i = 0; i < 16; ++i)
        e[i] = 12345.0f + i;
    return m;
}

void ExpectElements(const KMatrix4 &m, const float (&expected)[16]) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Elements(m)[i], expected[i]) << "m" << i / 4 + 1 << i % 4 + 1;
}

// The row vector (x, y, 0, 1) times the matrix, x and y of the result.
void Transform(const KMatrix4 &m, float x, float y, float *outX, float *outY) {
    *outX = x * m.m11 + y * m.m21 + m.m41;
    *outY = x * m.m12 + y * m.m22 + m.m42;
}

TEST(KMatrix4Test, IdentityTranslationAndScaling) {
    KMatrix4 m = Garbage();
    MakeIdentityMatrix(&m);
    ExpectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    m = Garbage();
    MakeTranslationMatrix(&m, 5, -7, 2);
    ExpectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -7, 2, 1});
    m = Garbage();
    MakeScalingMatrix(&m, 2, 3, 0); // flattens onto z = 0
    ExpectElements(m, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

struct RotationCase {
    float degrees;
    float cosine;
    float sine;
};

// The float 2 pi makes the quarter and half turns miss 0 by a hair.
const RotationCase kRotations[] = {
    {0, 1.0f, 0.0f},
    {90, -4.371139e-8f, 1.0f},
    {180, -1.0f, -8.742278e-8f},
    {360, 1.0f, 1.7484555e-7f},
    {-90, -4.371139e-8f, -1.0f},
};

class RotationTest : public testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, ElementsAreTheRoundedCosineAndSine) {
    const RotationCase &c = GetParam();
    KMatrix4 m = Garbage();
    MakeRotationZMatrix(&m, c.degrees);
    ExpectElements(m, {c.cosine, c.sine, 0, 0, -c.sine, c.cosine, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

INSTANTIATE_TEST_SUITE_P(Angles, RotationTest, testing::ValuesIn(kRotations));

TEST(KMatrix4Test, PositiveAnglesTurnCounterClockwiseWithYUp) {
    KMatrix4 m;
    MakeRotationZMatrix(&m, 90);
    float x, y;
    Transform(m, 1, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
}

TEST(KMatrix4Test, OrthoOfTheWindow) {
    KMatrix4 m = Garbage();
    MakeOrthoMatrix(&m, 800, 600, -100, 100);
    ExpectElements(m, {0.0025f, 0, 0, 0, 0, 0.0033333334f, 0, 0, 0, 0, 0.005f, 0, 0, 0, 0.5f, 1});
    KMatrix4 computed = Garbage();
    EXPECT_EQ(ComputeOrthoMatrix(&computed, 800, 600, -100, 100), &computed);
    EXPECT_EQ(memcmp(&computed, &m, sizeof(m)), 0);
}

TEST(KMatrix4Test, OrthoMapsTheDepthRangeOntoZeroToOne) {
    KMatrix4 m;
    MakeOrthoMatrix(&m, 640, 480, 7, 10);
    auto depth = [&](float z) { return z * m.m33 + m.m43; };
    EXPECT_NEAR(depth(7), 0.0f, 1e-6);
    EXPECT_NEAR(depth(10), 1.0f, 1e-6);
    // m43 comes from the unrounded 1 / 3: -7 / 3 rounded once (-2.3333333),
    // not -7 times the float 1 / 3 (-2.3333335).
    EXPECT_EQ(m.m43, (float)(-7.0 / 3.0));
    EXPECT_NE(m.m43, -7.0f * (float)(1.0 / 3.0));
}

TEST(KMatrix4Test, DegenerateOrthoGivesZerosNotInfinities) {
    KMatrix4 m;
    MakeOrthoMatrix(&m, 0, 0, 5, 5);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(Elements(m)[i])) << i;
    EXPECT_EQ(m.m11, 0.0f);
    EXPECT_EQ(m.m22, 0.0f);
    EXPECT_EQ(m.m33, 0.0f);
    EXPECT_EQ(m.m43, 0.0f);
    EXPECT_EQ(m.m44, 1.0f);
}

TEST(KMatrix4Test, ProductsActLeftFirst) {
    KMatrix4 rotate, translate;
    MakeRotationZMatrix(&rotate, 90);
    MakeTranslationMatrix(&translate, 5, -7, 0);
    float x, y;
    // Translation on the right: the rotated results move by (5, -7).
    Transform(MultiplyMatrix(rotate, translate), 1, 0, &x, &y);
    EXPECT_NEAR(x, 5, 1e-5);
    EXPECT_NEAR(y, -6, 1e-5);
    // Translation on the left: the point moves first, then turns.
    Transform(MultiplyMatrix(translate, rotate), 1, 0, &x, &y);
    EXPECT_NEAR(x, 7, 1e-5);
    EXPECT_NEAR(y, 6, 1e-5);
}

} // namespace
