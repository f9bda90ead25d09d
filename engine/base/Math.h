/*
 * Supplies the small value types for positions, rectangles and colours, and the scalar helpers
 * that go with them. The types are plain floats passed by value, with no shared state, and many
 * operations can run at compile time. Interpolation clamps its parameter throughout, and
 * normalizing a near-zero vector gives zero instead of dividing by a tiny length. Equality
 * compares components exactly; Mathf::Approximately is the tolerant comparison for scalars.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

// Two floats that start at zero. Arithmetic returns new values; += and -= change the vector in
// place and return it for chaining.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // There is no check for zero: dividing by 0 gives infinities or NaN by the usual float rules.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison: results that differ by one rounding step are unequal, and a NaN component
    // makes a vector unequal even to itself.
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root; enough for comparing lengths, provided the other side is squared
    // too.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const {
        float m = Magnitude();
        // Lengths up to 1e-5 count as zero, so the result has length 1 or 0 and never comes from a
        // division by zero. For example, (3, 4) has length 5 and gives (0.6, 0.8).
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        // Keeps the result between the end points: from (0, 0) to (10, 0), t = 1.5 gives (10, 0)
        // and not (15, 0).
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};
// Lets the scalar stand on the left, which a member operator cannot do.
constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

// Converts to and from Vector2 implicitly, so the two mix freely in calls and assignments; the
// third component is lost or zeroed on the way.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    // Drops z without a warning. A Vector3 passed to Vector2::Distance is therefore measured in
    // the x, y plane alone.
    constexpr operator Vector2() const { return {x, y}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vector3&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        float m = Magnitude();
        // Same threshold as in Vector2, with z included in the length.
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        // Values of t outside 0 to 1 stop at a or b.
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
};
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

// Unlike the smaller vectors it has no length, negation or division; z and w default to 0 when two
// components are given.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_ = 0, float w_ = 0) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Vector4& operator+=(Vector4 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr bool operator==(const Vector4&) const = default;
    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
};
constexpr Vector4 operator*(float s, Vector4 v) {
    return v * s;
}

// Axis-aligned rectangle; which corner (x, y) is depends on the coordinate space using it
// (screen space: bottom-left, y up; immediate-mode GUI: top-left, y down).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    // The maximum edges are derived from the size, so changing x moves the rectangle and does not
    // stretch it.
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr bool Contains(Vector2 p) const {
        // Minimum edges are inside, maximum edges outside, so a point on the border between two
        // adjoining rectangles belongs to one of them. With x = 0 and width = 10, 0 is inside and
        // 10 is not. A zero or negative size contains nothing.
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Linear colour, components 0..1.
struct Color {
    // The default is opaque black, unlike clear(), which has alpha 0.
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    uint8_t R8() const { return To8(r); }
    uint8_t G8() const { return To8(g); }
    uint8_t B8() const { return To8(b); }
    uint8_t A8() const { return To8(a); }

private:
    static uint8_t To8(float v) {
        // Clamping first keeps the result within a byte: 1.5 gives 255 and -1 gives 0. Rounding
        // then picks the nearest step, so 0.5 becomes 127.5 and ends as 128, where plain
        // truncation would give 127.
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
// Multiply degrees by this to get radians: 180 * Deg2Rad is PI.
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// lo must not be greater than hi; std::clamp is undefined otherwise.
inline float Clamp(float v, float lo, float hi) {
    return std::clamp(v, lo, hi);
}
inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    // At t = 1 this computes a + (b - a), which can differ from b in the last bits when the
    // magnitudes are far apart.
    return a + (b - a) * Clamp01(t);
}
inline bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude: around 1000 it is about 0.001. The second
    // operand is a tiny floor that keeps the tolerance above zero, so 0 equals 0 under the strict
    // "<". Against 0 the test is therefore almost exact: 0 and 1e-6 are not approximately equal.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1754944e-38f * 8);
}
// Rounds half to even, as the engine this game was designed on does.
inline int RoundToInt(float v) {
    // nearbyint follows the current rounding mode, which is half-to-even by default: 2.5 gives 2
    // and 3.5 gives 4. The value must fit an int, as the cast is undefined beyond that.
    return static_cast<int>(std::nearbyint(v));
}
}  // namespace Mathf

}  // namespace Engine
