// The OBJ mesh reader: ObjReader and the file constructors of TriangleSoup.

#include "io/ObjReader.h"

#include "io/InputFile.h"
#include "io/LineReader.h"
#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/NumberParser.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

/// One accepted spelling of a face line, in the order they are tried.
struct FaceForm {
    const char* pattern; ///< scanf-style: literals, white space and %d only
    int corners;
    int numbersPerCorner;
    int normalSlot;       ///< position of the normal index within a corner, -1: none
    bool countsAsCreated; ///< counted as "normals created" in the summary
};

constexpr FaceForm kFaceForms[10] = {
    {"f %d//%d//%d %d//%d//%d %d//%d//%d %d//%d//%d", 4, 3, 2, false},
    {"f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d", 4, 3, 2, false},
    {"f %d//%d//%d %d//%d//%d %d//%d//%d", 3, 3, 2, false},
    {"f %d/%d/%d %d/%d/%d %d/%d/%d", 3, 3, 2, false},
    {"f %d//%d %d//%d %d//%d %d//%d", 4, 2, 1, true},
    {"f %d/%d %d/%d %d/%d %d/%d", 4, 2, -1, true},
    {"f %d//%d %d//%d %d//%d", 3, 2, 1, true},
    {"f %d/%d %d/%d %d/%d", 3, 2, -1, true},
    {"f %d %d %d %d", 4, 1, -1, false},
    {"f %d %d %d", 3, 1, -1, false},
};

// Which forms can still match once the first corner's index has been read:
// every pattern starts "f %d", and the character after that number must equal
// the pattern's next literal ('/' never matches a white-space directive, and
// %d never starts at '/'). Each group lists its forms in table order as pairs
// of a four-corner form and the three-corner form that follows it, whose
// pattern is a prefix of the four-corner one: one scan against the longer
// pattern answers both, since matching proceeds left to right. This gives the
// same answer as trying all ten in order, at a fraction of the cost.
constexpr int kFormsAfterDoubleSlash[4] = {0, 2, 4, 6};
constexpr int kFormsAfterSlash[4] = {1, 3, 5, 7};
constexpr int kFormsAfterSpace[2] = {8, 9};

bool startsWith(const char* b, const char* e, const char* prefix, std::size_t n) {
    return static_cast<std::size_t>(e - b) >= n && std::memcmp(b, prefix, n) == 0;
}

/// Matches `pattern` against [p, end) with scanf's rules for the directives the
/// face table uses; returns how many integers were stored into `out`.
int scanInts(const char* p, const char* end, const char* pattern, int* out) {
    int n = 0;
    for (const char* f = pattern; *f;) {
        if (*f == ' ') {
            p = NumberParser::skipSpace(p, end);
            ++f;
        } else if (*f == '%') {
            if (!NumberParser::parseInt(p, end, out[n]))
                return n;
            ++n;
            f += 2;
        } else {
            if (p == end || *p != *f)
                return n;
            ++p;
            ++f;
        }
    }
    return n;
}

/// The first form that reads all its numbers from the face line, or -1.
int matchFace(const char* b, const char* e, int* numbers) {
    const char* p = b + 1;
    int first = 0;
    if (!NumberParser::parseInt(p, e, first))
        return -1;
    const int* forms = kFormsAfterSpace;
    int count = 2;
    if (p != e && *p == '/') {
        forms = (p + 1 != e && p[1] == '/') ? kFormsAfterDoubleSlash : kFormsAfterSlash;
        count = 4;
    }
    for (int i = 0; i < count; i += 2) {
        const FaceForm& quad = kFaceForms[forms[i]];
        const FaceForm& triangle = kFaceForms[forms[i + 1]];
        const int read = scanInts(b, e, quad.pattern, numbers);
        if (read == quad.corners * quad.numbersPerCorner)
            return forms[i];
        if (read >= triangle.corners * triangle.numbersPerCorner)
            return forms[i + 1];
    }
    return -1;
}

