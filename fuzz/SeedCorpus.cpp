// Writes the seed inputs of every fuzz target from the factory bank into the corpus folders given on
// the command line: <state> <preset> <factory> <render>. Seeds are named seed-<preset>, so running it
// again rewrites the same files. With --parameter-words it prints the parameter identifiers as
// libFuzzer dictionary entries instead, for the XML targets' dictionary (fuzz/xml.dict has the rest).
#include "FuzzTargetSupport.h"

#include "params/ParameterIDs.h"
#include "presets/FactoryPresets.h"

namespace
{
juce::String fileNameFor (const juce::String& presetName)
{
    return "seed-" + presetName.replaceCharacters ("/ ", "--");
}

// A session in RenderFuzzer's layout: the preset's values, then a slide and an accented note.
juce::MemoryBlock renderSessionFor (BrelvanixProcessor& processor, int rateIndex)
{
    juce::MemoryOutputStream out;
    auto byte = [&out] (int b) { out.writeByte ((char) b); };
    auto word = [&] (int w) { byte ((w >> 8) & 0xff); byte (w & 0xff); };

    byte (rateIndex);
    word (511); // announces 512 samples

    const auto parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        byte (0);
        byte (i);
        word (juce::roundToInt (parameters[i]->getValue() * 65535.0f));
    }

    const int events[][4] = { { 0x90, 36, 100, 0 }, { 0x90, 48, 127, 200 }, { 0x80, 36, 0, 100 }, { 0x80, 48, 0, 300 } };

    for (const auto& e : events)
    {
        byte (1);
        byte (2); // three bytes
        byte (e[0]);
        byte (e[1]);
        byte (e[2]);
        word (e[3]);
        byte (3); // a block of the announced size
    }

    byte (2);
    word (1000); // a block larger than announced
    return out.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && std::string (argv[1]) == "--parameter-words")
    {
        for (const auto* id : ParamIDs::all)
            std::printf ("\"%s\"\n", id);
        return 0;
    }
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s STATE_DIR PRESET_DIR FACTORY_DIR RENDER_DIR | --parameter-words\n", argv[0]);
        return 2;
    }

    fuzz_target::start();
    const juce::File stateDir { juce::String (argv[1]) }, presetDir { juce::String (argv[2]) },
        factoryDir { juce::String (argv[3]) }, renderDir { juce::String (argv[4]) };

    for (const auto& dir : { stateDir, presetDir, factoryDir, renderDir })
        dir.createDirectory();

    BrelvanixProcessor processor;
    int rateIndex = 0;

    for (const auto& entry : getFactoryPresets())
    {
        const auto name = "Factory/" + entry.name;
        const auto file = processor.presetManager.getFileForName (name);

        if (! processor.presetManager.loadPreset (name))
        {
            std::fprintf (stderr, "cannot load %s\n", name.toRawUTF8());
            return 1;
        }

        file.copyFileTo (presetDir.getChildFile (fileNameFor (entry.name)));
        file.copyFileTo (factoryDir.getChildFile (fileNameFor (entry.name)));

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        stateDir.getChildFile (fileNameFor (entry.name)).replaceWithData (state.getData(), state.getSize());

        const auto session = renderSessionFor (processor, rateIndex++ % 7);
        renderDir.getChildFile (fileNameFor (entry.name)).replaceWithData (session.getData(), session.getSize());
    }

    return 0;
}
