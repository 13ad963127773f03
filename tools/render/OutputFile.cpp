#include "OutputFile.h"

#include "SystemPaths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>

#ifdef _WIN32
 // Windows has no symbolic links or sockets to meet here, no signal masks, and no fsync; a file
 // descriptor must be opened in binary mode, and a rename does not replace an existing file.
 #include <io.h>
 #include <windows.h>
 #define S_ISLNK(mode) false
 #define S_ISSOCK(mode) false
#endif

namespace
{
// The temporary file being written, for the signal handlers: a fixed buffer, since a handler may
// only call async-signal-safe functions (unlink, signal, raise). It holds the name as the system
// spells it (UTF-16 on Windows).
#ifdef _WIN32
wchar_t pendingPath[4096] {};
#else
char pendingPath[4096] {};
#endif
// Guards pendingPath: it is cleared before the buffer changes and set only after the copy is
// complete, so a handler that runs in between does not unlink a half-written path.
volatile std::sig_atomic_t hasPendingPath = 0;

void forgetPending() { hasPendingPath = 0; }

void rememberPending (const juce::File& file)
{
    hasPendingPath = 0;
#ifdef _WIN32
    const std::wstring path (file.getFullPathName().toWideCharPointer());
#else
    const auto path = file.getFullPathName().toStdString();
#endif
    if (path.size() >= std::size (pendingPath))
        return;
    std::copy (path.begin(), path.end(), pendingPath);
    pendingPath[path.size()] = 0;
    hasPendingPath = 1;
}

#ifdef _WIN32
// Windows calls a console control handler (Ctrl-C, Ctrl-Break, the console closed, logoff,
// shutdown) on a thread of its own while the render goes on, and deletes no file that is still
// open. The handler therefore closes the temporary file before it deletes it, and every use of the
// file's descriptor (its creation, each write and seek, its closing and renaming) holds this lock,
// so that the handler never closes it in the middle of one. The handler keeps the lock: the render
// stops at its next write while Windows ends the process.
std::mutex pendingLock;
int pendingDescriptor = -1;

BOOL WINAPI removePendingOnInterrupt (DWORD)
{
    pendingLock.lock();
    if (pendingDescriptor >= 0)
        ::_close (pendingDescriptor);
    pendingDescriptor = -1;
    if (hasPendingPath != 0)
        ::_wunlink (pendingPath);
    hasPendingPath = 0;
    // As Windows' own handler ends the process (Wine's would end it with status 0, as if the
    // render had succeeded).
    ::ExitProcess (STATUS_CONTROL_C_EXIT);
}
#else
void removePendingAndEnd (int signalNumber)
{
    if (hasPendingPath != 0)
        ::unlink (pendingPath);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}
#endif

// Holds the temporary file still for one use of its descriptor, against the interruption handler
// on Windows; signal handlers elsewhere run between two calls, never during one, and need nothing.
struct PendingUse
{
#ifdef _WIN32
    std::lock_guard<std::mutex> lock { pendingLock };
#endif
};

// The descriptor of the temporary file, for the interruption handler (the lock held).
void rememberPendingDescriptor ([[maybe_unused]] int descriptor)
{
#ifdef _WIN32
    pendingDescriptor = descriptor;
#endif
}

// Closes the temporary file's descriptor (the lock held).
int closePendingDescriptor (int descriptor)
{
    rememberPendingDescriptor (-1);
    return ::close (descriptor);
}

juce::String systemError (int errorNumber) { return juce::String (std::strerror (errorNumber)); }

// What stands at a path, in words, when it is not something a render may replace.
juce::String refusalFor (const system_paths::Status& info)
{
    if (S_ISREG (info.st_mode))
        return {};
    if (S_ISDIR (info.st_mode))
        return "a directory";
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "a device";
    if (S_ISFIFO (info.st_mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK (info.st_mode))
        return "a socket";
    return "not a regular file";
}

juce::String nothingWritten (const juce::String& path, const juce::String& what)
{
    return path + " is " + what + ", not a file that a render may replace; nothing was written";
}
} // namespace

OutputTarget checkOutputPath (const juce::File& path)
{
    OutputTarget result;
    const auto name = path.getFullPathName();
    system_paths::Status info {};

    if (system_paths::entryStatus (path, info) != 0)
    {
        if (errno != ENOENT)
        {
            result.error = "cannot use " + name + ": " + systemError (errno);
            return result;
        }
        const auto folder = path.getParentDirectory();
        system_paths::Status folderInfo {};
        if (system_paths::status (folder, folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode))
            result.error = "the folder " + folder.getFullPathName() + " does not exist; nothing was written";
        else
            result.file = path;
        return result;
    }

#ifndef _WIN32
    if (S_ISLNK (info.st_mode))
    {
        char* resolved = ::realpath (name.toRawUTF8(), nullptr);
        if (resolved == nullptr)
        {
            result.error = errno == ENOENT ? name + " is a symbolic link to nothing; nothing was written"
                                           : "cannot follow the link " + name + ": " + systemError (errno);
            return result;
        }
        const auto linked = juce::String::fromUTF8 (resolved);
        std::free (resolved);
        if (::stat (linked.toRawUTF8(), &info) != 0)
        {
            result.error = "cannot use " + linked + ": " + systemError (errno);
            return result;
        }
        if (const auto what = refusalFor (info); what.isNotEmpty())
        {
            result.error = nothingWritten (name + " (a link to " + linked + ")", what);
            return result;
        }
        result.file = juce::File (linked);
        return result;
    }
#endif

    if (const auto what = refusalFor (info); what.isNotEmpty())
        result.error = nothingWritten (name, what);
    else
        result.file = path;
    return result;
}

// Held jointly by PendingOutputFile and its stream, because the stream moves to another owner and
// the record has to outlive whichever of the two goes first.
struct PendingOutputFile::Status
{
    // Closed by PendingOutputFile, not by the stream; -1 once commit() has closed it, so that the
    // destructor does not close it again.
    int descriptor = -1;
    int errorNumber = 0; // the first failed write, seek or sync
    bool streamOpen = false;
};

namespace
{
// A buffered OutputStream on a descriptor that remembers the first failure, so that a full disk is
// reported instead of leaving a short file that looks complete. JUCE's FileOutputStream opens by
// path; this one writes to the file that was created exclusively, whatever the path names later.
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (std::shared_ptr<PendingOutputFile::Status> s) : status (std::move (s))
    {
        status->streamOpen = true;
    }