/// OBJ index to 0-based: 1..total counts from the start of the file, -1 is the
/// last element read so far (`readSoFar`). False for 0 and anything out of range.
bool resolveIndex(int index, int readSoFar, int total, int& out) {
    if (index > 0 && index <= total) {
        out = index - 1;
        return true;
    }
    if (index < 0 && index >= -readSoFar) {
        out = readSoFar + index;
        return true;
    }
    return false;
}

/// "v"/"vn" numbers: x, y, z as far as they can be read, the rest 0; false when
/// not even x can be read.
bool readVector(const char* p, const char* e, Vec3& out) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    if (!NumberParser::parseFloat(p, e, xyz[0]))
        return false;
    if (NumberParser::parseFloat(p, e, xyz[1]))
        NumberParser::parseFloat(p, e, xyz[2]);
    out = Vec3(xyz[0], xyz[1], xyz[2]);
    return true;
}

bool isFinite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool canOpen(const std::string& path) {
    return InputFile::canOpen(path.c_str());
}

/// The library to read for an `mtllib` name: the name itself when it opens
/// relative to the working directory; otherwise, for a relative name, the same
/// name in the OBJ file's folder when that opens (exporters write library names
/// relative to the OBJ file). Failing both, the name as written, so that the
/// library reader reports it.
std::string libraryPath(const char* objFileName, const std::string& name) {
    if (canOpen(name) || name.empty() || name[0] == '/')
        return name;
    const char* slash = std::strrchr(objFileName, '/');
    if (!slash)
        return name;
    std::string candidate(objFileName, static_cast<std::size_t>(slash - objFileName + 1));
    candidate += name;
    return canOpen(candidate) ? candidate : name;
}

/// Whether the text can only spell finite floats: plain decimals without
/// exponents, words or digit runs long enough to overflow.
bool plainlyFinite(const char* p, const char* e) {
    int run = 0;
    for (; p != e; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++run > 30)
                return false;
            continue;
        }
        run = 0;
        if (c != '.' && c != '-' && c != '+' && c != ' ' && c != '\t')
            return false;
    }
    return true;
}

/// The sizing pass's test of a "v"/"vn" line, the same as readVector's; the
/// vector itself is converted only when the text might not be finite, the
/// common plain line costs one conversion.
bool countVector(const char* p, const char* e, float& first, Vec3& v) {
    if (plainlyFinite(p, e)) {
        v = Vec3();
        return NumberParser::parseFloat(p, e, first);
    }
    return readVector(p, e, v);
}

bool contains(const std::vector<int>& sorted, int index) {
    return std::binary_search(sorted.begin(), sorted.end(), index);
}

} // namespace

ObjReader::ObjReader(TriangleSoup& mesh, const char* fileName, std::vector<Shader*>* shaders,
                     const MeshReadOptions& options)
    : mesh_(mesh), fileName_(fileName), shaders_(shaders), options_(options),
      sink_(MessageSink::orConsole(options.sink)) {}

void ObjReader::lineWarning(const std::string& body) {
    sink_.send(Message::atLine(fileName_, lines_ ? lines_->lineNumber() : 0, body));
}

void ObjReader::read(std::istream& in) {
    const std::istream::pos_type start = in.tellg();
    sink_.send(
        Message::plain(Message::Kind::Progress, fileName_, std::string(" reading ") + fileName_));
    sizePass(in);
    mesh_.vertices.reserve(static_cast<std::size_t>(sizes_.vertices));
    mesh_.normals.reserve(static_cast<std::size_t>(sizes_.normals));
    mesh_.triangles.reserve(static_cast<std::size_t>(sizes_.triangles));

    in.clear();
    if (start != std::istream::pos_type(-1))
        in.seekg(start);
    sink_.send(
        Message::plain(Message::Kind::Progress, fileName_, std::string(" reading ") + fileName_));
    readingPass(in);
    closeRun();
    dropFacesIfChanged();
    printSummary();
}

