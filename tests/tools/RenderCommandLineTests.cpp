// The render tool as its user meets it: the real binary, its exit status, its messages and files.
#include "RenderJob.h"
#include "common/MessagePump.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/FactoryPresets.h"
#include "tools/RenderToolProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <map>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

using render_test::readWav;
using render_test::runTool;

namespace
{
// Gives each test a temporary folder of its own. The tool's caught output lies in a subfolder that
// contents() leaves out, so a listing shows just what the tool and the test put there.
struct RenderCommandLine : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder;  // what the tool may write into
    juce::File scratch; // the caught output of the tool

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.getChildFile ("scratch").createDirectory());
        scratch = folder.getChildFile ("scratch");
    }
    void TearDown() override { folder.deleteRecursively(); }

    render_test::ToolRun run (juce::StringArray args) { return runTool (args, scratch); }

    // Everything in the folder except the scratch folder, hidden files included.
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                               juce::File::findFilesAndDirectories))
            if (entry.getFile() != scratch)
                names.add (entry.getFile().getFileName());
        // Directory order is not fixed; sorting lets two listings be compared with ==.
        names.sort (false);
        return names;
    }

    // Takes one tab-separated field, counted from 0. In "cutoff\tCutoff\t20 to 20000\t420\tHz"
    // field 2 is the range and field 3 the default. An index past the end gives an empty string.
    static juce::String fieldOf (const juce::String& line, int index)
    {
        juce::StringArray fields;
        // The empty last argument means that no quote characters are honoured, so a quote in a
        // name cannot hide a tab.
        fields.addTokens (line, "\t", {});
        return fields[index];
    }
};

