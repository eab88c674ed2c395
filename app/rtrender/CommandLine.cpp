/*
 * Turns argc and argv into Options or a single error text, and composes the help page. The table
 * kOptions drives getopt_long, the refusals and the help; each row carries a function that checks
 * one value and stores it. parseArguments() walks the command line, stops at the first refusal and
 * then assigns the file names; parseCommandLine() follows with the checks that need several
 * options at once, picked by the action. Throughout, an empty string means that there is no
 * objection, and the first error found is the one reported.
 */
#include "CommandLine.h"

#include "ImageOutput.h"
#include "Tiles.h"
#include "accel/AcceleratorFactory.h"
#include "render/PixelSampler.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <getopt.h>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxSide = Tiles::kMaxSide; // plenty for a batch run
// The help text in kOptions spells this limit out as 1000, whereas applyDepth() builds its refusal
// from the constant; a new value has to be entered in the help by hand.
constexpr int kMaxDepth = 1000; // far past any visible bounce, short of exhausting the stack
constexpr int kMaxThreads = 1024;
// The longest line wrapped() makes, not counting the line break, unless a single word is longer
// than the room it has.
constexpr std::size_t kHelpWidth = 79;

// A whole decimal number in [lo, hi], nothing before or after it.
bool parseInt(const std::string& text, int lo, int hi, int* out) {
    // strtol would skip a leading space and read an empty text as 0 with nothing left over, so
    // both are turned away before it runs.
    if (text.empty() || text[0] == ' ')
        return false;
    char* end = nullptr;
    // strtol sets errno when the number overflows a long but does not clear it on success, so an
    // old error would otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at the x and fails the second test. The range is checked while the value is
    // still a long, before it is narrowed to int, and *out keeps its old value on refusal.
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// "A<sep>B" with two whole numbers in [lo, hi].
bool parsePair(const std::string& text, char sep, int lo, int hi, int* a, int* b) {
    // The text is cut at the first separator, so "3x4x5" leaves "4x5" as the second half, which
    // parseInt() refuses.
    const std::size_t at = text.find(sep);
    if (at == std::string::npos)
        return false;
    // The first number is stored before the second is read: "640x" sets *a to 640 and still fails,
    // so callers must go by the result and not by the outputs.
    return parseInt(text.substr(0, at), lo, hi, a) && parseInt(text.substr(at + 1), lo, hi, b);
}

// "A,B,C,D" with four whole numbers in [lo, hi].
bool parseQuad(const std::string& text, int lo, int hi, int out[4]) {
    std::size_t from = 0;
    for (int k = 0; k < 4; ++k) {
        // The first three numbers end at a comma and the fourth takes the rest of the text.
        // "1,2,3" fails for want of a third comma, and "1,2,3,4,5" fails because "4,5" is no whole
        // number.
        const std::size_t comma = k < 3 ? text.find(',', from) : text.size();
        if (comma == std::string::npos ||
            !parseInt(text.substr(from, comma - from), lo, hi, &out[k]))
            return false;
        // Steps over the comma. After "1,2,3," this is just the text's length, still a valid start
        // for substr, and the empty fourth number is then refused.
        from = comma + 1;
    }
    return true;
}

// The prefix goes before each word and a space between words: "png" and "bmp" with the prefix "."
// give ".png .bmp".
std::string joined(const std::vector<std::string>& words, const char* prefix) {
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : " ") + std::string(prefix) + w;
    return s;
}

// Each option reads its value into the options and returns why it refuses the
// value, or nothing.
using Apply = std::string (*)(Options&, const std::string& value);

// One row of the option table. parseArguments() derives the getopt_long entries from it: a null
// valueName makes the option a plain flag, and a '\0' shortName gives it a numeric code in place
// of a letter.
struct OptionRule {
    char shortName; ///< '\0' for an option with a long name only
    const char* longName;
    const char* valueName; ///< nullptr for an option without a value
    const char* help;      ///< one paragraph; --help wraps it
    Apply apply;
    // Off unless the row says otherwise, so a new option is refused beside --merge until its row
    // allows it.
    bool withMerge = false; ///< whether it has a meaning beside --merge
};

// Serves --output and, through applyMerge(), --merge. The name and the flag are stored before the
// format is known; a refusal leaves them set, but parsing ends there with the error.
std::string applyOutput(Options& o, const std::string& v) {
    if (v.empty())
        return "the output file name is empty";
    o.output = v;
    // The name alone cannot tell a default from a choice. conflicts() needs the difference: a
    // traced or explained pixel without -o means that no image is rendered.
    o.outputGiven = true;
    o.format = ImageOutput::formatFor(v);
    if (o.format.empty())
        return "no image format for '" + v + "': end the name in one of " +
               joined(ImageOutput::writableSuffixes(), ".") + ", or give - for standard output";
    return {};
}

// A single number is tried first: "800" makes an 800 x 800 image. "800x600" fails that test at the
// x without touching the width and is then read as a pair.
std::string applySize(Options& o, const std::string& v) {
    if (parseInt(v, 1, kMaxSide, &o.width))
        o.height = o.width;
    else if (!parsePair(v, 'x', 1, kMaxSide, &o.width, &o.height))
        return "invalid size '" + v + "': give N or WxH with sides from 1 to " +
               std::to_string(kMaxSide);
    return {};
}

std::string applyDepth(Options& o, const std::string& v) {
    if (!parseInt(v, 0, kMaxDepth, &o.depth))
        return "invalid depth '" + v + "': give a whole number from 0 to " +
               std::to_string(kMaxDepth);
    return {};
}

// The value is a count per side, so 4 asks for 16 rays per pixel.
std::string applySamples(Options& o, const std::string& v) {
    if (!parseInt(v, 1, PixelSampler::kMaxPerSide, &o.samples))
        return "invalid sample count '" + v + "': give a whole number N from 1 to " +
               std::to_string(PixelSampler::kMaxPerSide) + " for N x N samples per pixel";
    return {};
}

