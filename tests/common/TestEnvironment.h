#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace brelvanix::test
{
// Points HOME and XDG_CONFIG_HOME at a new, empty folder under the system's temporary folder, so
// that the application-data folder (and with it every preset file) lands there and never in the
// real user's home. Returns the folder.
inline std::string useFreshHome()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brelvanix-test-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");

    const std::string config = pattern + "/.config";
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    return pattern;
}
} // namespace brelvanix::test
