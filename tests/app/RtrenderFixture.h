#pragma once

#include "support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

/// A lit red sphere before an orange background: pixels of several colours, so
/// a format that loses or moves pixels shows it.
inline const std::string kColourScene =
    "<scene>\n"
    "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
    "<materials><material id='0' type='phong' ambient='0.1 0 0' specular='0 0 0' "
    "refractive='0 0 0' refractiveIndex='1' diffuse='0.8 0.1 0.1' shininess='1'/>\n"
    "<background color='1 0.5 0'/></materials>\n"
    "<geometry><surface type='sphere'><sphere center='0 0 -4' radius='1.5' materialId='0'/>"
    "</surface></geometry>\n"
    "<lights><light type='pointLight' position='3 3 0' color='1 1 1'/></lights>\n"
    "</scene>\n";

/// Runs the batch renderer as a separate process in a private temp folder and
/// keeps what it wrote to each stream and its exit status.
class RtrenderFixture : public testing::Test {
protected:
    struct Result {
        int status = -1; ///< exit status, -1 when it did not exit normally
        std::string out;
        std::string err;
    };

    TempFolder temp;
    const std::filesystem::path dir = temp.path();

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
        return temp.write(name, text);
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

    /// Runs `program args...` as runProgram does, but with its error stream
    /// (or, with `outputOnTerminal`, its standard output) on a terminal, as a
    /// user at a console sees it. The terminal is raw, so `err` (`out`) holds
    /// the bytes as the program wrote them.
    Result runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         bool outputOnTerminal = false) {
        Result r;
        termios raw{};
        cfmakeraw(&raw);
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
            ADD_FAILURE() << "no terminal: " << std::strerror(errno);
            return r;
        }
        // Everything the child needs is made before the fork, which leaves it
        // only calls that are safe there.
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string outPath = (dir / ".stdout").string(), workDir = dir.string();
        const int onFile = outputOnTerminal ? 2 : 1;
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || chdir(workDir.c_str()) != 0 || dup2(in, 0) < 0 ||
                dup2(out, onFile) < 0 || dup2(slave, 3 - onFile) < 0)
                _exit(127);
            close(master);
            close(slave);
            close(in);
            close(out);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(slave);
        char buffer[4096];
        std::string& onTerminal = outputOnTerminal ? r.out : r.err;
        for (;;) { // read until the child's end of the terminal is closed
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                onTerminal.append(buffer, std::size_t(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        close(master);
        int rawStatus = 0;
        if (pid > 0 && waitpid(pid, &rawStatus, 0) == pid && WIFEXITED(rawStatus))
            r.status = WEXITSTATUS(rawStatus);
        (outputOnTerminal ? r.err : r.out) = readFile(outPath);
        std::filesystem::remove(outPath);
        return r;
    }

#ifdef RT_RTRENDER_PATH
    Result rtrender(const std::vector<std::string>& args) {
        return runProgram(RT_RTRENDER_PATH, args);
    }
    Result rtrenderOnTerminal(const std::vector<std::string>& args, bool outputOnTerminal = false) {
        return runOnTerminal(RT_RTRENDER_PATH, args, outputOnTerminal);
    }
#endif
};