std::string applyRegion(Options& o, const std::string& v) {
    int at[4];
    // The order of the tests matters: the four numbers are filled in once parseQuad() succeeds,
    // and the corner comparisons run after that. kMaxSide itself is allowed because the far edges
    // are exclusive.
    if (!parseQuad(v, 0, kMaxSide, at) || at[0] >= at[2] || at[1] >= at[3])
        return "invalid region '" + v +
               "': give X0,Y0,X1,Y1 with X0 < X1 and Y0 < Y1, the far edges exclusive";
    o.hasRegion = true;
    // The two leading zeros are the whole image's size, which is not settled yet because -s may
    // still follow. conflicts() fills them in and checks the region against them.
    o.region = ImageRegion{0, 0, at[0], at[1], at[2], at[3]};
    return {};
}

// FILE passes the same tests as the value of -o. parseArguments() recognises --merge by this
// function's address, so no other row may use it as its apply function.
std::string applyMerge(Options& o, const std::string& v) {
    const std::string why = applyOutput(o, v);
    o.action = Options::Action::Merge;
    return why;
}

// "none, aabb-tree, ... or lightbuffer"
std::string acceleratorNames() {
    // The first name gets no separator, the last " or " and those between a comma: three entries
    // a, b and c give "a, b or c". The first case is tested before the last one, so a lone entry
    // comes out bare.
    const auto entries = AcceleratorFactory::entries();
    std::string s;
    for (std::size_t k = 0; k < entries.size(); ++k)
        s += std::string(k == 0 ? "" : k + 1 == entries.size() ? " or " : ", ") + entries[k].name;
    return s;
}

std::string applyAccel(Options& o, const std::string& v) {
    const AcceleratorFactory::Entry* e = AcceleratorFactory::named(v);
    if (!e)
        return "unknown accelerator '" + v + "': choose " + acceleratorNames();
    o.accel = e->type;
    // Records that the user chose, even when the choice equals the default; comparisonConflicts()
    // refuses any -a beside --compare-accels.
    o.accelGiven = true;
    return {};
}

// "shaded, normal, ... or cost"
std::string viewNames() {
    // Joined as in acceleratorNames(), over the views in the order of kRenderViews.
    std::string s;
    for (std::size_t k = 0; k < kRenderViews.size(); ++k)
        s += std::string(k == 0                         ? ""
                         : k + 1 == kRenderViews.size() ? " or "
                                                        : ", ") +
             renderViewName(kRenderViews[k]);
    return s;
}

std::string applyView(Options& o, const std::string& v) {
    const std::optional<RenderView> view = renderViewNamed(v);
    if (!view)
        return "unknown view '" + v + "': choose " + viewNames();
    o.view = *view;
    return {};
}

std::string applyCostScale(Options& o, const std::string& v) {
    char* end = nullptr;
    errno = 0;
    // An empty text or a leading space skips strtod and leaves end null, which the test below
    // refuses. A number too large for a double, such as 1e999, sets errno, and "inf" fails the
    // upper bound of 1e18.
    const double max = v.empty() || v[0] == ' ' ? 0.0 : std::strtod(v.c_str(), &end);
    // The comparison is false for a number that is not one.
    if (errno != 0 || !end || *end != '\0' || !(max > 0.0 && max <= 1e18))
        return "invalid cost scale '" + v + "': give a number above 0";
    o.costScale = max;
    o.costScaleGiven = true;
    return {};
}

std::string applyThreads(Options& o, const std::string& v) {
    int n;
    // The lower bound of 1 also makes the later conversion to unsigned exact.
    if (!parseInt(v, 1, kMaxThreads, &n))
        return "invalid thread count '" + v + "': give a whole number from 1 to " +
               std::to_string(kMaxThreads);
    o.threads = unsigned(n);
    return {};
}

// "I,J", a pixel's column and row.
std::string applyPixel(const std::string& v, int& i, int& j) {
    // Pixels count from 0, hence the largest side minus one. Whether the pixel lies within the
    // image asked for is left to pixelConflict(), since -s may come later on the command line.
    if (!parsePair(v, ',', 0, kMaxSide - 1, &i, &j))
        return "invalid pixel '" + v + "': give I,J (column, row from 0)";
    return {};
}

std::string applyTracePixel(Options& o, const std::string& v) {
    const std::string why = applyPixel(v, o.traceI, o.traceJ);
    // The flag follows the outcome, because a pair such as "5,x" has already stored its column
    // when the row is refused.
    o.tracePixel = why.empty();
    return why;
}

std::string applyExplainPixel(Options& o, const std::string& v) {
    const std::string why = applyPixel(v, o.explainI, o.explainJ);
    // Kept apart from the coordinates of --trace-pixel so that conflicts() can see both options
    // and refuse them together.
    o.explainPixel = why.empty();
    return why;
}

std::string applyExplainFormat(Options& o, const std::string& v) {
    if (v == "text")
        o.explainFormat = Options::ExplainFormat::Text;
    else if (v == "json")
        o.explainFormat = Options::ExplainFormat::Json;
    else if (v == "svg")
        o.explainFormat = Options::ExplainFormat::Svg;
    else
        return "unknown explanation format '" + v + "': choose text, json or svg";
    // Set once the name has been accepted, so conflicts() can refuse the option without
    // --explain-pixel even when it names the default format.
    o.explainFormatGiven = true;
    return {};
}

// Rays an explanation may record at most: each takes about a kilobyte, and
// its text and JSON about as much again.
constexpr int kMaxExplainedRays = 1000000;

std::string applyExplainMaxRays(Options& o, const std::string& v) {
    int n;
    // Parsed into an int first; the range keeps it at 1 or more, so the conversion to std::size_t
    // below cannot wrap.
    if (!parseInt(v, 1, kMaxExplainedRays, &n))
        return "invalid ray count '" + v + "': give a whole number from 1 to " +
               std::to_string(kMaxExplainedRays);
    o.explainMaxRays = std::size_t(n);
    o.explainMaxRaysGiven = true;
    return {};
}

std::string applyWriteScene(Options& o, const std::string& v) {
    if (v.empty())
        return "the scene file name to write is empty";
    o.sceneOutput = v;
    // A later option can replace the action, so parseCommandLine() looks for --write-scene among
    // the options given and does not rely on this value.
    o.action = Options::Action::WriteScene;
    return {};
}

std::string applyCompare(Options& o, const std::string& v) {
    // referenceConflicts() takes an empty reference to mean that --compare was not given, so an
    // empty name must not get past this point.
    if (v.empty())
        return "the reference image's file name is empty";
    o.reference = v;
    o.action = Options::Action::Compare;
    return {};
}

