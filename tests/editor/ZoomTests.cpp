#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/StandaloneSupport.h"
#include "editor/ZoomPreference.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/EditorZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace brelvanix::test;
using ZoomPreference = brelvanix::ui::ZoomPreference;

namespace
{
// Runs the editor's timer work at once, without waiting for a message loop. The call goes through
// the Timer base, and the C-style cast reaches that base even if it is inherited privately.
void tick (BrelvanixEditor& editor)
{
    ((juce::Timer&) editor).timerCallback();
}

struct ZoomedSize
{
    // Sizes are in whole pixels. Half pixels go up: 742 * 0.75 = 556.5 gives 557, and 742 * 1.75 =
    // 1298.5 gives 1299.
    int percent, width, height;
};

// The window at each zoom: the design's 1180 x 742, rounded up so the whole design shows.
const ZoomedSize zoomedSizes[] = {
    { 75, 885, 557 }, { 100, 1180, 742 }, { 125, 1475, 928 }, { 150, 1770, 1113 }, { 175, 2065, 1299 }, { 200, 2360, 1484 },
};

// The values are normalised to 0..1 and stand in the processor's own parameter order, which is
// also the order indexOfParameter counts in, so indices from both can be compared.
std::vector<float> parameterValues (BrelvanixProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Indices of the parameters whose values differ.
std::vector<int> changedParameters (const std::vector<float>& before, const std::vector<float>& after)
{
    std::vector<int> changed;
    // Both lists must come from the same kind of processor, since only the length of the first is
    // used. The comparison is exact on purpose: a parameter nobody touched returns the very same
    // float.
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back ((int) i);
    return changed;
}

int indexOfParameter (BrelvanixProcessor& p, const juce::String& id)
{
    const auto parameters = p.getParameters();
    // Parameters without an ID are skipped. An unknown id gives -1, which never equals an index
    // from changedParameters, so a mistyped id fails the comparison.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]); ranged != nullptr && ranged->paramID == id)
            return i;
    return -1;
}

// Uses the same call a host makes when it saves a project, so the tests see the block exactly as a
// host would store it.
juce::MemoryBlock stateOf (BrelvanixProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Returns null when the block is not in JUCE's binary XML layout, so callers that are not sure of
// the block check the result first.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The block with its "editorZoom" attribute set to text, or removed for a null text.
juce::MemoryBlock withZoomText (const juce::MemoryBlock& block, const char* text)
{
    // The block is taken apart and rebuilt with only this attribute changed, so whatever a test
    // sees afterwards comes from the zoom text. An empty text is not the same as a null one: the
    // attribute is then present but empty.
    auto xml = xmlOf (block);
    if (text == nullptr)
        xml->removeAttribute ("editorZoom");
    else
        xml->setAttribute ("editorZoom", juce::String::fromUTF8 (text));

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

void restore (BrelvanixProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Takes the value in the parameter's own units, such as 1234 for the cutoff, and converts it
// because setValueNotifyingHost expects 0..1.
void setPlain (BrelvanixProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Every editor test starts with no zoom remembered for the user, and leaves none behind, so the
// other editor tests in the same process see the designed size.
class ZoomTest : public ::testing::Test
{
protected:
    // The processor is a member, so it already exists when this body runs and still exists when
    // the destructor's body runs. Both need it to find the file.
    ZoomTest() { settingsFile().deleteFile(); }
    ~ZoomTest() override { settingsFile().deleteFile(); }

    juce::File settingsFile() { return ZoomPreference (processor.presetManager).getFile(); }

    BrelvanixProcessor processor;
};

// Where a component's centre lies in the design, worked out from the bounds alone.
juce::Point<float> designCentre (juce::Component& component, juce::Component& design)
{
    // Starts with the centre in the component's own coordinates and adds the position of each
    // parent below the design. A 40 x 20 child at (10, 20) in a panel at (100, 0) gives (20 + 10 +
    // 100, 10 + 20) = (130, 30). Positions do not include transforms, so the result is the same at
    // every zoom and the caller multiplies by the factor.
    auto centre = component.getLocalBounds().toFloat().getCentre();
    for (auto* c = &component; c != &design && c != nullptr; c = c->getParentComponent())
        centre += c->getPosition().toFloat();
    return centre;
}

// Everything in the window a user can click: the 56 bound controls (segments one by one), the
// preset bar's buttons and the zoom button.
std::vector<juce::Component*> clickables (BrelvanixEditor& editor)
{
    // The pointers belong to the editor and are valid only while it lives.
    std::vector<juce::Component*> found;
    for (auto* s : findAll<juce::Slider> (editor))
        found.push_back (s);
    for (auto* c : findAll<juce::ComboBox> (editor))
        found.push_back (c);
    for (auto* b : findAll<juce::Button> (editor))
        found.push_back (b);
    return found;
}
} // namespace

//==============================================================================
TEST_F (ZoomTest, WithoutAChoiceTheEditorIsTheDesignedFixedSize)
{
    BrelvanixEditor editor (processor);
    EXPECT_EQ (editor.getZoomPercent(), 100);
    EXPECT_EQ (editor.getWidth(), 1180);
    EXPECT_EQ (editor.getHeight(), 742);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_TRUE (controlLayer (editor).getTransform().isIdentity()) << "no transform at all at 100 %";
    EXPECT_NE (findButtonByText<juce::TextButton> (editor, "100%"), nullptr) << "the zoom button shows the zoom";
}

TEST_F (ZoomTest, TheWindowTakesTheZoomedSizeAtEveryStep)
{
    BrelvanixEditor editor (processor);
    auto& design = controlLayer (editor);

    for (const auto& [percent, width, height] : zoomedSizes)
    {
        SCOPED_TRACE (percent);
        editor.chooseZoom (percent);

        EXPECT_EQ (editor.getZoomPercent(), percent);
        // The tolerance checks the proportion for any rounding. The exact sizes below then pin the
        // rounding itself.
        EXPECT_NEAR (editor.getWidth(), 1180.0 * percent / 100.0, 1.0);
        EXPECT_NEAR (editor.getHeight(), 742.0 * percent / 100.0, 1.0);
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getHeight(), height);
        EXPECT_FALSE (editor.isResizable());

        // The whole design, scaled, fills the window.
        const auto shown = editor.getLocalArea (&design, design.getLocalBounds().toFloat());
        // getLocalArea goes through the layer's transform, so this is the design as it appears in
        // the window. At 75 % it is 556.5 high in a window of 557, which is why the size is
        // compared within one pixel.
        EXPECT_FLOAT_EQ (shown.getX(), 0.0f);
        EXPECT_FLOAT_EQ (shown.getY(), 0.0f);
        EXPECT_NEAR (shown.getWidth(), (float) width, 1.0f);
        EXPECT_NEAR (shown.getHeight(), (float) height, 1.0f);
        EXPECT_EQ (design.getBounds(), juce::Rectangle<int> (0, 0, 1180, 742)) << "the design keeps its own size";
        EXPECT_NE (findButtonByText<juce::TextButton> (editor, juce::String (percent) + "%"), nullptr);
    }
}

TEST_F (ZoomTest, AnythingButAZoomStepIsIgnored)
{
    BrelvanixEditor editor (processor);
    editor.chooseZoom (150);

    // Holds direct neighbours of a step, values between two steps and values outside the range. A
    // zoom that was clamped or moved to the nearest step would show here, for example 250 becoming
    // 200 or 80 becoming 75.
    for (int wrong : { 0, -100, 74, 80, 101, 201, 250, 1000 })
    {
        editor.chooseZoom (wrong);
        EXPECT_EQ (editor.getZoomPercent(), 150) << wrong;
        EXPECT_EQ (editor.getWidth(), 1770) << wrong;
        // A refused value must not reach the processor or the settings file either, or it would
        // come back with the next project or editor.
        EXPECT_EQ (processor.editorZoomPercent.load(), 150) << wrong;
        EXPECT_EQ (ZoomPreference (settingsFile()).load(), 150) << wrong;
    }
}

TEST_F (ZoomTest, TheMenuOffersEveryStepWithTheCurrentOneTicked)
{
    BrelvanixEditor editor (processor);
    editor.chooseZoom (125);

    juce::StringArray texts, ticked;
    std::vector<std::function<void()>> actions;
    // The menu is built without being shown, so its items can be read without a display. It is
    // kept in a variable because the iterator walks over its items.
    const auto menu = editor.createZoomMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        if (item.isTicked)
            ticked.add (item.text);
        EXPECT_TRUE (item.isEnabled);
        // The action is copied, so it can still be called after the iterator has moved on.
        actions.push_back (item.action);
    }

    EXPECT_EQ (texts, juce::StringArray ({ "75%", "100%", "125%", "150%", "175%", "200%" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "125%" }));

    // Picking "175%" is choosing that zoom.
    ASSERT_EQ (actions.size(), 6u);
    // Index 4 is "175%" in the order checked above. The size is asserted first so that this access
    // stays inside the vector.
    ASSERT_TRUE (actions[4] != nullptr);
    actions[4]();
    EXPECT_EQ (editor.getZoomPercent(), 175);
    EXPECT_EQ (editor.getWidth(), 2065);
}

TEST_F (ZoomTest, EveryControlIsHitAtItsScaledPosition)
{
    BrelvanixEditor editor (processor);
    // getComponentAt finds nothing in an invisible component, so the editor has to be made visible
    // even though it never goes on screen.
    editor.setVisible (true);
    auto& design = controlLayer (editor);
    // Collected once and used at every zoom, so chooseZoom has to scale the existing controls.
    // Rebuilding them would leave these pointers dangling.
    const auto targets = clickables (editor);
    ASSERT_GT (targets.size(), 56u);

    for (const auto& size : zoomedSizes)
    {
        SCOPED_TRACE (size.percent);
        editor.chooseZoom (size.percent);
        const auto factor = (float) size.percent / 100.0f;

        for (auto* target : targets)
        {
            // Buttons inside a selector are hit on their own; the selector itself has no free area.
            if (dynamic_cast<BrelvanixEditor::Segmented*> (target) != nullptr || ! target->isVisible())
                continue;

            // The expected place is worked out from the bounds and the factor, not by asking JUCE
            // to convert it, so a wrong transform cannot cancel itself out.
            const auto inWindow = (designCentre (*target, design) * factor).roundToInt();
            auto* hit = editor.getComponentAt (inWindow);
            // A child counts as a hit too, because a slider or combo box can have a label or text
            // box lying at its centre.
            EXPECT_TRUE (hit == target || target->isParentOf (hit))
                << typeid (*target).name() << " at " << inWindow.toString() << " gives "
                << (hit != nullptr ? typeid (*hit).name() : "nothing");
        }
    }
}

TEST_F (ZoomTest, TheUsersChoiceGoesToEveryNewEditorAndIntoTheSettingsBesideThePresets)
{
    {
        // The first editor is gone before anything is checked, so the zoom found later must have
        // been stored outside it.
        BrelvanixEditor first (processor);
        first.chooseZoom (150);
    }

    // The path is spelled out instead of being asked from ZoomPreference. Moving or renaming the
    // file would lose the choice users have already made, and that has to fail here.
    const auto expectedFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("Ostrevane Works")
                                  .getChildFile ("Brelvanix")
                                  .getChildFile ("Brelvanix.settings");
    EXPECT_EQ (settingsFile(), expectedFile);
    EXPECT_TRUE (expectedFile.existsAsFile());
    EXPECT_EQ (expectedFile.getParentDirectory(), processor.presetManager.getPresetFolder().getParentDirectory());
    EXPECT_EQ (ZoomPreference (expectedFile).load(), 150);

    // A new editor on the same processor, and one on another instance that has no zoom of its own.
    BrelvanixEditor again (processor);
    EXPECT_EQ (again.getZoomPercent(), 150);

    BrelvanixProcessor other;
    // Makes sure the second instance has no zoom of its own, so the 150 below can only come from
    // the settings file.
    ASSERT_EQ (other.editorZoomPercent.load(), EditorZoom::none);
    BrelvanixEditor elsewhere (other);
    EXPECT_EQ (elsewhere.getZoomPercent(), 150);
    EXPECT_EQ (elsewhere.getWidth(), 1770);
}

TEST_F (ZoomTest, TheZoomSurvivesAStateRoundTripWhateverTheUserPicksLater)
{
    // The temporary editor lives only for this statement: it stores the zoom in the processor and
    // is destroyed again.
    BrelvanixEditor (processor).chooseZoom (175);
    setPlain (processor, "cutoff", 1234.0f);
    // Taken before the user picks 75, so the project says 175 while the settings file will say 75.
    // The restored editor must follow the project.
    const auto block = stateOf (processor);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("editorZoom"), "175");

    // Meanwhile, in another project, the user settles on 75 %.
    BrelvanixProcessor elsewhere;
    BrelvanixEditor (elsewhere).chooseZoom (75);

    BrelvanixProcessor reopened;
    restore (reopened, block);
    EXPECT_EQ (reopened.editorZoomPercent.load(), 175);
    EXPECT_NEAR (reopened.apvts.getRawParameterValue ("cutoff")->load(), 1234.0f, 0.01f);
    BrelvanixEditor editor (reopened);
    EXPECT_EQ (editor.getZoomPercent(), 175);
    EXPECT_EQ (editor.getWidth(), 2065);
    EXPECT_EQ (editor.getHeight(), 1299);

    // Saved again, the project still says 175.
    EXPECT_EQ (xmlOf (stateOf (reopened))->getStringAttribute ("editorZoom"), "175");
}

TEST_F (ZoomTest, AStateWithoutAZoomUsesTheUsersChoice)
{
    BrelvanixProcessor older; // a project saved before there was a zoom, or without ever picking one
    setPlain (older, "cutoff", 777.0f);
    const auto block = stateOf (older);
    ASSERT_FALSE (xmlOf (block)->hasAttribute ("editorZoom")) << "no zoom picked, none written";

    // Changes the settings file only after the block was taken, and through a different processor,
    // so the block itself stays without a zoom.
    BrelvanixEditor (processor).chooseZoom (125);

    BrelvanixProcessor reopened;
    reopened.editorZoomPercent.store (200); // whatever it had before, the restored project has none
    restore (reopened, block);
    EXPECT_EQ (reopened.editorZoomPercent.load(), EditorZoom::none);
    EXPECT_NEAR (reopened.apvts.getRawParameterValue ("cutoff")->load(), 777.0f, 0.01f);
    // 125 comes from the settings file. The 200 stored above would appear here if the restore had
    // left it in place.
    EXPECT_EQ (BrelvanixEditor (reopened).getZoomPercent(), 125);
}

TEST_F (ZoomTest, ABadZoomInAStateIsIgnoredAndTheRestStillLoads)
{
    setPlain (processor, "cutoff", 2000.0f);
    processor.presetManager.setCurrentPresetName ("Leads/Screamer");
    const auto good = stateOf (processor);

    const char* const badZooms[] = { "", "abc", "0", "-100", "80", "99", "150.5", "1e2", " 150", "150 ", "+150",
                                     "0x96", "99999999999999999999", "\xef\xbc\x91\xef\xbc\x95\xef\xbc\x90" };

    for (const auto* text : badZooms)
    {
        SCOPED_TRACE (text);
        BrelvanixProcessor reopened;
        reopened.editorZoomPercent.store (125);
        restore (reopened, withZoomText (good, text));

        EXPECT_EQ (reopened.editorZoomPercent.load(), EditorZoom::none);
        EXPECT_NEAR (reopened.apvts.getRawParameterValue ("cutoff")->load(), 2000.0f, 0.01f);
        EXPECT_EQ (reopened.presetManager.getCurrentPresetName(), "Leads/Screamer");
        EXPECT_EQ (BrelvanixEditor (reopened).getZoomPercent(), 100) << "falls back to the user's choice (none: 100 %)";
        // A zoom this build does not take (a newer build's step, say) is never used, and the
        // project keeps it as it came until the user picks a zoom here.
        EXPECT_EQ (xmlOf (stateOf (reopened))->getStringAttribute ("editorZoom", "(none)"), juce::CharPointer_UTF8 (text));
        reopened.editorZoomPercent.store (150); // as the window's choice sets it
        EXPECT_EQ (xmlOf (stateOf (reopened))->getStringAttribute ("editorZoom"), "150");
    }

    // A refused block leaves the zoom alone too.
    BrelvanixProcessor untouched;
    untouched.editorZoomPercent.store (150);
    const char junk[] = "not a state at all";
    untouched.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (untouched.editorZoomPercent.load(), 150);
}

TEST_F (ZoomTest, TheStateKeepsItsFormatAndTheZoomStaysOutOfThePresets)
{
    // Has to be taken before a zoom is chosen, as it is the reference for a state without one.
    const auto plain = xmlOf (stateOf (processor));
    BrelvanixEditor (processor).chooseZoom (150);
    const auto zoomed = xmlOf (stateOf (processor));

    // The same root, the same PARAM children: one more attribute, nothing else.
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (zoomed, nullptr);
    EXPECT_EQ (zoomed->getTagName(), "Brelvanix");
    EXPECT_EQ (zoomed->getNumAttributes(), plain->getNumAttributes() + 1);
    // With the one new attribute removed, both trees must match. The false means that the order of
    // the attributes counts as well.
    zoomed->removeAttribute ("editorZoom");
    EXPECT_TRUE (zoomed->isEquivalentTo (plain.get(), false));

    // Restored, the zoom goes to the processor, not into the live tree that presets are saved from.
    BrelvanixProcessor reopened;
    restore (reopened, stateOf (processor));
    EXPECT_EQ (reopened.editorZoomPercent.load(), 150);
    // Presets are saved from this tree, so a zoom left in it would travel with every preset and
    // change the window of whoever loads it.
    EXPECT_FALSE (reopened.apvts.copyState().hasProperty ("editorZoom"));
    reopened.presetManager.savePreset ("Zoom Check");
    const auto preset = juce::parseXML (reopened.presetManager.getFileForName ("Zoom Check"));
    ASSERT_NE (preset, nullptr);
    EXPECT_FALSE (preset->hasAttribute ("editorZoom"));
    // savePreset wrote a real file into the preset folder, so it is removed again.
    reopened.presetManager.deletePreset ("Zoom Check");

    // Not a parameter: the host still sees the 56.
    EXPECT_EQ (reopened.getParameters().size(), 56);
}

TEST_F (ZoomTest, AStateRestoredWhileTheWindowIsOpenBringsItsZoom)
{
    BrelvanixEditor editor (processor);
    ASSERT_EQ (editor.getZoomPercent(), 100);

    BrelvanixProcessor saved;
    BrelvanixEditor (saved).chooseZoom (175);
    // Choosing 175 also wrote it to the settings file. With the file deleted, the restored state
    // is the only place the open editor can get it from.
    settingsFile().deleteFile();
    restore (processor, stateOf (saved));

    // The open editor notices a restored zoom in its timer callback, so without this call the
    // window would still be at 100 %.
    tick (editor);
    EXPECT_EQ (editor.getZoomPercent(), 175);
    EXPECT_EQ (editor.getWidth(), 2065);

    // A state without a zoom leaves the open window as it is.
    BrelvanixProcessor plain;
    // This restore sets the processor's zoom back to none. The editor must take that as "no wish",
    // not as a reason to return to 100 %.
    restore (processor, stateOf (plain));
    tick (editor);
    EXPECT_EQ (editor.getZoomPercent(), 175);
}

TEST_F (ZoomTest, TheHostsScaleMultipliesTheZoom)
{
    struct Case
    {
        int percent;
        float hostScale;
    };
    const Case cases[] = { { 100, 1.0f }, { 100, 2.0f }, { 125, 1.5f }, { 75, 2.0f }, { 200, 1.25f }, { 150, 1.0f } };

    for (const auto& [percent, hostScale] : cases)
    {
        SCOPED_TRACE (juce::String (percent) + "% at host scale " + juce::String (hostScale));

        // As a host's wrapper holds the editor: as a child, and sized to what the child shows.
        juce::Component wrapper;
        // Large enough for the biggest case, 2360 * 1.25 = 2950 pixels wide, because
        // getComponentAt finds nothing outside the wrapper's bounds.
        wrapper.setBounds (0, 0, 4000, 4000);
        wrapper.setVisible (true);
        BrelvanixEditor editor (processor);
        wrapper.addAndMakeVisible (editor);
        editor.chooseZoom (percent);
        editor.setScaleFactor (hostScale);

        const auto shown = wrapper.getLocalArea (&editor, editor.getLocalBounds().toFloat());
        // The host scales the already rounded window, so a small difference is normal: 75 % at
        // scale 2 shows 557 * 2 = 1114 pixels of height, where 742 * 0.75 * 2 is 1113.
        EXPECT_NEAR (shown.getWidth(), 1180.0f * (float) percent / 100.0f * hostScale, 1.0f);
        EXPECT_NEAR (shown.getHeight(), 742.0f * (float) percent / 100.0f * hostScale, 1.0f);
        // The host's scale must not leak into the zoom, or it would be saved with the project and
        // applied twice on the next opening.
        EXPECT_EQ (editor.getZoomPercent(), percent);

        // A click at the scaled place still reaches the control.
        auto& cutoff = *findOneByTooltip<juce::Slider> (editor, "Filter cutoff - the main squelch knob");
        // Both factors apply to the design position, so 125 % at host scale 1.5 puts the control
        // at 1.875 times its designed place.
        const auto where = (designCentre (cutoff, controlLayer (editor)) * ((float) percent / 100.0f * hostScale)).roundToInt();
        auto* hit = wrapper.getComponentAt (where);
        EXPECT_TRUE (hit == &cutoff || cutoff.isParentOf (hit));
    }

    // The zoom changed under a host scale keeps multiplying.
    juce::Component wrapper;
    BrelvanixEditor editor (processor);
    wrapper.addAndMakeVisible (editor);
    // Here the scale is set before the zoom, the reverse of the loop above, so resizing must not
    // drop the host's transform. The expected size is 1770 * 1.5 = 2655 by 1113 * 1.5 = 1669.5.
    editor.setScaleFactor (1.5f);
    editor.chooseZoom (150);
    const auto shown = wrapper.getLocalArea (&editor, editor.getLocalBounds().toFloat());
    EXPECT_NEAR (shown.getWidth(), 2655.0f, 1.0f);
    EXPECT_NEAR (shown.getHeight(), 1669.5f, 1.0f);
}

//==============================================================================
TEST_F (ZoomTest, DamagedOrForeignSettingsAreNeverReadAndGetReplaced)
{
    const auto file = settingsFile();
    // An empty path would make every write below fail for a reason that has nothing to do with the
    // contents.
    ASSERT_NE (file, juce::File());

    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
    };

    // Takes ints so that values above 0x7f can be listed without narrowing errors. Unlike text
    // below, it can also hold zero bytes.
    const auto bytes = [] (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (auto v : values)
        {
            const auto byte = (char) v;
            block.append (&byte, 1);
        }
        return block;
    };
    // The length comes from strlen, so the content ends at the first zero byte and the terminator
    // is left out.
    const auto text = [] (const char* t) { return juce::MemoryBlock (t, strlen (t)); };

    juce::MemoryBlock huge;
    // Filled with zeros and given the right first four bytes, so the file is not refused merely
    // for a wrong beginning.
    huge.setSize (100000, true);
    huge.copyFrom ("PROP", 0, 4);

    // The binary layout is "PROP", a four-byte count with the lowest byte first, then a name and a
    // value for each entry, both ending in a zero byte. Each binary case keeps the opening right
    // and breaks one thing after it, so the reader has to check the count and the text and cannot
    // rely on the first bytes.
    const Case cases[] = {
        // JUCE 7.0.5's XML reader never returns from this one.
        { "XML with a processing instruction inside", text ("<PROPERTIES><?p?>x</PROPERTIES>") },
        { "XML with an invalid UTF-8 lead byte", text ("<PROPERTIES><VALUE name=\"editorZoom\" val=\"\xff\"/></PROPERTIES>") },
        { "the XML form of the settings", text ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"editorZoom\" val=\"150\"/></PROPERTIES>") },
        { "the binary layout with invalid UTF-8", bytes ({ 'P', 'R', 'O', 'P', 1, 0, 0, 0, 'e', 0, 0xff, 0xfe, 0 }) },
        { "the binary layout claiming two billion entries", bytes ({ 'P', 'R', 'O', 'P', 0xff, 0xff, 0xff, 0x7f, 0 }) },
        // The framework's reader took an overlong UTF-8 form and wrote it back one byte short, so
        // the zoom was never remembered; a negative count overflowed inside it.
        { "the binary layout with an overlong UTF-8 form", bytes ({ 'P', 'R', 'O', 'P', 1, 0, 0, 0, 'e', 0, 0xc0, 0xaf, 0 }) },
        { "the binary layout with a negative count", bytes ({ 'P', 'R', 'O', 'P', 0xfe, 0xff, 0xff, 0xff, 'e', 0, 'v', 0 }) },
        { "a file far too large", huge },
        { "an empty file", {} },
        { "random bytes", bytes ({ 0x13, 0x37, 0xff, 0x00, 0x80, 0x81 }) },
    };

    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

