#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

/// A private folder under the test framework's temp folder, removed with
/// everything in it when the object goes. A folder that cannot be made fails
/// the test (and leaves `path` empty).
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "rtXXXXXX").string();
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
        else
            ADD_FAILURE() << "no temp folder could be made from " << tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    /// Writes `text` byte for byte to `name` in the folder (folders on the way
    /// made); returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    std::filesystem::path path_;
};
