/*
 * Feeds arbitrary bytes to one long-lived CLAP instance through its state extension and judges
 * what the instance does with them. A check first reloads the state saved at the start, then loads
 * the input through an in-memory stream. After a refusal the next save must match the one before
 * it; after an acceptance the parameters are read, the state is saved, and that save is loaded
 * back over the starting one. The plug-in, its extension and the starting state are function
 * statics, so each non-empty input relies on the reload that precedes it.
 */
#include "ClapStateChecks.h"

#include "clap/ClapInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The read callback's cursor over borrowed bytes. It lives on load's stack, so it is valid only
// until state.load returns.
struct Stream
{
    const uint8_t* data;
    size_t size, position, chunk;
};

const clap_host_t host = {
    CLAP_VERSION_INIT, nullptr, "fuzz", "", "", "1",
    [] (const clap_host_t*, const char*) -> const void* { return nullptr; },
    [] (const clap_host_t*) {}, [] (const clap_host_t*) {}, [] (const clap_host_t*) {},
};

bool load (const clap_plugin_t* plugin, const clap_plugin_state_t& state, const uint8_t* data, size_t size, size_t chunk)
{
    Stream stream { data, size, 0, chunk };
    clap_istream_t in {};
    in.ctx = &stream;
    in.read = [] (const clap_istream_t* s, void* buffer, uint64_t wanted) -> int64_t {
        auto& st = *static_cast<Stream*> (s->ctx);
        // The smallest limit wins: with 100 bytes left, a chunk of 7 and 4096 wanted, 7 are handed
        // over. At the end the remainder is 0, and a CLAP stream signals its end by returning 0.
        const size_t n = std::min<size_t> ({ (size_t) wanted, st.chunk, st.size - st.position });
        if (n > 0)
            std::memcpy (buffer, st.data + st.position, n);
        st.position += n;
        return (int64_t) n;
    };
    return state.load (plugin, &in);
}

// Every listed parameter's value; `fault` takes the first problem seen.
std::vector<double> valuesOf (const clap_plugin_t* plugin, juce::String& fault)
{
    const auto& params = *static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    std::vector<double> values;
    for (uint32_t i = 0; i < params.count (plugin); ++i)
    {
        clap_param_info_t info {};
        double value = 0.0;
        if ((! params.get_info (plugin, i, &info) || ! params.get_value (plugin, info.id, &value)) && fault.isEmpty())
            fault = "a listed parameter has no value";
        // Written as a negated test so that a NaN, which fails both comparisons, counts as out of
        // range too.
        if (! (value >= info.min_value && value <= info.max_value) && fault.isEmpty())
            fault = juce::String ("a parameter is out of its range after a CLAP state: ") + juce::String (info.name);
        values.push_back (value);
    }
    return values;
}

std::vector<uint8_t> save (const clap_plugin_t* plugin, const clap_plugin_state_t& state)
{
    std::vector<uint8_t> bytes;
    clap_ostream_t out {};
    out.ctx = &bytes;
    out.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
        auto& b = *static_cast<std::vector<uint8_t>*> (s->ctx);
        b.insert (b.end(), static_cast<const uint8_t*> (buffer), static_cast<const uint8_t*> (buffer) + size);
        return (int64_t) size;
    };
    // A failed save comes back as an empty vector, whatever was written before the failure.
    if (! state.save (plugin, &out))
        bytes.clear();
    return bytes;
}

// One instance for every input, never destroyed (as the fuzz target keeps its processors).
const clap_plugin_t* keptPlugin()
{
    static const clap_plugin_t* plugin = [] {
        const auto* p = (new ClapInstance (&host))->plugin();
        return p->init (p) ? p : nullptr;
    }();
    return plugin;
}
} // namespace

namespace hostile_input
{
juce::String checkClapState (const uint8_t* data, size_t size)
{
    const auto* plugin = keptPlugin();
    if (plugin == nullptr)
        return "the CLAP instance did not initialise";
    static const auto& state = *static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    static const auto baseline = save (plugin, state);
    // An empty input has no first byte to take a chunk size from.
    if (size == 0)
        return {};

    if (! load (plugin, state, baseline.data(), baseline.size(), 4096))
        return "the CLAP state the instance saved at the start was refused";
    const size_t chunk = data[0] < 64 ? (size_t) data[0] + 1 : 4096;
    const auto before = save (plugin, state);

    if (! load (plugin, state, data + 1, size - 1, chunk))
    {
        if (save (plugin, state) != before)
            return "a refused CLAP state stream changed the instrument";
        return {};
    }
    juce::String fault;
    const auto taken = save (plugin, state);
    const auto values = valuesOf (plugin, fault);
    if (fault.isNotEmpty())
        return fault;
    if (taken.empty())
        return "the instrument saved no CLAP state after taking one";
    // Loading the starting state in between means the second load has to bring the values back
    // itself. Pieces of 7 bytes make reads end in the middle of larger fields.
    if (! load (plugin, state, baseline.data(), baseline.size(), 4096) || ! load (plugin, state, taken.data(), taken.size(), 7))
        return "the instrument refused the CLAP state it had just saved";
    const auto reloaded = valuesOf (plugin, fault);
    if (fault.isNotEmpty())
        return fault;
    // The allowance grows with the value: 0.00001 around 0, about 0.00101 around 100.
    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs (reloaded[i] - values[i]) > 1.0e-5 * (1.0 + std::abs (values[i])))
            return "a save and reload of the CLAP state changed parameter " + juce::String ((int) i);
    return {};
}
} // namespace hostile_input
