#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/// Runs the batch renderer as a separate process in a private temp folder and
/// keeps what it wrote to each stream and its exit status.
class RtrenderFixture : public testing::Test {
protected:
    struct Result {
        int status = -1; ///< exit status, -1 when it did not exit normally
        std::string out;
        std::string err;
    };

    std::filesystem::path dir;

    void SetUp() override {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "rtrenderXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static std::string quoted(const std::string& s) {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    /// Runs `program args...` with the temp folder as working directory.
    Result runProgram(const std::string& program, const std::vector<std::string>& args) {
        std::string command = "cd " + quoted(dir.string()) + " && " + quoted(program);
        for (const std::string& a : args)
            command += " " + quoted(a);
        const std::filesystem::path outPath = dir / ".stdout", errPath = dir / ".stderr";
        command +=
            " >" + quoted(outPath.string()) + " 2>" + quoted(errPath.string()) + " </dev/null";
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(outPath);
        r.err = readFile(errPath);
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
        return r;
    }

#ifdef RT_RTRENDER_PATH
    Result rtrender(const std::vector<std::string>& args) {
        return runProgram(RT_RTRENDER_PATH, args);
    }
#endif
};
