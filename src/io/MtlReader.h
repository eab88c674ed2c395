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
/// Two readings of transparency: the classic one (the default, which stored
/// scenes rely on) takes d and Tr alike as the refractive weight and makes a
/// material that states only an index of refraction fully transparent; the
/// standard one takes d as opacity (refractive weight 1 - d, d winning over a
/// Tr of the same material), Tr as transparency, and keeps an index only for a
/// transparent material.
class MtlReader {
public:
    /// `namedIn`, `namedAtLine` and `namedAtColumn`, when given, are the mesh
    /// file and where in it the library is named, for the message when it
    /// cannot be opened.
    MtlReader(const char* fileName, std::vector<Shader*>* shaders,
              std::list<TriangleSoup::MaterialNode>* names, const MeshReadOptions& options,
              const char* namedIn = nullptr, long namedAtLine = 0, int namedAtColumn = 0);

    /// Opens the library and reads it whole.
    void read();

private:
    /// What the transparency lines of the material under construction said.
    struct Transparency {
        bool opacitySet = false; ///< a readable d line
        double opacity = 1;
        bool transparencySet = false; ///< a readable Tr line
        double transparency = 0;
        bool lastWasD = false; ///< the last readable d or Tr line was d
        long line = 0;         ///< of the material's newmtl
    };

    void readLine(const char* b, const char* e);
    void readTransparency(const char* p, const char* e, bool isD);
    /// The classic reading's rule, and a note of a material it made glass.
    void completeClassic();
    void completeStandard();
    /// The one warning per library about materials the classic reading made
    /// fully transparent.
    void warnAboutGlass();
    void startMaterial(const char* p, const char* e);
    /// The material under construction, if any, joins the table.
    void completeMaterial();
    /// "FILE:LINE:COLUMN: BODY" about the line being read, at `at` in it (its
    /// first column when null).
    void lineWarning(const std::string& body, const char* at = nullptr);

    const char* fileName_;
    MeshReadOptions::Mtl mtl_;
    std::vector<Shader*>* shaders_;
    std::list<TriangleSoup::MaterialNode>* names_;
    const char* namedIn_;
    long namedAtLine_;
    int namedAtColumn_;
    MessageSink& sink_;

    PhongShader* current_ = nullptr;
    Transparency transparency_;
    std::vector<std::string> glass_; ///< "'name' (reason)" of each material made glass
    long firstGlassLine_ = 0;
    const LineReader* lines_ = nullptr;
    const char* line_ = nullptr; ///< the start of the line being read
};
