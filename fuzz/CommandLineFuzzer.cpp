#include "rtrender/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Arguments of one input at most: the parser is linear in them, and longer
// command lines only repeat what shorter ones reach.
constexpr std::size_t kMaxArguments = 64;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "CommandLineFuzzer: %s\n", what);
    std::abort();
}

} // namespace

// Each line of an input is one argument after the program's name. An
// accepted command line must hold only values the options allow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"rtrender"};
    std::string word;
    for (size_t k = 0; k < size && words.size() <= kMaxArguments; ++k) {
        if (data[k] != '\n') {
            word += char(data[k]);
            continue;
        }
        words.push_back(word);
        word.clear();
    }
    if (!word.empty() && words.size() <= kMaxArguments)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    const CommandLine line = parseCommandLine(int(words.size()), argv.data());
    // The parser keeps no state from one command line to the next: a plain
    // one read after this one reads as it would alone.
    std::string program = "rtrender", scene = "scene.xml";
    char* plain[] = {program.data(), scene.data(), nullptr};
    const CommandLine after = parseCommandLine(2, plain);
    if (!after.error.empty() || after.options.scene != "scene.xml" || after.options.width != 512 ||
        after.options.action != Options::Action::Render)
        fail("a command line read differently after another one");
    if (!line.error.empty())
        return 0;
    const Options& o = line.options;
    if (o.action == Options::Action::Render || o.action == Options::Action::CompareAccels) {
        if (o.width < 1 || o.height < 1 || o.width > 16384 || o.height > 16384)
            fail("an image size out of range");
        if (o.depth < 0 || o.depth > 1000 || o.samples < 1 || o.explainMaxRays < 1)
            fail("a depth, sample or ray count out of range");
        if (o.hasRegion && !o.region.isValid())
            fail("a region outside the image");
        if (o.tracePixel && (o.traceI >= o.width || o.traceJ >= o.height))
            fail("a traced pixel outside the image");
        if (o.explainPixel && (o.explainI >= o.width || o.explainJ >= o.height))
            fail("an explained pixel outside the image");
    }
    if (o.action == Options::Action::Merge && o.tiles.empty())
        fail("a merge without tiles");
    if (o.format.empty() && o.action != Options::Action::Help &&
        o.action != Options::Action::Version)
        fail("an output without an image format");
    return 0;
}
