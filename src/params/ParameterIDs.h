#pragma once

#include "params/ParameterTable.h"

#include <string_view>

// The parameters' identifiers, made from the table (params/ParameterTable.h) in the order the host
// lists them. Every part of the instrument addresses a parameter only through these: the render
// loop, the state, the preset files and the editor by string, the audio thread by ParamIndex.
namespace ParamIDs
{
#define BRELVANIX_PARAMETER_ID(id, ...) inline constexpr const char* id = #id;
BRELVANIX_PARAMETERS (BRELVANIX_PARAMETER_ID, BRELVANIX_PARAMETER_ID, BRELVANIX_PARAMETER_ID, BRELVANIX_PARAMETER_ID,
                      BRELVANIX_PARAMETER_ID)
#undef BRELVANIX_PARAMETER_ID

// Creation order; the host's parameter list follows it.
#define BRELVANIX_PARAMETER_ENTRY(id, ...) id,
inline constexpr const char* all[] = { BRELVANIX_PARAMETERS (BRELVANIX_PARAMETER_ENTRY, BRELVANIX_PARAMETER_ENTRY,
                                                             BRELVANIX_PARAMETER_ENTRY, BRELVANIX_PARAMETER_ENTRY,
                                                             BRELVANIX_PARAMETER_ENTRY) };
#undef BRELVANIX_PARAMETER_ENTRY

inline constexpr int count = (int) (sizeof (all) / sizeof (all[0]));

// Position of an identifier in `all`, or -1.
constexpr int indexOf (std::string_view id) noexcept
{
    for (int i = 0; i < count; ++i)
        if (id == all[i])
            return i;
    return -1;
}
} // namespace ParamIDs

// A parameter's position in the host's list, for code that must not search by identifier (the
// audio thread): ParamIndex::cutoff is where ParamIDs::cutoff stands in ParamIDs::all.
#define BRELVANIX_PARAMETER_INDEX(id, ...) id,
enum class ParamIndex : int
{
    BRELVANIX_PARAMETERS (BRELVANIX_PARAMETER_INDEX, BRELVANIX_PARAMETER_INDEX, BRELVANIX_PARAMETER_INDEX,
                          BRELVANIX_PARAMETER_INDEX, BRELVANIX_PARAMETER_INDEX)
};
#undef BRELVANIX_PARAMETER_INDEX
