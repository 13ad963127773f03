#include "clap/ClapInstance.h"

#include <cstring>

// The module's one exported symbol: the host finds the factory through it. The module keeps no
// global state of its own; each instance starts JUCE for itself (JUCE counts them).
namespace
{
const clap_plugin_factory_t factory = {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
        return index == 0 ? &ClapInstance::descriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t* {
        if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, ClapInstance::descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        return (new ClapInstance (host))->plugin();
    },
};
} // namespace

extern "C" {
// Exported by the declaration in clap/entry.h (and, on Linux, by src/clap/exports.map alone).
const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] () {},
    [] (const char* factoryId) -> const void* {
        return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    },
};
}
