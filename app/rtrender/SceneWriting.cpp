/*
 * Turns a scene document into XML text and delivers it to standard output or, through AtomicFile,
 * to the file named by sceneOutput. writable() tests the target beforehand, and write() builds the
 * whole text before it touches the destination. Both print their own messages and return only
 * success or failure.
 */
#include "SceneWriting.h"

#include "CommandLine.h"
#include "ImageOutput.h"
#include "StandardOutput.h"
#include "io/AtomicFile.h"
#include "io/SceneWriter.h"

#include <cstdio>
#include <unistd.h>

namespace {

bool toStandardOutput(const Options& o) {
    return o.sceneOutput == ImageOutput::kStandardOutput;
}

} // namespace

bool SceneWriting::writable(const Options& o) {
    if (toStandardOutput(o))
        return true;
    const std::string why = AtomicFile::whyUnwritable(o.sceneOutput);
    if (!why.empty())
        std::fprintf(stderr, "rtrender: could not write the scene to '%s': %s\n",
                     o.sceneOutput.c_str(), why.c_str());
    return why.empty();
}

bool SceneWriting::write(const Options& o, const SceneDocument& document) {
    // Written to standard output, mesh files are named as from the working
    // directory, where such a file is most likely to land.
    const SceneWriter::Result r =
        SceneWriter::write(document, toStandardOutput(o) ? "scene.xml" : o.sceneOutput);
    if (!o.quiet)
        for (const std::string& w : r.warnings)
            std::fprintf(stderr, "rtrender: warning: %s\n", w.c_str());
    if (toStandardOutput(o)) {
        std::fputs(r.text.c_str(), stdout);
        // A failed write does not change the true returned here; flush() keeps its cause for
        // StandardOutput::failure() to report.
        StandardOutput::flush();
        return true;
    }
    const std::string why = AtomicFile::save(o.sceneOutput, r.text);
    // Unlike the warnings and the closing message, a failure is printed even under quiet.
    if (!why.empty()) {
        std::fprintf(stderr, "rtrender: could not write the scene to '%s': %s\n",
                     o.sceneOutput.c_str(), why.c_str());
        return false;
    }
    if (!o.quiet)
        std::fprintf(stderr, "Wrote %s (scene)\n", o.sceneOutput.c_str());
    return true;
}
