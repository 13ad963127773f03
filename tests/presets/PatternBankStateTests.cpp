/*
 * Checks that a bank of patterns keeps its content on each path it takes: to an element and back,
 * through the processor's saved state into another instance, through undo and redo, and through a
 * bank file. One rule runs through the processor tests: the sequencer's pattern and the bank's
 * current slot are the same pattern, so setting, loading or clearing one shows in the other.
 * Reading is lenient inside a bank element, where a bad piece falls back to its default, but a
 * wrong root or a doubled bank element is refused whole. Writing over an older element keeps what
 * this build does not know.
 */
#include "PresetTestSupport.h"

#include "params/ParameterIDs.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/PatternBankFile.h"
#include "presets/PatternBankState.h"
#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"

using presets_test::FreshHomeTest;

namespace
{
// A pattern as the element keeps it (the notation holds no pitch for rests and ties).
Pattern stored (const Pattern& p)
{
    // Passing a pattern through the notation once drops what the notation cannot hold. Without
    // this, a generated pattern with a pitch on a rest could differ from its own copy read back,
    // and the round-trip comparisons would fail.
    juce::ValueTree element ("SLOT");
    SequencerState::writePattern (element, p);
    Pattern read;
    EXPECT_TRUE (SequencerState::readPattern (element, read));
    return read;
}

// Every slot filled, labelled, and every switch away from its default.
PatternBank fullBank()
{
    PatternBank bank;
    for (int slot = 0; slot < PatternSlots::count; ++slot)
    {
        // Seed, length and swing differ from slot to slot, so patterns that landed in the wrong
        // slot would not compare equal. Slot 0 asks for length 4 and gets swing 0.5; slot 15 asks
        // for length 19 and gets swing 0.65. The rate repeats after four slots.
        GeneratorSettings g;
        g.seed = static_cast<uint32_t> (1000 + slot);
        g.length = 4 + slot;
        auto p = PatternGenerator::generate (g);
        p.rate = static_cast<StepRate> (slot % 4);
        p.swing = 0.5f + 0.01f * static_cast<float> (slot);
        bank.slots[static_cast<size_t> (slot)] = stored (p);
        bank.labels[static_cast<size_t> (slot)] = "Part " + std::to_string (slot);
    }
    bank.labels[3] = "Zwölf"; // beyond ASCII
    bank.current = 5;
    bank.boundary = SwitchBoundary::patternEnd;
    bank.selectByNote = true;
    bank.chainOn = true;
    // The parse result is dereferenced unchecked, so this text must stay a valid chain.
    bank.chain = *PatternChain::parse ("A1x2,A2,B3x4,A6");
    return bank;
}

// Gives an invalid tree when the text does not parse. Properties made from XML are strings, as
// they are when a stored file is read, so the readers have to convert them here too.
juce::ValueTree parsed (const char* xml)
{
    const auto element = juce::parseXML (juce::String (xml));
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

std::unique_ptr<juce::XmlElement> stateOf (BrelvanixProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Wraps the XML in the same binary form as a saved state, so a test can alter the XML in between
// and still restore through the processor's normal entry point.
void restoreState (BrelvanixProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// One block, so that the audio side takes up what was published.
void runBlock (BrelvanixProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

SequencerSettings withFactoryPattern (const char* name)
{
    SequencerSettings s;
    s.enabled = true;
    // An unknown name only records a failure here; the test goes on with whatever pattern the
    // settings then hold.
    EXPECT_TRUE (makeFactoryPattern (name, s.pattern));
    return s;
}
} // namespace

TEST (PatternBankState, AFullBankRoundTripsThroughItsElement)
{
    const auto bank = fullBank();
    PatternBank read;
    ASSERT_TRUE (PatternBankState::fromTree (PatternBankState::toTree (bank), read));
    EXPECT_EQ (read, bank);
    // A default bank writes no slot children, so an element holds only slots that have something
    // in them.
    EXPECT_EQ (PatternBankState::toTree (PatternBank()).getNumChildren(), 0) << "empty slots take no room";

    // Starting from a full bank rather than an empty one shows that a refused element leaves the
    // target as it was, not merely cleared.
    PatternBank untouched = bank;
    EXPECT_FALSE (PatternBankState::fromTree (juce::ValueTree ("SEQUENCER"), untouched));
    EXPECT_EQ (untouched, bank);
}

TEST (PatternBankState, EachMalformedPieceIsRefusedAloneAndTheRestApplies)
{
    // Slot names map to an index by letter and number: A2 is 1, B1 is 8 and B8 is 15, and the
    // lower-case "b2" still gives 9. A slot named twice is dropped altogether, so neither the
    // first nor the last A1 wins and slot 0 stays at its default. A label of 40 characters is
    // dropped, but its slot keeps its steps.
    const struct
    {
        const char* what;
        const char* xml;
        std::function<void (const PatternBank&)> check;
    } cases[] = {
        { "a slot that is no slot", R"(<PATTERNBANK><SLOT name="C9" steps="C C"/><SLOT name="A2" steps="D D"/></PATTERNBANK>)",
          [] (const PatternBank& b) { EXPECT_EQ (b.slots[1].length, 2); EXPECT_EQ (b.slots[0], Pattern()); } },
        { "a slot named twice", R"(<PATTERNBANK><SLOT name="A1" steps="C"/><SLOT name="A1" steps="D D"/><SLOT name="B8" steps="E E E"/></PATTERNBANK>)",
          [] (const PatternBank& b) { EXPECT_EQ (b.slots[0], Pattern()); EXPECT_EQ (b.slots[15].length, 3); } },
        { "unreadable attributes", R"(<PATTERNBANK current="Q" boundary="phrase" selectByNote="yes" chain="A1x0"><SLOT name="A3" steps="C C C C" root="999" swing="nan" label="bad&#9;label"/></PATTERNBANK>)",
          [] (const PatternBank& b) {
              // Each unreadable attribute falls back to its own default, while the four steps of
              // A3 still load. The label is refused because of the tab inside it.
              EXPECT_EQ (b.current, 0);
              EXPECT_EQ (b.boundary, SwitchBoundary::bar);
              EXPECT_FALSE (b.selectByNote);
              EXPECT_TRUE (b.chain.empty());
              EXPECT_EQ (b.slots[2].length, 4);
              EXPECT_EQ (b.slots[2].rootNote, Pattern::defaultRootNote);
              EXPECT_EQ (b.slots[2].swing, 0.5f);
              EXPECT_EQ (b.labels[2], "");
          } },
        { "a label too long", R"(<PATTERNBANK><SLOT name="A4" steps="C" label="0123456789012345678901234567890123456789"/></PATTERNBANK>)",
          [] (const PatternBank& b) { EXPECT_EQ (b.labels[3], ""); EXPECT_EQ (b.slots[3].length, 1); } },
        { "a newer build's additions", R"(<PATTERNBANK current="b2" later="1"><LATER/><SLOT name="B2" steps="C C" feel="loose"><GROOVE/></SLOT></PATTERNBANK>)",
          [] (const PatternBank& b) { EXPECT_EQ (b.current, 9); EXPECT_EQ (b.slots[9].length, 2); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto element = parsed (c.xml);
        ASSERT_TRUE (element.isValid());
        PatternBank bank;
        // Reading succeeds for each of these cases: malformed content inside a bank element does
        // not make the call fail, and the bank that results must still be valid.
        ASSERT_TRUE (PatternBankState::fromTree (element, bank));
        EXPECT_TRUE (bank.isValid());
        c.check (bank);
    }
}

TEST (PatternBankState, AnEditKeepsWhatThisBuildDidNotUnderstand)
{
    // The old element mixes things this build does not know (later, LATER, feel, newer) with
    // things it refuses (a chain naming Z9, two slots named A1, a length of 1.5). Both kinds have
    // to outlive an edit elsewhere in the bank.
    const auto old = parsed (R"(<PATTERNBANK current="A1" later="1" chain="A1,Z9"><LATER x="1"/><SLOT name="A1" steps="C C" feel="loose"/><SLOT name="A1" steps="D"/><SLOT name="B8" steps="C" length="1.5" newer="kept"/></PATTERNBANK>)");
    PatternBank bank;
    ASSERT_TRUE (PatternBankState::fromTree (old, bank));
    // Only slot 15, B8, is edited, so whatever else differs between the old and the written
    // element would be an unwanted change.
    bank.slots[15] = stored (PatternGenerator::generate (GeneratorSettings {}));
    const auto written = PatternBankState::toTreeOver (bank, old);
    EXPECT_EQ (written.getProperty ("later").toString(), "1");
    EXPECT_EQ (written.getProperty ("chain").toString(), "A1,Z9") << "an attribute the edit left keeps its text";
    EXPECT_TRUE (written.getChildWithName ("LATER").isValid());
    // Both A1 slots were refused on reading, so the bank holds a default pattern there. Writing
    // that default back would have erased them; the count of 2 shows they were left alone.
    int a1 = 0;
    for (const auto& child : written)
        a1 += child.getProperty ("name").toString() == "A1" ? 1 : 0;
    EXPECT_EQ (a1, 2) << "slots the edit left stay as they were written";
    // The edited slot gets its new pattern but keeps the attribute this build does not know, so B8
    // is updated in place and not replaced by a new element.
    const auto b8 = written.getChildWithProperty ("name", "B8");
    EXPECT_EQ (b8.getProperty ("newer").toString(), "kept");
    // What was refused the first time is refused again, so the written element reads back as
    // exactly the edited bank.
    PatternBank again;
    ASSERT_TRUE (PatternBankState::fromTree (written, again));
    EXPECT_EQ (again, bank);
}

class PatternBankProcessorTest : public FreshHomeTest
{
};

TEST_F (PatternBankProcessorTest, AFullBankSurvivesIntoANewInstanceAndPlaysItsCurrentSlot)
{
    BrelvanixProcessor source;
    source.setSequencerSettings (withFactoryPattern ("Slide City"));
    auto bank = fullBank();
    source.setPatternBank (bank);
    // Setting a bank does not replace the pattern in the sequencer: the current slot, 5, takes the
    // sequencer's pattern instead of the one fullBank put there. The expected bank is changed to
    // match before it is compared.
    bank.slots[static_cast<size_t> (bank.current)] = source.getSequencerSettings().pattern;
    EXPECT_EQ (source.getPatternBank(), bank);

    const auto xml = stateOf (source);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("PATTERNBANK"), nullptr);

    BrelvanixProcessor target;
    restoreState (target, *xml);
    EXPECT_EQ (target.getPatternBank(), bank);
    EXPECT_EQ (target.getSequencerSettings().pattern, bank.slots[5]);
    // The playing slot is asked for after a block has been processed, since the audio side takes
    // up the restored bank there.
    runBlock (target);
    EXPECT_EQ (target.getPlayingSlot(), 5);
    EXPECT_EQ (target.apvts.state.getChildWithName ("PATTERNBANK").isValid(), false) << "never in the live tree";

    // Saving the restored instance must give the same bank element again. The false makes the
    // order of attributes count as well.
    const auto again = stateOf (target);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->getChildByName ("PATTERNBANK")->isEquivalentTo (xml->getChildByName ("PATTERNBANK"), false));
}

TEST_F (PatternBankProcessorTest, AnOldSinglePatternStateLoadsIntoTheFirstSlot)
{
    BrelvanixProcessor old;
    old.setSequencerSettings (withFactoryPattern ("Slide City"));
    const auto xml = stateOf (old);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("PATTERNBANK"), nullptr) << "a project that never used the bank saves as before";

    BrelvanixProcessor target;
    // The target starts with a full bank so that slots left over from before the load would show.
    // A state without a bank element must reset the whole bank, not just fill the first slot.
    target.setPatternBank (fullBank());
    restoreState (target, *xml);
    const auto bank = target.getPatternBank();
    EXPECT_EQ (bank.current, 0);
    EXPECT_EQ (bank.slots[0], old.getSequencerSettings().pattern);
    for (int slot = 1; slot < PatternSlots::count; ++slot)
        EXPECT_EQ (bank.slots[static_cast<size_t> (slot)], Pattern()) << slot;
    EXPECT_FALSE (bank.chainOn);
}

TEST_F (PatternBankProcessorTest, AMalformedBankElementIsRefusedWithoutHarmToTheRestOfTheState)
{
    BrelvanixProcessor source;
    source.setSequencerSettings (withFactoryPattern ("Slide City"));
    source.apvts.getParameter (ParamIDs::cutoff)->setValueNotifyingHost (0.25f);
    auto xml = stateOf (source);
    ASSERT_NE (xml, nullptr);

    // The first element has a root out of range and a slot with no valid name, but its
    // current="B1" is readable. Alone it is taken with those pieces refused, so the current slot
    // becomes 8. With the second element beside it neither is taken, and the current slot stays 0.
    const char* elements[] = {
        R"(<PATTERNBANK current="B1"><SLOT name="B1" steps="C C" root="-4"/><SLOT name="XX"/></PATTERNBANK>)",
        R"(<PATTERNBANK current="A2"/>)", // and a second one after it
    };
    for (int variant = 0; variant < 2; ++variant)
    {
        SCOPED_TRACE (variant);
        // Each variant works on its own copy, so the elements added in the first round do not
        // reach the second.
        auto state = std::make_unique<juce::XmlElement> (*xml);
        // The parent element takes ownership of the child, hence the release of the unique_ptr.
        state->addChildElement (juce::parseXML (juce::String (elements[0])).release());
        if (variant == 1)
            state->addChildElement (juce::parseXML (juce::String (elements[1])).release());

        BrelvanixProcessor target;
        restoreState (target, *state);
        EXPECT_NEAR (target.apvts.getParameter (ParamIDs::cutoff)->getValue(), 0.25f, 1.0e-6f);
        EXPECT_EQ (target.getSequencerSettings().pattern, source.getSequencerSettings().pattern);
        const auto bank = target.getPatternBank();
        EXPECT_EQ (bank.current, variant == 0 ? 8 : 0) << "two bank elements: neither is taken";
        // In the first variant B1 names the steps "C C", yet the sequencer's own pattern ends up
        // in that slot: where the two disagree, the sequencer's wins.
        EXPECT_EQ (bank.slots[static_cast<size_t> (bank.current)], source.getSequencerSettings().pattern)
            << "the sequencer's pattern is the current slot's";
    }
}

TEST_F (PatternBankProcessorTest, PresetsCarryTheCurrentPatternAloneAndLeaveTheBank)
{
    BrelvanixProcessor p;
    p.setSequencerSettings (withFactoryPattern ("Slide City"));
    auto bank = fullBank();
    bank.current = 2;
    p.setPatternBank (bank);
    ASSERT_TRUE (p.presetManager.savePreset ("Banked"));
    const auto file = p.presetManager.getPresetFolder().getChildFile ("Banked.bxpreset");
    ASSERT_TRUE (file.existsAsFile());
    // The raw text is searched, so a bank element at any depth in the file would be found.
    EXPECT_FALSE (file.loadFileAsString().contains ("PATTERNBANK"));

    p.setSequencerSettings (withFactoryPattern ("Slide City"), "Edit");
    // The preset's pattern goes into the slot that is current in the instance, here 2. The choice
    // of slot does not change, and the other slots keep what they held.
    ASSERT_TRUE (p.presetManager.loadPreset ("Factory/Bass/Knock Acid"));
    const auto after = p.getPatternBank();
    EXPECT_EQ (after.current, 2);
    EXPECT_EQ (after.slots[2], p.getSequencerSettings().pattern);
    for (int slot = 0; slot < PatternSlots::count; ++slot)
    {
        // Slot 2 is left out because loading the preset replaced its pattern; the check above
        // covers it.
        if (slot != 2)
        {
            EXPECT_EQ (after.slots[static_cast<size_t> (slot)], bank.slots[static_cast<size_t> (slot)]) << slot;
        }
    }
}

TEST_F (PatternBankProcessorTest, EveryPageActionIsOneNamedUndoStep)
{
    BrelvanixProcessor p;
    p.setSequencerSettings (withFactoryPattern ("Slide City"));
    Pattern other;
    ASSERT_TRUE (makeFactoryPattern (std::string (factoryPatterns.back().name), other));

    // The actions run in this order on one processor, and each builds on what the ones before
    // left: the paste needs the label from the rename, and clearing A3 empties the sequencer's
    // pattern only because A3 was selected earlier. The name is also the undo description
    // expected. The rename trims the spaces around "Drop".
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::function<void (const PatternBank&)> check;
    } actions[] = {
        { "Load Other into A3", [&] { p.loadPatternIntoSlot (2, other, "Other"); },
          [&] (const PatternBank& b) { EXPECT_EQ (b.slots[2], other); EXPECT_EQ (b.labels[2], "Other"); } },
        { "Select A3", [&] { p.selectSlot (2); },
          [&] (const PatternBank& b) { EXPECT_EQ (b.current, 2); EXPECT_EQ (p.getSequencerSettings().pattern, other); } },
        { "Rename A3", [&] { p.renameSlot (2, "  Drop  "); }, [] (const PatternBank& b) { EXPECT_EQ (b.labels[2], "Drop"); } },
        { "Paste into B1", [&] { p.copySlot (2); EXPECT_TRUE (p.pasteSlot (8)); },
          [&] (const PatternBank& b) { EXPECT_EQ (b.slots[8], other); EXPECT_EQ (b.labels[8], "Drop"); } },
        { "Clear A3", [&] { p.clearSlot (2); },
          [&] (const PatternBank& b) { EXPECT_EQ (b.slots[2], Pattern()); EXPECT_EQ (p.getSequencerSettings().pattern, Pattern()); } },
        { "Switch boundary", [&] { p.setSwitchBoundary (SwitchBoundary::beat); }, [] (const PatternBank& b) { EXPECT_EQ (b.boundary, SwitchBoundary::beat); } },
        { "Select patterns by note", [&] { p.setSelectPatternsByNote (true); }, [] (const PatternBank& b) { EXPECT_TRUE (b.selectByNote); } },
        { "Edit chain", [&] { p.setPatternChain (*PatternChain::parse ("A1,B1x3")); }, [] (const PatternBank& b) { EXPECT_EQ (b.chain.format(), "A1,B1x3"); } },
        { "Chain on", [&] { p.setChainMode (true); }, [] (const PatternBank& b) { EXPECT_TRUE (b.chainOn); } },
    };

    for (const auto& a : actions)
    {
        SCOPED_TRACE (a.name);
        const auto before = p.getPatternBank();
        const auto patternBefore = p.getSequencerSettings().pattern;
        // A new transaction separates this action from the one before, so a single undo cannot
        // take back both.
        p.undoManager.beginNewTransaction();
        a.act();
        const auto after = p.getPatternBank();
        a.check (after);
        EXPECT_EQ (p.undoManager.getUndoDescription(), a.name);
        ASSERT_TRUE (p.undoManager.undo());
        // The bank and the sequencer's pattern are compared separately, as an action on the
        // current slot changes both and one undo has to restore both.
        EXPECT_EQ (p.getPatternBank(), before);
        EXPECT_EQ (p.getSequencerSettings().pattern, patternBefore);
        // Redo is more than a check here: it puts the action's result back, which the next action
        // in the list starts from.
        ASSERT_TRUE (p.undoManager.redo());
        EXPECT_EQ (p.getPatternBank(), after);
    }

    // What is refused changes nothing and records nothing.
    const auto before = p.getPatternBank();
    // Counting the actions in the open transaction shows a refused call that recorded an empty
    // step, which comparing banks alone would miss.
    const auto steps = p.undoManager.getNumActionsInCurrentTransaction();
    // Slots run from 0 to 15, so 16 is the first index past the end. The renames fail for a
    // negative slot, for a label one character over the limit and for a control character, and the
    // load fails for a pattern of length 0.
    p.selectSlot (16);
    p.renameSlot (-1, "x");
    p.renameSlot (1, juce::String::repeatedString ("x", PatternBank::maxLabelLength + 1));
    p.renameSlot (1, "tab\there");
    Pattern invalid;
    invalid.length = 0;
    p.loadPatternIntoSlot (1, invalid, "bad");
    EXPECT_EQ (p.getPatternBank(), before);
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), steps);
}

