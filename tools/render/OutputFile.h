#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Where a render may write. Only an absent path or a regular file is written; a symbolic link to a
// regular file is followed, so the file it names is updated and the link stays. Directories,
// devices, FIFOs, sockets and dangling links are refused before anything is rendered.
struct OutputTarget
{
    juce::File file;        // the file that will be replaced or created (links resolved)
    juce::String error;     // why the path cannot be written; empty when it can
};
OutputTarget checkOutputPath (const juce::File& path);

// A temporary file beside the target that becomes the target only by commit(): written through an
// OutputStream, renamed over the target on success, removed on failure, on destruction without a
// commit, and by the signal handlers of installTemporaryFileCleanup().
class PendingOutputFile
{
public:
    // Creates the temporary file in the target's folder, or returns nothing and sets `error`.
    static std::unique_ptr<PendingOutputFile> create (const OutputTarget& target, juce::String& error);
    ~PendingOutputFile();

    // The stream to write through; the caller hands it to one owner (an AudioFormatWriter), which
    // must be gone before commit().
    std::unique_ptr<juce::OutputStream> takeStream();

    // Checks that every byte reached the disk and renames the temporary file over the target.
    bool commit (juce::String& error);

    // The system's word for the first failed write, empty while all is well.
    juce::String getWriteError() const;

    struct Status;

private:
    PendingOutputFile (const juce::File& target, const juce::File& temporary, int descriptor);

    juce::File target, temporary;
    std::shared_ptr<Status> status;
    std::unique_ptr<juce::OutputStream> stream;
    bool committed = false;
};

// SIGINT, SIGTERM and SIGHUP remove the temporary file being written, then end the program the way
// the signal would have. On Windows the same is done for Ctrl-C, Ctrl-Break, the console's closing,
// logoff and shutdown.
void installTemporaryFileCleanup();
