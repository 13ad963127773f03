// Loads the built LV2 bundle through lilv, the library that Ardour, jalv, Carla and most LV2 hosts
// read plug-ins with, and checks what such a host learns: the parameters the description announces
// (ranges, defaults and named values, compared with the instrument's own parameter set) and the
// values the running instrument reports on its output port after it is created and after its state
// is restored.
#include "common/MessagePump.h"
#include "plugin/BrelvanixProcessor.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
const std::string pluginUri = "https://ostrevane.works/plugins/brelvanix";
// A parameter's URI is this prefix followed by its ID. run() builds it when sending and strips it
// when reading.
const std::string parameterPrefix = pluginUri + ":";
constexpr double sampleRate = 48000.0;
constexpr int32_t blockLength = 256;

// The host's URI <-> URID table.
struct UridTable
{
    // The two containers mirror each other: the URI with ID n is uris[n - 1]. IDs start at 1
    // because LV2 reserves 0 for "no URID".
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        // The URI is already appended here, so the new size is its ID: the first one gets 1.
        // Entries are not removed, which keeps an ID valid for the table's life.
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }
};

std::map<std::string, float> defaultsOfTheProcessor (BrelvanixProcessor& processor)
{
    std::map<std::string, float> result;
    // getDefaultValue() is normalised to 0..1. It is converted to the parameter's own units, the
    // ones the LV2 description and the patch messages use.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result[ranged->getParameterID().toStdString()] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    return result;
}

// One lilv world with the built bundle and the LV2 schema bundles, shared by the tests.
struct World
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    World()
    {
        lilv_world_load_specifications (world);
        // lilv expects a bundle URI to name the directory with its trailing slash.
        const auto bundleUri = std::string ("file://") + BRELVANIX_LV2_BUNDLE + "/";
        LilvNode* bundle = lilv_new_uri (world, bundleUri.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
        // The plug-in belongs to the world and is not freed on its own. It stays null if the
        // bundle was not found, which the fixture's SetUp() turns into a failure.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        // lilv reads the description (dsp.ttl) when the plug-in is first examined; verifying it
        // reads it now, so that plain queries of the world see it too.
        if (plugin != nullptr && ! lilv_plugin_verify (plugin))
            plugin = nullptr;
    }

    ~World() { lilv_world_free (world); }

    // The caller owns the returned node and must free it.
    LilvNode* uri (const char* text) const { return lilv_new_uri (world, text); }

    // The first object of subject/predicate as a float, or NaN.
    float number (const LilvNode* subject, const char* predicate) const
    {
        LilvNode* p = uri (predicate);
        LilvNode* value = lilv_world_get (world, subject, p, nullptr);
        // NaN lies within no tolerance, so a missing value fails the EXPECT_NEAR it is passed to
        // instead of passing for 0.
        const float result = value != nullptr ? lilv_node_as_float (value) : std::nanf ("");
        lilv_node_free (value);
        lilv_node_free (p);
        return result;
    }

    std::string text (const LilvNode* subject, const char* predicate) const
    {
        LilvNode* p = uri (predicate);
        LilvNode* value = lilv_world_get (world, subject, p, nullptr);
        // The text is copied before its node is freed. A missing value gives an empty string.
        std::string result = value != nullptr ? lilv_node_as_string (value) : "";
        lilv_node_free (value);
        lilv_node_free (p);
        return result;
    }
};

