#pragma once

#include <juce_graphics/juce_graphics.h>

// The instrument's colours. Every panel, widget and painted indicator of the editor takes its
// colour from here, so the sections stay recognisable by colour alone.
struct Palette
{
    static inline const juce::Colour accent    { 0xffb6ff1fu };
    static inline const juce::Colour hot       { 0xffff2f92u };
    static inline const juce::Colour panel     { 0xff222b19u };
    static inline const juce::Colour outline   { 0xff3b4a2au };
    static inline const juce::Colour text      { 0xfff2fbe6u };
    static inline const juce::Colour textDim   { 0xff9fb08au };
    static inline const juce::Colour popup     { 0xff10160cu };
    static inline const juce::Colour osc       { 0xffffe11au };
    static inline const juce::Colour filterEnv { 0xffff8a1fu };
    static inline const juce::Colour ampEnv    { 0xffffa14bu };
    static inline const juce::Colour voice     { 0xff3ff0d0u };
    static inline const juce::Colour tilt      { 0xffc27bffu };
    // Halfway between the oscillator yellow and the accent green.
    static inline const juce::Colour lfo       { 0xffdaf01cu };
};

// Draws a path as a bright core line inside three faint, widening halo passes. The halo alpha is
// fixed; only the core line keeps the colour's own alpha.
inline void strokeGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    for (int n = 3; n >= 1; --n)
    {
        g.setColour (colour.withAlpha ((float) (4 - n) * 0.07f));
        g.strokePath (path, juce::PathStrokeType (width + 3.0f * (float) n,
                                                  juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
