#include "params/ParameterRows.h"
#include "params/RawParameterValues.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every name for a parameter comes from the one table: the identifier strings, their positions,
// the typed index and the typed rows agree, row for row.
TEST (ParameterRows, IdentifiersIndicesAndRowsAgree)
{
    std::set<std::string> seen;
    for (int i = 0; i < ParamIDs::count; ++i)
    {
        const auto& row = ParameterRows::all[(size_t) i];
        SCOPED_TRACE (row.id);
        EXPECT_STREQ (row.id, ParamIDs::all[i]);
        EXPECT_EQ (ParamIDs::indexOf (row.id), i);
        EXPECT_EQ (&ParameterRows::of ((ParamIndex) i), &row);
        EXPECT_EQ (ParameterRows::find (row.id), &row);
        EXPECT_TRUE (seen.insert (row.id).second) << "identifier twice";
    }
    EXPECT_EQ ((int) ParamIndex::cutoff, ParamIDs::indexOf (ParamIDs::cutoff));
    EXPECT_STREQ (ParamIDs::all[(int) ParamIndex::lfoInvDrive], "lfoInvDrive");
    EXPECT_EQ (ParameterRows::find ("cutof"), nullptr);
    EXPECT_EQ (ParameterRows::find (""), nullptr);
}

// What a new row must hold to become a parameter at all: a default inside its range, a choice
// among its choices, and a way to show and read a continuous value.
TEST (ParameterRows, EveryRowDescribesAUsableParameter)
{
    using Kind = ParameterRow::Kind;
    for (const auto& row : ParameterRows::all)
    {
        SCOPED_TRACE (row.id);
        EXPECT_GT (std::string (row.name).size(), 0u);
        EXPECT_GT (std::string (row.unit).size(), 0u);
        EXPECT_LT (row.start, row.end);
        EXPECT_GE (row.defaultValue, row.start);
        EXPECT_LE (row.defaultValue, row.end);
        const bool continuous = row.kind != Kind::choice && row.kind != Kind::toggle;
        EXPECT_EQ (row.text != nullptr, continuous);
        EXPECT_EQ (row.parse != nullptr, continuous);
        if (row.kind == Kind::choice)
        {
            EXPECT_GE (row.numChoices(), 2);
            EXPECT_EQ (row.end, (float) (row.numChoices() - 1));
            EXPECT_EQ (row.defaultValue, (float) (int) row.defaultValue);
        }
        else
        {
            EXPECT_EQ (row.numChoices(), 0);
        }
        if (row.kind == Kind::logarithmic)
        {
            EXPECT_GT (row.start, 0.0f);
        }
        if (row.kind == Kind::centreSkewed)
        {
            EXPECT_GT (row.centre, row.start);
            EXPECT_LT (row.centre, row.end);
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
