#pragma once

/** A first-order pattern (1 - b) + b cos(angle), b being the share of the figure-eight component. */
struct Directivity
{
    float value = 0.0f;

    constexpr Directivity() = default;
    constexpr Directivity (float figureEightShare) : value (figureEightShare) {}

    constexpr operator float() const { return value; }

    static const Directivity Omnidirectional;
    static const Directivity Cardioid;
    static const Directivity FigureEight;
};

inline constexpr Directivity Directivity::Omnidirectional{0.0f};
inline constexpr Directivity Directivity::Cardioid{0.5f};
inline constexpr Directivity Directivity::FigureEight{1.0f};