std::string applyWorst(Options& o, const std::string& v) {
    // The limit stands in the test and in the message; change both together.
    if (!parseInt(v, 0, 1000000, &o.worst))
        return "invalid count of worst pixels '" + v + "': give a whole number from 0 to 1000000";
    return {};
}

// Keeps no flag of its own, unlike --explain-format: referenceConflicts() finds a use without
// --compare by the option's name in the list of those given.
std::string applyCompareFormat(Options& o, const std::string& v) {
    if (v == "text")
        o.compareFormat = Options::CompareFormat::Text;
    else if (v == "json")
        o.compareFormat = Options::CompareFormat::Json;
    else
        return "unknown comparison format '" + v + "': choose text or json";
    return {};
}

std::string applyTolerance(Options& o, const std::string& v) {
    // Two 8-bit channels differ by at most 255, so that value accepts every difference and 0
    // accepts none.
    if (!parseInt(v, 0, 255, &o.tolerance))
        return "invalid tolerance '" + v + "': give a whole number of 8-bit steps from 0 to 255";
    return {};
}

std::string applyDiffImage(Options& o, const std::string& v) {
    if (v.empty())
        return "the diff image's file name is empty";
    // Tested ahead of the suffix, so "-" gets the reason that concerns it and not a complaint
    // about its format.
    if (v == ImageOutput::kStandardOutput)
        return "the diff image needs a file name: standard output carries the comparison";
    o.diffImage = v;
    o.diffFormat = ImageOutput::formatFor(v);
    if (o.diffFormat.empty())
        return "no image format for '" + v + "': end the name in one of " +
               joined(ImageOutput::writableSuffixes(), ".");
    return {};
}

// The table holds plain pointers, so this text needs an owner that lives as long as the table. It
// must stay defined above kOptions: objects in one source file are initialised in order, and the
// --accel row takes its c_str(). The default's name is read from a fresh Options, so it follows a
// change there.
const std::string kAccelHelp = acceleratorNames() + " (default " +
                               AcceleratorFactory::of(Options().accel)->name +
                               "); lightbuffer speeds up shadow rays only, see Accelerators below";

// One row an option, in the order --help lists them: the parser and the help
// both read this table, so a new option is a row here and a field in Options.
// clang-format off
const OptionRule kOptions[] = {
    {'o', "output", "FILE",
     "image to write (default render.png); its suffix chooses the format, see Output below; "
     "- writes PNG to standard output",
     applyOutput},
    {'s', "size", "SIZE",
     "image size in pixels: N for N x N, or WxH (default 512; sides at most 16384)",
     applySize},
    {'d', "depth", "D",
     "recursion depth, 0 to 1000 (default 10): 1 traces the camera rays alone, each further "
     "level one more bounce; 0 traces nothing, so the image is black",
     applyDepth},
    {'S', "samples", "N",
     "supersampling: N x N rays per pixel through fixed points spread evenly over it, their "
     "colours averaged, N from 1 to 16 (default 1, one ray through the pixel's centre)",
     applySamples},
    {'a', "accel", "NAME", kAccelHelp.c_str(), applyAccel},
    {'j', "threads", "N", "worker threads (default: every hardware thread)", applyThreads},
    {'\0', "region", "RECT",
     "trace only RECT = X0,Y0,X1,Y1 of the image: columns X0 to X1 - 1 and rows Y0 to Y1 - 1 "
     "(the far edges exclusive), written as a PNG tile that records its place, see Tiles below",
     applyRegion},
    {'\0', "trace-pixel", "I,J",
     "trace the pixel in column I, row J (0,0 is the top left corner; with -S, its first "
     "sample) and print one 'segment SX SY SZ EX EY EZ' line per ray segment, deepest first, on "
     "standard output; without -o only that pixel is traced and no image is written",
     applyTracePixel},
    {'\0', "explain-pixel", "I,J",
     "explain the pixel in column I, row J (0,0 is the top left corner): print the tree of "
     "rays the tracer followed for it, with every hit, shadow ray and colour term and the "
     "pixel's 8-bit value, on standard output; without -o only that pixel is traced and no "
     "image is written; see Explanations below",
     applyExplainPixel},
    {'\0', "explain-format", "FORMAT",
     "text, json or svg (default text) for --explain-pixel: text is indented and labelled, "
     "with 6 significant digits; json has fixed field names and 17 significant digits; svg "
     "draws the tree in the plane of the primary ray and the normal at its hit, with the "
     "surfaces' sections, for a slide",
     applyExplainFormat},
    {'\0', "explain-max-rays", "N",
     "the most rays --explain-pixel records, 1 to 1000000 (default 10000): the first ones "
     "traced; the rays past them are traced as ever, so every colour and the pixel's value stay "
     "exact, and the explanation says where rays were left out and how many",
     applyExplainMaxRays},
    {'\0', "view", "NAME",
     "shaded, normal, depth, surface, material, bounces or cost (default shaded, the rendered "
     "image): what each pixel shows, see Views below",
     applyView},
    {'\0', "cost-scale", "MAX",
     "the cost at the top of the cost view's scale (default: the image's largest), so that "
     "images of two accelerators share one scale",
     applyCostScale},
    {'\0', "stats", nullptr,
     "print the accelerator's build time and memory, the render's wall and processor time, the "
     "thread count, the counts of the rays traced and, apart, of those the depth limit cut off "
     "(never traced), and what each kind of ray cost in the structure on average "
     "(nodes visited, boxes and primitives tested; counted in a second render of the image, so "
     "that the times are those of a render that counts nothing)",
     [](Options& o, const std::string&) { o.stats = true; return std::string(); }},
    {'\0', "check", nullptr,
     "check the scene instead of rendering it, or each of several scenes given in its place: "
     "print one line per finding, FILE:LINE:COLUMN: what is wrong, on standard output, then one "
     "line per file with its count on standard error. Findings are element, attribute and type "
     "names the loader does not know (with the nearest known one), references that resolve to "
     "nothing, mesh and library files that cannot be read, values the loader cannot use or "
     "reads only in part ('1,5' is read as 1), material ids given twice, elements read only "
     "once that stand again, and what renders black or empty: planes and checkerboards whose "
     "lit side faces away from the camera, a refractive index of 0, and cameras that cannot "
     "show the scene. Surfaces and lights are named by their number from 0, as the "
     "explanations count them, materials by their id, and elements the loader skips by their "
     "line. Exit 0 when there is none, 4 when there are, 255 when a file cannot be parsed",
     [](Options& o, const std::string&) { o.action = Options::Action::Check; return std::string(); }},
    {'\0', "compare-accels", nullptr,
     "instead of writing an image, render the scene with every accelerator and print one table "
     "on standard output: build time, memory, mean nodes visited and primitives tested per "
     "query, trace time, whether the image equals the plain loop's, and the structure's size; "
     "see Accelerators below",
     [](Options& o, const std::string&) { o.action = Options::Action::CompareAccels; return std::string(); }},
    {'\0', "compare", "FILE",
     "compare the rendered image with the reference image FILE (PNG or any format Qt reads) and "
     "print how they differ on standard output; the image is rendered at FILE's size unless -s "
     "gives one, and written only when -o is given. In place of the scene, a second image is "
     "compared with FILE as it is; see Comparing below",
     applyCompare},
    {'\0', "worst", "K",
     "with --compare, list the K pixels that differ most (default 10)",
     applyWorst},
    {'\0', "compare-format", "FORMAT",
     "text or json (default text) for --compare's figures and --explain-worst's explanations",
     applyCompareFormat},
    {'\0', "tolerance", "T",
     "with --compare, exit 0 when no channel differs by more than T 8-bit steps (default 0) "
     "and 6 when one does",
     applyTolerance},
    {'\0', "diff-image", "FILE",
     "with --compare, write a picture of where and how much the images differ to FILE (its "
     "suffix chooses the format), as large as they are",
     applyDiffImage},
    {'\0', "explain-worst", nullptr,
     "with --compare, also explain each of the worst pixels as --explain-pixel does, in the "
     "format --compare-format chooses",
     [](Options& o, const std::string&) { o.explainWorst = true; return std::string(); }},
    {'\0', "legend", nullptr,
     "draw what the colours stand for in a strip under the view's image and under the diff "
     "image: a colour bar with its numbers, or swatches with names",
     [](Options& o, const std::string&) { o.legend = true; return std::string(); }},
    {'\0', "strict", nullptr,
     "run the same check before rendering, and render nothing when it finds anything: the "
     "findings go to standard error and the exit status is 4",
     [](Options& o, const std::string&) { o.strict = true; return std::string(); }},
    {'\0', "write-scene", "FILE",
     "render nothing, but write the scene as it was read to the scene file FILE (- for "
     "standard output): the values written with the very text they were read from, mesh "
     "files named from FILE's folder when they lie under it and by their absolute path "
     "otherwise; only -q and --strict go with it",
     applyWriteScene},
    {'\0', "merge", "FILE",
     "render nothing, but assemble the tiles given in place of the scene into the whole image "
     "FILE (its suffix chooses the format); only -q goes with it, see Tiles below",
     applyMerge, true},
    {'q', "quiet", nullptr, "print errors only: no progress bar, timing or file name, and none of the "
     "readers' progress lines, mesh summaries or warnings",
     [](Options& o, const std::string&) { o.quiet = true; return std::string(); }, true},
    {'h', "help", nullptr, "show this help and exit",
     [](Options& o, const std::string&) { o.action = Options::Action::Help; return std::string(); }, true},
    {'\0', "version", nullptr, "show the version and exit",
     [](Options& o, const std::string&) { o.action = Options::Action::Version; return std::string(); }, true},
};
// clang-format on