        EXPECT_EQ (ZoomPreference (file).load(), EditorZoom::none);
        BrelvanixEditor editor (processor);
        // No zoom is stored in the processor at this point, so a refused file leaves only the
        // default of 100 %.
        EXPECT_EQ (editor.getZoomPercent(), 100);

        // Picking a zoom writes a good file in its place, which the next editor reads.
        editor.chooseZoom (200);
        EXPECT_EQ (ZoomPreference (file).load(), 200);
        // chooseZoom also stored 200 in the processor, and that would win over the file. Clearing
        // it forces the next editor to read the file, and lets the next round start without a
        // zoom.
        processor.editorZoomPercent.store (EditorZoom::none);
        EXPECT_EQ (BrelvanixEditor (processor).getZoomPercent(), 200);
    }

    // A well-formed file with a value that is not a zoom step is no choice either.
    for (const auto* value : { "80", "abc", "", "-75", "1500" })
    {
        // Starts from no file, so nothing from the round before is carried over into the new one.
        file.deleteFile();
        {
            // Written by JUCE's own PropertiesFile, so the layout is sound and only the value can
            // be the reason for refusing it. The inner block closes the settings object before the
            // file is read.
            juce::PropertiesFile::Options options;
            options.storageFormat = juce::PropertiesFile::storeAsBinary;
            juce::PropertiesFile settings (file, options);
            settings.setValue ("editorZoom", value);
            ASSERT_TRUE (settings.save());
        }
        EXPECT_EQ (ZoomPreference (file).load(), EditorZoom::none) << value;
    }
}

