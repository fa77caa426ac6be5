// The shared record types: their layout (other units and files rely on it)
// and the vector arithmetic the movement code uses.
#include <gtest/gtest.h>

#include <cstddef>

#include "util/rect.h"
#include "util/vec2.h"

namespace {

using Vec = qx3d::CVec2<float>;

TEST(Types, Layout) {
    EXPECT_EQ(sizeof(_RECT), 16u);
    EXPECT_EQ(offsetof(_RECT, left), 0u);
    EXPECT_EQ(offsetof(_RECT, top), 4u);
    EXPECT_EQ(offsetof(_RECT, right), 8u);
    EXPECT_EQ(offsetof(_RECT, bottom), 12u);
    EXPECT_EQ(sizeof(Vec), 8u);
    Vec v(1.5f, -2.0f);
    EXPECT_EQ(reinterpret_cast<float*>(&v)[0], 1.5f);
    EXPECT_EQ(reinterpret_cast<float*>(&v)[1], -2.0f);
    Vec zero;
    EXPECT_EQ(zero, Vec(0, 0));
}

TEST(Types, VectorArithmetic) {
    Vec a(3, 4), b(1, -2);
    EXPECT_EQ(a + b, Vec(4, 2));
    EXPECT_EQ(a - b, Vec(2, 6));
    EXPECT_EQ(-a, Vec(-3, -4));
    EXPECT_EQ(a * 2.0f, Vec(6, 8));
    EXPECT_EQ(2.0f * a, Vec(6, 8));
    EXPECT_EQ(a / 2.0f, Vec(1.5f, 2));
    EXPECT_EQ(a.Dot(b), -5.0f);
    EXPECT_EQ(a.Length(), 5.0f);
    EXPECT_EQ(a.LengthSq(), 25.0f);
    Vec c = a;
    c += b;
    c -= Vec(1, 1);
    c *= 2.0f;
    c /= 4.0f;
    EXPECT_EQ(c, Vec(1.5f, 0.5f));
    Vec n = a.GetNormalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    EXPECT_EQ(a.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(a.Length(), 1.0f);
    // The zero vector has no direction; it stays zero instead of becoming NaN.
    EXPECT_EQ(Vec().GetNormalized(), Vec(0, 0));
    Vec z;
    EXPECT_EQ(z.Normalize(), 0.0f);
    EXPECT_EQ(z, Vec(0, 0));
}

}  // namespace