// getopt_long reports an option by its short letter, or by this plus its
// index in the table when it has none.
constexpr int kLongOnly = 256;

// The code doubles as the row's key, so it must be unique. Letters stay below kLongOnly and
// numbered codes start there: --region, at index 6 and without a letter, gets 262.
int codeOf(std::size_t index) {
    return kOptions[index].shortName ? kOptions[index].shortName : kLongOnly + int(index);
}

// Gives null for the codes '?' and ':' that getopt_long returns for a refusal, which works as long
// as no row uses either as its letter.
const OptionRule* ruleOf(int code) {
    for (std::size_t k = 0; k < std::size(kOptions); ++k)
        if (codeOf(k) == code)
            return &kOptions[k];
    return nullptr;
}

// Ask for the short form of a row that has a letter; for the others it would append a '\0' to the
// dash.
std::string nameOf(const OptionRule& rule, bool asLong) {
    return asLong ? std::string("--") + rule.longName : std::string("-") + rule.shortName;
}

// The option word as typed, without an attached "=value".
std::string typedName(const char* arg) {
    const std::string_view a(arg);
    // Without a '=' find() returns npos and substr() keeps the whole word; "--size=64" becomes
    // "--size".
    return std::string(a.substr(0, a.find('=')));
}

// Why getopt_long refused the argument at argv[optind - 1].
std::string refusal(int code, char** argv) {
    const char* arg = argv[optind - 1];
    const bool isLong = arg[0] == '-' && arg[1] == '-';
    // For an option it knows, getopt_long leaves the row's code in optopt. For a long name that is
    // unknown or ambiguous it leaves 0, which no row has, so rule is null.
    const OptionRule* rule = ruleOf(optopt);
    if (code == ':')
        return "option '" + (isLong ? typedName(arg) : nameOf(*rule, false)) + "' needs a value";
    // The missing value is dealt with above, so a long option that has a row was refused for a
    // value attached to a flag, as in --quiet=1.
    if (rule && isLong)
        return "option '" + typedName(arg) + "' takes no value";
    if (!isLong)
        return "unknown option '-" + std::string(1, char(optopt)) + "'";
    // From here on the word is a long name without a row: either several names begin with it or
    // none does.
    const std::string typed = typedName(arg);
    std::vector<std::string> candidates;
    // getopt_long accepts a shortened name that fits one option. "--comp" fits --compare-accels,
    // --compare and --compare-format, and the message lists them in table order. The two dashes
    // are dropped before comparing because longName has none.
    for (const OptionRule& s : kOptions)
        if (std::string_view(s.longName).starts_with(std::string_view(typed).substr(2)))
            candidates.push_back(std::string("--") + s.longName);
    if (candidates.size() > 1)
        return "ambiguous option '" + typed + "': it could be " + joined(candidates, "");
    return "unknown option '" + typed + "'";
}

