#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#ifdef _WIN32
 #include <filesystem>
 #include <system_error>
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace brelvanix::test
{
// Points HOME and XDG_CONFIG_HOME at a new, empty folder under the system's temporary folder, so
// that the application-data folder (and with it every preset file) lands there and never in the
// real user's home. Returns the folder.
inline std::string useFreshHome()
{
#ifdef _WIN32
    char base[MAX_PATH + 1] {};
    if (GetTempPathA (sizeof (base), base) == 0)
        throw std::runtime_error ("no temporary folder");
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const std::string folder = std::string (base) + "brelvanix-test-" + std::to_string (GetCurrentProcessId())
                                   + "-" + std::to_string (attempt);
        if (CreateDirectoryA (folder.c_str(), nullptr))
        {
            _putenv_s ("HOME", folder.c_str());
            _putenv_s ("XDG_CONFIG_HOME", (folder + "\\.config").c_str());
            return folder;
        }
    }
    throw std::runtime_error ("cannot create a temporary home folder");
#else
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brelvanix-test-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");

    const std::string config = pattern + "/.config";
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    return pattern;
#endif
}

#ifdef _WIN32
// Windows finds the application-data folder through the user's profile, which no variable moves.
// The tests therefore run under Wine in a prefix of their own (scripts/test-windows.sh says so with
// BRELVANIX_TESTS_OWN_WINEPREFIX=1), one process at a time, and empty the instrument's folder there
// before they start; anywhere else they refuse to, so that a user's presets are never touched.
inline void useFreshApplicationData()
{
    const auto ntdll = GetModuleHandleA ("ntdll.dll");
    const bool underWine = ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
    const char* ownPrefix = std::getenv ("BRELVANIX_TESTS_OWN_WINEPREFIX");
    const char* appData = std::getenv ("APPDATA");
    if (! underWine || ownPrefix == nullptr || std::string (ownPrefix) != "1" || appData == nullptr)
        throw std::runtime_error ("these tests run under Wine in their own prefix: see scripts/test-windows.sh");

    std::error_code error;
    std::filesystem::remove_all (std::filesystem::path (appData) / "Ostrevane Works", error);
    if (error)
        throw std::runtime_error ("cannot empty the application-data folder: " + error.message());
}
#endif
} // namespace brelvanix::test
