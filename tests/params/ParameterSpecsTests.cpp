#include "params/ParameterSpecs.h"
#include "params/RawParameterValues.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every name for a parameter comes from the one table: the identifier strings, their positions,
// the typed index and the typed rows agree, row for row.
TEST (ParameterSpecs, IdentifiersIndicesAndRowsAgree)
{
    std::set<std::string> seen;
    for (int i = 0; i < ParamIDs::count; ++i)
    {
        const auto& spec = ParameterSpecs::all[(size_t) i];
        SCOPED_TRACE (spec.id);
        EXPECT_STREQ (spec.id, ParamIDs::all[i]);
        EXPECT_EQ (ParamIDs::indexOf (spec.id), i);
        EXPECT_EQ (&ParameterSpecs::of ((ParamIndex) i), &spec);
        EXPECT_EQ (ParameterSpecs::find (spec.id), &spec);
        EXPECT_TRUE (seen.insert (spec.id).second) << "identifier twice";
    }
    EXPECT_EQ ((int) ParamIndex::cutoff, ParamIDs::indexOf (ParamIDs::cutoff));
    EXPECT_STREQ (ParamIDs::all[(int) ParamIndex::lfoInvDrive], "lfoInvDrive");
    EXPECT_EQ (ParameterSpecs::find ("cutof"), nullptr);
    EXPECT_EQ (ParameterSpecs::find (""), nullptr);
}

// What a new row must hold to become a parameter at all: a default inside its range, a choice
// among its choices, and a way to show and read a continuous value.
TEST (ParameterSpecs, EveryRowDescribesAUsableParameter)
{
    using Kind = ParameterSpec::Kind;
    for (const auto& spec : ParameterSpecs::all)
    {
        SCOPED_TRACE (spec.id);
        EXPECT_GT (std::string (spec.name).size(), 0u);
        EXPECT_GT (std::string (spec.unit).size(), 0u);
        EXPECT_LT (spec.start, spec.end);
        EXPECT_GE (spec.defaultValue, spec.start);
        EXPECT_LE (spec.defaultValue, spec.end);
        const bool continuous = spec.kind != Kind::choice && spec.kind != Kind::toggle;
        EXPECT_EQ (spec.text != nullptr, continuous);
        EXPECT_EQ (spec.parse != nullptr, continuous);
        if (spec.kind == Kind::choice)
        {
            EXPECT_GE (spec.numChoices(), 2);
            EXPECT_EQ (spec.end, (float) (spec.numChoices() - 1));
            EXPECT_EQ (spec.defaultValue, (float) (int) spec.defaultValue);
        }
        else
        {
            EXPECT_EQ (spec.numChoices(), 0);
        }
        if (spec.kind == Kind::logarithmic)
        {
            EXPECT_GT (spec.start, 0.0f);
        }
        if (spec.kind == Kind::centreSkewed)
        {
            EXPECT_GT (spec.centre, spec.start);
            EXPECT_LT (spec.centre, spec.end);
        }
    }
}

namespace
{
// A source of values that answers each identifier with its own slot, as the framework does.
struct NumberedValues
{
    std::array<std::atomic<float>, (size_t) ParamIDs::count> slots {};
    std::atomic<float>* getRawParameterValue (const char* id) { return &slots[(size_t) ParamIDs::indexOf (id)]; }
};
} // namespace

TEST (RawParameterValues, ReadEachParameterThroughItsIndex)
{
    NumberedValues source;
    for (size_t i = 0; i < source.slots.size(); ++i)
        source.slots[i] = (float) i;

    const RawParameterValues<const std::atomic<float>> values (source);
    for (int i = 0; i < ParamIDs::count; ++i)
        EXPECT_EQ (values[(ParamIndex) i]->load(), (float) i) << ParamIDs::all[i];
    EXPECT_EQ (values[ParamIndex::subFmEnv], &source.slots[(size_t) ParamIDs::indexOf ("subFmEnv")]);
}
