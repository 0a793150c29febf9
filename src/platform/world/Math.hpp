#pragma once
#include <cmath>
#include <cstdint>

namespace tv {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3, Vec3) = default;
    Vec2 xy() const { return {x, y}; }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
};

inline float distance2D(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Colours are four bytes; the alpha byte is the last.
struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Color, Color) = default;
};

// Mixer levels arrive in decibels from a 0..1 volume as 20 * ln(v): v = 0 gives
// minus infinity, which the mixer treats as silence.
inline float volumeToDecibels(float v) { return 20.0f * std::log(v); }
inline float decibelsToGain(float db) { return std::isinf(db) && db < 0 ? 0.0f : std::pow(10.0f, db / 20.0f); }

}  // namespace tv