// Uses lstat, which does not follow links: a link to a regular file is reported as S_IFLNK, not
// S_IFREG. An absent path gives false whatever the kind.
bool isKind (const juce::File& f, mode_t kind)
{
    struct stat info {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// Takes the link first and its destination second, the reverse of symlink itself. The destination
// need not exist, which is how the dangling link is made.
bool makeLink (const juce::File& link, const juce::File& to)
{
    return ::symlink (to.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

// Binding a Unix socket creates its node in the file system, and the node stays after the
// descriptor is closed. That leaves a socket at the path with nobody listening.
bool makeSocket (const juce::File& f)
{
    const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = f.getFullPathName().toStdString();
    // The path must fit sun_path together with its terminating zero, hence >= and not >.
    if (s < 0 || path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    ::close (s);
    return bound;
}
} // namespace

// Feeds the tool's own listing back to it: the limits and defaults it prints are parsed out of the
// text and passed as --set, so rounding in the printed numbers that puts one outside its range
// would show.
TEST_F (RenderCommandLine, EveryPrintedLimitAndEveryDefaultIsAccepted)
{
    const auto listing = run ({ "--list-parameters" });
    ASSERT_EQ (listing.exitCode, 0) << listing.err;
    juce::StringArray lines;
    lines.addLines (listing.out.trimEnd());
    // The number of parameters; adding or removing one means changing it here.
    ASSERT_EQ (lines.size(), 56);

    // Three renders: every parameter at its lowest printed value, at its highest, at its default.
    juce::StringArray lowest, highest, defaults;
    for (const auto& line : lines)
    {
        const auto id = fieldOf (line, 0);
        // Drops the step size, so "-12 to 12 in steps of 1" becomes "-12 to 12" and gives -12 and
        // 12 below.
        const auto range = fieldOf (line, 2).upToFirstOccurrenceOf (" in steps of ", false, false);
        // A numeric range has " to " in it; a list of choices such as "Off, Both, Up, Down" has
        // not, and its first and last entries stand in for the limits.
        if (range.contains (" to "))
        {
            lowest.addArray ({ "--set", id + "=" + range.upToFirstOccurrenceOf (" to ", false, false) });
            highest.addArray ({ "--set", id + "=" + range.fromFirstOccurrenceOf (" to ", false, false) });
        }
        else
        {
            juce::StringArray choices;
            choices.addTokens (range, ",", {});
            // Splitting at commas leaves a space before the later names; it has to go before they
            // are used as values.
            choices.trim();
            lowest.addArray ({ "--set", id + "=" + choices[0] });
            highest.addArray ({ "--set", id + "=" + choices[choices.size() - 1] });
        }
        defaults.addArray ({ "--set", id + "=" + fieldOf (line, 3) });
    }
    for (auto* sets : { &lowest, &highest, &defaults })
    {
        auto args = *sets;
        // The renders share one output path, so from the second on they replace a regular file,
        // which the tool allows.
        args.addArray ({ "--length", "0.05", "--quiet", "--out", folder.getChildFile ("limits.wav").getFullPathName() });
        const auto r = run (args);
        EXPECT_EQ (r.exitCode, 0) << r.err << "\n" << args.joinIntoString (" ");
    }

    // And the tool's own limits.
    for (const auto& args : { juce::StringArray { "--rate", "22050", "--block", "1" },
                                          juce::StringArray { "--rate", "192000", "--block", "8192", "--tempo", "400" },
                                          juce::StringArray { "--tempo", "20" } })
    {
        auto all = args;
        all.addArray ({ "--length", "0.05", "--quiet", "--out", folder.getChildFile ("limits.wav").getFullPathName() });
        const auto r = run (all);
        EXPECT_EQ (r.exitCode, 0) << r.err << "\n" << all.joinIntoString (" ");
    }
}

// Runs the binary once per bad value and requires a failing exit status, a message that names what
// is valid, and no output file.
TEST_F (RenderCommandLine, RefusedValuesSayWhatIsValid)
{
    const auto out = folder.getChildFile ("refused.wav");
    // Several values lie just past a limit, such as 0.9500001 against 0.95. Overlong names must be
    // reported by their length instead of being echoed: "c", 3000 times "u" and "toff" make 3005
    // characters.
    const struct { std::vector<std::string> args; const char* says; } cases[] = {
        { { "--set", "wave=0.5" }, "Saw, Square" },
        { { "--set", "subWave=1.5" }, "Square, Sine, Triangle, Saw, Pulse 25%" },
        { { "--set", "legato=2" }, "on or off" },
        { { "--set", "delayFeedback=0.9500001" }, "out of range (0 to 0.95)" },
        { { "--set", "lfoRate=0.0499" }, "out of range (0.05 to 30)" },
        { { "--set", "cutoff=1e39" }, "out of range (20 to 20000)" },
        { { "--set", "wobble=3" }, "--list-parameters" },
        { { "--set", "cutof=300" }, "nearest: cutoff" },
        { { "--set", "c" + std::string (3000, 'u') + "toff=300" }, "unknown parameter name of 3005 characters" },
        { { "--preset", std::string (3005, 'K') }, "unknown preset name of 3005 characters" },
        { { "--sequencer", "--pattern", std::string (400, 'S') }, "unknown pattern name of 400 characters" },
        { { "--rate", "48000.5" }, "whole number" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (const auto& a : c.args)
            args.add (juce::String::fromUTF8 (a.c_str()));
        args.addArray ({ "--length", "0.05", "--out", out.getFullPathName() });
        const auto r = run (args);
        EXPECT_NE (r.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_TRUE (r.err.contains (c.says)) << args.joinIntoString (" ") << ": " << r.err;
        EXPECT_FALSE (out.exists());
    }
}

// Puts one kind of file system object at the output path per case, runs the tool, and checks the
// outcome and that the object is still of the kind it was.
TEST_F (RenderCommandLine, WritesOnlyAnAbsentPathOrARegularFile)
{
    // Making a device node needs root's rights, so that case is skipped for other users.
    const bool root = ::geteuid() == 0;
    const auto older = folder.getChildFile ("older.wav");
    const auto subfolder = folder.getChildFile ("sub");

    enum class Expect { written, refused };
    struct Case
    {
        const char* name;
        // Returns false when the object could not be made; the test then stops and prints errno.
        std::function<bool (const juce::File&)> make; // makes what stands at the path
        Expect expect;
        const char* says;
        mode_t kindAfter;                             // what stands at the path afterwards
    };
    // The lambdas that make links capture `older` and `subfolder` by reference, so both must
    // outlive this list.
    const std::vector<Case> cases = {
        { "absent", [] (const juce::File&) { return true; }, Expect::written, "", S_IFREG },
        { "regular file (keeps its permissions)",
          [] (const juce::File& f) { return f.replaceWithText ("older") && ::chmod (f.getFullPathName().toRawUTF8(), 0640) == 0; },
          Expect::written, "", S_IFREG },
        { "link to a regular file",
          [&] (const juce::File& f) { return older.replaceWithText ("older") && makeLink (f, older); },
          Expect::written, "", S_IFLNK },
        { "empty directory", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, Expect::refused,
          "is a directory", S_IFDIR },
        { "link to a directory",
          [&] (const juce::File& f) { return subfolder.createDirectory().wasOk() && makeLink (f, subfolder); },
          Expect::refused, "is a directory", S_IFLNK },
        { "dangling link",
          [&] (const juce::File& f) { return makeLink (f, folder.getChildFile ("nowhere.wav")); },
          Expect::refused, "link to nothing", S_IFLNK },
        { "FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; },
          Expect::refused, "is a FIFO", S_IFIFO },
        { "socket", makeSocket, Expect::refused, "is a socket", S_IFSOCK },
        { "device node (root only)",
          [] (const juce::File& f) {
              return ::mknod (f.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
          },
          Expect::refused, "is a device", S_IFCHR },
    };

    for (const auto& c : cases)
    {
        // Adds the case's name to failure messages raised inside the loop.
        SCOPED_TRACE (c.name);
        if (juce::String (c.name).contains ("root only") && ! root)
            continue;
        // Each case starts from an empty folder, apart from scratch, so nothing from the last one
        // stands at the target.
        for (const auto& entry : contents())
        {
            // JUCE's deleteFile leaves a socket in place; unlink removes every kind but a folder.
            const auto f = folder.getChildFile (entry);
            // isKind does not follow links, so a link to a directory takes the unlink branch and
            // loses just the link. The false likewise keeps the deletion from going through links.
            if (isKind (f, S_IFDIR))
                f.deleteRecursively (false);
            else
                ::unlink (f.getFullPathName().toRawUTF8());
        }

        const auto target = folder.getChildFile ("target.wav");
        ASSERT_TRUE (c.make (target)) << std::strerror (errno);
        // Taken after the object is made, so it already holds the target and any file or folder it
        // links to.
        const auto before = contents();

        const auto r = run ({ "--length", "0.1", "--quiet", "--out", target.getFullPathName() });
        // For a link this proves that it was written through and not replaced by a new regular
        // file.
        EXPECT_TRUE (isKind (target, c.kindAfter));
        if (c.expect == Expect::written)
        {
            EXPECT_EQ (r.exitCode, 0) << r.err;
            // With a link at the target the audio must be in the file it points to.
            const auto written = c.kindAfter == S_IFLNK ? older : target;
            const auto wav = readWav (written);
            EXPECT_TRUE (wav.ok);
            // 0.1 s at 48 kHz.
            EXPECT_EQ (wav.audio.getNumSamples(), 4800);
            if (juce::String (c.name).contains ("permissions"))
            {
                struct stat info {};
                ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
                // The mask keeps the permission bits and drops the file type. 0640 was set before
                // the render, so a replacement file created with default permissions would fail
                // here.
                EXPECT_EQ (info.st_mode & 0777, 0640u);
            }
            if (c.kindAfter == S_IFLNK)
            {
                EXPECT_EQ (target.getLinkedTarget(), older);
            }
        }
        else
        {
            EXPECT_NE (r.exitCode, 0);
            EXPECT_TRUE (r.err.contains (c.says)) << r.err;
            EXPECT_TRUE (r.err.contains ("nothing was written")) << r.err;
            EXPECT_EQ (contents(), before) << "a refusal changes nothing";
            if (c.kindAfter == S_IFDIR)
            {
                // An empty directory must stay empty: contents() lists just the top level and
                // would miss a file written inside it.
                EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            }
        }
        // Checked after successes and refusals alike.
        for (const auto& entry : contents())
            EXPECT_FALSE (entry.endsWith (".part")) << "temporary file left behind: " << entry;
    }
}

// Starts a render too long to finish, waits until its temporary file holds data, then signals the
// tool. The earlier file at the target must survive and the temporary one must be gone.
TEST_F (RenderCommandLine, AnInterruptedRenderRemovesItsTemporaryFile)
{
    const auto target = folder.getChildFile ("long.wav");
    for (int signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signalNumber);
        ASSERT_TRUE (target.replaceWithText ("an older render"));
        // An hour: far longer than the test waits.
        auto started = render_test::startTool ({ "--length", "3600", "--rate", "22050", "--quiet", "--out",
                                                 target.getFullPathName() },
                                               scratch);
        // Must come before the kill below: with a pid of 0 or -1, kill would signal a whole group
        // of processes, this test included.
        ASSERT_GT (started.pid, 0);

        // Until the tool has started writing (the bound is only a guard against a hang).
        bool temporarySeen = false;
        const auto start = juce::Time::getMillisecondCounter();
        // The subtraction is unsigned, so the elapsed time stays right even if the millisecond
        // counter wraps around.
        while (! temporarySeen && juce::Time::getMillisecondCounter() - start < (juce::uint32) brelvanix::test::eventBoundMs)
        {
            // A size above zero shows that writing has begun, not merely that the file was opened.
            for (const auto& entry : contents())
                temporarySeen = temporarySeen || (entry.endsWith (".part") && folder.getChildFile (entry).getSize() > 0);
            if (! temporarySeen)
                juce::Thread::sleep (5);
        }
        ASSERT_TRUE (temporarySeen) << "the tool never began its temporary file";
        ::kill (started.pid, signalNumber);
        const auto r = started.wait();

        // The tool has to clean up and still end by the signal itself, as a shell or script
        // expects, and not with an ordinary exit status.
        EXPECT_EQ (r.endedBySignal, signalNumber);
        EXPECT_EQ (target.loadFileAsString(), "an older render");
        EXPECT_EQ (contents(), juce::StringArray { "long.wav" }) << "the temporary file is gone";
    }
}

// Finds the first sounding sample of a single late note under four combinations of file tempo and
// --tempo, which shows which of the two decides.
TEST_F (RenderCommandLine, TempoMovesTheNotesOfAMidiFile)
{
    // A note on the second beat: tick 960 at 960 ticks per quarter.
    const struct { double fileBpm; const char* tempo; int onset; } cases[] = {
        { 0.0, nullptr, 24000 },   // no tempo event: 120 bpm, 0.5 s
        { 0.0, "60", 48000 },      // 1 s
        { 240.0, nullptr, 12000 }, // the file's tempo map
        { 240.0, "60", 48000 },    // overridden
    };
    const auto out = folder.getChildFile ("tempo.wav");
    for (const auto& c : cases)
    {
        const auto midi = render_test::writeMidiFile (folder.getChildFile ("beat2.mid"), c.fileBpm, 960.0, 1440.0);
        juce::StringArray args { "--length", "1.5", "--quiet", "--out", out.getFullPathName(), midi.getFullPathName() };
        if (c.tempo != nullptr)
            args.addArray ({ "--tempo", c.tempo });
        const auto r = run (args);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto wav = readWav (out);
        ASSERT_TRUE (wav.ok);
        // 24-bit quantising may hide the very first samples of the attack, never move it earlier.
        const int onset = render_test::firstSoundingSample (wav.audio);
        EXPECT_GE (onset, c.onset) << args.joinIntoString (" ");
        // Allows 64 samples, about 1.3 ms, for the attack to rise above the file's resolution.
        EXPECT_LT (onset, c.onset + 64) << args.joinIntoString (" ");
    }
}

// Compares whole renders bit for bit: a preset chosen by name must sound the same as its values
// given one by one, and --set must win over the preset.
TEST_F (RenderCommandLine, PresetsByLibraryName)
{
    // Renders into a file called after `name`, so the names must differ where two results are to
    // stay on disk together, and reads the samples back.
    auto render = [this] (const juce::String& name, juce::StringArray args) {
        const auto out = folder.getChildFile (name + ".wav");
        args.addArray ({ "--length", "0.6", "--quiet", "--out", out.getFullPathName() });
        const auto r = run (args);
        EXPECT_EQ (r.exitCode, 0) << r.err << "\n" << args.joinIntoString (" ");
        return readWav (out).audio;
    };
    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        // Empty buffers count as different; otherwise two renders that both failed would pass as
        // equal.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
            return false;
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    };

    // The preset's values typed as --set give the very same sound.
    juce::StringArray knockValues, knockWithBrightCutoff;
    for (const auto& preset : getFactoryPresets())
        if (preset.name == "Bass/Knock Acid")
            for (const auto& v : preset.values)
            {
                // The value travels as text, so the equality below also needs that text to read
                // back as the very same float.
                knockValues.addArray ({ "--set", juce::String (v.paramID) + "=" + juce::String (v.value) });
                // The same list with the cutoff replaced by 2000, what a preset followed by --set
                // cutoff=2000 should amount to.
                knockWithBrightCutoff.addArray (
                    { "--set", juce::String (v.paramID) + "=" + (juce::String (v.paramID) == "cutoff" ? juce::String ("2000")
                                                                                                      : juce::String (v.value)) });
            }
    // If no factory preset had this name the list would be empty, and the render by values would
    // be the default patch.
    ASSERT_FALSE (knockValues.isEmpty());

    const auto byName = render ("by-name", { "--preset", "Factory/Bass/Knock Acid" });
    EXPECT_TRUE (same (byName, render ("by-values", knockValues)));
    // The counterpart: the preset does change the sound, so the match above is not two default
    // patches.
    EXPECT_FALSE (same (byName, render ("defaults", {})));
    // --set acts after the preset, whatever the order on the command line.
    EXPECT_TRUE (same (render ("preset-then-set", { "--set", "cutoff=2000", "--preset", "Factory/Bass/Knock Acid" }),
                       render ("values-then-set", knockWithBrightCutoff)));

    // A user preset under the preset folder.
    {
        BrelvanixProcessor processor;
        // setValueNotifyingHost takes a position from 0 to 1, so 3000 Hz is converted through the
        // parameter's own range first.
        processor.apvts.getParameter ("cutoff")->setValueNotifyingHost (
            processor.apvts.getParameter ("cutoff")->convertTo0to1 (3000.0f));
        // The tool is a separate process and shares no memory with this processor, so it can find
        // the preset only through what is saved on disk.
        processor.presetManager.savePreset ("Mine/Bright");
    }
    // The saved preset differs from the defaults in its cutoff alone, so a single --set must
    // reproduce it.
    EXPECT_TRUE (same (render ("user", { "--preset", "Mine/Bright" }), render ("user-values", { "--set", "cutoff=3000" })));

    const auto unknown = folder.getChildFile ("unknown.wav");
    // One letter is missing from the name; the error must offer the nearest real one.
    const auto r = run ({ "--preset", "Factory/Bass/Knock Acd", "--out", unknown.getFullPathName() });
    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.err.contains ("unknown preset")) << r.err;
    EXPECT_TRUE (r.err.contains ("\"Factory/Bass/Knock Acid\"")) << r.err;
    EXPECT_FALSE (unknown.exists());
}

TEST_F (RenderCommandLine, ListsEveryPresetAndEveryParameter)
{
    const auto presets = run ({ "--list-presets" });
    ASSERT_EQ (presets.exitCode, 0) << presets.err;
    juce::StringArray presetLines;
    presetLines.addLines (presets.out.trimEnd());

    BrelvanixProcessor processor;
    // StringArray equality includes the order, so the tool must list the presets in the preset
    // manager's own sequence.
    EXPECT_EQ (presetLines, processor.presetManager.getAllPresets());
    for (const auto& preset : getFactoryPresets())
        EXPECT_TRUE (presetLines.contains ("Factory/" + juce::String (preset.name))) << preset.name;

    const auto parameters = run ({ "--list-parameters" });
    ASSERT_EQ (parameters.exitCode, 0) << parameters.err;
    juce::StringArray lines;
    lines.addLines (parameters.out.trimEnd());
    ASSERT_EQ (lines.size(), processor.getParameters().size());
    for (int i = 0; i < lines.size(); ++i)
    {
        // getParameters returns the base type, which has no getParameterID; the cast also proves
        // that the parameter has a range.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (fieldOf (lines[i], 0), p->getParameterID()) << "host order";
        EXPECT_EQ (fieldOf (lines[i], 1), p->getName (256));
        // Four tabs separate five fields; a tab inside a name or a missing field would change the
        // count.
        EXPECT_EQ (lines[i].retainCharacters ("\t").length(), 4) << lines[i];
    }
    // Samples of whole lines: a plain range, a stepped one, units, a missing unit printed as "-",
    // a choice list and a switch.
    for (const auto* expected : { "cutoff\tCutoff\t20 to 20000\t420\tHz",
                                  "tune\tTune\t-12 to 12 in steps of 1\t0\tst",
                                  "aDecay\tAmp Decay\t0.01 to 5\t0.6\ts",
                                  "delayFeedback\tDelay Feedback\t0 to 0.95\t0.35\t-",
                                  "glideMode\tGlide Mode\tOff, Both, Up, Down\tBoth\t-",
                                  "legato\tLegato Slide\toff, on\ton\t-" })
        EXPECT_TRUE (lines.contains (expected)) << expected;
}

TEST_F (RenderCommandLine, MidiFilesWithoutNotesAndFoldersGiveTheirReason)
{
    const auto out = folder.getChildFile ("midi.wav");

    // The scratch folder is passed where the MIDI file belongs.
    const auto asFolder = run ({ "--quiet", "--out", out.getFullPathName(), scratch.getFullPathName() });
    EXPECT_NE (asFolder.exitCode, 0);
    EXPECT_TRUE (asFolder.err.contains ("is a folder, not a MIDI file")) << asFolder.err;
    EXPECT_FALSE (out.exists());

    // Only a controller change: renders (silence), with a warning.
    const auto noNotes = render_test::writeMidiFile (folder.getChildFile ("quiet.mid"), 0.0, 0.0, 0.0, -1);
    const auto silent = run ({ "--quiet", "--length", "0.5", "--out", out.getFullPathName(), noNotes.getFullPathName() });
    EXPECT_EQ (silent.exitCode, 0) << silent.err;
    EXPECT_TRUE (silent.err.contains ("warning")) << silent.err;
    EXPECT_TRUE (silent.err.contains ("has no notes")) << silent.err;
    const auto wav = readWav (out);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.audio.getNumSamples(), 24000);
    // -1 means that no sample sounds: the file is full length and silent throughout.
    EXPECT_EQ (render_test::firstSoundingSample (wav.audio), -1);
}

// Copies a real preset under awkward names, renders the whole factory folder with --all-presets,
// and checks that the files are complete, correctly named and all inside the chosen folder.
TEST_F (RenderCommandLine, AllPresetsRendersOneSafelyNamedFilePerFactoryPreset)
{
    // Preset names come from files: a few hostile ones beside the bank.
    juce::File factoryFolder;
    {
        BrelvanixProcessor processor;
        factoryFolder = processor.presetManager.getPresetFolder().getChildFile ("Factory");
    }
    const auto source = factoryFolder.getChildFile ("Bass/Knock Acid.bxpreset");
    ASSERT_TRUE (source.existsAsFile());
    // Maps a preset's name to the file name it must get. Separators become " - ", control
    // characters vanish and ".." shrinks to ".": "Bass/..sneaky" gives "Bass - .sneaky.wav".
    const std::map<juce::String, juce::String> hostile {
        { "Bass/..\\..\\..\\escape", "Bass - . - . - . - escape.wav" }, // listed only if "\\" is no level separator
        { "Bass/\x1b[2Jclear\x07", "Bass - [2Jclear.wav" },
        { "Bass/two\nlines", "Bass - twolines.wav" },
        { "Bass/..sneaky", "Bass - .sneaky.wav" },
        { "Bass/.hidden", "Bass - .hidden.wav" }, // not hidden: the dot is inside the name
        { "Bass/-rf", "Bass - -rf.wav" },
    };
    // The contents are those of a working preset, so just the name can cause trouble.
    for (const auto& [name, file] : hostile)
        ASSERT_TRUE (source.copyFileTo (factoryFolder.getChildFile (name + ".bxpreset")));
    juce::StringArray listed;
    {
        // A new processor, created after the copies, so its list takes in the added files.
        BrelvanixProcessor processor;
        for (const auto& name : processor.presetManager.getAllPresets())
            if (name.startsWith ("Factory/"))
                listed.add (name);
    }
    // One fewer is allowed because the name with backslashes may not be listed.
    EXPECT_GE (listed.size(), (int) (getFactoryPresets().size() + hostile.size()) - 1);

    const auto batch = folder.getChildFile ("audition");
    // Run without --quiet, because the printed lines are counted at the end.
    const auto r = run ({ "--all-presets", batch.getFullPathName(), "--length", "0.3", "--set", "delayMix=0" });
    ASSERT_EQ (r.exitCode, 0) << r.err;

    // The same batch in High quality: the same files, other samples.
    const auto highBatch = folder.getChildFile ("audition-high");
    const auto rh = run ({ "--all-presets", highBatch.getFullPathName(), "--length", "0.3", "--set", "delayMix=0",
                           "--quality", "high" });
    ASSERT_EQ (rh.exitCode, 0) << rh.err;
    {
        const auto name = juce::String (getFactoryPresets().front().name).replace ("/", " - ") + ".wav";
        const auto standardWav = readWav (batch.getChildFile (name)), highWav = readWav (highBatch.getChildFile (name));
        ASSERT_TRUE (standardWav.ok && highWav.ok) << name;
        ASSERT_EQ (standardWav.audio.getNumSamples(), highWav.audio.getNumSamples());
        float difference = 0.0f;
        for (int i = 0; i < highWav.audio.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (highWav.audio.getSample (0, i) - standardWav.audio.getSample (0, i)));
        // One 24-bit step is about 1.2e-7, so 1e-4 is far above rounding: the quality option must
        // really have reached the render.
        EXPECT_GT (difference, 1e-4f) << name;
    }
    // Removed now, because the final check expects "audition" to be the one entry in the folder.
    EXPECT_TRUE (highBatch.deleteRecursively());

    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (batch, false, "*", juce::File::findFilesAndDirectories))
        files.add (entry.getFile().getFileName());
    // Equal counts also show that no two presets were given the same file name, since the later
    // one would have replaced the earlier.
    EXPECT_EQ (files.size(), listed.size());
    for (const auto& preset : getFactoryPresets())
    {
        const auto name = juce::String (preset.name).replace ("/", " - ") + ".wav";
        EXPECT_TRUE (files.contains (name)) << name;
        const auto wav = readWav (batch.getChildFile (name));
        EXPECT_TRUE (wav.ok) << name;
        // 0.3 s at 48 kHz.
        EXPECT_EQ (wav.audio.getNumSamples(), 14400) << name;
    }
    for (const auto& [name, file] : hostile)
    {
        // A name that the preset manager does not list is not rendered, so no file is due for it.
        if (listed.contains ("Factory/" + name))
        {
            EXPECT_TRUE (files.contains (file)) << file;
        }
    }
    for (const auto& f : files)
    {
        EXPECT_TRUE (batch.getChildFile (f).existsAsFile()) << f;
        EXPECT_FALSE (f.startsWithChar ('.') || f.contains ("..") || f.containsAnyOf ("\\/\x1b\x07\n")) << f;
    }
    EXPECT_EQ (contents(), (juce::StringArray { "audition" })) << "nothing written beside the folder";
    EXPECT_EQ (r.out.retainCharacters ("\n").length(), files.size()) << "one line per file written";
}

// Compares the peak resident memory of a 1 s and a 600 s render. The short one carries the fixed
// cost of the program, so the difference is what grows with the length.
TEST_F (RenderCommandLine, MemoryDoesNotGrowWithTheLength)
{
    const auto out = folder.getChildFile ("memory.wav");
    // Under AddressSanitizer freed memory waits in a quarantine that grows with every block;
    // without it the resident size is the memory the render really holds (other builds ignore this).
    const juce::String asanBefore = std::getenv ("ASAN_OPTIONS") != nullptr ? std::getenv ("ASAN_OPTIONS") : "";
    // The tool inherits this process's environment, so the variable must be set before it is
    // started. The earlier options stay in front of the added ones.
    setenv ("ASAN_OPTIONS", (asanBefore + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").toRawUTF8(), 1);
    auto peak = [&] (const char* seconds) {
        const auto r = run ({ "--length", seconds, "--rate", "22050", "--quiet", "--out", out.getFullPathName() });
        EXPECT_EQ (r.exitCode, 0) << r.err;
        return r.peakResidentKiB;
    };
    const long shortPeak = peak ("1");
    // Ten minutes: 106 MB of samples if it were held in memory.
    const long longPeak = peak ("600");
    EXPECT_EQ (readWav (out, false).length, 600 * 22050);
    // Puts the saved text back so that later runs do not inherit the added options; if the
    // variable was unset it is now empty.
    setenv ("ASAN_OPTIONS", asanBefore.toRawUTF8(), 1);
    // The margin is 8 MiB, written in KiB. Holding ten minutes of stereo floats would add about
    // 103000 KiB, far beyond it.
    EXPECT_LT (longPeak - shortPeak, 8 * 1024) << "short " << shortPeak << " KiB, long " << longPeak << " KiB";
}

// A batch must check its whole plan before writing: in each case one obstacle has to stop the run
// with nothing created or changed.
TEST_F (RenderCommandLine, AllPresetsRefusedChangesNothing)
{
    const auto batch = folder.getChildFile ("audition");
    // `blocker` names a directory placed where one preset's file would go, or is null for none.
    // `says` is the expected message fragment and, in the last case, also selects the setup.
    const struct { const char* name; bool makeFolder; const char* set; const char* blocker; const char* says; } cases[] = {
        { "a folder where one preset's file goes", true, "delayMix=0", "Bass - Fuzz Box.wav", "is a directory" },
        { "a bad --set, folder missing", false, "wobble=1", nullptr, "unknown parameter" },
        { "the folder is a file", false, "delayMix=0", nullptr, "is not a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what the case before left at this path, be it a folder or a plain file.
        batch.deleteRecursively();
        if (c.makeFolder)
        {
            ASSERT_TRUE (batch.createDirectory());
        }
        if (c.blocker != nullptr)
        {
            ASSERT_TRUE (batch.getChildFile (c.blocker).createDirectory());
        }
        if (juce::String (c.says) == "is not a folder")
        {
            ASSERT_TRUE (batch.replaceWithText ("not a folder"));
        }
        const auto before = contents();

        const auto r = run ({ "--all-presets", batch.getFullPathName(), "--length", "0.1", "--set", c.set });
        EXPECT_NE (r.exitCode, 0);
        EXPECT_TRUE (r.err.contains (c.says)) << r.err;
        // When the folder was missing at the start, this also proves that the tool did not create
        // it.
        EXPECT_EQ (contents(), before);
        if (c.makeFolder)
        {
            // The other presets have nothing in their way, so a tool that met the blocker halfway
            // would leave their files here.
            EXPECT_EQ (batch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "only the blocker";
        }
    }
}
