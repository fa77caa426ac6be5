// qx3d::CVec2<T>: the two-component vector of positions, targets, directions
// and scales (x then y, nothing else in the record). Only the operations the
// engine needs: component arithmetic, scaling, dot product, length and
// normalisation. Screen coordinates: x to the right, y downwards.
#pragma once
#include <cmath>

namespace qx3d {

template <class T>
class CVec2 {
public:
    T x;
    T y;

    CVec2() : x(0), y(0) {}
    CVec2(T ax, T ay) : x(ax), y(ay) {}

    void Set(T ax, T ay) {
        x = ax;
        y = ay;
    }

    CVec2 operator+(const CVec2& o) const { return CVec2(x + o.x, y + o.y); }
    CVec2 operator-(const CVec2& o) const { return CVec2(x - o.x, y - o.y); }
    CVec2 operator-() const { return CVec2(-x, -y); }
    CVec2 operator*(T s) const { return CVec2(x * s, y * s); }
    CVec2 operator/(T s) const { return CVec2(x / s, y / s); }
    CVec2& operator+=(const CVec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    CVec2& operator-=(const CVec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    CVec2& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    CVec2& operator/=(T s) {
        x /= s;
        y /= s;
        return *this;
    }
    bool operator==(const CVec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CVec2& o) const { return !(*this == o); }

    T Dot(const CVec2& o) const { return x * o.x + y * o.y; }
    T LengthSq() const { return x * x + y * y; }
    // Computed in double and narrowed, as the movement code expects.
    T Length() const { return (T)std::sqrt((double)(x * x + y * y)); }

    // Unit vector in the same direction; the zero vector stays zero rather
    // than turning into NaNs that would spread through every later position.
    CVec2 GetNormalized() const {
        T len = Length();
        if (len == 0) return CVec2(0, 0);
        T inv = (T)1 / len;
        return CVec2(x * inv, y * inv);
    }
    // Normalises in place and returns the length it had.
    T Normalize() {
        T len = Length();
        if (len == 0) return len;
        T inv = (T)1 / len;
        x *= inv;
        y *= inv;
        return len;
    }
};

template <class T>
inline CVec2<T> operator*(T s, const CVec2<T>& v) {
    return CVec2<T>(v.x * s, v.y * s);
}

}  // namespace qx3d
