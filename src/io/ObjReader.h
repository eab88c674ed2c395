#pragma once

#include "scene/TriangleSoup.h"

#include <cstdint>
#include <istream>
#include <list>
#include <string>
#include <vector>

class LineReader;
class Shader;
struct Message;

/// Reads OBJ text into a mesh, for TriangleSoup's file constructors: a sizing
/// pass that counts what the reading pass will keep, so the arrays are
/// allocated once, then the reading pass, then the summary. Lines are matched
/// by their keyword at the first character; numbers are read as the C scanf
/// conversions read them.
class ObjReader {
public:
    ObjReader(TriangleSoup& mesh, const char* fileName, std::vector<Shader*>* shaders,
              const MeshReadOptions& options);

    /// Both passes over `in`, from where it stands, and the summary.
    void read(std::istream& in);
    /// Lines are parsed in blocks of about this many bytes.
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    /// The same over the whole file held in `text` (which the reading
    /// changes: its line ends become NULs), its lines parsed in blocks on up
    /// to `threads` threads: the same mesh, triangle for triangle in the same
    /// order, and the same messages in the same order as read() gives, for
    /// any number of threads and any size of block.
    void readText(std::vector<char>& text, unsigned threads, std::size_t blockBytes = kBlockBytes);

    /// What the sizing pass learns: exact element counts (by the same tests as
    /// the reading pass), the number of face lines (a lower bound on the
    /// triangles), and which elements hold a NaN or an infinity (0-based,
    /// ascending; faces may name elements further down the file, so the reading
    /// pass cannot tell by itself).
    struct Sizes {
        int vertices = 0;
        int normals = 0;
        long triangles = 0;
        std::vector<int> nonFiniteVertices;
        std::vector<int> nonFiniteNormals;
    };

    /// One corner of a face as written: its vertex index and, for the forms
    /// that have one, its normal index (file numbering until resolved).
    struct Corner {
        int vertex = 0;
        int normal = -1;
        bool hasNormal = false;   ///< v//n, v/t/n, v//t//n with the normal slot filled
        bool twoNumbers = false;  ///< v//n or v/t: counted as "normals created"
        std::uint32_t column = 1; ///< where it begins in its line, in bytes from 1
    };
    /// Reads the corner at `p` (white space before it skipped): a vertex index,
    /// then "/t", "/t/n", "//n" or "//t//n" with each slot's index right after
    /// its slashes or left out ("1//" is vertex 1 alone). False when no vertex
    /// index stands there. On success `p` moves past the corner, and `last`
    /// tells that text follows it directly, which ends the face.
    static bool readCorner(const char*& p, const char* e, Corner& corner, bool& last);

private:
    struct Block;
    /// readText's steps: the lines of each block parsed; the counts and the
    /// elements that are not finite gathered; each block's faces resolved
    /// and their triangles made; then block after block in file order, the
    /// elements and triangles taken and the messages sent, the other lines
    /// (libraries, materials) read as read() reads them.
    void parseBlock(Block& block) const;
    void resolveBlock(Block& block, int vertexStart, int normalStart) const;
    void takeBlock(const Block& block, long firstLine, int vertexStart, int normalStart,
                   std::size_t triangleStart);
    /// Triangles of the lines read so far: readText places them all at once.
    int trianglesSoFar() const {
        return static_cast<int>(textMode_ ? taken_ : mesh_.triangles.size());
    }

    void sizePass(std::istream& in);
    void readingPass(std::istream& in);
    void readLine(const char* b, const char* e);
    void readLibraries(const char* p, const char* e);
    void readUsemtl(const char* p, const char* e);
    void readVertex(const char* p, const char* e);
    void readNormal(const char* p, const char* e);
    void readFace(const char* p, const char* e);
    /// The corners' vertex indices to 0-based, with `readSoFar` vertices read
    /// before the face; false with `problem` set (and `column`, that of the
    /// corner at fault) when one is out of range or names a vertex that is
    /// not finite.
    bool resolveVertices(std::vector<Corner>& corners, int readSoFar, std::string& problem,
                         std::uint32_t& column) const;
    /// The same for the normal indices; a corner whose normal is bad loses it
    /// (`problem`: the message for the face, empty when none).
    void resolveNormals(std::vector<Corner>& corners, int readSoFar, std::string& problem,
                        std::uint32_t& column) const;
    /// The last pending material run joins the mesh.
    void closeRun();
    /// Drops every face when the second pass saw other counts than the first.
    void dropFacesIfChanged();
    void printSummary();

    /// A message about the line being read: "FILE:LINE:COLUMN: BODY", the
    /// column in bytes from 1 (the keyword's for the line as a whole).
    void lineWarning(const std::string& body, std::uint32_t column = 1);
    /// A doubt about the line being read that the console does not print.
    void lineNote(const std::string& body, std::uint32_t column = 1);
    /// The column of `at` in the line being read (read(), or readText's
    /// other lines).
    std::uint32_t columnOf(const char* at) const;

    TriangleSoup& mesh_;
    const char* fileName_;
    std::vector<Shader*>* shaders_;
    MeshReadOptions options_;
    MessageSink& sink_;

    Sizes sizes_;
    std::list<TriangleSoup::MaterialNode> names_;
    ActMaterial pending_;
    bool hasPending_ = false;
    long normalsCreated_ = 0;
    std::vector<Corner> corners_;       ///< of the face being read, kept to save allocations
    const LineReader* lines_ = nullptr; ///< the reading pass's, for line numbers
    long line_ = 0;                     ///< readText's line being taken, for line numbers
    const char* lineStart_ = nullptr;   ///< where the line readLine reads begins
    bool textMode_ = false;             ///< readText is taking its blocks
    std::size_t taken_ = 0;             ///< then: the triangles of the lines taken
};