// A bank file must hold exactly one bank element under its own root. Empty text, another root, a
// root without a bank, two banks and a truncated file are all refused outright, unlike bad pieces
// inside a bank, which fall back one by one.
TEST_F (PatternBankProcessorTest, ABankFileSavesLoadsAndKeepsWhatANewerBuildAdded)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("banks", {}, false);
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile (juce::String ("Song") + PatternBankFile::extension);
    const auto bank = fullBank();
    ASSERT_TRUE (PatternBankFile::save (bank, file));
    EXPECT_EQ (PatternBankFile::load (file), bank);

    // A newer build's additions stay through a save over the file.
    auto text = file.loadFileAsString().replace ("<PATTERNBANK ", "<PATTERNBANK later=\"7\" ").replace ("</PATTERNBANK>", "<LATER/></PATTERNBANK>");
    // The additions are put in by text replacement, which relies on the saved element having
    // attributes and children: an empty bank written as a single closed tag would match neither
    // pattern.
    ASSERT_TRUE (file.replaceWithText (text));
    auto changed = *PatternBankFile::load (file);
    changed.labels[0] = "Renamed";
    // Saving over an existing file has to take that file's content into account: the label
    // changes, while the attribute and the child this build does not know stay in place.
    ASSERT_TRUE (PatternBankFile::save (changed, file));
    text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("later=\"7\"") && text.contains ("<LATER/>")) << text;
    EXPECT_EQ (PatternBankFile::load (file), changed);

    // Files that are not banks of ours are refused whole.
    for (const char* bad : { "", "<BrelvanixPattern steps=\"C\"/>", "<BrelvanixBank/>",
                             "<BrelvanixBank><PATTERNBANK/><PATTERNBANK/></BrelvanixBank>", "<BrelvanixBank><PATTERNBANK>" })
        EXPECT_FALSE (PatternBankFile::read (bad, std::strlen (bad))) << bad;
    folder.deleteRecursively();
}