void ObjReader::sizePass(std::istream& in) {
    LineReader reader(in);
    const char *b, *e;
    Vec3 v;
    float first;
    while (reader.next(b, e)) {
        if (b == e || *b == '#')
            continue;
        if (startsWith(b, e, "v ", 2)) {
            if (countVector(b + 2, e, first, v)) {
                if (!isFinite(v))
                    sizes_.nonFiniteVertices.push_back(sizes_.vertices);
                ++sizes_.vertices;
            }
        } else if (startsWith(b, e, "vn ", 3)) {
            if (countVector(b + 3, e, first, v)) {
                if (!isFinite(v))
                    sizes_.nonFiniteNormals.push_back(sizes_.normals);
                ++sizes_.normals;
            }
        } else if (startsWith(b, e, "f ", 2)) {
            // Only a reservation: a quad's second triangle, if any, is left to
            // the array's growth rather than counted here word by word.
            ++sizes_.triangles;
        }
    }
}

void ObjReader::readingPass(std::istream& in) {
    LineReader reader(in);
    lines_ = &reader;
    reader.readContent([this](const char* b, const char* e) { readLine(b, e); },
                       [this](const std::string& why) { lineWarning(why); });
    lines_ = nullptr;
}

void ObjReader::readLine(const char* b, const char* e) {
    if (startsWith(b, e, "mtllib ", 7))
        readLibraries(b + 7, e);
    else if (startsWith(b, e, "usemtl ", 7))
        readUsemtl(b + 7, e);
    else if (startsWith(b, e, "v ", 2))
        readVertex(b + 2, e);
    else if (startsWith(b, e, "vn ", 3))
        readNormal(b + 3, e);
    else if (startsWith(b, e, "f ", 2))
        readFace(b, e);
}

void ObjReader::readLibraries(const char* p, const char* e) {
    const char *wb, *we;
    if (NumberParser::parseWord(p, e, wb, we)) {
        const std::string path = libraryPath(fileName_, std::string(wb, we));
        TriangleSoup::loadMaterials(path.c_str(), shaders_, &names_, options_);
    }
}

void ObjReader::readUsemtl(const char* p, const char* e) {
    const int k = static_cast<int>(mesh_.triangles.size());
    if (hasPending_) {
        pending_.endTriangle = k;
        mesh_.materials.push_back(pending_);
        hasPending_ = false;
    }
    const char *wb, *we;
    if (!NumberParser::parseWord(p, e, wb, we))
        return;
    // Stored names keep at most 1023 characters; compare as many.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(we - wb), 1023);
    for (const TriangleSoup::MaterialNode& node : names_) {
        if (std::strlen(node.name) == n && std::memcmp(node.name, wb, n) == 0) {
            pending_ = ActMaterial{node.shader, k, k};
            hasPending_ = true;
            return;
        }
    }
}

void ObjReader::readVertex(const char* p, const char* e) {
    Vec3 v;
    if (!readVector(p, e, v))
        return;
    // Kept, so that the indices of later vertices stay as written.
    if (!isFinite(v))
        lineWarning("vertex " + std::to_string(mesh_.vertices.size() + 1) +
                    " is not finite; faces using it are skipped");
    mesh_.vertices.push_back(v);
}

void ObjReader::readNormal(const char* p, const char* e) {
    Vec3 n;
    if (!readVector(p, e, n))
        return;
    if (!isFinite(n))
        lineWarning("normal " + std::to_string(mesh_.normals.size() + 1) +
                    " is not finite; faces using it are skipped");
    mesh_.normals.push_back(n);
}