    ~DescriptorOutputStream() override
    {
        // The last buffered bytes go out here. A destructor cannot return a failure, so it stays
        // in the status for commit() to find.
        flushBuffer();
        status->streamOpen = false;
    }

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (! flushBuffer())
            return false;
        [[maybe_unused]] const PendingUse use;
#ifdef _WIN32
        if (::_lseeki64 (status->descriptor, newPosition, SEEK_SET) < 0)
#else
        if (::lseek (status->descriptor, (off_t) newPosition, SEEK_SET) < 0)
#endif
            return fail (errno);
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position + (juce::int64) used; }

    bool write (const void* data, size_t bytes) override
    {
        if (status->errorNumber != 0)
            return false;
        // Data that does not fit empties the buffer first, which keeps the bytes in order: with
        // 60000 of 65536 bytes used, a write of 8192 flushes and then starts at the front. Data as
        // large as the buffer always finds it empty here and goes straight to the descriptor.
        if (used + bytes > capacity && ! flushBuffer())
            return false;
        if (bytes >= capacity)
        {
            if (! writeAll (static_cast<const char*> (data), bytes))
                return false;
            position += (juce::int64) bytes;
            return true;
        }
        std::memcpy (buffer + used, data, bytes);
        used += bytes;
        return true;
    }

private:
    bool fail (int errorNumber)
    {
        // Later failures are often consequences, so the first one is kept. Zero means no failure
        // in the status, hence EIO when the system gave no number.
        if (status->errorNumber == 0)
            status->errorNumber = errorNumber != 0 ? errorNumber : EIO;
        return false;
    }

    bool writeAll (const char* data, size_t bytes)
    {
        while (bytes > 0)
        {
            [[maybe_unused]] const PendingUse use;
            const auto n = ::write (status->descriptor, data, bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail (n < 0 ? errno : ENOSPC);
            data += n;
            bytes -= (size_t) n;
        }
        return true;
    }

    bool flushBuffer()
    {
        if (used == 0)
            return status->errorNumber == 0;
        const bool ok = status->errorNumber == 0 && writeAll (buffer, used);
        if (ok)
            position += (juce::int64) used;
        // Emptied after a failure too: the recorded error already rules out a commit, so the bytes
        // are not tried again.
        used = 0;
        return ok;
    }

    static constexpr size_t capacity = 1 << 16;
    std::shared_ptr<PendingOutputFile::Status> status;
    char buffer[capacity];
    size_t used = 0;
    // File offset of the first byte in the buffer; getPosition() adds what is waiting behind it.
    juce::int64 position = 0;
};
} // namespace

