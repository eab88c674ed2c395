#pragma once

#include "scene/TriangleSoup.h"

#include <list>
#include <string>
#include <vector>

class LineReader;
class PhongShader;
class Shader;

/// Reads an MTL library for TriangleSoup::loadMaterials: every `newmtl` makes a
/// PhongShader, completed when the next one starts or the file ends and then
/// appended to the shared material table, and a name entry for the mesh's
/// `usemtl` lines. Keywords stand at the first character of their line.
class MtlReader {
public:
    /// `namedIn` and `namedAtLine`, when given, are the mesh file and line that
    /// name the library, for the message when it cannot be opened.
    MtlReader(const char* fileName, std::vector<Shader*>* shaders,
              std::list<TriangleSoup::MaterialNode>* names, const MeshReadOptions& options,
              const char* namedIn = nullptr, long namedAtLine = 0);

    /// Opens the library and reads it whole.
    void read();

private:
    void readLine(const char* b, const char* e);
    void startMaterial(const char* p, const char* e);
    /// The material under construction, if any, joins the table.
    void completeMaterial();
    void lineWarning(const std::string& body);

    const char* fileName_;
    std::vector<Shader*>* shaders_;
    std::list<TriangleSoup::MaterialNode>* names_;
    const char* namedIn_;
    long namedAtLine_;
    MessageSink& sink_;

    PhongShader* current_ = nullptr;
    const LineReader* lines_ = nullptr;
};