// A settings file from a newer build with one entry in a form this build does not take: the zoom
// and every other choice still read, and a zoom change writes them all back, that entry included.
TEST_F (ZoomTest, AZoomChangeKeepsEveryEntryOfANewerBuildsFile)
{
    const auto file = settingsFile();
    ASSERT_NE (file, juce::File());
    const juce::String newer = R"(<VALUE name="editorZoom.auto" val="on" since="9"/>)";
    ASSERT_TRUE (file.replaceWithText (R"(<BrelvanixSettings><VALUE name="quality" val="high"/>)"
                                       R"(<VALUE name="controllerPickup" val="on"/>)" + newer
                                       + R"(<VALUE name="editorZoom" val="150"/></BrelvanixSettings>)"));
    EXPECT_EQ (ZoomPreference (file).load(), 150);

    BrelvanixEditor editor (processor);
    editor.chooseZoom (200);
    EXPECT_EQ (ZoomPreference (file).load(), 200);

    const auto written = juce::parseXML (file);
    ASSERT_NE (written, nullptr);
    ASSERT_EQ (written->getNumChildElements(), 5) << "the four entries and the version's own";
    EXPECT_TRUE (written->getChildElement (3)->isEquivalentTo (juce::parseXML (newer).get(), false));
    EXPECT_EQ (written->getChildByAttribute ("name", "quality")->getStringAttribute ("val"), "high");
    EXPECT_EQ (written->getChildByAttribute ("name", "controllerPickup")->getStringAttribute ("val"), "on");

    // A new instance of this user still takes the other choices from it.
    BrelvanixProcessor next;
    EXPECT_TRUE (next.getControllers().getPickup());
    EXPECT_EQ (next.getOscillatorQuality(), OscillatorQuality::high);
}