// A running instance driven block by block as a host does, collecting the patch:Set messages the
// instrument writes to its output port.
struct RunningInstance
{
    World& world;
    UridTable& urids;
    // LV2 takes plain C callbacks, so the lambdas capture nothing and get the table back through
    // the handle. The features below point at members of this object, which therefore must not be
    // copied or moved while the plug-in runs.
    LV2_URID_Map mapFeatureData { &urids, [] (LV2_URID_Map_Handle h, const char* uri) {
                                       return static_cast<UridTable*> (h)->map (uri);
                                   } };
    LV2_URID_Unmap unmapFeatureData { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) {
                                         return static_cast<UridTable*> (h)->unmap (id);
                                     } };
    int32_t maxBlock = blockLength;
    std::array<LV2_Options_Option, 2> options {};
    LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    // This feature carries no data: its presence alone promises that no block exceeds the maximum
    // given in the options.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The null entry ends the list, as LV2 requires.
    std::array<const LV2_Feature*, 5> features { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = nullptr;
    std::array<std::vector<float>, 2> audio { std::vector<float> (blockLength), std::vector<float> (blockLength) };
    // Atoms must start on 8-byte boundaries, and both buffers are read and written as atom
    // sequences.
    alignas (8) std::array<uint8_t, 65536> input {};
    alignas (8) std::array<uint8_t, 65536> output {};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge {};

    RunningInstance (World& w, UridTable& table) : world (w), urids (table)
    {
        // The option holds a pointer to maxBlock, not its value, which is why the length is kept
        // in a member.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.map (LV2_ATOM__Int), &maxBlock };
        // A zeroed entry ends the options array.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        lv2_atom_forge_init (&forge, &mapFeatureData);

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features.data());
        // The instance stays null and no port is connected. Each test must check it before calling
        // run(), and the destructor skips it.
        if (instance == nullptr)
            return;
        const auto ports = lilv_plugin_get_num_ports (world.plugin);
        for (uint32_t i = 0; i < ports; ++i)
        {
            // Ports are matched by symbol, so their order in the description does not matter. One
            // with any other symbol is connected to null.
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (world.plugin, lilv_plugin_get_port_by_index (world.plugin, i)));
            void* buffer = symbol == "audio_out_1"    ? (void*) audio[0].data()
                           : symbol == "audio_out_2"  ? (void*) audio[1].data()
                           : symbol == "in"           ? (void*) input.data()
                           : symbol == "out"          ? (void*) output.data()
                           : symbol == "latency"      ? (void*) &latency
                           : symbol == "freeWheeling" ? (void*) &freeWheeling
                           : symbol == "enabled"      ? (void*) &enabled
                                                      : nullptr;
            lilv_instance_connect_port (instance, i, buffer);
        }
        lilv_instance_activate (instance);
    }

    ~RunningInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // Runs one block, sending the given property values first; returns what the instrument reported.
    std::map<std::string, float> run (const std::map<std::string, float>& send = {})
    {
        // Rewinds the forge to the start of the buffer, so events sent with the previous block are
        // not sent again.
        lv2_atom_forge_set_buffer (&forge, input.data(), input.size());
        LV2_Atom_Forge_Frame sequence;
        // The head is written even when there is nothing to send: the instrument then finds a
        // valid, empty sequence on its input.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [id, value] : send)
        {
            LV2_Atom_Forge_Frame object;
            // Each event is a time stamp followed by its object. All of them carry frame 0, so the
            // values are set at the start of the block.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map ((parameterPrefix + id).c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            // Closes this object, so the next event is written beside it and not counted as part
            // of its body.
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        // Before each run the host states how much room the output port has: a Chunk whose size
        // leaves out the 8-byte atom header, here 65528 bytes. The instrument writes its own
        // sequence header over it, so this must be repeated for every block.
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        out->atom.size = (uint32_t) (output.size() - sizeof (LV2_Atom));

        lilv_instance_run (instance, (uint32_t) blockLength);

        std::map<std::string, float> reported;
        const auto setType = urids.map (LV2_PATCH__Set);
        const auto objectType = urids.map (LV2_ATOM__Object);
        const auto floatType = urids.map (LV2_ATOM__Float);
        const auto uridType = urids.map (LV2_ATOM__URID);
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != objectType)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != setType)
                continue;
            // lv2_atom_object_get() fills in only the keys it finds, so a pointer still null
            // afterwards means the key is absent. The closing 0 ends its argument list.
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || property->type != uridType || value->type != floatType)
            {
                // Marks the test as failed but goes on with the next event, so the remaining
                // values are still collected.
                ADD_FAILURE() << "a patch:Set without a parameter and a float value";
                continue;
            }
            const std::string uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            EXPECT_EQ (uri.rfind (parameterPrefix, 0), 0u) << uri;
            // If a parameter is reported twice in one block, the later value stays.
            reported[uri.substr (parameterPrefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }
};

struct Lv2Host : ::testing::Test
{
    // Loaded once before the first test and freed after the last. The URID table and the reference
    // processor are new for each test.
    inline static World* world = nullptr;
    UridTable urids;
    // The processor compiled into the test, not the one in the bundle: it supplies the expected
    // IDs, ranges, defaults and texts.
    BrelvanixProcessor reference;

    static void SetUpTestSuite() { world = new World(); }
    static void TearDownTestSuite()
    {
        delete world;
        world = nullptr;
    }

    // A fatal failure in SetUp() keeps the test body from running, so the tests can use
    // world->plugin without checking it.
    void SetUp() override { ASSERT_NE (world->plugin, nullptr) << "lilv does not find " << pluginUri << " in " << BRELVANIX_LV2_BUNDLE; }
};

