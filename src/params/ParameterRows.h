#pragma once

#include "params/ParameterIDs.h"
#include "params/ValueText.h"

#include <array>
#include <optional>

// One parameter as the table describes it (params/ParameterTable.h), typed: what the host's layout
// is built from and what the tools list.
struct ParameterRow
{
    enum class Kind
    {
        choice,
        toggle,
        linear,
        logarithmic,
        centreSkewed
    };

    using TextFunction = juce::String (*) (float);
    using ParseFunction = std::optional<float> (*) (const juce::String&);
    // The longest choice list; a list that outgrows it does not compile.
    static constexpr int maxChoices = 12;

    const char* id;
    const char* name;
    Kind kind;
    // Plain values, in the parameter's own unit. A choice's are indices and a switch's 0 and 1;
    // the default of either is the index or the position it starts at.
    float start, end, interval, centre, defaultValue;
    const char* unit; // "-" when the value has none
    TextFunction text; // empty for choices and switches, which show their names and On / Off
    ParseFunction parse;
    std::array<const char*, maxChoices> choices;

    constexpr int numChoices() const noexcept
    {
        int n = 0;
        while (n < maxChoices && choices[(size_t) n] != nullptr)
            ++n;
        return n;
    }
};

namespace ParameterRows
{
constexpr ParameterRow choice (const char* id, const char* name, int defaultIndex,
                                std::array<const char*, ParameterRow::maxChoices> choices) noexcept
{
    ParameterRow s { id, name, ParameterRow::Kind::choice, 0.0f, 0.0f, 1.0f, 0.0f, (float) defaultIndex,
                      "-", nullptr, nullptr, choices };
    s.end = (float) (s.numChoices() - 1);
    return s;
}

constexpr ParameterRow toggle (const char* id, const char* name, bool on) noexcept
{
    return { id, name, ParameterRow::Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, on ? 1.0f : 0.0f, "-", nullptr, nullptr, {} };
}

#define BRELVANIX_PARAMETER_ROW_CHOICE(id, name, defaultIndex, ...)                                                   \
    ParameterRows::choice (ParamIDs::id, name, defaultIndex, { __VA_ARGS__ }),
#define BRELVANIX_PARAMETER_ROW_SWITCH(id, name, on) ParameterRows::toggle (ParamIDs::id, name, on),
#define BRELVANIX_PARAMETER_ROW_LINEAR(id, name, start, end, interval, defaultValue, unit, text, parse)                \
    ParameterRow { ParamIDs::id, name, ParameterRow::Kind::linear, start, end, interval, 0.0f, defaultValue,         \
                    unit, ValueText::text, ValueText::parse, {} },
#define BRELVANIX_PARAMETER_ROW_LOGARITHMIC(id, name, start, end, defaultValue, unit, text, parse)                    \
    ParameterRow { ParamIDs::id, name, ParameterRow::Kind::logarithmic, start, end, 0.0f, 0.0f, defaultValue,        \
                    unit, ValueText::text, ValueText::parse, {} },
#define BRELVANIX_PARAMETER_ROW_CENTRE_SKEWED(id, name, start, end, centre, defaultValue, unit, text, parse)          \
    ParameterRow { ParamIDs::id, name, ParameterRow::Kind::centreSkewed, start, end, 0.0f, centre, defaultValue,     \
                    unit, ValueText::text, ValueText::parse, {} },

// Every parameter in host order: all[i] describes ParamIDs::all[i].
inline constexpr std::array<ParameterRow, (size_t) ParamIDs::count> all { {
    BRELVANIX_PARAMETERS (BRELVANIX_PARAMETER_ROW_CHOICE, BRELVANIX_PARAMETER_ROW_SWITCH,
                          BRELVANIX_PARAMETER_ROW_LINEAR, BRELVANIX_PARAMETER_ROW_LOGARITHMIC,
                          BRELVANIX_PARAMETER_ROW_CENTRE_SKEWED)
} };

#undef BRELVANIX_PARAMETER_ROW_CHOICE
#undef BRELVANIX_PARAMETER_ROW_SWITCH
#undef BRELVANIX_PARAMETER_ROW_LINEAR
#undef BRELVANIX_PARAMETER_ROW_LOGARITHMIC
#undef BRELVANIX_PARAMETER_ROW_CENTRE_SKEWED

constexpr const ParameterRow& of (ParamIndex index) noexcept { return all[(size_t) index]; }

// The row of an identifier, or nothing.
constexpr const ParameterRow* find (std::string_view id) noexcept
{
    const int index = ParamIDs::indexOf (id);
    return index >= 0 ? &all[(size_t) index] : nullptr;
}
} // namespace ParameterRows
