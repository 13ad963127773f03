// The state a DAW stores in its project: saved by one instance, restored into a new one.
#include "host/Vst3Module.h"

namespace
{
// JUCE's host keeps a VST 3 plug-in's state as XML with the component's own block in base64 under
// "IComponent"; the instrument's block inside is its framed parameter tree.
struct HostState
{
    std::unique_ptr<juce::XmlElement> wrapper;

    explicit HostState (const juce::MemoryBlock& block)
        : wrapper (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())) {}

    juce::MemoryBlock componentBlock() const
    {
        juce::MemoryBlock mem;
        if (wrapper != nullptr)
            if (auto* c = wrapper->getChildByName ("IComponent"))
                mem.fromBase64Encoding (c->getAllSubText());
        return mem;
    }

    std::unique_ptr<juce::XmlElement> instrumentTree() const
    {
        const auto mem = componentBlock();
        return juce::AudioProcessor::getXmlFromBinary (mem.getData(), (int) mem.getSize());
    }

    // The same wrapper with the component block replaced (the controller's part dropped).
    static juce::MemoryBlock withComponentBlock (const juce::MemoryBlock& component)
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (head, out);
        return out;
    }
};

// What the host shows for each parameter.
juce::StringArray textsOf (juce::AudioPluginInstance& p)
{
    juce::StringArray texts;
    for (auto* param : HostedBrelvanix::visibleParameters (p))
        texts.add (param->getCurrentValueAsText());
    return texts;
}
} // namespace

TEST_F (HostedBrelvanix, RestoresEveryParameterAndThePresetNameIntoANewInstance)
{
    // Give the first instance a setting and a preset name of its own.
    juce::Random random (42);
    const auto parameters = visibleParameters (*plugin);
    for (int i = 0; i + 1 < parameters.size(); ++i)
        parameters[i]->setValue (random.nextFloat());

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto tree = HostState (state).instrumentTree();
    ASSERT_NE (tree, nullptr);
    EXPECT_TRUE (tree->hasTagName ("Brelvanix"));
    tree->setAttribute ("presetName", "Bass/Knock Acid");
    juce::MemoryBlock named;
    juce::AudioProcessor::copyXmlToBinary (*tree, named);
    plugin->setStateInformation (HostState::withComponentBlock (named).getData(),
                                 (int) HostState::withComponentBlock (named).getSize());
    settle();
    plugin->getStateInformation (state);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    settle();

    EXPECT_EQ (textsOf (*second), textsOf (*plugin));

    // The new instance's own tree carries every value and the name exactly as the first one's.
    juce::MemoryBlock again;
    second->getStateInformation (again);
    auto original = HostState (state).instrumentTree(), restoredTree = HostState (again).instrumentTree();
    ASSERT_NE (restoredTree, nullptr);
    EXPECT_EQ (restoredTree->getStringAttribute ("presetName"), "Bass/Knock Acid");
    int params = 0;
    for (auto* child : restoredTree->getChildWithTagNameIterator ("PARAM"))
        params += child != nullptr ? 1 : 0;
    EXPECT_EQ (params, 56);
    // Beside them, the project's controller bindings, restored as they were.
    auto* bindings = restoredTree->getChildByName ("CONTROLLERS");
    ASSERT_NE (bindings, nullptr);
    EXPECT_TRUE (bindings->isEquivalentTo (original->getChildByName ("CONTROLLERS"), false));
    EXPECT_EQ (restoredTree->getNumChildElements(), 57);
    for (auto* param : original->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        auto* back = restoredTree->getChildByAttribute ("id", id);
        ASSERT_NE (back, nullptr) << id;
        // The host path maps values through the normalised range once more: float rounding only.
        const double v = param->getDoubleAttribute ("value");
        EXPECT_NEAR (back->getDoubleAttribute ("value"), v, 1e-6 * std::abs (v) + 1e-9) << id;
    }
}

TEST_F (HostedBrelvanix, GarbageStateLeavesTheInstanceUnchangedAndPlaying)
{
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    const auto textsBefore = textsOf (*plugin);

    juce::Random random (3);
    for (int size : { 0, 3, 8, 64, 4096 })
    {
        juce::MemoryBlock junk ((size_t) size);
        for (size_t i = 0; i < junk.getSize(); ++i)
            junk[i] = (char) random.nextInt (256);
        const auto wrapped = HostState::withComponentBlock (junk);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        plugin->setStateInformation (junk.getData(), (int) junk.getSize());
    }
    settle();
    EXPECT_EQ (textsOf (*plugin), textsBefore);
    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_EQ (HostState (after).instrumentTree()->toString(), HostState (before).instrumentTree()->toString());

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    plugin->processBlock (buffer, midi);
    plugin->processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);
}
