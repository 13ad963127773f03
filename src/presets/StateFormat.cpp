#include "presets/StateFormat.h"

#include "presets/FormatVersion.h"

namespace StateFormat
{
const juce::Identifier versionId ("formatVersion");

namespace
{
// Version 1 to 2: nothing moved. Version 2 only names itself; every entry of version 1 keeps its
// form and meaning.
void fromVersion1 (juce::ValueTree&) {}

constexpr std::array<FormatVersion::Step<juce::ValueTree>, 1> steps { fromVersion1 };
} // namespace

int currentVersion()
{
    return FormatVersion::current (steps);
}

void stamp (juce::ValueTree& root)
{
    root.setProperty (versionId, currentVersion(), nullptr);
}

void stamp (juce::XmlElement& root)
{
    root.setAttribute (versionId, currentVersion());
}

void bringUpToDate (juce::ValueTree& root)
{
    const auto version = FormatVersion::read (root.getProperty (versionId).toString());
    root.removeProperty (versionId, nullptr);
    FormatVersion::migrate (root, version, steps);
}
} // namespace StateFormat
