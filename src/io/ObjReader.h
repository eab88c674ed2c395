#pragma once

#include "scene/TriangleSoup.h"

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
        bool hasNormal = false;     ///< v//n, v/t/n, v//t//n with the normal slot filled
        bool twoNumbers = false;    ///< v//n or v/t: counted as "normals created"
        const char* text = nullptr; ///< where it begins in its line
    };
    /// Reads the corner at `p` (white space before it skipped): a vertex index,
    /// then "/t", "/t/n", "//n" or "//t//n" with each slot's index right after
    /// its slashes or left out ("1//" is vertex 1 alone). False when no vertex
    /// index stands there. On success `p` moves past the corner, and `last`
    /// tells that text follows it directly, which ends the face.
    static bool readCorner(const char*& p, const char* e, Corner& corner, bool& last);

private:
    void sizePass(std::istream& in);
    void readingPass(std::istream& in);
    void readLine(const char* b, const char* e);
    void readLibraries(const char* p, const char* e);
    void readUsemtl(const char* p, const char* e);
    void readVertex(const char* p, const char* e);
    void readNormal(const char* p, const char* e);
    void readFace(const char* p, const char* e);
    /// The corners' vertex indices to 0-based; false (after one message) when
    /// one is out of range or names a vertex that is not finite.
    bool resolveVertices();
    /// The same for the normal indices; a corner whose normal is bad loses it
    /// (one message for the face).
    void resolveNormals();
    /// The last pending material run joins the mesh.
    void closeRun();
    /// Drops every face when the second pass saw other counts than the first.
    void dropFacesIfChanged();
    void printSummary();

    /// A message about the line being read: "FILE:LINE:COLUMN: BODY", the
    /// column that of `at` in the line (its first when null).
    void lineWarning(const std::string& body, const char* at = nullptr);
    /// A doubt about the line being read that the console does not print.
    void lineNote(const std::string& body, const char* at = nullptr);
    /// The column in bytes, from 1, of `at` in the line being read.
    int columnOf(const char* at) const;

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
    const char* line_ = nullptr;        ///< the start of the line being read
};
