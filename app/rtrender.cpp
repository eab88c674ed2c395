// rtrender: the batch renderer. Loads a scene file with the same loader as the
// desktop program, traces it in timed mode through the same Raytracer::render,
// and writes the image as PNG. No display and no Qt Widgets are needed.

#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "render/RenderProgress.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef RT_VERSION
#define RT_VERSION "unknown"
#endif

namespace {

constexpr int kMaxSide = 16384; // 16384^2 RGB32 pixels are 1 GiB: plenty for a batch run
constexpr int kMaxDepth = 1000; // far past any visible bounce, short of exhausting the stack
constexpr int kMaxThreads = 1024;

using Clock = std::chrono::steady_clock;

/// Progress on the error stream as a one-line bar, redrawn when the percentage
/// changes, and wiped when the render ends.
class ConsoleProgress : public RenderProgress {
public:
    explicit ConsoleProgress(bool draw) : draw_(draw) {}

    void begin(int maximum, const char* label) override {
        maximum_ = maximum > 0 ? maximum : 1;
        label_ = label;
        shown_ = -1;
    }
    void setValue(int value) override {
        if (!draw_)
            return;
        const int percent = int(100LL * value / maximum_);
        if (percent == shown_)
            return;
        shown_ = percent;
        constexpr int kWidth = 40;
        char bar[kWidth + 1];
        const int filled = percent * kWidth / 100;
        for (int k = 0; k < kWidth; ++k)
            bar[k] = k < filled ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r%s [%s] %3d%%", label_, bar, percent);
        std::fflush(stderr);
    }
    void end() override {
        if (draw_ && shown_ >= 0) {
            std::fprintf(stderr, "\r%*s\r", 70, "");
            std::fflush(stderr);
        }
    }

private:
    bool draw_;
    int maximum_ = 1;
    int shown_ = -1;
    const char* label_ = "";
};

struct Options {
    std::string scene;
    std::string output = "render.png";
    int width = 512;
    int height = 512;
    int depth = 10;
    AcceleratorType accel = AABB_TREE;
    const char* accelName = "aabb-tree";
    unsigned int threads = 0;
    bool tracePixel = false;
    int traceI = 0;
    int traceJ = 0;
    bool stats = false;
    bool quiet = false;
};

const char* const kUsage =
    "Usage: rtrender [options] SCENE.xml\n"
    "Ray traces an XML scene file and writes the image as PNG.\n"
    "\n"
    "  -o, --output FILE      PNG file to write (default render.png; PNG whatever the name)\n"
    "  -s, --size N | WxH     image size in pixels (default 512, i.e. 512x512; at most 16384)\n"
    "  -d, --depth D          recursion depth, 0 to 1000 (default 10)\n"
    "  -a, --accel NAME       none, aabb-tree, kd-tree, grid or lightbuffer (default aabb-tree)\n"
    "  -j, --threads N        worker threads (default: every hardware thread)\n"
    "      --trace-pixel I,J  also trace pixel column I, row J recording its rays, and print\n"
    "                         one 'segment SX SY SZ EX EY EZ' line per segment\n"
    "      --stats            print accelerator build time and memory, render times, ray counts\n"
    "                         and the mean cost of each kind of ray in the structure\n"
    "  -q, --quiet            no progress bar\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "      --                 end of options: the next argument is the scene file\n"
    "\n"
    "Exit status: 0 done, 1 image not written, 2 usage error, 255 scene file not readable.\n";

[[noreturn]] void usageError(const std::string& reason) {
    std::fprintf(stderr, "rtrender: %s\nTry 'rtrender --help' for more information.\n",
                 reason.c_str());
    std::exit(2);
}

// A whole decimal number in [lo, hi], nothing before or after it.
bool parseInt(const char* text, int lo, int hi, int* out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == ' ' || v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// "A<sep>B" with two whole numbers in [lo, hi].
bool parsePair(const std::string& text, char sep, int lo, int hi, int* a, int* b) {
    const std::size_t at = text.find(sep);
    if (at == std::string::npos)
        return false;
    return parseInt(text.substr(0, at).c_str(), lo, hi, a) &&
           parseInt(text.substr(at + 1).c_str(), lo, hi, b);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (optionsEnded) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") { // what follows is a file name even if it starts with '-'
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (k + 1 >= argc)
                usageError("option '" + arg + "' needs a value");
            return argv[++k];
        };
        auto noValue = [&]() {
            if (inlineValue)
                usageError("option '" + arg + "' takes no value");
        };
        if (arg == "-h" || arg == "--help") {
            noValue();
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            noValue();
            std::printf("rtrender %s\n", RT_VERSION);
            std::exit(0);
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
            if (o.output.empty())
                usageError("the output file name is empty");
        } else if (arg == "-s" || arg == "--size") {
            const std::string v = value();
            int w, h;
            if (parseInt(v.c_str(), 1, kMaxSide, &w)) {
                h = w;
            } else if (!parsePair(v, 'x', 1, kMaxSide, &w, &h)) {
                usageError("invalid size '" + v + "': give N or WxH with sides from 1 to " +
                           std::to_string(kMaxSide));
            }
            o.width = w;
            o.height = h;
        } else if (arg == "-d" || arg == "--depth") {
            const std::string v = value();
            if (!parseInt(v.c_str(), 0, kMaxDepth, &o.depth))
                usageError("invalid depth '" + v + "': give a whole number from 0 to " +
                           std::to_string(kMaxDepth));
        } else if (arg == "-a" || arg == "--accel") {
            const std::string v = value();
            static const struct {
                const char* name;
                AcceleratorType type;
            } kAccels[] = {{"none", NO_ACCELERATION},
                           {"aabb-tree", AABB_TREE},
                           {"kd-tree", KD_TREE},
                           {"grid", UNIFORM_GRID},
                           {"lightbuffer", LIGHT_BUFFER}};
            bool found = false;
            for (const auto& a : kAccels)
                if (v == a.name) {
                    o.accel = a.type;
                    o.accelName = a.name;
                    found = true;
                }
            if (!found)
                usageError("unknown accelerator '" + v +
                           "': choose none, aabb-tree, kd-tree, grid or lightbuffer");
        } else if (arg == "-j" || arg == "--threads") {
            const std::string v = value();
            int n;
            if (!parseInt(v.c_str(), 1, kMaxThreads, &n))
                usageError("invalid thread count '" + v + "': give a whole number from 1 to " +
                           std::to_string(kMaxThreads));
            o.threads = unsigned(n);
        } else if (arg == "--trace-pixel") {
            const std::string v = value();
            if (!parsePair(v, ',', 0, kMaxSide - 1, &o.traceI, &o.traceJ))
                usageError("invalid pixel '" + v + "': give I,J (column, row from 0)");
            o.tracePixel = true;
        } else if (arg == "--stats") {
            noValue();
            o.stats = true;
        } else if (arg == "-q" || arg == "--quiet") {
            noValue();
            o.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option '" + arg + "'");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        usageError("no scene file given");
    if (positional.size() > 1)
        usageError("more than one scene file given");
    o.scene = positional.front();
    if (o.tracePixel && (o.traceI >= o.width || o.traceJ >= o.height))
        usageError("pixel " + std::to_string(o.traceI) + "," + std::to_string(o.traceJ) +
                   " lies outside the " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                   " image");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);

    Raytracer tracer;
    SurfaceList scene;
    std::vector<Shader*> shaders;
    const SceneLoadStatus loaded = loadScene(o.scene.c_str(), tracer, scene, shaders);
    if (!loaded.ok) {
        std::fputs(loaded.report.c_str(), stdout);
        std::fflush(stdout);
        releaseMaterials(shaders);
        return 255;
    }
    std::fflush(stdout); // the loader's mesh summaries come before anything we print

    QImage image(o.width, o.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    tracer.setThreadCount(o.threads);
    tracer.setCountCosts(o.stats);
    ConsoleProgress progress(!o.quiet && isatty(STDERR_FILENO));

    const std::clock_t cpu0 = std::clock();
    const Clock::time_point wall0 = Clock::now();
    tracer.render(&scene, unsigned(o.depth), &image, RENDER_TIMED, o.accel, &progress);
    const Clock::time_point wall1 = Clock::now();
    const std::clock_t cpu1 = std::clock();
    // Processor time, as the desktop program's timing box counts it.
    const long long msec = (long long)(cpu1 - cpu0) * 1000 / CLOCKS_PER_SEC;
    std::fprintf(stderr, "Time for Raytracing: %lld msec\n", msec);

    if (o.stats) {
        const RenderStats& s = tracer.lastStats();
        std::fprintf(stderr, "accelerator: %s, build %.3f ms, memory %zu bytes\n", o.accelName,
                     s.acceleratorBuildMs, s.acceleratorBytes);
        std::fprintf(stderr, "render: wall %.3f ms, processor %.3f ms, %u threads\n",
                     std::chrono::duration<double, std::milli>(wall1 - wall0).count(),
                     double(cpu1 - cpu0) * 1000.0 / CLOCKS_PER_SEC, tracer.threadCount());
        std::fprintf(stderr, "rays: primary %llu, secondary %llu, shadow %llu\n",
                     (unsigned long long)s.primaryRays, (unsigned long long)s.secondaryRays,
                     (unsigned long long)s.shadowRays);
        // Means per query of each kind: what the structure (or the plain loop) did.
        const struct {
            const char* kind;
            const RayCounters& c;
        } costs[] = {
            {"primary", s.primaryCost}, {"secondary", s.secondaryCost}, {"shadow", s.shadowCost}};
        for (const auto& [kind, c] : costs) {
            const double n = c.queries ? double(c.queries) : 1.0;
            std::fprintf(stderr,
                         "cost %s: %llu queries, per query %.2f nodes visited, %.2f boxes tested, "
                         "%.2f primitives tested\n",
                         kind, (unsigned long long)c.queries, double(c.nodesVisited) / n,
                         double(c.boxesTested) / n, double(c.primitivesTested) / n);
        }
    }

    if (o.tracePixel) {
        // The camera window was fitted to the image by render(), so this is the
        // very ray of that pixel; the plain loop answers it exactly as any
        // accelerator would.
        RayArray rays;
        const Ray ray = tracer.camera.generateRay(o.traceI, o.traceJ, o.width, o.height);
        tracer.traceRay(&scene, ray, unsigned(o.depth), &rays);
        for (const GLRay& r : rays)
            std::printf("segment %.17g %.17g %.17g %.17g %.17g %.17g\n", r.start[0], r.start[1],
                        r.start[2], r.end[0], r.end[1], r.end[2]);
        std::fflush(stdout);
    }

    const bool written = image.save(QString::fromLocal8Bit(o.output.c_str()), "PNG");
    releaseMaterials(shaders);
    if (!written) {
        std::fprintf(stderr, "rtrender: could not write the image to '%s'\n", o.output.c_str());
        return 1;
    }
    return 0;
}
