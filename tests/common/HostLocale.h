#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace brelvanix::test
{
// The locale a test run was asked to run in as a host would, or empty for the plain "C" run:
// BRELVANIX_TEST_HOST_LOCALE names it (for example de_DE.UTF-8, whose decimal point is a comma).
inline std::string askedHostLocale()
{
    const char* name = std::getenv ("BRELVANIX_TEST_HOST_LOCALE");
    return name != nullptr ? std::string (name) : std::string();
}

// Starts the process as Qt and GTK hosts do, with setlocale (LC_ALL, "") taking the user's locale
// from the environment, when a run asks for a host's locale. A locale that is not installed would
// leave the run in "C" and prove nothing: that ends the process with a message instead. False when
// the locale could not be taken.
// The build generates the locale into a folder of its own (BRELVANIX_TEST_LOCALES), which is used
// unless LOCPATH already names one, so that the system's locales need not change.
inline bool takeHostLocaleIfAsked()
{
    const auto name = askedHostLocale();
    if (name.empty())
        return true;

#ifdef _WIN32
    _putenv_s ("LC_ALL", name.c_str());
#else
    setenv ("LC_ALL", name.c_str(), 1);
 #ifdef BRELVANIX_TEST_LOCALES
    const char* given = std::getenv ("LOCPATH");
    const bool generated = std::ifstream (std::string (BRELVANIX_TEST_LOCALES) + "/" + name + "/LC_NUMERIC").good();
    if ((given == nullptr || *given == 0) && generated)
        setenv ("LOCPATH", BRELVANIX_TEST_LOCALES, 1);
 #endif
#endif
    if (std::setlocale (LC_ALL, "") != nullptr)
        return true;

    const char* path = std::getenv ("LOCPATH");
    std::fprintf (stderr,
                  "The locale %s is not available (LOCPATH=%s), so these tests cannot run as a host in that locale "
                  "would run them. scripts/setup-debian.sh installs the package 'locales'; the build then "
                  "generates the locale when it is configured.\n",
                  name.c_str(), path != nullptr ? path : "");
    return false;
}
} // namespace brelvanix::test
