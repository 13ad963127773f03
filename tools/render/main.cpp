// brelvanix-render: plays MIDI (or the demo pattern) through Brelvanix and writes a WAV file.
#include "OutputFile.h"
#include "RenderJob.h"
#include "io/NumberText.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

#ifdef _WIN32
 #include <io.h>
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace
{
// Everything printed is UTF-8 text; the numbers in it are written without the locale, as the
// files are. A Windows console is given the same text as UTF-16 instead: it would show UTF-8
// bytes in its own code page.
void print (std::FILE* stream, const juce::String& text)
{
#ifdef _WIN32
    const auto console = reinterpret_cast<HANDLE> (::_get_osfhandle (::_fileno (stream)));
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && ::GetConsoleMode (console, &mode) != 0)
    {
        std::fflush (stream);
        const auto wide = text.toUTF16();
        DWORD written = 0;
        ::WriteConsoleW (console, wide.getAddress(), (DWORD) wide.length(), &written, nullptr);
        return;
    }
#endif
    std::fputs (text.toRawUTF8(), stream);
}

// The arguments as typed. Windows hands main() its command line in the ANSI code page, where most
// names (and most paths) lose their letters; its UTF-16 original is kept for the asking.
juce::StringArray commandLineArguments ([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    juce::StringArray args;
#ifdef _WIN32
    int count = 0;
    if (auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.add (juce::String (wide[i]));
        ::LocalFree (wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
#endif
    return args;
}
} // namespace

int main (int argc, char** argv)
{
    // Before anything can be written: an interrupted render leaves no temporary file behind.
    installTemporaryFileCleanup();
    juce::ScopedJuceInitialiser_GUI juce;

    const auto args = commandLineArguments (argc, argv);

    const auto parsed = parseRenderArguments (args);
    if (parsed.helpRequested)
    {
        print (stdout, renderUsage());
        return 0;
    }
    if (! parsed.job)
    {
        print (stderr, "brelvanix-render: " + parsed.error + "\n\n" + renderUsage());
        return 2;
    }
    if (parsed.listPatterns)
        for (const auto& line : listPatternNames())
            print (stdout, line + "\n");
    if (parsed.listPresets || parsed.listParameters)
    {
        const auto lines = parsed.listPresets ? listPresetNames() : listParameterLines();
        for (const auto& line : lines)
            print (stdout, line + "\n");
        if (parsed.listPresets && parsed.listParameters)
            for (const auto& line : listParameterLines())
                print (stdout, line + "\n");
        return 0;
    }
    if (parsed.listPatterns)
        return 0;

    const auto& job = *parsed.job;
    std::function<void (double)> progress;
    if (! job.quiet && isatty (fileno (stderr)) == 0)
        progress = [last = -1] (double fraction) mutable {
            // Not a terminal (a log file, CI): a line every quarter instead of a redrawn bar.
            const int quarter = (int) (fraction * 4.0);
            if (quarter != last)
                print (stderr, "rendering: " + juce::String (NumberText::whole (quarter * 25)) + "%\n");
            last = quarter;
        };
    else if (! job.quiet)
        progress = [] (double fraction) {
            constexpr int width = 40;
            const int filled = juce::jlimit (0, width, (int) (fraction * width + 0.5));
            const auto percent = juce::String (NumberText::whole ((int) (fraction * 100.0 + 0.5))).paddedLeft (' ', 3);
            print (stderr, "\rrendering [" + juce::String::repeatedString ("#", filled)
                               + juce::String::repeatedString (".", width - filled) + "] " + percent + "%");
            if (fraction >= 1.0)
                print (stderr, "\n");
            std::fflush (stderr);
        };

    const auto result = runRender (job, progress);
    for (const auto& warning : result.warnings)
        print (stderr, "brelvanix-render: warning: " + warning + "\n");

    const double seconds = (double) result.samplesPerFile / job.sampleRate;
    for (const auto& file : result.written)
        print (stdout, "wrote " + file.getFullPathName() + " (" + juce::String (NumberText::fixed (seconds, 1)) + " s, "
                           + juce::String (NumberText::fixed (job.sampleRate, 0)) + " Hz, stereo, 24-bit)\n");
    if (! result.ok)
    {
        print (stderr, "brelvanix-render: " + result.error + "\n");
        return 1;
    }
    return 0;
}
