/*
 * Small value vectors in two and three dimensions with component-wise arithmetic, dot and cross
 * products, lengths, and a helper that grows an axis-aligned box.
 */
#pragma once
#include <algorithm>
#include <cmath>

struct CVec2 {
  double x = 0.0, y = 0.0;
  CVec2() = default;
  constexpr CVec2(double x_, double y_) : x(x_), y(y_) {}
  CVec2 operator+(const CVec2& b) const { return {x + b.x, y + b.y}; }
  CVec2 operator-(const CVec2& b) const { return {x - b.x, y - b.y}; }
  CVec2 operator*(double s) const { return {x * s, y * s}; }
  CVec2 operator/(double s) const { return {x / s, y / s}; }
  double Dot(const CVec2& b) const { return x * b.x + y * b.y; }
  double Length() const { return std::sqrt(Dot(*this)); }
  // The defaulted comparison is exact per component: 0.0 equals -0.0, and a NaN component makes
  // two vectors unequal.
  bool operator==(const CVec2&) const = default;
};

struct CVec3 {
  double x = 0.0, y = 0.0, z = 0.0;
  CVec3() = default;
  constexpr CVec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  CVec3 operator+(const CVec3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  CVec3 operator-(const CVec3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  CVec3 operator-() const { return {-x, -y, -z}; }
  CVec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  CVec3 operator/(double s) const { return {x / s, y / s, z / s}; }
  CVec3& operator+=(const CVec3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  CVec3& operator-=(const CVec3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  CVec3& operator*=(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  CVec3& operator/=(double s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  double Dot(const CVec3& b) const { return x * b.x + y * b.y + z * b.z; }
  double Length() const { return std::sqrt(Dot(*this)); }
  // Division by the length: a zero vector becomes NaN, callers test the length first.
  CVec3 Normalized() const { return *this / Length(); }
  // In-place form of Normalized, with the same result for a zero vector.
  void Normalize() { *this /= Length(); }
  // Right-handed cross product this x b.
  CVec3 Cross(const CVec3& b) const {
    // Example: (1,0,0) x (0,1,0) = (0,0,1).
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  bool operator==(const CVec3&) const = default;
};

// Lets a scalar come first, as in 2.0 * v.
inline CVec3 operator*(double s, const CVec3& v) { return v * s; }

// Grows the axis-aligned box [lo, hi] so that it holds p.
inline void vec_WidenBox(CVec3& lo, CVec3& hi, const CVec3& p) {
  // Starting from lo = +infinity and hi = -infinity, the first point makes the box that point. A
  // NaN coordinate never replaces a bound, since std::min and std::max return their first argument
  // when the comparison is false.
  lo.x = std::min(lo.x, p.x);
  lo.y = std::min(lo.y, p.y);
  lo.z = std::min(lo.z, p.z);
  hi.x = std::max(hi.x, p.x);
  hi.y = std::max(hi.y, p.y);
  hi.z = std::max(hi.z, p.z);
}
// The CVec2 counterpart.
inline CVec2 operator*(double s, const CVec2& v) { return v * s; }
