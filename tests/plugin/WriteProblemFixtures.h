#pragma once

#include "controllers/ControllerMap.h"
#include "params/ParameterIDs.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace brelvanix::test
{
// Makes a file of the user's unwritable while it lives: a non-empty folder stands at the file's
// path, so the writer's rename of its temporary file onto it fails for every user, root included
// (a chmod would not stop root, and the tests may run as root).
struct BlockedWrite
{
    juce::File path;
    explicit BlockedWrite (juce::File p) : path (std::move (p))
    {
        path.deleteRecursively();
        EXPECT_TRUE (path.getChildFile ("in the way").create());
    }
    ~BlockedWrite() { path.deleteRecursively(); }
};

// A map with the one binding of the given controller, to make the bindings file be written.
inline ControllerMap oneBinding (int controller)
{
    ControllerMap map;
    ControllerBinding binding;
    binding.controller = controller;
    binding.parameter = 3;
    EXPECT_TRUE (map.bind (binding, ParamIDs::count));
    return map;
}
} // namespace brelvanix::test
