// rtrender: the batch renderer. Loads a scene file with the same loader as the
// desktop program, traces it in timed mode through the same Raytracer::render,
// and writes the image in the format its file name asks for. No display and no
// Qt Widgets are needed.
//
// Standard output carries only what was asked for (the --trace-pixel lines, the
// --explain-pixel explanation, or the image for "-o -"), so it can be piped; every message goes to
// standard error, and -q leaves only the errors there.

#include "accel/AcceleratorFactory.h"
#include "io/ConsoleSink.h"
#include "io/Message.h"
#include "io/MessageLog.h"
#include "io/SceneCheck.h"
#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/ExplanationText.h"
#include "render/LegendPainter.h"
#include "render/PixelExplanation.h"
#include "render/RayBranching.h"
#include "render/RayTreeDiagram.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "render/ViewLegend.h"
#include "rtrender/AcceleratorComparison.h"
#include "rtrender/CommandLine.h"
#include "rtrender/ConsoleProgress.h"
#include "rtrender/ImageOutput.h"
#include "rtrender/ReferenceComparison.h"
#include "rtrender/SceneWriting.h"
#include "rtrender/StandardOutput.h"
#include "rtrender/Tiles.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef RT_VERSION
#define RT_VERSION "unknown"
#endif

namespace {

constexpr int kExitImageNotWritten = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTilesRefused = 3;
constexpr int kExitFindings = 4;
constexpr int kExitImagesDiffer = 5;
constexpr int kExitSceneUnreadable = 255;

/// A message for the user: on standard error, unless -q asked for errors only.
[[gnu::format(printf, 2, 3)]] void note(const Options& o, const char* format, ...) {
    if (o.quiet)
        return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

/// The loader's and the readers' messages, every one on the error stream, since
/// standard output is kept for what was asked for. Under -q only the failure
/// report passes: progress, summaries and warnings are not errors.
class ErrorStreamSink : public MessageSink {
public:
    explicit ErrorStreamSink(bool quiet) : quiet_(quiet) {}

    void send(const Message& message) override {
        if (!quiet_ || message.kind == Message::Kind::Report)
            console_.send(message);
    }

private:
    bool quiet_;
    ConsoleSink console_{std::cerr, std::cerr};
};

/// Passes every message but the findings (warnings and notes) on: with
/// --strict the findings are printed together once the check is done.
class AllButFindings : public MessageSink {
public:
    explicit AllButFindings(MessageSink& next) : next_(next) {}

    void send(const Message& message) override {
        if (message.kind != Message::Kind::Warning && message.kind != Message::Kind::Note)
            next_.send(message);
    }

private:
    MessageSink& next_;
};

/// Loads the scene through the check, the loader's messages printed as they
/// come; with --strict refusing a scene with findings (printed on standard
/// error). Returns 0 or the exit status; `findings` receives how many there
/// are, for the line a render ends with.
int loadForRender(const Options& o, SceneDocument& document, std::size_t& findings) {
    ErrorStreamSink messages(o.quiet);
    // The meshes are read on the threads of the run (-j), as it renders.
    document.tracer().setThreadCount(o.threads);
    AllButFindings passOn(messages);
    // The plain render prints what the loader says as it always has; --strict
    // keeps the findings for its list.
    MessageSink& sink = o.strict ? static_cast<MessageSink&>(passOn) : messages;
    const SceneCheck::Result checked = SceneCheck::checkFile(o.scene.c_str(), document, &sink);
    findings = checked.findings.size();
    if (!checked.status.ok) {
        sendReport(checked.status, &messages);
        return kExitSceneUnreadable;
    }
    if (!o.strict || checked.findings.empty())
        return 0;
    for (const Message& f : checked.findings)
        std::fprintf(stderr, "%s\n", f.located().c_str());
    std::fprintf(stderr, "rtrender: %zu finding%s in %s; nothing rendered (--strict)\n",
                 checked.findings.size(), checked.findings.size() == 1 ? "" : "s", o.scene.c_str());
    return kExitFindings;
}

/// The last line of a run that went ahead with findings in its scene.
void noteFindings(const Options& o, std::size_t findings) {
    if (findings > 0)
        note(o, "%zu finding%s; rtrender --check %s lists them\n", findings,
             findings == 1 ? "" : "s", o.scene.c_str());
}

/// --check: each file's findings on standard output, one a line, then how
/// many each has on standard error. The loader's own messages are not
/// printed: each warning is a finding. 255 when a file could not be parsed,
/// else 4 when one has findings.
int check(const Options& o) {
    struct Count {
        const std::string* file;
        bool parsed;
        std::size_t findings;
    };
    std::vector<Count> counts;
    for (const std::string& file : o.scenes) {
        MessageLog collected;
        const SceneCheck::Result checked = [&] {
            SceneDocument document;
            return SceneCheck::checkFile(file.c_str(), document, &collected);
        }();
        if (!checked.status.ok) {
            StandardOutput::flush();
            ErrorStreamSink messages(o.quiet);
            sendReport(checked.status, &messages);
        }
        for (const Message& f : checked.findings)
            std::printf("%s\n", f.located().c_str());
        counts.push_back({&file, checked.status.ok, checked.findings.size()});
    }
    StandardOutput::flush();
    int status = 0;
    for (const Count& c : counts) {
        if (!c.parsed) {
            note(o, "%s: could not be read as a scene\n", c.file->c_str());
            status = kExitSceneUnreadable;
            continue;
        }
        if (c.findings == 0)
            note(o, "%s: no findings\n", c.file->c_str());
        else
            note(o, "%s: %zu finding%s\n", c.file->c_str(), c.findings, c.findings == 1 ? "" : "s");
        if (c.findings > 0 && status == 0)
            status = kExitFindings;
    }
    return status;
}

/// A width x height image of the renders, or a null one after saying on the
/// error stream that the memory for it could not be had (`purpose` ending the
/// sentence).
QImage allocateImage(int width, int height, const char* purpose = "") {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        std::fprintf(stderr, "rtrender: not enough memory for the %dx%d image%s (%.0f MiB)\n",
                     width, height, purpose, double(width) * double(height) * 4.0 / 1048576.0);
    return image;
}

/// What the render cost, as --stats reports it.
struct RenderTimes {
    double wallMs = 0.0;
    double processorMs = 0.0; ///< summed over every thread of the process
};

RenderTimes timedRender(const Options& o, Raytracer& tracer, SurfaceList& scene,
                        const ImageRegion& region, QImage& image) {
    ConsoleProgress progress(!o.quiet && isatty(STDERR_FILENO) ? stderr : nullptr);
    const std::clock_t cpu0 = std::clock();
    const auto wall0 = std::chrono::steady_clock::now();
    tracer.renderRegion(&scene, unsigned(o.depth), &image, region, RENDER_TIMED, o.accel,
                        &progress);
    const auto wall1 = std::chrono::steady_clock::now();
    const std::clock_t cpu1 = std::clock();
    return {std::chrono::duration<double, std::milli>(wall1 - wall0).count(),
            double(cpu1 - cpu0) * 1000.0 / CLOCKS_PER_SEC};
}

/// What each kind of ray costs in the structure, from a second render of the
/// same image with the counting queries. The timed render runs without them:
/// counting costs time, and the counting walk of a small scene takes the
/// structure's path where the uncounted one takes the in-order loop, so a
/// counted render would report neither the structure's time nor the loop's.
std::optional<RenderStats> countedCosts(const Options& o, Raytracer& tracer, SurfaceList& scene,
                                        const ImageRegion& region) {
    const RenderStats timed = tracer.lastStats();
    QImage scratch = allocateImage(region.width(), region.height(), " of the counted render");
    if (scratch.isNull())
        return std::nullopt;
    tracer.setCountCosts(true);
    tracer.renderRegion(&scene, unsigned(o.depth), &scratch, region, RENDER_TIMED, o.accel);
    tracer.setCountCosts(false);
    RenderStats s = timed;
    s.primaryCost = tracer.lastStats().primaryCost;
    s.secondaryCost = tracer.lastStats().secondaryCost;
    s.shadowCost = tracer.lastStats().shadowCost;
    return s;
}

/// The --stats lines, one subject each, on standard error: the times, build and
/// memory of the timed render, the costs of the counted one.
void printStats(const Options& o, const Raytracer& tracer, const RenderTimes& t,
                const RenderStats& s) {
    std::fprintf(stderr, "accelerator: %s, build %.3f ms, memory %zu bytes\n",
                 AcceleratorFactory::of(o.accel)->name, s.acceleratorBuildMs, s.acceleratorBytes);
    std::fprintf(stderr, "render: wall %.3f ms, processor %.3f ms, %u threads\n", t.wallMs,
                 t.processorMs, tracer.threadCount());
    std::fprintf(stderr, "rays: primary %llu, secondary %llu, shadow %llu\n",
                 (unsigned long long)s.primaryRays, (unsigned long long)s.secondaryRays,
                 (unsigned long long)s.shadowRays);
    // A ray spawned at the last level asks the scene nothing: counted with the
    // traced ones it would outnumber its kind's queries.
    std::fprintf(stderr,
                 "cut off by the depth limit (-d %d): %llu ray%s, never traced, so in no count "
                 "above\n",
                 o.depth, (unsigned long long)s.cutOffRays, s.cutOffRays == 1 ? "" : "s");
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

/// Whether `path` can take the image; says why not on the error stream.
bool writable(const std::string& path) {
    if (path == ImageOutput::kStandardOutput) {
        // As compressors do: an image's bytes on a terminal help nobody and
        // can leave it in a state that needs a reset.
        if (!isatty(STDOUT_FILENO))
            return true;
        std::fprintf(stderr, "rtrender: standard output is a terminal, which cannot show the "
                             "image: redirect it to a file or a pipe, or give -o FILE\n");
        return false;
    }
    const std::string why = ImageOutput::whyUnwritable(path);
    if (!why.empty())
        std::fprintf(stderr, "rtrender: could not write the image to '%s': %s\n", path.c_str(),
                     why.c_str());
    return why.empty();
}

/// Writes the finished image; says what was written, `detail` ending the
/// parenthesis, or why it was not.
bool writeImage(const Options& o, const QImage& image, const std::string& detail = {}) {
    const std::string failure = ImageOutput::write(image, o.output, o.format, o.threads);
    if (!failure.empty() && o.output == ImageOutput::kStandardOutput) {
        std::fprintf(stderr, "rtrender: could not write to standard output: %s\n", failure.c_str());
        return false;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "rtrender: could not write the image to '%s': %s\n", o.output.c_str(),
                     failure.c_str());
        return false;
    }
    if (o.output == ImageOutput::kStandardOutput)
        note(o, "Wrote the image to standard output (PNG, %dx%d%s)\n", image.width(),
             image.height(), detail.c_str());
    else
        note(o, "Wrote %s (%s, %dx%d%s)\n", o.output.c_str(),
             QByteArray::fromStdString(o.format).toUpper().constData(), image.width(),
             image.height(), detail.c_str());
    return true;
}

/// The segments of the --trace-pixel pixel's first sample, deepest first, on
/// standard output.
void printTracedPixel(const Options& o, const Raytracer& tracer, const SurfaceList& scene) {
    // The camera window was fitted to the whole image by render(), so this is
    // the very ray of that pixel; the plain loop answers it exactly as any
    // accelerator would.
    RayArray rays;
    const Ray ray = tracer.primaryRays(o.width, o.height).ray(o.traceI, o.traceJ);
    tracer.traceRay(&scene, ray, unsigned(o.depth), &rays);
    for (const GLRay& r : rays)
        std::printf("segment %.17g %.17g %.17g %.17g %.17g %.17g\n", r.start[0], r.start[1],
                    r.start[2], r.end[0], r.end[1], r.end[2]);
    StandardOutput::flush();
    if (rays.omitted != 0)
        note(o,
             "rtrender: warning: --trace-pixel printed %zu of the pixel's %zu segments (at most "
             "%zu are recorded per pixel)\n",
             rays.size(), rays.size() + rays.omitted, Raytracer::kMaxRaySegments);
}

/// The explanation of the --explain-pixel pixel, alone on standard output.
/// The camera window must be the one fitted to the image (render() fits it).
void printExplainedPixel(const Options& o, const Raytracer& tracer, SurfaceList& scene,
                         const std::vector<Shader*>& shaders) {
    // After render() the camera window is the one it fitted to the image, so
    // this is the pixel's own ray, traced with the render's structure.
    const PixelExplanation e =
        PixelExplanation::record(tracer, scene, shaders, o.accel, o.explainI, o.explainJ, o.width,
                                 o.height, unsigned(o.depth), o.explainMaxRays);
    std::string text;
    switch (o.explainFormat) {
    case Options::ExplainFormat::Text:
        text = explanationText(e);
        break;
    case Options::ExplainFormat::Json:
        text = explanationJson(e);
        break;
    case Options::ExplainFormat::Svg:
        text = RayTreeDiagram(e, scene, tracer.camera).svg();
        break;
    }
    std::fputs(text.c_str(), stdout);
    StandardOutput::flush();
}

/// Before a trace: the warning of a scene whose rays may double at every
/// level, when the depth makes that long.
void warnOfBranching(const Options& o, const std::vector<Shader*>& shaders) {
    if (const std::string w = RayBranching::warning(shaders, unsigned(o.depth)); !w.empty())
        note(o, "rtrender: warning: %s\n", w.c_str());
}

/// --trace-pixel or --explain-pixel without -o: that pixel alone, traced as a
/// render of the whole image would trace it, and no image.
int tracePixelAlone(const Options& o, SceneDocument& document) {
    Raytracer& tracer = document.tracer();
    SurfaceList& scene = document.scene();
    warnOfBranching(o, document.materials());
    tracer.setSamplesPerSide(o.samples);
    tracer.camera.fitWindow(o.width, o.height);
    if (o.tracePixel)
        printTracedPixel(o, tracer, scene);
    if (o.explainPixel)
        printExplainedPixel(o, tracer, scene, document.materials());
    return 0;
}

/// Renders the loaded scene and writes the image; with `comparison`, compares
/// the image with its reference and writes the image only when -o asks for it.
/// --trace-pixel and --explain-pixel without -o render nothing (the
/// comparison refuses them).
int renderLoaded(const Options& o, SceneDocument& document, bool writing, bool pixelAlone,
                 const ReferenceComparison* comparison) {
    if (pixelAlone)
        return tracePixelAlone(o, document);
    Raytracer& tracer = document.tracer();
    SurfaceList& scene = document.scene();
    const std::vector<Shader*>& shaders = document.materials();

    const ImageRegion region = o.hasRegion ? o.region : ImageRegion::whole(o.width, o.height);
    QImage image = allocateImage(region.width(), region.height());
    if (image.isNull())
        return kExitImageNotWritten;
    image.fill(Qt::white);
    tracer.setThreadCount(o.threads);
    tracer.setSamplesPerSide(o.samples);
    tracer.setView({o.view, o.costScale, &shaders});
    warnOfBranching(o, shaders);
    const RenderTimes times = timedRender(o, tracer, scene, region, image);
    note(o, "Time for Raytracing: %lld msec\n", (long long)times.wallMs);
    if (const std::string scale = FalseColour::describe(tracer.lastViewSummary()); !scale.empty())
        note(o, "%s\n", scale.c_str());
    if (o.stats) {
        const std::optional<RenderStats> costs = countedCosts(o, tracer, scene, region);
        if (!costs)
            return kExitImageNotWritten;
        printStats(o, tracer, times, *costs);
    }
    if (o.tracePixel)
        printTracedPixel(o, tracer, scene);
    if (o.explainPixel)
        printExplainedPixel(o, tracer, scene, shaders);
    int status = 0;
    if (comparison)
        status = comparison->finish(image, [&](int column, int row) {
            return PixelExplanation::record(tracer, scene, shaders, o.accel, column, row, o.width,
                                            o.height, unsigned(o.depth));
        });
    if (!writing)
        return status;
    // The shaded image has no legend: with --compare, --legend is the diff image's.
    if (const Legend legend = ViewLegend::of(tracer.lastViewSummary(), scene);
        o.legend && !legend.isEmpty())
        image = LegendPainter().withStrip(image, legend);

    std::string detail;
    if (o.hasRegion) {
        Tiles::label(image, region);
        detail = ", region " + image.text(Tiles::kRegionKey).toStdString() + " of " +
                 image.text(Tiles::kFullSizeKey).toStdString();
    }
    return writeImage(o, image, detail) ? status : kExitImageNotWritten;
}

/// Loads the scene and renders it (see renderLoaded); a scene with findings
/// says so on the last line.
int render(const Options& o, const ReferenceComparison* comparison = nullptr) {
    const bool pixelAlone = !comparison && (o.tracePixel || o.explainPixel) && !o.outputGiven;
    // A path that cannot take the image is found now, not after the render.
    const bool writing = !pixelAlone && (!comparison || o.outputGiven);
    if (writing && !writable(o.output))
        return kExitImageNotWritten;

    // The process ends with this render: freeing the scene piece by piece (a
    // million triangles, one at a time) would only hold up the exit, so the
    // document is left to the system. Under the leak checker it is freed, so
    // that what the checker reports is only what is really lost.
    struct LeftToTheSystem {
        std::unique_ptr<SceneDocument> document = std::make_unique<SceneDocument>();
        ~LeftToTheSystem() {
#if !defined(__SANITIZE_ADDRESS__)
            static_cast<void>(document.release());
#endif
        }
    } kept;
    SceneDocument& document = *kept.document;
    std::size_t findings = 0;
    if (const int status = loadForRender(o, document, findings))
        return status;
    const int status = renderLoaded(o, document, writing, pixelAlone, comparison);
    noteFindings(o, findings);
    return status;
}

/// --compare: the reference read and checked first, then the scene rendered
/// and compared, or the image given in its place compared as it is.
int compare(const Options& o) {
    ReferenceComparison comparison(o);
    if (const int status = comparison.prepare())
        return status;
    if (comparison.betweenImages())
        return comparison.compareImages();
    return render(comparison.renderOptions(), &comparison);
}

int merge(const Options& o) {
    if (!writable(o.output))
        return kExitImageNotWritten;
    const Tiles::Merged merged = Tiles::merge(o.tiles);
    if (!merged.error.empty()) {
        std::fprintf(stderr, "rtrender: %s\n", merged.error.c_str());
        return merged.outOfMemory ? kExitImageNotWritten : kExitTilesRefused;
    }
    const std::string detail =
        ", from " + std::to_string(o.tiles.size()) + (o.tiles.size() == 1 ? " tile" : " tiles");
    return writeImage(o, merged.image, detail) ? 0 : kExitImageNotWritten;
}

/// --write-scene: the scene read as for a render and written back; nothing
/// is rendered.
int writeScene(const Options& o) {
    if (!SceneWriting::writable(o))
        return kExitImageNotWritten;
    SceneDocument document;
    std::size_t findings = 0;
    if (const int status = loadForRender(o, document, findings))
        return status;
    if (!SceneWriting::write(o, document))
        return kExitImageNotWritten;
    noteFindings(o, findings);
    return 0;
}

/// The --compare-accels table of the loaded scene, alone on standard output.
int compareLoaded(const Options& o, SceneDocument& document) {
    Raytracer& tracer = document.tracer();
    SurfaceList& scene = document.scene();
    tracer.setThreadCount(o.threads);
    warnOfBranching(o, document.materials());
    note(o,
         "%s: %dx%d, depth %d, %u thread%s; per query: over every camera, secondary and "
         "shadow ray\n",
         o.scene.c_str(), o.width, o.height, o.depth, tracer.threadCount(),
         tracer.threadCount() == 1 ? "" : "s");
    ConsoleProgress progress(!o.quiet && isatty(STDERR_FILENO) ? stderr : nullptr);
    const std::vector<AcceleratorComparison::Row> rows = AcceleratorComparison::measure(
        tracer, scene, o.width, o.height, unsigned(o.depth), progress);
    std::fputs(AcceleratorComparison::table(rows).c_str(), stdout);
    StandardOutput::flush();
    for (const AcceleratorComparison::Row& r : rows)
        if (!r.sameImage) {
            std::fprintf(stderr, "rtrender: %s gives another image than the plain loop\n", r.name);
            return kExitImagesDiffer;
        }
    return 0;
}

/// --compare-accels: the table, and on the last line whether the scene has findings.
int compareAccelerators(const Options& o) {
    SceneDocument document;
    std::size_t findings = 0;
    if (const int status = loadForRender(o, document, findings))
        return status;
    const int status = compareLoaded(o, document);
    noteFindings(o, findings);
    return status;
}

/// A legend's text needs fonts, which Qt gives only to a GUI application; the
/// offscreen platform needs no display, and rtrender shows no window.
void startFonts(std::optional<QGuiApplication>& application) {
    static int argc = 1;
    static char name[] = "rtrender";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Setting up the platform warns of what only a session with windows needs
    // (no XDG_RUNTIME_DIR in a batch job); a failure is still reported.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        });
    application.emplace(argc, argv);
    qInstallMessageHandler(previous);
}

} // namespace

static int run(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "rtrender: %s\nTry 'rtrender --help' for more information.\n",
                     line.error.c_str());
        return kExitUsage;
    }
    std::optional<QGuiApplication> fonts;
    if (line.options.legend)
        startFonts(fonts);
    switch (line.options.action) {
    case Options::Action::Help:
        std::fputs(helpText().c_str(), stdout);
        return 0;
    case Options::Action::Version:
        std::printf("rtrender %s\n", RT_VERSION);
        return 0;
    case Options::Action::Merge:
        return merge(line.options);
    case Options::Action::Check:
        return check(line.options);
    case Options::Action::CompareAccels:
        return compareAccelerators(line.options);
    case Options::Action::Compare:
        return compare(line.options);
    case Options::Action::WriteScene:
        return writeScene(line.options);
    case Options::Action::Render:
        break;
    }
    return render(line.options);
}

int main(int argc, char** argv) {
    int status = kExitImageNotWritten;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        // The allocations that grow with the input are checked where they are
        // made; this is what is left, say a scene too large for the memory.
        std::fprintf(stderr, "rtrender: not enough memory\n");
    }
    const std::string lost = StandardOutput::failure();
    if (!lost.empty())
        std::fprintf(stderr, "rtrender: could not write to standard output: %s\n", lost.c_str());
    return StandardOutput::exitStatus(status, lost);
}
