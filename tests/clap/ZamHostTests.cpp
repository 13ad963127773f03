// The test host proves itself first against plug-ins it did not come with: Debian's zam-plugins
// effects (DPF-built, installed in /usr/lib/clap). Each must load, list its ports and parameters,
// process audio, take automation and round-trip its state through the host.
#include "clap/ClapTestHost.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
 #define BRELVANIX_LEAK_CHECKED 1
 #include <sanitizer/lsan_interface.h>
namespace
{
struct LeaksOfThirdPartyPluginsIgnored
{
    LeaksOfThirdPartyPluginsIgnored() { __lsan_disable(); }
    ~LeaksOfThirdPartyPluginsIgnored() { __lsan_enable(); }
};
} // namespace
#endif

#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
std::vector<std::string> zamModules()
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (BRELVANIX_THIRD_PARTY_CLAP_DIR, error))
        if (entry.path().extension() == ".clap" && entry.path().filename().string().rfind ("Za", 0) == 0)
            found.push_back (entry.path().string());
    std::sort (found.begin(), found.end());
    return found;
}


// Channels of each port, main port first.
std::vector<uint32_t> portChannels (const clap_test::Instance& instance, bool isInput)
{
    std::vector<uint32_t> channels;
    const auto* ports = instance.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    if (ports == nullptr)
        return channels;
    const auto count = ports->count (instance.plugin, isInput);
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_audio_port_info_t info {};
        if (! ports->get (instance.plugin, i, isInput, &info))
            return {};
        if (i == 0)
        {
            EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u) << "the first port is the main one";
        }
        channels.push_back (info.channel_count);
    }
    return channels;
}
} // namespace

TEST (ZamPlugins, AreInstalled)
{
    EXPECT_GE (zamModules().size(), 17u) << "package zam-plugins installs 17 CLAP effects";
}

class ZamPlugin : public ::testing::TestWithParam<std::string>
{
};

TEST_P (ZamPlugin, LoadsListsProcessesAutomatesAndKeepsItsState)
{
#if BRELVANIX_LEAK_CHECKED
    // Two of Debian's plug-ins leak what they allocate; this test proves the host, not them.
    const LeaksOfThirdPartyPluginsIgnored ignored;
#endif
    clap_test::Module module (GetParam());
    ASSERT_TRUE (module.isLoaded()) << module.error();
    ASSERT_GE (module.factory->get_plugin_count (module.factory), 1u);
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (descriptor, nullptr);
    ASSERT_NE (descriptor->id, nullptr);
    EXPECT_GT (std::strlen (descriptor->id), 0u);
    EXPECT_GT (std::strlen (descriptor->name), 0u);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));

    clap_test::Host host;
    clap_test::Instance instance (module, descriptor->id, host);
    ASSERT_TRUE (instance.isValid());
    const auto inputs = portChannels (instance, true);
    const auto outputs = portChannels (instance, false);
    ASSERT_FALSE (inputs.empty()) << "every zam effect has an audio input";
    ASSERT_FALSE (outputs.empty());
    ASSERT_GE (inputs[0], 1u);
    ASSERT_GE (outputs[0], 1u);

    // Parameters: in range, with texts, and taking a host's value through a flush.
    const auto* params = instance.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    // ZamAutoSat has none; the others have at least one each.
    const uint32_t count = params->count (instance.plugin);
    std::vector<clap_param_info_t> infos (count);
    clap_test::EventList changes;
    std::vector<std::pair<clap_id, double>> expected;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto& info = infos[i];
        ASSERT_TRUE (params->get_info (instance.plugin, i, &info));
        EXPECT_LE (info.min_value, info.default_value) << info.name;
        EXPECT_LE (info.default_value, info.max_value) << info.name;
        double value = 0.0;
        ASSERT_TRUE (params->get_value (instance.plugin, info.id, &value)) << info.name;
        EXPECT_GE (value, info.min_value) << info.name;
        EXPECT_LE (value, info.max_value) << info.name;
        char text[CLAP_NAME_SIZE] {};
        EXPECT_TRUE (params->value_to_text (instance.plugin, info.id, value, text, sizeof (text))) << info.name;
        EXPECT_GT (std::strlen (text), 0u) << info.name;
        if ((info.flags & CLAP_PARAM_IS_READONLY) == 0 && info.max_value > info.min_value)
        {
            const double target = value == info.max_value ? info.min_value : info.max_value;
            changes.parameter (0, info.id, target);
            expected.emplace_back (info.id, target);
        }
    }
    EXPECT_EQ (expected.empty(), count == 0) << "every zam parameter with a range is the host's to set";

    // Audio through the effect: a sine in, finite sound out.
    ASSERT_TRUE (instance.activate (48000.0, 256, inputs, outputs));
    double outEnergy = 0.0;
    uint32_t phase = 0;
    for (int block = 0; block < 40; ++block)
    {
        for (auto& channel : instance.input)
            for (uint32_t i = 0; i < 256; ++i)
                channel[i] = 0.25f * (float) std::sin (2.0 * M_PI * 440.0 * (phase + i) / 48000.0);
        phase += 256;
        ASSERT_NE (instance.process (256, {}), CLAP_PROCESS_ERROR);
        for (const auto& channel : instance.output)
            for (float v : channel)
            {
                ASSERT_TRUE (std::isfinite (v));
                outEnergy += (double) v * v;
            }
    }
    EXPECT_GT (outEnergy, 0.0) << "no sound came through";
    instance.deactivate();

    // The host's automation, sent through a flush while the effect does not process.
    instance.flush (changes);
    for (const auto& [id, target] : expected)
        EXPECT_NEAR (instance.parameterValue (id), target, 1.0e-3 * (1.0 + std::abs (target))) << "parameter " << id;

    // Debian's zam effects keep no state of their own (no state extension): the host's parameter
    // values are the whole of it. Were one to offer it, it would go through the same check.
    if (instance.extension<clap_plugin_state_t> (CLAP_EXT_STATE) == nullptr)
        return;
    // The state, saved in pieces and read back in seven-byte reads by a second instance.
    std::vector<uint8_t> state;
    ASSERT_TRUE (instance.save (state));
    EXPECT_FALSE (state.empty());
    clap_test::Instance second (module, descriptor->id, host);
    ASSERT_TRUE (second.isValid());
    ASSERT_TRUE (second.load (state, 7));
    for (const auto& [id, target] : expected)
        EXPECT_NEAR (second.parameterValue (id), instance.parameterValue (id), 1.0e-3 * (1.0 + std::abs (target)))
            << "parameter " << id;
}

INSTANTIATE_TEST_SUITE_P (Installed, ZamPlugin, ::testing::ValuesIn (zamModules()), [] (const auto& test) {
    return std::filesystem::path (test.param).stem().string();
});