void ObjReader::readFace(const char* b, const char* e) {
    int numbers[12];
    const int formIndex = matchFace(b, e, numbers);
    if (formIndex < 0) {
        lineWarning("face skipped: no known face form");
        return;
    }
    const FaceForm& form = kFaceForms[formIndex];
    int vi[4] = {}, ni[4] = {};
    const int readV = static_cast<int>(mesh_.vertices.size());
    const int readN = static_cast<int>(mesh_.normals.size());
    for (int c = 0; c < form.corners; ++c) {
        const int* corner = numbers + c * form.numbersPerCorner;
        if (!resolveIndex(corner[0], readV, sizes_.vertices, vi[c])) {
            lineWarning("face skipped: vertex index " + std::to_string(corner[0]) +
                        " out of range");
            return;
        }
        if (contains(sizes_.nonFiniteVertices, vi[c])) {
            lineWarning("face skipped: vertex " + std::to_string(vi[c] + 1) + " is not finite");
            return;
        }
        if (form.normalSlot < 0) {
            ni[c] = -1;
            continue;
        }
        if (!resolveIndex(corner[form.normalSlot], readN, sizes_.normals, ni[c])) {
            lineWarning("face skipped: normal index " + std::to_string(corner[form.normalSlot]) +
                        " out of range");
            return;
        }
        if (contains(sizes_.nonFiniteNormals, ni[c])) {
            lineWarning("face skipped: normal " + std::to_string(ni[c] + 1) + " is not finite");
            return;
        }
    }
    mesh_.addTriangle(vi, ni);
    if (form.corners == 4) {
        // Split along the diagonal from the first to the third corner,
        // keeping the corners' order (and so the winding).
        const int vi2[3] = {vi[0], vi[2], vi[3]};
        const int ni2[3] = {ni[0], ni[2], ni[3]};
        mesh_.addTriangle(vi2, ni2);
    }
    if (form.countsAsCreated)
        ++normalsCreated_;
}

void ObjReader::closeRun() {
    if (hasPending_) {
        pending_.endTriangle = static_cast<int>(mesh_.triangles.size());
        mesh_.materials.push_back(pending_);
        hasPending_ = false;
    }
}

void ObjReader::dropFacesIfChanged() {
    // Faces were checked against the first pass's counts (they may name elements
    // further down). A file rewritten between the passes can hold fewer: then no
    // face is trusted.
    if (mesh_.vertices.size() == static_cast<std::size_t>(sizes_.vertices) &&
        mesh_.normals.size() == static_cast<std::size_t>(sizes_.normals))
        return;
    sink_.send(
        Message::aboutFile(fileName_, "the file changed while it was read; its faces are dropped"));
    for (Triangle* t : mesh_.triangles)
        delete t;
    mesh_.triangles.clear();
    mesh_.materials.clear();
}

void ObjReader::printSummary() {
    // The box spans the vertices that faces can use: a NaN or infinite vertex
    // would otherwise make the box (and a later unitize) meaningless.
    mesh_.boundingBox = AABBox();
    for (const Vec3& v : mesh_.vertices)
        if (isFinite(v))
            mesh_.boundingBox.extendBy(v);
    mesh_.boundingBoxValid = true;

    // Doubles as the default stream formatting prints them (six significant
    // digits), whatever the caller's stream settings.
    std::ostringstream s;
    s << "vertices:        " << mesh_.vertices.size() << "\n"
      << "normals:         " << mesh_.normals.size() << "\n"
      << "normals created: " << normalsCreated_ << "\n"
      << "faces:           " << mesh_.triangles.size() << "\n";
    const AABBox& box = mesh_.boundingBox;
    s << "min:   " << box.min[0] << " " << box.min[1] << " " << box.min[2] << "\n"
      << "max:   " << box.max[0] << " " << box.max[1] << " " << box.max[2] << "\n";
    Message m = Message::plain(Message::Kind::Summary, fileName_, "");
    m.text = s.str();
    sink_.send(m);
}

TriangleSoup::TriangleSoup(const char* fileName, std::vector<Shader*>* shaders,
                           const MeshReadOptions& options) {
    ObjReader reader(*this, fileName, shaders, options);
    std::ifstream in;
    if (!InputFile::open(in, fileName))
        MessageSink::orConsole(options.sink)
            .send(Message::plain(Message::Kind::Warning, fileName,
                                 std::string("could not read ") + fileName));
    // An unopened stream reads as empty, so the passes still print their lines
    // and the summary reports an empty mesh.
    reader.read(in);
}

TriangleSoup::TriangleSoup(std::istream& in, const char* fileName, std::vector<Shader*>* shaders,
                           const MeshReadOptions& options) {
    ObjReader(*this, fileName, shaders, options).read(in);
}
