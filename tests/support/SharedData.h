#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

/// A file of the shared test data (public meshes and the like, kept outside the
/// project), or an empty path when it is not there; tests that use one skip
/// without it. RT_SHARED_DATA_DIR in the environment overrides the folder the
/// build names, for checkouts that live elsewhere.
inline std::filesystem::path sharedDataFile(const std::string& relative) {
    std::filesystem::path dir;
    if (const char* env = std::getenv("RT_SHARED_DATA_DIR"))
        dir = env;
#ifdef RT_SHARED_DATA_DIR
    else
        dir = RT_SHARED_DATA_DIR;
#endif
    if (dir.empty())
        return {};
    const std::filesystem::path file = dir / relative;
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path();
}