CommandLine parseArguments(int argc, char** argv) {
    std::string shortOptions = "-:"; // non-options in place, and ':' for a missing value
    std::vector<option> longOptions;
    for (std::size_t k = 0; k < std::size(kOptions); ++k) {
        const OptionRule& s = kOptions[k];
        // A colon after the letter tells getopt_long that the option takes a value: "s:" for
        // --size, but a bare "q" for --quiet.
        if (s.shortName)
            shortOptions += std::string(1, s.shortName) + (s.valueName ? ":" : "");
        // With a null flag pointer getopt_long returns the last member itself, so -o and --output
        // both arrive as 'o' and find the same row.
        longOptions.push_back(
            {s.longName, s.valueName ? required_argument : no_argument, nullptr, codeOf(k)});
    }
    // getopt_long is given no length; an entry of zeros ends the array.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    CommandLine line;
    Options& o = line.options;
    std::vector<std::string> positional;
    std::vector<const OptionRule*> given;
    // Keeps getopt_long from printing its own messages; refusal() words them, and the caller
    // decides where they go.
    opterr = 0;
    // 0, not 1: glibc starts afresh only then, where 1 would go on inside a
    // group of short options that an earlier, refused command line left half read.
    optind = 0;
    int code;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
           -1) {
        // Because of the leading '-' in shortOptions, a word that is no option comes back as code
        // 1 with the word in optarg. File names may thus stand between options, and their order is
        // kept.
        if (code == 1) {
            positional.push_back(optarg);
            continue;
        }
        const OptionRule* rule = ruleOf(code);
        if (!rule) {
            line.error = refusal(code, argv);
            return line;
        }
        // optarg is null for a flag, and a std::string cannot be built from null, so an empty text
        // stands in; the flags' functions ignore it.
        line.error = rule->apply(o, optarg ? optarg : "");
        // Help and version end the parsing at once: what follows them is not read and no scene
        // file is asked for. A refusal earlier on the line still comes first.
        if (!line.error.empty() || o.action == Options::Action::Help ||
            o.action == Options::Action::Version)
            return line;
        // An option is listed after its value has been accepted, once per use, in the order of the
        // command line.
        given.push_back(rule);
        // The long name is stored even for the short form, so isGiven("quiet") is true for -q as
        // well.
        o.given.push_back(rule->longName);
    }
    // After "--" every argument is a file name, even one that starts with '-'.
    for (int k = optind; k < argc; ++k)
        positional.push_back(argv[k]);

    // --merge is an action of its own whichever option comes last.
    const bool merging = std::any_of(given.begin(), given.end(),
                                     [](const OptionRule* s) { return s->apply == applyMerge; });
    if (merging) {
        o.action = Options::Action::Merge;
        // The first offending option is named, in its long form however it was typed: "-s 64
        // --merge out.png" complains about --size.
        for (const OptionRule* rule : given)
            if (!rule->withMerge) {
                line.error =
                    nameOf(*rule, true) + " does not go with --merge, which renders nothing";
                return line;
            }
        if (positional.empty())
            line.error = "no tiles given to merge";
        // Tiles go into their own list; scene and scenes are left untouched when merging.
        o.tiles = positional;
    } else if (positional.empty()) {
        line.error = "no scene file given";
    } else if (positional.size() > 1 && o.action != Options::Action::Check) {
        // --check alone takes several files. A second name elsewhere is refused here, before
        // anything is opened.
        line.error = "more than one scene file given";
    } else {
        // Both fields are filled: scene with the first name for the actions that read one file,
        // and scenes with the full list for --check.
        o.scene = positional.front();
        o.scenes = positional;
    }
    return line;
}

// Why pixel (i, j), written to standard output by `option`, cannot be had.
std::string pixelConflict(const Options& o, const char* option, int i, int j) {
    // Negative coordinates were refused in applyPixel(), so the upper bounds are enough. In a 64 x
    // 64 image column 63 passes and column 64 does not.
    if (i >= o.width || j >= o.height)
        return "pixel " + std::to_string(i) + "," + std::to_string(j) + " lies outside the " +
               std::to_string(o.width) + "x" + std::to_string(o.height) + " image";
    if (o.output == ImageOutput::kStandardOutput)
        return std::string(option) +
               " and -o - cannot share standard output: write the image to a file";
    return {};
}

