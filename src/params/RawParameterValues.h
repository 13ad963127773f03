#pragma once

#include "params/ParameterIDs.h"

#include <array>
#include <atomic>

// Every parameter's value where the framework (or whatever stands in front of it) keeps it, looked
// up once by identifier, so that the audio thread reads a parameter by its index and never
// searches. `Source` is anything with getRawParameterValue (identifier), giving the value's address.
template <typename Value = std::atomic<float>>
class RawParameterValues
{
public:
    template <typename Source>
    explicit RawParameterValues (Source& source)
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = source.getRawParameterValue (ParamIDs::all[i]);
    }

    Value* operator[] (ParamIndex index) const noexcept { return values[(size_t) index]; }

private:
    std::array<Value*, (size_t) ParamIDs::count> values {};
};
