#pragma once

#include <cstdint>
#include <string_view>

// A CLAP host stores a parameter's id in its projects and automation lanes, so the id must not move
// when parameters are added or reordered: it is a 32-bit FNV-1a hash of the parameter's identifier
// string, which never changes. The one value CLAP reserves as "no parameter" is stepped over.
namespace clap_ids
{
constexpr uint32_t parameterId (std::string_view identifier) noexcept
{
    uint32_t hash = 2166136261u;
    for (const char c : identifier)
    {
        hash ^= (uint32_t) (unsigned char) c;
        hash *= 16777619u;
    }
    return hash == UINT32_MAX ? hash - 1 : hash;
}
} // namespace clap_ids