// A file of the older layout just under the size the framework's reader took: saving the zoom made
// it larger than that, so the next editor forgot the zoom.
TEST_F (ZoomTest, AZoomSavedIntoALargeOlderFileIsRemembered)
{
    const auto file = settingsFile();
    juce::MemoryOutputStream old;
    old.write ("PROP", 4);
    // Six entries: the five fillers below and the zoom itself.
    old.writeInt (6);
    for (int i = 0; i < 5; ++i)
    {
        const auto key = "other" + juce::String (i);
        // The lengths bring the file to exactly 4096 bytes: 8 for the head, 5 * 7 for the names, 4
        // * 1001 + 35 for the values and 14 for the zoom entry.
        const auto value = juce::String::repeatedString ("x", i < 4 ? 1000 : 34);
        old.write (key.toRawUTF8(), (size_t) key.length() + 1);
        old.write (value.toRawUTF8(), (size_t) value.length() + 1);
    }
    // The literal is split because "\075" would be read as a single octal escape. The length of 14
    // is 10 letters, a zero byte, 2 digits and another zero byte.
    old.write ("editorZoom\0" "75\0", 14);
    ASSERT_TRUE (file.replaceWithData (old.getData(), old.getDataSize()));
    ASSERT_EQ (file.getSize(), 4096);
    // Shows that the file is readable as it stands, so a failure further down comes from saving.
    // With 150 in place of 75 the same entries need 4097 bytes.
    ASSERT_EQ (ZoomPreference (file).load(), 75);

    BrelvanixEditor editor (processor);
    editor.chooseZoom (150);
    EXPECT_EQ (ZoomPreference (file).load(), 150);
    // Without this the new editor would take 150 from the processor and never look at the file.
    processor.editorZoomPercent.store (EditorZoom::none);
    EXPECT_EQ (BrelvanixEditor (processor).getZoomPercent(), 150);
}