PendingOutputFile::PendingOutputFile (const juce::File& targetFile, const juce::File& temporaryFile, int descriptor)
    : target (targetFile), temporary (temporaryFile), status (std::make_shared<Status>())
{
    status->descriptor = descriptor;
    stream = std::make_unique<DescriptorOutputStream> (status);
}

std::unique_ptr<PendingOutputFile> PendingOutputFile::create (const OutputTarget& outputTarget, juce::String& error)
{
    const auto& file = outputTarget.file;
    system_paths::Status existing {};
    const bool replacing = system_paths::status (file, existing) == 0;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // Hidden and not ending in .wav, so a leftover is never mistaken for a render.
        const auto temporary = file.getSiblingFile (
            "." + file.getFileName() + "."
            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part");

        // The name is remembered before the file exists, so that a signal arriving in between
        // cannot leave the file behind.
        [[maybe_unused]] const PendingUse use;
        rememberPending (temporary);
#ifdef _WIN32
        const int descriptor = ::_wopen (temporary.getFullPathName().toWideCharPointer(),
                                         _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int descriptor = ::open (temporary.getFullPathName().toRawUTF8(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
#endif
        if (descriptor < 0)
        {
            forgetPending();
            if (errno == EEXIST)
                continue;
            error = "cannot create a file in " + file.getParentDirectory().getFullPathName() + ": "
                    + systemError (errno) + "; nothing was written";
            return {};
        }
        rememberPendingDescriptor (descriptor);
#ifndef _WIN32
        // A replaced file keeps its permissions.
        if (replacing)
            ::fchmod (descriptor, existing.st_mode & 0777);
#else
        juce::ignoreUnused (replacing);
#endif
        return std::unique_ptr<PendingOutputFile> (new PendingOutputFile (file, temporary, descriptor));
    }
    error = "cannot find a free temporary name in " + file.getParentDirectory().getFullPathName();
    return {};
}

juce::String PendingOutputFile::getWriteError() const
{
    return status->errorNumber != 0 ? systemError (status->errorNumber) : juce::String();
}

std::unique_ptr<juce::OutputStream> PendingOutputFile::takeStream() { return std::move (stream); }

bool PendingOutputFile::commit (juce::String& error)
{
    stream.reset();
    const auto name = target.getFullPathName();

    if (status->streamOpen)
    {
        error = "internal error: " + name + " is still being written";
        return false;
    }
    [[maybe_unused]] const PendingUse use;
#ifdef _WIN32
    if (status->errorNumber == 0 && ::_commit (status->descriptor) != 0)
#else
    if (status->errorNumber == 0 && ::fsync (status->descriptor) != 0)
#endif
        status->errorNumber = errno;
    if (closePendingDescriptor (status->descriptor) != 0 && status->errorNumber == 0)
        status->errorNumber = errno;
    status->descriptor = -1;
    if (status->errorNumber != 0)
    {
        error = "writing " + name + " failed: " + systemError (status->errorNumber) + "; nothing was replaced";
        return false;
    }

    // The path was checked before the render began; whatever took its place since must not be
    // replaced either.
    system_paths::Status info {};
    if (system_paths::entryStatus (target, info) == 0 && ! S_ISREG (info.st_mode))
    {
        error = name + " is no longer a regular file; nothing was replaced";
        return false;
    }

#ifdef _WIN32
    const bool renamed = ::MoveFileExW (temporary.getFullPathName().toWideCharPointer(), name.toWideCharPointer(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    const int renameError = renamed ? 0 : EACCES;
    if (renamed)
    {
        committed = true;
        forgetPending();
    }
#else
    sigset_t blocked, previous;
    sigemptyset (&blocked);
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&blocked, s);
    pthread_sigmask (SIG_BLOCK, &blocked, &previous);
    const bool renamed = ::rename (temporary.getFullPathName().toRawUTF8(), name.toRawUTF8()) == 0;
    const int renameError = errno;
    if (renamed)
    {
        committed = true;
        forgetPending();
    }
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
#endif

    if (! renamed)
        error = "cannot replace " + name + ": " + systemError (renameError);
    return renamed;
}

PendingOutputFile::~PendingOutputFile()
{
    stream.reset();
    [[maybe_unused]] const PendingUse use;
    if (status->descriptor >= 0)
        closePendingDescriptor (status->descriptor);
    if (! committed)
    {
        system_paths::removeFile (temporary);
        forgetPending();
    }
}

void installTemporaryFileCleanup()
{
#ifdef _WIN32
    ::SetConsoleCtrlHandler (removePendingOnInterrupt, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset (&action.sa_mask);
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction (s, &action, nullptr);
#endif
}
