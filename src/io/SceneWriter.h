#pragma once

#include <string>
#include <vector>

class SceneDocument;

/// Writes a scene document back as a scene file in the format the loader
/// reads: the camera, the scene's own materials with the background, every
/// surface through its kind's row of the surface-kind table, and the lights,
/// all as they stand. What has not changed since the file was read is
/// written with the very text it was read from, so such a scene renders to
/// the same bytes as its file; what has changed is written as closely as the
/// loader's single-precision reading allows. Writing a written scene again
/// gives the same file.
class SceneWriter {
public:
    struct Result {
        std::string text; ///< the file's bytes
        /// What the file cannot say as the scene stands, and names that the
        /// working directory would make find another file: one sentence each.
        std::vector<std::string> warnings;
    };

    /// The file for `document` to be written at `path`, whose folder decides
    /// how mesh files are named.
    static Result write(const SceneDocument& document, const std::string& path);
    /// Writes that file to `path` as a whole (AtomicFile): why it could not,
    /// in the system's words, or empty. The warnings go to `warnings`.
    static std::string save(const SceneDocument& document, const std::string& path,
                            std::vector<std::string>* warnings = nullptr);
};