TEST_F (ZoomTest, NoApplicationDataFolderMeansNothingIsRemembered)
{
    // An empty File is what JUCE gives when there is no such folder. Saving has to report false
    // and loading has to report no choice, so the editor still opens.
    const ZoomPreference nowhere { juce::File() };
    EXPECT_FALSE (nowhere.save (150));
    EXPECT_EQ (nowhere.load(), EditorZoom::none);
}

//==============================================================================
// Needs a display (run under Xvfb); skipped without one.
TEST_F (ZoomTest, OnScreenAClickAtAControlsScaledPlaceMovesExactlyItsParameter)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();

    BrelvanixEditor editor (processor);
    ASSERT_TRUE (showOnScreen (editor));
    auto& design = controlLayer (editor);

    const auto segment = [&editor] (int selector, int index) -> juce::Component*
    {
        auto selectors = findAll<BrelvanixEditor::Segmented> (editor);
        return selectors.at ((size_t) selector)->buttons[index];
    };

    struct Target
    {
        const char* parameter;
        std::function<juce::Component*()> component;
    };
    // From the top left to the bottom right of the window, so that a wrong scale misses.
    const Target targets[] = {
        { "octave", [&] { return segment (1, processor.apvts.getRawParameterValue ("octave")->load() == 0.0f ? 4 : 0); } },
        { "legato", [&] { return findButtonByText<juce::TextButton> (editor, "LEGATO SLIDE"); } },
        { "delayPingPong", [&] { return findButtonByText<juce::TextButton> (editor, "PING-PONG"); } },
        { "lfoInvReso", [&] { return findAll<BrelvanixEditor::ArrowButton> (editor)[1]; } },
        { "lfoToDrive", [&] { return findButtonByText<juce::TextButton> (editor, "DRIVE"); } },
        { "subOctave", [&] { return segment (2, processor.apvts.getRawParameterValue ("subOctave")->load() == 0.0f ? 1 : 0); } },
    };

    for (const auto& size : zoomedSizes)
    {
        SCOPED_TRACE (size.percent);
        editor.chooseZoom (size.percent);
        ASSERT_TRUE (deliverPending());
        ASSERT_EQ (editor.getWidth(), size.width);
        const auto factor = (float) size.percent / 100.0f;

        for (const auto& [id, componentOf] : targets)
        {
            auto* component = componentOf();
            ASSERT_NE (component, nullptr) << id;
            const auto before = parameterValues (processor);
            clickAt (editor, (designCentre (*component, design) * factor).roundToInt());
            // The click's change, then everything it set going (nothing else may change).
            pumpUntil ([&] { return changedParameters (before, parameterValues (processor)).size() > 0; });
            ASSERT_TRUE (deliverPending());

            EXPECT_EQ (changedParameters (before, parameterValues (processor)), std::vector<int> { indexOfParameter (processor, id) })
                << "clicking for " << id;
        }

        // A knob turns when dragged from its scaled place.
        auto& cutoff = *findOneByTooltip<juce::Slider> (editor, "Filter cutoff - the main squelch knob");
        setPlain (processor, "cutoff", 420.0f);
        ASSERT_TRUE (deliverPending());
        const auto before = parameterValues (processor);
        const auto start = designCentre (cutoff, design) * factor;
        auto* peer = editor.getPeer();
        const auto send = [peer] (juce::Point<float> where, juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods, 1.0f, 0.0f,
                                    juce::Time::currentTimeMillis());
        };
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        send (start, down);
        for (int step = 1; step <= 8; ++step)
            send (start - juce::Point<float> (0.0f, 5.0f * (float) step), down);
        send (start - juce::Point<float> (0.0f, 40.0f), juce::ModifierKeys());
        ASSERT_TRUE (deliverPending());
        EXPECT_EQ (changedParameters (before, parameterValues (processor)), std::vector<int> { indexOfParameter (processor, "cutoff") });
        EXPECT_GT (processor.apvts.getRawParameterValue ("cutoff")->load(), 420.0f);
    }

    // The zoom button opens its menu and takes no keyboard focus.
    auto& zoomButton = *findButtonByText<juce::TextButton> (editor, "200%");
    clickAt (editor, (designCentre (zoomButton, design) * 2.0f).roundToInt());
    // The menu opens within the click itself; looked at later, a display without a window manager
    // may already have taken it away again for want of a window in front.
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the zoom menu is open";
    ASSERT_TRUE (deliverPending());
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused == nullptr || (focused != &editor && ! editor.isParentOf (focused)));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (deliverPending());
}

