#pragma once

#include "render/ImageRegion.h"
#include "render/RenderView.h"
#include "scene/AcceleratorType.h"

#include <cstddef>
#include <string>
#include <vector>

/// What one run of rtrender is asked to do.
struct Options {
    /// Check reads the scene and reports its findings instead of rendering;
    /// Merge assembles tiles instead: `output` is the image to write and
    /// `tiles` the files given in place of the scene; CompareAccels renders
    /// the scene with every accelerator and prints their table; Compare
    /// renders the scene (or reads the image given in its place) and compares
    /// the result with the image `reference`; WriteScene writes the scene as
    /// it was read to `sceneOutput` and renders nothing.
    enum class Action { Render, Check, Merge, CompareAccels, Compare, WriteScene, Help, Version };
    Action action = Action::Render;
    std::string scene;
    /// Every scene file given, in order: several only for Check, which
    /// checks each; `scene` is the first.
    std::vector<std::string> scenes;
    std::string output = "render.png";
    std::string format = "png"; ///< the image writer's format, chosen by the output's suffix
    int width = 512;
    int height = 512;
    int depth = 10;
    int samples = 1; ///< per pixel side: samples x samples rays per pixel
    bool hasRegion = false;
    /// With hasRegion, the part of the width x height image to trace (its
    /// whole size filled in once the command line is read).
    ImageRegion region;
    std::vector<std::string> tiles;
    AcceleratorType accel = AABB_TREE;
    bool accelGiven = false;
    bool outputGiven = false;
    unsigned int threads = 0; ///< 0: every hardware thread
    bool tracePixel = false;
    int traceI = 0; ///< column, from the left
    int traceJ = 0; ///< row, from the top
    bool explainPixel = false;
    int explainI = 0; ///< column, from the left
    int explainJ = 0; ///< row, from the top
    enum class ExplainFormat { Text, Json, Svg };
    ExplainFormat explainFormat = ExplainFormat::Text;
    bool explainFormatGiven = false;
    std::size_t explainMaxRays = 10000; ///< the most rays an explanation records
    bool explainMaxRaysGiven = false;
    RenderView view = RenderView::Shaded;
    double costScale = 0.0; ///< 0: the image's largest cost tops the scale
    bool costScaleGiven = false;
    bool stats = false;
    bool quiet = false;
    bool strict = false; ///< check the scene first and render nothing when it finds anything

    std::string sceneOutput; ///< --write-scene: the scene file to write

    std::string reference; ///< --compare: the image to compare with
    int worst = 10;        ///< --compare: how many of the worst pixels to list
    enum class CompareFormat { Text, Json };
    CompareFormat compareFormat = CompareFormat::Text;
    int tolerance = 0;      ///< --compare: the largest channel difference that passes
    std::string diffImage;  ///< --compare: where to write the picture of the differences
    std::string diffFormat; ///< its writer format, by its suffix
    bool explainWorst = false;
    bool legend = false; ///< a legend strip under the view and the diff image
    /// The long names of the options the command line gave, in its order.
    std::vector<std::string> given;

    bool isGiven(const char* longName) const;
};

/// The options of a command line, or the reason it is refused.
struct CommandLine {
    Options options;
    std::string error; ///< empty when the command line is good
};

/// Reads the arguments in the GNU manner: short options may carry their value
/// attached (-s64) and be grouped (-qs64), long ones take it after '=' or as
/// the next argument and may be shortened while unambiguous, and "--" ends the
/// options. A help or version request ends the reading where it stands.
CommandLine parseCommandLine(int argc, char** argv);

/// The text of --help, generated from the option table.
std::string helpText();