// The relative part allows for decimal text and float rounding, about 0.012 at 1234. The absolute
// part keeps the tolerance above zero for a value of 0.
float tolerance (float value) { return 1e-5f * std::abs (value) + 1e-6f; }
} // namespace

TEST_F (Lv2Host, DescriptionAnnouncesEveryParameterWithItsRangeDefaultAndNames)
{
    LilvNode* writable = world->uri (LV2_PATCH__writable);
    // The null object is a wildcard: this finds whatever the plug-in declares as patch:writable.
    LilvNodes* announced = lilv_world_find_nodes (world->world, lilv_plugin_get_uri (world->plugin), writable, nullptr);
    lilv_node_free (writable);
    ASSERT_NE (announced, nullptr);
    // Together with the lookup of each parameter below, equal counts mean that the description
    // announces nothing beyond the instrument's parameters.
    EXPECT_EQ (lilv_nodes_size (announced), (unsigned) reference.getParameters().size());

    LilvNode* scalePoint = world->uri (LV2_CORE__scalePoint);
    for (auto* parameter : reference.getParameters())
    {
        // The cast to a reference throws if a parameter has no range, so such a parameter fails
        // the test instead of being passed over.
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto id = ranged.getParameterID().toStdString();
        SCOPED_TRACE (id);
        LilvNode* node = world->uri ((parameterPrefix + id).c_str());
        EXPECT_TRUE (lilv_nodes_contains (announced, node));

        const auto& range = ranged.getNormalisableRange();
        const float defaultValue = ranged.convertFrom0to1 (ranged.getDefaultValue());
        EXPECT_EQ (world->text (node, LILV_NS_RDFS "label"), ranged.getName (100).toStdString());
        EXPECT_NEAR (world->number (node, LV2_CORE__minimum), range.start, tolerance (range.start));
        EXPECT_NEAR (world->number (node, LV2_CORE__maximum), range.end, tolerance (range.end));
        EXPECT_NEAR (world->number (node, LV2_CORE__default), defaultValue, tolerance (defaultValue));

        // Choices and switches name their values in the parameter's own units: index 0, 1, 2 ...
        std::map<float, std::string> named;
        LilvNodes* points = lilv_world_find_nodes (world->world, node, scalePoint, nullptr);
        LILV_FOREACH (nodes, i, points)
        {
            const LilvNode* point = lilv_nodes_get (points, i);
            // The map sorts by value, so its first and last keys can be compared with the ends of
            // the range. Two points with the same value would collapse into one and fail the
            // count.
            named[world->number (point, LILV_NS_RDF "value")] = world->text (point, LILV_NS_RDFS "label");
        }
        lilv_nodes_free (points);
        if (ranged.isDiscrete())
        {
            const int steps = ranged.getNumSteps();
            ASSERT_EQ ((int) named.size(), steps);
            EXPECT_EQ (named.begin()->first, range.start);
            EXPECT_EQ (named.rbegin()->first, range.end);
            for (int index = 0; index < steps; ++index)
            {
                // getText() takes a normalised value: with three steps, the indices 0, 1 and 2
                // become 0, 0.5 and 1.
                const float normalised = (float) index / (float) (steps - 1);
                // A missing index yields an empty text from the map, which shows up as a mismatch.
                EXPECT_EQ (named[(float) index], ranged.getText (normalised, 100).toStdString()) << "index " << index;
            }
        }
        else
        {
            EXPECT_TRUE (named.empty());
        }
        lilv_node_free (node);
    }
    lilv_node_free (scalePoint);
    lilv_nodes_free (announced);
}

TEST_F (Lv2Host, DescriptionNamesTheMaintainerAndHomepage)
{
    LilvNode* name = lilv_plugin_get_author_name (world->plugin);
    LilvNode* mail = lilv_plugin_get_author_email (world->plugin);
    LilvNode* home = lilv_plugin_get_author_homepage (world->plugin);
    ASSERT_NE (name, nullptr);
    ASSERT_NE (mail, nullptr);
    ASSERT_NE (home, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name), "Ostrevane Works");
    // lilv_node_as_uri() returns null for a plain string, so this also checks that the address and
    // the homepage are given as URIs.
    EXPECT_STREQ (lilv_node_as_uri (mail), "mailto:plugins@ostrevane.works");
    EXPECT_STREQ (lilv_node_as_uri (home), "https://ostrevane.works/");
    lilv_node_free (name);
    lilv_node_free (mail);
    lilv_node_free (home);
    // This homepage is a property of the plug-in itself, apart from that of its author above.
    EXPECT_EQ (world->text (lilv_plugin_get_uri (world->plugin), "http://usefulinc.com/ns/doap#homepage"),
               "https://ostrevane.works/plugins/brelvanix");
}