//==============================================================================
// The zoom and the screen: on a display of its own size (the tests' Xvfb screen is 1600 x 1000) the
// larger steps do not fit.
namespace
{
juce::Rectangle<int> userAreaOf (juce::Component& window)
{
    return juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
}

// The steps whose window, keyboard and all, fits the area.
std::vector<int> stepsFitting (juce::Rectangle<int> area, int keyboardHeight)
{
    std::vector<int> fitting;
    for (const auto step : EditorZoom::steps)
        if (EditorZoom::scaled (1180, step) <= area.getWidth()
            && EditorZoom::scaled (742, step) + EditorZoom::scaled (keyboardHeight, step) <= area.getHeight())
            fitting.push_back (step);
    return fitting;
}

std::vector<int> enabledSteps (BrelvanixEditor& editor)
{
    std::vector<int> enabled;
    const auto menu = editor.createZoomMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isEnabled)
            enabled.push_back (it.getItem().text.getIntValue());
    return enabled;
}
} // namespace

TEST_F (ZoomTest, OnScreenTheMenuOffersOnlyTheStepsThatFitTheScreen)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    BrelvanixEditor editor (processor);
    ASSERT_TRUE (openOnScreen (editor));
    ASSERT_NE (editor.getPeer(), nullptr);
    const auto area = userAreaOf (editor);
    const auto fitting = stepsFitting (area, 0);
    ASSERT_FALSE (fitting.empty());

    EXPECT_EQ (enabledSteps (editor), fitting) << area.toString();
    if (area.getWidth() < 2360 || area.getHeight() < 1484)
    {
        EXPECT_LT (fitting.size(), EditorZoom::steps.size()) << "some steps are too big for this screen";
    }

    // The current step stays ticked and on, even where the screen has become too small for it.
    editor.chooseZoom (200);
    ASSERT_TRUE (deliverPending());
    auto withCurrent = fitting;
    if (std::find (withCurrent.begin(), withCurrent.end(), 200) == withCurrent.end())
        withCurrent.push_back (200);
    EXPECT_EQ (enabledSteps (editor), withCurrent);
}

