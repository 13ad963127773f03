#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brelvanix::test
{
// Everything a host learns of a processor's parameters and may keep in a project, one parameter
// after another as the host lists them: identifier, name, kind, range and steps, default, choices,
// and the text shown (and what that text reads back as) at points along the travel. Numbers are
// written as the shortest text that reads back as the same float, whatever the locale.
juce::String describeParameterLayout (juce::AudioProcessor& processor);
} // namespace brelvanix::test