// Refusals that need the whole command line.
std::string conflicts(Options& o) {
    // The options are taken by reference to non-const for this block: it completes the region with
    // the image size, which is final once every option has been read. Code that uses the region
    // relies on this having run.
    if (o.hasRegion) {
        o.region.fullWidth = o.width;
        o.region.fullHeight = o.height;
        const ImageRegion& r = o.region;
        // Must follow the two assignments above; before them the region holds a whole image of
        // size 0 x 0.
        if (!r.isValid())
            return "region " + std::to_string(r.x0) + "," + std::to_string(r.y0) + "," +
                   std::to_string(r.x1) + "," + std::to_string(r.y1) + " reaches beyond the " +
                   std::to_string(o.width) + "x" + std::to_string(o.height) + " image";
        if (o.format != "png")
            return "--region writes a PNG tile, whose text fields record its place: end the "
                   "output name in .png, or give - for standard output";
    }
    // The pixel tests read the final width and height, so they give the same answer whether -s
    // stands before or after the pixel.
    if (o.tracePixel)
        if (std::string why = pixelConflict(o, "--trace-pixel", o.traceI, o.traceJ); !why.empty())
            return why;
    if (o.explainPixel)
        if (std::string why = pixelConflict(o, "--explain-pixel", o.explainI, o.explainJ);
            !why.empty())
            return why;
    if (o.explainPixel && o.tracePixel)
        return "--explain-pixel and --trace-pixel cannot share standard output: give one of them";
    // The flags decide here, not the values: "--explain-format text" without a pixel is refused
    // although text is the default.
    if (o.explainFormatGiven && !o.explainPixel)
        return "--explain-format needs --explain-pixel";
    if (o.explainMaxRaysGiven && !o.explainPixel)
        return "--explain-max-rays needs --explain-pixel";
    // A scale has no meaning for the other views, so it is refused for them and not silently
    // dropped.
    if (o.costScaleGiven && o.view != RenderView::Cost)
        return "--cost-scale needs --view cost";
    if (o.explainPixel && o.view != RenderView::Shaded)
        return "--explain-pixel explains the shaded image's value: give it without --view";
    // Without -o the pixel is all that is asked for and nothing is rendered,
    // so what only a render gives is refused rather than dropped.
    if ((o.tracePixel || o.explainPixel) && !o.outputGiven) {
        // At most one of the two can be set here, as both together were refused above.
        const char* pixel = o.tracePixel ? "--trace-pixel" : "--explain-pixel";
        // Names one offender, with --stats ahead of --region and --region ahead of --view. For
        // --explain-pixel the last case cannot arise, because a view beside it has already been
        // refused.
        const char* renderOnly = o.stats                        ? "--stats"
                                 : o.hasRegion                  ? "--region"
                                 : o.view != RenderView::Shaded ? "--view"
                                                                : nullptr;
        if (renderOnly)
            return std::string(renderOnly) + " needs a render, and " + pixel +
                   " without -o traces that pixel alone: give -o FILE to render the image too";
    }
    // These scales fit the pixels traced, which a tile is only part of: the
    // tiles of one image would not agree.
    const bool fitted = o.view == RenderView::Depth || o.view == RenderView::Bounces ||
                        (o.view == RenderView::Cost && !o.costScaleGiven);
    // The cost view is the one that has a way out: with --cost-scale its range no longer depends
    // on the pixels traced, so the message offers that option too. The normal, surface and
    // material views pass with a region.
    if (o.hasRegion && fitted)
        return std::string("--view ") + renderViewName(o.view) +
               " fits its scale to the pixels it traces, and a tile is only part of the image: " +
               (o.view == RenderView::Cost ? "give --cost-scale, or no --region"
                                           : "give it without --region");
    return {};
}

// `text` broken into lines of at most kHelpWidth columns, every line indented
// by `indent` spaces except the first, which starts after `first`.
std::string wrapped(const std::string& first, std::size_t indent, const std::string& text) {
    // Pads `first` up to the indent. If it is longer, the text follows it without a space;
    // helpText() chooses the indent wide enough that this does not happen.
    std::string out = first + std::string(indent > first.size() ? indent - first.size() : 0, ' ');
    std::size_t column = std::max(indent, first.size());
    std::size_t at = 0;
    // True while the current line holds no word of the text, when neither a space nor a line break
    // may go before the next one.
    bool lineStart = true;
    while (at < text.size()) {
        // At the last word find() returns npos, which min() turns into the end of the text; `at`
        // then moves past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two spaces in a row yield an empty word, so runs of spaces shrink to one. A line break
        // in the text is not treated as a separator.
        if (word.empty())
            continue;
        // The 1 is the space before the word. At column 70 a word of 8 letters ends at 79 and
        // stays; one of 9 moves to the next line. A word that starts a line is placed even if it
        // is too long, which keeps the loop moving forward.
        if (!lineStart && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out + "\n";
}

std::string synopsis(const OptionRule& s) {
    // The six blanks take the room of "  -o, ", so the long names line up whether or not an option
    // has a letter.
    std::string text = s.shortName ? std::string("  -") + s.shortName + ", " : "      ";
    text += std::string("--") + s.longName;
    if (s.valueName)
        text += std::string(" ") + s.valueName;
    return text;
}

// What --compare-accels cannot take: it renders with every accelerator, the
// shaded image, and writes no image.
std::string comparisonConflicts(const Options& o) {
    // Pairs each condition with the name to print; the order of the list decides which option is
    // named when several apply. An option missing from it, -s for one, passes this check.
    const struct {
        bool given;
        const char* option;
    } refused[] = {{o.accelGiven, "-a"},
                   {o.outputGiven, "-o"},
                   {o.view != RenderView::Shaded, "--view"},
                   {o.costScaleGiven, "--cost-scale"},
                   {o.tracePixel, "--trace-pixel"},
                   {o.explainPixel, "--explain-pixel"},
                   {o.explainFormatGiven, "--explain-format"},
                   {o.explainMaxRaysGiven, "--explain-max-rays"},
                   {o.stats, "--stats"},
                   {o.hasRegion, "--region"},
                   {o.legend, "--legend"}};
    for (const auto& [given, option] : refused)
        if (given)
            return std::string("--compare-accels renders with every accelerator and writes no "
                               "image: give it without ") +
                   option;
    return {};
}

// What --compare cannot take, its own options without it, and --legend
// without a legend to draw.
std::string referenceConflicts(const Options& o) {
    // An empty reference stands for a command line without --compare, in which case the options
    // that belong to it have nothing to act on.
    if (o.reference.empty()) {
        // These names are looked up as text, so they must match the table's long names exactly;
        // after a renaming in the table the test would quietly stop finding the option.
        for (const char* option :
             {"worst", "compare-format", "tolerance", "diff-image", "explain-worst"})
            if (o.isGiven(option))
                return std::string("--") + option + " needs --compare";
    } else {
        // Goes by the options given and not by the action: the action holds the last one set,
        // while this has to refuse both orders of the pair.
        for (const char* option : {"check", "compare-accels"})
            if (o.isGiven(option))
                return std::string("--compare does not go with --") + option;
        if (o.hasRegion)
            return "--compare compares whole images: give it without --region";
        // This and the next two refusals keep standard output to the comparison alone, so that its
        // text or JSON can be read by a program.
        if (o.explainPixel)
            return "--compare prints its figures on standard output, which --explain-pixel "
                   "would share: give --explain-worst, or --explain-pixel alone";
        if (o.tracePixel)
            return "--compare prints its figures on standard output, which --trace-pixel would "
                   "share: give one of them";
        if (o.output == ImageOutput::kStandardOutput)
            return "--compare prints its figures on standard output, which -o - would share: "
                   "write the image to a file";
        // The explanations describe shaded colours, which the image of another view does not hold.
        if (o.explainWorst && o.view != RenderView::Shaded)
            return "--explain-worst explains the shaded image's values: give it without --view";
    }
    // Applies with or without --compare. A diff image without --compare has been refused above, so
    // a diff image seen here will be drawn.
    if (o.legend && o.view == RenderView::Shaded && o.diffImage.empty())
        return "--legend draws the legend of a view or of the diff image: give --view or "
               "--diff-image with it";
    if (o.legend && o.hasRegion)
        return "--legend draws a strip under the whole image, and a tile is only part of it: "
               "give it without --region";
    return {};
}

// --write-scene reads the scene and writes it: nothing of a render goes with it.
std::string writeSceneConflicts(const Options& o) {
    // A list of what is allowed, not of what is refused: a new option is turned down beside
    // --write-scene until it is added here. The option itself is in the list because it is among
    // those given.
    for (const std::string& option : o.given)
        if (option != "write-scene" && option != "quiet" && option != "strict")
            return "--" + option + " does not go with --write-scene, which renders nothing";
    return {};
}

} // namespace

// Takes the name without its dashes and compares the text, not the pointers; a shortened name
// typed by the user is found as well, since the table's full name was recorded.
bool Options::isGiven(const char* longName) const {
    return std::find(given.begin(), given.end(), std::string_view(longName)) != given.end();
}

// Runs the checks from the general to the particular, each one just when no error has been found
// so far, so a later check can rely on what the earlier ones refused. The caller gets either an
// error text or options that agree with each other as far as the command line can tell.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine line = parseArguments(argc, argv);
    const Options::Action action = line.options.action;
    // Help and version need no further checks, and the options beside --merge were already
    // screened by their rows in parseArguments().
    if (line.error.empty() && action != Options::Action::Help &&
        action != Options::Action::Version && action != Options::Action::Merge)
        line.error = referenceConflicts(line.options);
    // Besides refusing, conflicts() completes the region, so it must run before a render. With
    // --compare it comes after referenceConflicts(), which has by then refused regions and single
    // pixels.
    if (line.error.empty() &&
        (action == Options::Action::Render || action == Options::Action::Compare))
        line.error = conflicts(line.options);
    if (line.error.empty() && line.options.action == Options::Action::CompareAccels)
        line.error = comparisonConflicts(line.options);
    // Asks for the option and not the action: in "--write-scene a.xml --check" the action ends up
    // as Check, and the pair is still refused here.
    if (line.error.empty() && line.options.isGiven("write-scene"))
        line.error = writeSceneConflicts(line.options);
    return line;
}