TEST_F (ZoomTest, ARememberedZoomTooBigForTheScreenOpensAtTheLargestThatFits)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    for (const auto project : { false, true })
    {
        SCOPED_TRACE (project ? "the project's zoom" : "the user's zoom");
        settingsFile().deleteFile();
        processor.editorZoomPercent.store (project ? 200 : EditorZoom::none);
        if (! project)
        {
            ASSERT_TRUE (ZoomPreference (processor.presetManager).save (200));
        }

        BrelvanixEditor editor (processor);
        EXPECT_EQ (editor.getZoomPercent(), 200) << "off screen nothing is known about the screen";
        ASSERT_TRUE (openOnScreen (editor));
        const auto fitting = stepsFitting (userAreaOf (editor), 0);
        ASSERT_FALSE (fitting.empty());

        EXPECT_EQ (editor.getZoomPercent(), fitting.back());
        EXPECT_EQ (editor.getWidth(), EditorZoom::scaled (1180, fitting.back()));
        EXPECT_EQ (editor.getHeight(), EditorZoom::scaled (742, fitting.back()));
        const auto area = userAreaOf (editor);
        EXPECT_LE (editor.getHeight(), area.getHeight());

        // The choice itself is kept for a larger screen, and a tick does not bring it back here.
        EXPECT_EQ (processor.editorZoomPercent.load(), project ? 200 : EditorZoom::none);
        if (! project)
        {
            EXPECT_EQ (ZoomPreference (processor.presetManager).load(), 200);
        }
        ((juce::Timer&) editor).timerCallback();
        EXPECT_EQ (editor.getZoomPercent(), fitting.back());

        // A project restored while the window is open is fitted as well.
        processor.editorZoomPercent.store (175);
        ((juce::Timer&) editor).timerCallback();
        EXPECT_EQ (editor.getZoomPercent(), stepsFitting (area, 0).back());
    }
}

