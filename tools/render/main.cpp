// brelvanix-render: plays MIDI (or the demo pattern) through Brelvanix and writes a WAV file.
#include "OutputFile.h"
#include "RenderJob.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

// Turns the command line into one parsed request and acts on it: help, listings or a render.
// Listings and the closing report go to stdout, while progress, warnings and errors go to stderr,
// so piped output stays free of them. The exit code is 0 for success, 1 for a failed render and 2
// for arguments that gave no job.
int main (int argc, char** argv)
{
    // Before anything can be written: an interrupted render leaves no temporary file behind.
    installTemporaryFileCleanup();
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderArguments (args);
    if (parsed.helpRequested)
    {
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }
    // Tested before the listings, so even a command that only lists needs a job from the parser.
    if (! parsed.job)
    {
        std::fprintf (stderr, "brelvanix-render: %s\n\n%s", parsed.error.toRawUTF8(), renderUsage().toRawUTF8());
        return 2;
    }
    if (parsed.listPatterns)
        for (const auto& line : listPatternNames())
            std::printf ("%s\n", line.toRawUTF8());
    if (parsed.listPresets || parsed.listParameters)
    {
        // With both flags set this holds the presets, and the parameters follow below.
        const auto lines = parsed.listPresets ? listPresetNames() : listParameterLines();
        for (const auto& line : lines)
            std::printf ("%s\n", line.toRawUTF8());
        if (parsed.listPresets && parsed.listParameters)
            for (const auto& line : listParameterLines())
                std::printf ("%s\n", line.toRawUTF8());
        return 0;
    }
    if (parsed.listPatterns)
        return 0;

    const auto& job = *parsed.job;
    std::function<void (double)> progress;
    // With quiet set neither branch runs, and runRender receives an empty function.
    if (! job.quiet && isatty (fileno (stderr)) == 0)
        progress = [last = -1] (double fraction) mutable {
            // Not a terminal (a log file, CI): a line every quarter instead of a redrawn bar.
            const int quarter = (int) (fraction * 4.0);
            // Starting from -1 lets 0% print too; 0.30 gives quarter 1, printed as 25%.
            if (quarter != last)
                std::fprintf (stderr, "rendering: %d%%\n", quarter * 25);
            last = quarter;
        };
    else if (! job.quiet)
        progress = [] (double fraction) {
            constexpr int width = 40;
            // The clamp keeps width - filled from going negative, which the cast to size_t would
            // turn into a huge length. A fraction of 0.33 fills 13 of 40.
            const int filled = juce::jlimit (0, width, (int) (fraction * width + 0.5));
            std::fprintf (stderr, "\rrendering [%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (width - filled), '.').c_str(), (int) (fraction * 100.0 + 0.5));
            if (fraction >= 1.0)
                std::fprintf (stderr, "\n");
            std::fflush (stderr);
        };

    const auto result = runRender (job, progress);
    for (const auto& warning : result.warnings)
        std::fprintf (stderr, "brelvanix-render: warning: %s\n", warning.toRawUTF8());

    const double seconds = (double) result.samplesPerFile / job.sampleRate;
    // Runs before the check of result.ok, so files listed by a failed render are still reported.
    for (const auto& file : result.written)
        std::printf ("wrote %s (%.1f s, %.0f Hz, stereo, 24-bit)\n", file.getFullPathName().toRawUTF8(), seconds,
                     job.sampleRate);
    if (! result.ok)
    {
        std::fprintf (stderr, "brelvanix-render: %s\n", result.error.toRawUTF8());
        return 1;
    }
    return 0;
}
