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

private:
    void sizePass(std::istream& in);
    void readingPass(std::istream& in);
    void readLine(const char* b, const char* e);
    void readLibraries(const char* p, const char* e);
    void readUsemtl(const char* p, const char* e);
    void readVertex(const char* p, const char* e);
    void readNormal(const char* p, const char* e);
    void readFace(const char* b, const char* e);
    /// The last pending material run joins the mesh.
    void closeRun();
    /// Drops every face when the second pass saw other counts than the first.
    void dropFacesIfChanged();
    void printSummary();

    /// A message about the line being read: "FILE:LINE: BODY".
    void lineWarning(const std::string& body);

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
    const LineReader* lines_ = nullptr; ///< the reading pass's, for line numbers
};