// In the Standalone the keyboard below the instrument counts: 125 % is 1475 x 928 without it and
// 1008 pixels tall with it, more than the tests' 1000-pixel screen.
TEST (ZoomOnScreen, TheStandalonesKeyboardCountsInWhatFits)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    brelvanix::test::StandaloneProcessor processor;
    const auto settings = ZoomPreference (processor.presetManager).getFile();
    settings.deleteFile();
    processor.editorZoomPercent.store (200);

    BrelvanixEditor editor (processor);
    ASSERT_TRUE (openOnScreen (editor));
    const auto area = userAreaOf (editor);
    const auto fitting = stepsFitting (area, BrelvanixEditor::AuditionKeyboard::height);
    ASSERT_FALSE (fitting.empty());

    EXPECT_EQ (editor.getZoomPercent(), fitting.back());
    EXPECT_LE (editor.getHeight(), area.getHeight());
    EXPECT_EQ (enabledSteps (editor), fitting);
    if (area.getHeight() < 1008 && area.getWidth() >= 1475)
    {
        EXPECT_EQ (fitting.back(), 100) << "125 % would push the keyboard off the screen";
    }

    // The keyboard is whole on the screen.
    auto& keys = *findAll<BrelvanixEditor::AuditionKeyboard> (editor).front();
    EXPECT_LE (keys.getScreenBounds().getBottom(), area.getBottom());
    settings.deleteFile();
}

//==============================================================================
// Where a zoom step that fits makes the window reach past the screen's bottom or right edge, the
// window is moved back inside: the Standalone's (its keyboard and title bar included) and one the
// editor is the top level of. A window a host owns is the host's to place.
namespace
{
// A window around the editor as the Standalone's is: it takes the editor's size, title bar and all.
struct AppWindow : juce::DocumentWindow
{
    explicit AppWindow (juce::Component& content)
        : juce::DocumentWindow ("Brelvanix zoom test", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setContentNonOwned (&content, true);
    }
    void closeButtonPressed() override {}
};

// A host's view the editor is embedded in: a plain component on the desktop, with no place on the
// taskbar.
struct HostView : juce::Component
{
    explicit HostView (juce::Component& content)
    {
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
    }
    void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }
};
} // namespace

TEST (ZoomOnScreen, AStepThatReachesPastTheScreensEdgeMovesTheWindowBackOnlyWhereTheEditorOwnsIt)
{
    if (! readyDesktop())
        GTEST_SKIP() << "no display";

    enum class Window
    {
        standalone,   // the Standalone's window around the editor, keyboard and all
        editorItself, // the editor as a window of its own
        hostsWindow,  // a host's window around a plug-in's editor
        hostsView,    // the view a host embeds the editor in
    };
    struct Case
    {
        const char* name;
        Window window;
        int from, to; // the zoom steps, both fitting the tests' 1600 x 1000 screen
        bool moves;
    };
    const Case cases[] = {
        { "the Standalone's window", Window::standalone, 75, 100, true },
        { "the editor's own window", Window::editorItself, 100, 125, true },
        { "a host's window", Window::hostsWindow, 100, 125, false },
        { "a host's view", Window::hostsView, 100, 125, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<BrelvanixProcessor> processor;
        if (c.window == Window::standalone)
            processor = std::make_unique<brelvanix::test::StandaloneProcessor>();
        else
            processor = std::make_unique<BrelvanixProcessor>();
        const auto settings = ZoomPreference (processor->presetManager).getFile();
        settings.deleteFile();
        processor->editorZoomPercent.store (c.from);

        BrelvanixEditor editor (*processor);
        std::unique_ptr<juce::Component> around;
        if (c.window == Window::standalone || c.window == Window::hostsWindow)
            around = std::make_unique<AppWindow> (editor);
        else if (c.window == Window::hostsView)
            around = std::make_unique<HostView> (editor);
        auto& top = around != nullptr ? *around : static_cast<juce::Component&> (editor);
        top.setName ("Brelvanix zoom test");

        // Near the screen's bottom right corner, whole on the screen at the first step.
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        top.setTopLeftPosition (area.getRight() - top.getWidth() - 20, area.getBottom() - top.getHeight() - 20);
        if (auto* window = dynamic_cast<AppWindow*> (around.get()))
            window->addToDesktop();
        else if (c.window == Window::editorItself)
            top.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        else
            top.addToDesktop (0);
        top.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&top] { return top.getPeer() != nullptr && top.isShowing(); }));
        ASSERT_TRUE (deliverPending());
        ASSERT_EQ (editor.getZoomPercent(), c.from);
        ASSERT_TRUE (area.contains (top.getScreenBounds())) << top.getScreenBounds().toString();
        ASSERT_TRUE (editor.fitsScreen (c.to));
        const auto before = top.getScreenBounds();

        editor.chooseZoom (c.to);
        ASSERT_TRUE (deliverPending());
        ASSERT_EQ (editor.getZoomPercent(), c.to);
        const auto after = top.getScreenBounds();
        EXPECT_EQ (after.getWidth(), editor.getWidth() + (before.getWidth() - EditorZoom::scaled (1180, c.from)))
            << "the window took the editor's new size";

        if (c.moves)
        {
            EXPECT_TRUE (area.contains (after)) << after.toString() << " in " << area.toString();
            EXPECT_TRUE (area.contains (editor.getScreenBounds())) << editor.getScreenBounds().toString();
            // It moved only as far as it had to: it ends at the screen's right and bottom edges.
            EXPECT_EQ (after.getRight(), area.getRight());
            EXPECT_EQ (after.getBottom(), area.getBottom());
            if (c.window == Window::standalone)
            {
                auto& keys = *findAll<BrelvanixEditor::AuditionKeyboard> (editor).front();
                EXPECT_TRUE (area.contains (keys.getScreenBounds())) << "the keyboard is whole on the screen: "
                                                                     << keys.getScreenBounds().toString();
                EXPECT_EQ (keys.getScreenBounds().getHeight(), EditorZoom::scaled (BrelvanixEditor::AuditionKeyboard::height, c.to));
            }
        }
        else
        {
            EXPECT_EQ (after.getPosition(), before.getPosition()) << "the host places its own window";
            EXPECT_FALSE (area.contains (after)) << "the case grows past the edge";
        }

        top.removeFromDesktop();
        if (around != nullptr)
            around.reset();
        settings.deleteFile();
    }
}
