#pragma once

#include <array>

// The sizes the editor window can be shown at, in percent of its designed size. The processor keeps
// the project's choice (0 while the project has none) so that a reopened project shows its editor
// at the size it was saved with; anything else a saved state may carry is not a zoom.
namespace EditorZoom
{
inline constexpr std::array<int, 6> steps { 75, 100, 125, 150, 175, 200 };
inline constexpr int none = 0;

constexpr bool isStep (int percent) noexcept
{
    for (const auto step : steps)
        if (step == percent)
            return true;

    return false;
}

// A length of the design at a zoom, rounded up so that the whole design always fits.
constexpr int scaled (int length, int percent) noexcept
{
    return (length * percent + 99) / 100;
}
} // namespace EditorZoom
