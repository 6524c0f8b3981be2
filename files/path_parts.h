// The folder and the last name of a path, as the system's calls take them: no normalising, no
// links followed.
#pragma once

#include <string>

namespace trindle::files {

// The folder that holds `path`: "." for a bare name, "/" for a name in the root.
inline std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last name of `path`.
inline std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace trindle::files