TEST_F (Lv2Host, ReportsEveryValueOnceCreated)
{
    RunningInstance plugin (*world, urids);
    ASSERT_NE (plugin.instance, nullptr);
    // A single block is run, so the whole report has to be in the first one.
    const auto reported = plugin.run();

    const auto defaults = defaultsOfTheProcessor (reference);
    EXPECT_EQ (reported.size(), defaults.size());
    for (const auto& [id, value] : defaults)
    {
        SCOPED_TRACE (id);
        // Stops before at(), which would throw for a parameter that was not reported.
        ASSERT_EQ (reported.count (id), 1u);
        EXPECT_NEAR (reported.at (id), value, tolerance (value));
    }
    // The loop compares the bundle with the same instrument's defaults. This fixed number also
    // notices a default that changed in both.
    EXPECT_NEAR (reported.at ("cutoff"), 420.0f, 1e-3f);
}

// Some hosts (Ardour measures a new instance's latency so) run the instrument once and drop what
// it writes: it reports every value again once the host goes on running it.
TEST_F (Lv2Host, ReportsEveryValueAgainOnceTheHostRunsIt)
{
    RunningInstance plugin (*world, urids);
    ASSERT_NE (plugin.instance, nullptr);
    // Stands for the host's measuring run: the first report is thrown away.
    plugin.run();

    // The report comes from the plug-in's own message thread, which the host cannot drive: keep
    // running blocks until every value has come (the bound is only a guard against a hang). The
    // message thread tells the values one after another while the host runs blocks, so the report
    // may be spread over two blocks (under AddressSanitizer on loaded cores: 46 values, then 10).
    const auto defaults = defaultsOfTheProcessor (reference);
    std::map<std::string, float> reported;
    // The elapsed time is an unsigned difference, which stays right even if the millisecond
    // counter wraps around in between.
    const auto start = juce::Time::getMillisecondCounter();
    while (reported.size() < defaults.size()
           && juce::Time::getMillisecondCounter() - start < (juce::uint32) brelvanix::test::eventBoundMs)
    {
        const auto block = plugin.run();
        for (const auto& [id, value] : block)
            reported[id] = value;
        // An empty block means the message thread has not got there yet. The pause gives it time
        // and keeps the loop from spinning.
        if (block.empty())
            juce::Thread::sleep (5);
    }
    ASSERT_FALSE (reported.empty()) << "no value reported again while the host ran the instrument";
    EXPECT_EQ (reported.size(), defaults.size());
    for (const auto& [id, value] : defaults)
    {
        SCOPED_TRACE (id);
        ASSERT_EQ (reported.count (id), 1u);
        EXPECT_NEAR (reported.at (id), value, tolerance (value));
    }
}

TEST_F (Lv2Host, ReportsEveryValueAfterItsStateIsRestored)
{
    // In the units the instrument reports, not normalised to 0..1.
    const std::map<std::string, float> changed { { "cutoff", 1234.0f }, { "filterMode", 3.0f }, { "legato", 0.0f } };

    // Declared outside the block so that it outlives the first instance, which is gone before the
    // second one is created.
    LilvState* state = nullptr;
    {
        RunningInstance first (*world, urids);
        ASSERT_NE (first.instance, nullptr);
        // The values reach the instrument only when a block runs, so this has to come before the
        // state is taken.
        first.run (changed);
        state = lilv_state_new_from_instance (world->plugin, first.instance, &first.mapFeatureData, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, LV2_STATE_IS_POD,
                                              first.features.data());
        ASSERT_NE (state, nullptr);
    }

    RunningInstance second (*world, urids);
    ASSERT_NE (second.instance, nullptr);
    // Shows that the new instance starts at its default and uses up its first report, so 1234 in
    // the later report can only come from the restored state.
    EXPECT_NEAR (second.run().at ("cutoff"), 420.0f, 1e-3f);

    lilv_state_restore (state, second.instance, nullptr, nullptr, 0, second.features.data());
    lilv_state_free (state);
    // Unlike the repeated report above, this one must be complete in the first block after the
    // restore.
    const auto reported = second.run();

    // The report must hold the untouched parameters at their defaults too, not just the three that
    // were changed.
    auto expected = defaultsOfTheProcessor (reference);
    for (const auto& [id, value] : changed)
        expected[id] = value;
    EXPECT_EQ (reported.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        SCOPED_TRACE (id);
        ASSERT_EQ (reported.count (id), 1u);
        EXPECT_NEAR (reported.at (id), value, tolerance (value));
    }
}
