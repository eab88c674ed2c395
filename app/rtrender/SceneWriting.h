#pragma once

struct Options;
class SceneDocument;

/// rtrender --write-scene: the scene, as it was read, written back to the
/// file --write-scene names (or to standard output for "-"), every message on
/// the error stream.
class SceneWriting {
public:
    /// Whether the file can be written, found out before the scene is read;
    /// says why not.
    static bool writable(const Options& options);
    /// Writes the document's scene and tells what became of it: the writer's
    /// warnings (unless -q), the file written, or why it was not.
    static bool write(const Options& options, const SceneDocument& document);
};