std::string helpText() {
    // The explanations start two columns past the widest synopsis. That is now "
    // --explain-format FORMAT" with 29 characters, so the column is 31 and 48 columns remain for
    // the text.
    std::size_t column = 0;
    for (const OptionRule& s : kOptions)
        column = std::max(column, synopsis(s).size() + 2);
    std::string text = "Usage: rtrender [options] SCENE.xml\n"
                       "  or:  rtrender --check [-q] SCENE.xml...\n"
                       "  or:  rtrender --compare REF.png [options] SCENE.xml\n"
                       "  or:  rtrender --compare REF.png [options] IMAGE.png\n"
                       "  or:  rtrender [-q] --merge FILE TILE.png...\n"
                       "Ray traces an XML scene file and writes the image, compares it with a\n"
                       "reference image, or assembles tiles.\n"
                       "\n"
                       "Options:\n";
    // The rows appear in table order, which makes the order of kOptions the order of the page.
    for (const OptionRule& s : kOptions)
        text += wrapped(synopsis(s), column, s.help);
    // Written by hand because "--" has no row: getopt_long handles it itself.
    text += wrapped("      --", column, "end of options: the next argument is the scene file");

    // Appends a titled section to the page, so the order of the calls is the order of the
    // sections. wrapped() ends a paragraph with a line break; the extra one before each later
    // paragraph makes the blank line between them.
    const auto section = [&text](const char* title, std::initializer_list<std::string> paras) {
        text += std::string("\n") + title + ":\n";
        bool first = true;
        for (const std::string& p : paras) {
            text += (first ? "" : "\n") + wrapped("  ", 2, p);
            first = false;
        }
    };
    section("Pixels and depth",
            {"Pixel I,J (of --trace-pixel and --explain-pixel) is column I counted from the left "
             "and row J counted from the top: row 0 is the top row of the image.",
             "Depth counts the rays of a path: 1 traces the camera rays alone, each further level "
             "adds one bounce of reflection or refraction, and 0 traces nothing at all, so the "
             "image is black, background included.",
             "With -S N a pixel's colour is the mean of N x N rays through the centres of the N x "
             "N equal cells of the pixel, added in a fixed order before the 8-bit conversion: no "
             "random numbers, so every run gives the same bytes. -S 1 is the one ray through the "
             "pixel's centre. --trace-pixel prints the path of the pixel's first sample, the one "
             "in its top left cell."});
    section("Explanations",
            {"--explain-pixel I,J traces that one pixel (with -o, after the image is rendered and "
             "written as usual) through the same code, with the same accelerator, recording "
             "every ray: its kind "
             "(primary, reflected, refracted), depth, origin, direction and searched interval; "
             "its miss (the background colour) or its hit (t, point, normal, the surface by its "
             "index in the scene file and its type, the triangle of a mesh, the material, whether "
             "the ray was inside); per light the shadow ray, lit or blocked and by which surface; "
             "the ambient, diffuse and specular terms, the weights of the reflected and refracted "
             "rays or total internal reflection, and the colour before clamping. Surfaces and "
             "lights count from 0 in the order the scene file lists them, counting only those "
             "that were created; a ray cut off by the depth limit is not traced and has no entry. "
             "The 8-bit value is the one the image holds for the pixel; with -S N the tree is "
             "the path of the pixel's first sample, and the value still the pixel's, the mean "
             "of all its samples. With lightbuffer a "
             "blocked shadow ray names the first blocker the structure found, which need not be "
             "the nearest; the other accelerators name the nearest."});
    section("Views",
            {"--view shows what the tracer did for each pixel instead of its colour, traced "
             "through the same code. normal: the primary hit's normal n as it reaches the "
             "shader (the surface's own orientation, not turned towards the eye), red, green "
             "and blue the 8-bit values of (n + 1) / 2. depth: the distance from the eye to the "
             "primary hit as grey, the nearest white and the farthest dark grey. surface and "
             "material: each surface (by its index in the scene file) or material (by its id) "
             "in a colour of a fixed palette. bounces: the rays in the pixel's tree (camera, "
             "reflected and refracted rays) on the viridis scale, logarithmic. cost: the nodes "
             "or cells visited plus the primitives tested over all the pixel's rays, shadow "
             "rays included, on the viridis scale from 0 to --cost-scale. A miss is black in "
             "every view but cost. The range each scale stands for is printed on standard "
             "error. With -S N a pixel's hit and tree are those of its first sample, and its "
             "cost that of all its samples.",
             "Every view is the same for any thread count, and every view but cost the same "
             "for every accelerator."});

    // The names of the text fields come from the constants in Tiles, so the help follows them if
    // they change. The first literal is made a std::string because two plain literals and pointers
    // cannot be joined with +.
    section("Tiles",
            {std::string("--region traces part of the image given by -s and writes just that "
                         "part, as a PNG file whose text field '") +
                 Tiles::kRegionKey + "' holds X0,Y0,X1,Y1 and '" + Tiles::kFullSizeKey +
                 "' the whole image's WxH. Its pixels are those of the whole render, byte for "
                 "byte, and neighbouring tiles share their edge coordinates: 0,0,32,64 and "
                 "32,0,64,64 are the halves of a 64 x 64 image.",
             "--merge FILE TILE.png... puts such tiles together into the whole image, the very "
             "bytes of the whole render, and refuses tiles that overlap, leave a gap, come from "
             "images of different sizes or lack the fields."});
    section("Accelerators",
            {"aabb-tree, kd-tree and grid serve every ray. lightbuffer serves shadow rays only: "
             "camera and secondary rays take the plain loop over every surface, as with none, so "
             "on large meshes it can be far slower than aabb-tree.",
             "Every accelerator and thread count gives the same image, byte for byte.",
             "--compare-accels shows what each one costs on a scene: it renders the scene at the "
             "given size and depth once with each (the time of that render, without the build, "
             "is the trace time) and once more counting the work of every query (camera, "
             "secondary and shadow rays alike: the nodes or cells visited and the primitives "
             "tested, as --stats counts them), and checks every image against the plain loop's. "
             "Give -j 1 for times that do not depend on the machine's load."});
    section("Comparing",
            {"--compare REF.png renders the scene with the options given (at REF.png's size "
             "unless -s gives one; a reference that cannot be read, or of another size than -s "
             "asks for, is refused before anything is rendered) and compares the image with "
             "REF.png channel by channel in 8 bits: alpha is ignored and a grey image counts as "
             "three equal channels. It prints the size, the number of pixels where any channel "
             "differs, the largest channel difference, the mean absolute difference over every "
             "pixel and channel, the PSNR, 10 log10(255^2 / MSE) in dB with the mean squared "
             "difference over every pixel and channel (none when the images are equal), and "
             "the --worst pixels, those with the largest channel difference first, then by row, "
             "then by column, each with its column, row, rendered and reference colours.",
             "When the argument after the options holds an image rather than a scene (its "
             "bytes decide), nothing is rendered: that image is compared with REF.png as the "
             "rendered one, and options of the render are refused.",
             "--compare-format json prints one object: {\"size\": [w, h], \"differing\", "
             "\"maxDiff\", \"meanDiff\", \"psnr\" (null when the images are equal), \"worst\": "
             "[{\"pixel\": [column, row], \"rendered\": [r, g, b], \"reference\": [r, g, b], "
             "\"diff\"}]}, each worst pixel with \"explanation\", the --explain-pixel object, "
             "under --explain-worst. comparison.schema.json, installed with the documents, "
             "describes it.",
             "--diff-image shows each pixel where the images differ by its largest channel "
             "difference on the heat scale of the views, from 0 (violet) to the largest "
             "difference (yellow), and the pixels where they are equal in black; the text "
             "output says so. With --legend the diff image, and the image of a --view, get "
             "that legend drawn in a strip below them; without it every image is as large as "
             "the render."});
    // The suffixes come from the same list that applyOutput() prints when it refuses a name.
    section("Output",
            {"The suffix of the output file chooses the image format: " +
                 joined(ImageOutput::writableSuffixes(), ".") +
                 " (in upper or lower case). Any other suffix is a usage error.",
             "An image file is replaced only by the whole new image: it is written beside the "
             "old one and renamed over it when complete, so a write that fails (a full disk, "
             "say) leaves the old file as it was. A symbolic link is followed; a FIFO or a "
             "device is written as it is.",
             "Standard output carries only what is asked for: the --trace-pixel lines, the "
             "--explain-pixel explanation, the --compare figures, or the image with -o -. "
             "Progress, timing, what the "
             "scene and mesh readers say, the name of "
             "the file written and every error go to standard error. -o - is refused when "
             "standard output is a terminal, which would show the image's bytes."});
    text += "\nExit status:\n";
    // std::pair deduces its types from the literals as const char*, whatever their lengths, so the
    // entries share one type and can stand in one list. The statuses are plain text here; a change
    // to what the program returns has to be repeated by hand.
    for (const auto& [status, meaning] : {
             std::pair{"0", "the image was written; with --compare, no channel differs by "
                            "more than --tolerance"},
             std::pair{"1", "the image (or the --write-scene file) cannot be written (the file "
                            "at its path is then as it was) or its memory cannot be had, or "
                            "standard output could not "
                            "take what was printed there; a path that cannot be opened for "
                            "writing, or -o - to a terminal, is found before the scene is read; "
                            "--compare's images cannot be read or differ in size"},
             std::pair{"2", "usage error, found before the scene is read"},
             std::pair{"3", "--merge refused the tiles, or one could not be read"},
             std::pair{"4", "--check found something in a scene, or --strict did and so "
                            "rendered nothing (a render that goes ahead with findings says on "
                            "its last line how many there are, and exits as usual)"},
             std::pair{"5", "--compare-accels found an accelerator whose image differs from the "
                            "plain loop's"},
             std::pair{"6", "--compare found a channel that differs by more than --tolerance"},
             std::pair{"255", "the scene file cannot be read or parsed (with --check: one of "
                              "them); its report goes to standard error"},
         })
        text += wrapped(std::string("  ") + status, 7, meaning);
    // The finished text is returned and not printed, so the caller chooses the stream.
    return text;
}
