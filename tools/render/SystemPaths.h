#pragma once

// The system's own file calls on a juce::File's path, named as the system names files: UTF-8 bytes
// on Linux, UTF-16 on Windows. Windows' narrow calls read a name in the ANSI code page, which cannot
// spell most names (a user folder such as C:\users\jürgen among them): every stat, folder and
// removal of the render tool goes through here. Each returns what the call it wraps returns (0, or
// -1 with errno set).

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#ifdef _WIN32
 #include <direct.h>
 #include <io.h>
 #include <wchar.h>
#else
 #include <unistd.h>
#endif

namespace system_paths
{
#ifdef _WIN32
using Status = struct _stat64;
#else
using Status = struct stat;
#endif

// What the path names, links followed.
inline int status (const juce::File& file, Status& info)
{
#ifdef _WIN32
    return ::_wstat64 (file.getFullPathName().toWideCharPointer(), &info);
#else
    return ::stat (file.getFullPathName().toRawUTF8(), &info);
#endif
}

// The entry itself, a link not followed. The render tool meets no links on Windows.
inline int entryStatus (const juce::File& file, Status& info)
{
#ifdef _WIN32
    return status (file, info);
#else
    return ::lstat (file.getFullPathName().toRawUTF8(), &info);
#endif
}

// One folder, not its parents.
inline int makeFolder (const juce::File& folder)
{
#ifdef _WIN32
    return ::_wmkdir (folder.getFullPathName().toWideCharPointer());
#else
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777);
#endif
}

// An empty folder.
inline int removeFolder (const juce::File& folder)
{
#ifdef _WIN32
    return ::_wrmdir (folder.getFullPathName().toWideCharPointer());
#else
    return ::rmdir (folder.getFullPathName().toRawUTF8());
#endif
}

inline int removeFile (const juce::File& file)
{
#ifdef _WIN32
    return ::_wunlink (file.getFullPathName().toWideCharPointer());
#else
    return ::unlink (file.getFullPathName().toRawUTF8());
#endif
}
} // namespace system_paths
