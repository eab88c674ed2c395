// The OBJ mesh reader: ObjReader and the file constructors of TriangleSoup.

#include "io/ObjReader.h"

#include "io/InputFile.h"
#include "io/LineReader.h"
#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/MtlReader.h"
#include "io/NumberParser.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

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

void ObjReader::lineNote(const std::string& body) {
    Message m = Message::atLine(fileName_, lines_ ? lines_->lineNumber() : 0, body);
    m.kind = Message::Kind::Note;
    m.text.clear();
    sink_.send(m);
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
        if (LineReader::isKeyword(b, e, "v", 1)) {
            if (countVector(b + 2, e, first, v)) {
                if (!isFinite(v))
                    sizes_.nonFiniteVertices.push_back(sizes_.vertices);
                ++sizes_.vertices;
            }
        } else if (LineReader::isKeyword(b, e, "vn", 2)) {
            if (countVector(b + 3, e, first, v)) {
                if (!isFinite(v))
                    sizes_.nonFiniteNormals.push_back(sizes_.normals);
                ++sizes_.normals;
            }
        } else if (LineReader::isKeyword(b, e, "f", 1)) {
            // Only a reservation: a polygon's further triangles, if any, are
            // left to the array's growth rather than counted here word by word.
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
    if (LineReader::isKeyword(b, e, "mtllib", 6))
        readLibraries(b + 7, e);
    else if (LineReader::isKeyword(b, e, "usemtl", 6))
        readUsemtl(b + 7, e);
    else if (LineReader::isKeyword(b, e, "v", 1))
        readVertex(b + 2, e);
    else if (LineReader::isKeyword(b, e, "vn", 2))
        readNormal(b + 3, e);
    else if (LineReader::isKeyword(b, e, "f", 1))
        readFace(b + 2, e);
}

void ObjReader::readLibraries(const char* p, const char* e) {
    // Every library the line names, in order; a '#' starts a comment, as
    // some exporters append one.
    const char *wb, *we;
    while (NumberParser::parseWord(p, e, wb, we) && *wb != '#') {
        // A backslash before a space keeps the space in the name, as exporters
        // write names with spaces ("my\ lib.mtl").
        std::string name(wb, we);
        while (name.back() == '\\' && p != e && *p == ' ' && p + 1 != e &&
               !NumberParser::isSpace(p[1]) && NumberParser::parseWord(p, e, wb, we)) {
            name.back() = ' ';
            name.append(wb, we);
        }
        const std::string path = libraryPath(fileName_, name);
        mesh_.libraries.push_back(path);
        MtlReader(path.c_str(), shaders_, &names_, options_, fileName_, lines_->lineNumber())
            .read();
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
    if (!NumberParser::parseWord(p, e, wb, we)) {
        lineNote("usemtl names no material; the faces after it keep the material they had");
        return;
    }
    // Stored names keep at most 1023 characters; compare as many.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(we - wb), 1023);
    for (const TriangleSoup::MaterialNode& node : names_) {
        if (std::strlen(node.name) == n && std::memcmp(node.name, wb, n) == 0) {
            pending_ = ActMaterial{node.shader, k, k};
            hasPending_ = true;
            return;
        }
    }
    lineNote("usemtl '" + std::string(wb, we) +
             "' names no material of the libraries read so far; the faces after it keep the "
             "material they had");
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

namespace {

/// The index in a corner's slot: it stands right after its slash, a digit or
/// a sign and a digit; anything else leaves the slot empty.
bool readSlot(const char*& p, const char* e, int& value) {
    const char* digit = p != e && (*p == '+' || *p == '-') ? p + 1 : p;
    if (digit == e || *digit < '0' || *digit > '9')
        return false;
    return NumberParser::parseInt(p, e, value);
}

/// Whether `separator` (one or two slashes) stands at p.
bool slashes(const char* p, const char* e, std::size_t separator) {
    return static_cast<std::size_t>(e - p) >= separator && p[0] == '/' &&
           (separator == 1 || p[1] == '/');
}

} // namespace

bool ObjReader::readCorner(const char*& p, const char* e, Corner& corner, bool& last) {
    const char* q = p;
    if (!NumberParser::parseInt(q, e, corner.vertex))
        return false;
    corner.hasNormal = false;
    corner.twoNumbers = false;
    if (q != e && *q == '/') {
        // v/t, v/t/n, or v//n and the old v//t//n: slashes of one kind in a
        // corner, each slot's number straight after its slashes or left out.
        const std::size_t separator = q + 1 != e && q[1] == '/' ? 2 : 1;
        q += separator;
        int second = 0, third = 0;
        const bool hasSecond = readSlot(q, e, second);
        bool thirdSlot = false, hasThird = false;
        if (slashes(q, e, separator)) {
            q += separator;
            thirdSlot = true;
            hasThird = readSlot(q, e, third);
        }
        corner.twoNumbers = hasSecond && !hasThird;
        if (thirdSlot || separator == 1) {
            corner.hasNormal = hasThird; // v/t/n, v//t//n: the texture index is ignored
            corner.normal = third;
        } else {
            corner.hasNormal = hasSecond; // v//n
            corner.normal = second;
        }
    }
    // Text right after a corner ends the face there, as a scanf pattern would.
    last = q != e && !NumberParser::isSpace(*q);
    p = q;
    return true;
}

void ObjReader::readFace(const char* p, const char* e) {
    // Corners one after the other, each by its own form, until the text is no
    // corner any more; what follows the last one is ignored. A face needs three.
    corners_.clear();
    Corner corner;
    bool last = false;
    while (!last && readCorner(p, e, corner, last))
        corners_.push_back(corner);
    if (corners_.size() < 3) {
        lineWarning("face skipped: no known face form");
        return;
    }
    if (!resolveVertices())
        return;
    resolveNormals();

    // A fan from the first corner: A-B-C, A-C-D, A-D-E, ...; each triangle
    // keeps the corners' order (and so the winding). A triangle has vertex
    // normals only when all three of its corners name a good one.
    for (std::size_t k = 1; k + 1 < corners_.size(); ++k) {
        const Corner* c[3] = {&corners_[0], &corners_[k], &corners_[k + 1]};
        const bool normals = c[0]->hasNormal && c[1]->hasNormal && c[2]->hasNormal;
        int vi[3], ni[3];
        for (int j = 0; j < 3; ++j) {
            vi[j] = c[j]->vertex;
            ni[j] = normals ? c[j]->normal : -1;
        }
        mesh_.addTriangle(vi, ni);
    }
    // Faces whose first corner has two numbers (v//n or v/t) are what the
    // summary has always counted as "normals created".
    if (corners_[0].twoNumbers)
        ++normalsCreated_;
}

bool ObjReader::resolveVertices() {
    const int readSoFar = static_cast<int>(mesh_.vertices.size());
    for (Corner& c : corners_) {
        const int written = c.vertex;
        if (!resolveIndex(written, readSoFar, sizes_.vertices, c.vertex)) {
            lineWarning("face skipped: vertex index " + std::to_string(written) + " out of range");
            return false;
        }
        if (contains(sizes_.nonFiniteVertices, c.vertex)) {
            lineWarning("face skipped: vertex " + std::to_string(c.vertex + 1) + " is not finite");
            return false;
        }
    }
    return true;
}

void ObjReader::resolveNormals() {
    // The vertices are good: a bad normal index costs the triangles at that
    // corner their vertex normals, not their geometry. One message a face.
    const int readSoFar = static_cast<int>(mesh_.normals.size());
    std::string problem;
    for (Corner& c : corners_) {
        if (!c.hasNormal)
            continue;
        const int written = c.normal;
        if (!resolveIndex(written, readSoFar, sizes_.normals, c.normal)) {
            if (problem.empty())
                problem = "normal index " + std::to_string(written) + " out of range";
            c.hasNormal = false;
        } else if (contains(sizes_.nonFiniteNormals, c.normal)) {
            if (problem.empty())
                problem = "normal " + std::to_string(c.normal + 1) + " is not finite";
            c.hasNormal = false;
        }
    }
    if (!problem.empty())
        lineWarning("face kept without vertex normals: " + problem);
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
    if (box.min[0] <= box.max[0]) {
        s << "min:   " << box.min[0] << " " << box.min[1] << " " << box.min[2] << "\n"
          << "max:   " << box.max[0] << " " << box.max[1] << " " << box.max[2] << "\n";
    } else {
        // No finite vertex: the box is still the empty one, whose float limits
        // would read as coordinates.
        const char* why = mesh_.vertices.empty() ? "none (empty mesh)" : "none (no finite vertex)";
        s << "min:   " << why << "\n"
          << "max:   " << why << "\n";
    }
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
            .send(Message::plain(options.unreadableReported ? Message::Kind::Progress
                                                            : Message::Kind::Warning,
                                 fileName, std::string("could not read ") + fileName));
    // An unopened stream reads as empty, so the passes still print their lines
    // and the summary reports an empty mesh.
    reader.read(in);
}

TriangleSoup::TriangleSoup(std::istream& in, const char* fileName, std::vector<Shader*>* shaders,
                           const MeshReadOptions& options) {
    ObjReader(*this, fileName, shaders, options).read(in);
}
