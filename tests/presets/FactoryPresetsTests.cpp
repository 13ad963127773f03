/*
 * Pins down the contents of the built-in preset bank: its size, order and categories, the
 * parameters each preset lists, and a few known values. The tests read the one bank that
 * getFactoryPresets returns by reference; only the range check needs a processor, for its
 * parameters. The last test calls for the bank from several threads and compares addresses, not
 * contents.
 */
#include "PresetTestSupport.h"

#include "params/ParameterIDs.h"
#include "presets/FactoryPresets.h"

#include <set>
#include <thread>

using presets_test::TestProcessor;

namespace
{
// The pointer leads into the shared bank, so nobody frees it. An unknown name gives null, which
// callers must check before use.
const FactoryPreset* findPreset (const juce::String& name)
{
    for (const auto& p : getFactoryPresets())
        if (p.name == name)
            return &p;
    return nullptr;
}
} // namespace

TEST (FactoryPresets, BankHas25NamedPresetsInThreeCategories)
{
    const auto& bank = getFactoryPresets();
    ASSERT_EQ (bank.size(), 25u);
    EXPECT_EQ (bank.front().name, "Bass/Sine Sub Acid");
    EXPECT_EQ (bank.back().name, "FX/High-Pass Tick");

    std::set<juce::String> names;
    for (size_t i = 0; i < bank.size(); ++i)
    {
        // Counted from 1, the bank runs 1 to 14 Bass, 15 FX, 16 to 20 Leads and 21 to 25 FX, so
        // moving a preset across one of these borders fails here.
        const auto number = i + 1;
        const char* category = number <= 14 ? "Bass/" : (number == 15 || number >= 21) ? "FX/" : "Leads/";
        EXPECT_TRUE (bank[i].name.startsWith (category)) << bank[i].name;
        names.insert (bank[i].name);
    }
    EXPECT_EQ (names.size(), 25u) << "names must be distinct";
}

TEST (FactoryPresets, EveryValueNamesARealParameterWithinItsRangeOnce)
{
    TestProcessor processor;

    for (const auto& preset : getFactoryPresets())
    {
        std::set<juce::String> seen;
        for (const auto& v : preset.values)
        {
            auto* param = processor.apvts.getParameter (v.paramID);
            // Stops the test on an unknown ID, because the next line dereferences the parameter.
            ASSERT_NE (param, nullptr) << preset.name << ": " << v.paramID;
            const auto range = param->getNormalisableRange();
            EXPECT_GE (v.value, range.start) << preset.name << ": " << v.paramID;
            EXPECT_LE (v.value, range.end) << preset.name << ": " << v.paramID;
            EXPECT_TRUE (seen.insert (v.paramID).second) << preset.name << " lists " << v.paramID << " twice";
        }
    }
}

TEST (FactoryPresets, ShortestAndLongestPresets)
{
    // Both start values give way to the first preset. The comparisons are strict, so on a tie the
    // earlier preset in the bank keeps its place.
    size_t shortest = 1000, longest = 0;
    juce::String shortestName, longestName;

    for (const auto& p : getFactoryPresets())
    {
        if (p.values.size() < shortest)
        {
            shortest = p.values.size();
            shortestName = p.name;
        }
        if (p.values.size() > longest)
        {
            longest = p.values.size();
            longestName = p.name;
        }
    }

    EXPECT_EQ (shortestName, "Bass/Classic Squelch");
    EXPECT_EQ (shortest, 7u);
    EXPECT_EQ (longestName, "Leads/Living Screamer");
    EXPECT_EQ (longest, 21u);
}

TEST (FactoryPresets, NegativeValuesAreKept)
{
    const auto* sweep = findPreset ("FX/Reverse Sweep");
    const auto* stabs = findPreset ("Leads/Acid Poly Stabs");
    ASSERT_NE (sweep, nullptr);
    ASSERT_NE (stabs, nullptr);

    auto valueOf = [] (const FactoryPreset& p, const char* id) {
        for (const auto& v : p.values)
            if (v.paramID == id)
                return v.value;
        // Stands for a parameter the preset does not list; it equals neither expected value, so a
        // missing entry fails the comparison.
        return 1000.0f;
    };
    EXPECT_EQ (valueOf (*sweep, ParamIDs::envAmount), -0.55f);
    EXPECT_EQ (valueOf (*stabs, ParamIDs::output), -4.0f);
}

TEST (FactoryPresets, BankIsBuiltOnceAndSharedAcrossThreads)
{
    const FactoryPreset* seenByThread[4] = {};
    std::thread threads[4];
    // Each thread writes only its own slot, and the slots are read after every join, so the array
    // needs no lock.
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread ([&seenByThread, i] { seenByThread[i] = getFactoryPresets().data(); });
    for (auto& t : threads)
        t.join();

    // A second bank built by a racing thread would lie at another address, even with equal
    // contents.
    for (const auto* seen : seenByThread)
        EXPECT_EQ (seen, getFactoryPresets().data());
    EXPECT_EQ (&getFactoryPresets(), &getFactoryPresets());
}
