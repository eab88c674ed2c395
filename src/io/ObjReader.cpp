// The OBJ mesh reader: ObjReader and the file constructors of TriangleSoup.

#include "io/ObjReader.h"

#include "io/InputFile.h"
#include "io/LineReader.h"
#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/MtlReader.h"
#include "io/NumberParser.h"
#include "parallel/ParallelFor.h"
#include "parallel/ThreadPool.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

/// The whole of the regular file `path` into `text`, read in pieces on up to
/// `threads` threads; false when it cannot be had (a read error, a file that
/// changed its size, or no memory for it: then it is read line by line).
bool readWhole(const char* path, unsigned threads, std::vector<char>& text) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::size_t size = ok ? static_cast<std::size_t>(st.st_size) : 0;
    try {
        if (ok)
            text.resize(size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::atomic<bool> failed{false};
    if (ok)
        parallelChunks(size, std::size_t(1) << 22, threads,
                       [&](std::size_t, std::size_t begin, std::size_t end) {
                           while (begin < end) {
                               const ssize_t got =
                                   ::pread(fd, text.data() + begin, end - begin, off_t(begin));
                               if (got < 0 && errno == EINTR)
                                   continue;
                               if (got <= 0) {
                                   failed = true;
                                   return;
                               }
                               begin += std::size_t(got);
                           }
                       });
    // Nothing more to read than fstat said: a file that grew is read anew.
    char extra;
    ok = ok && !failed && ::pread(fd, &extra, 1, off_t(size)) == 0;
    ::close(fd);
    return ok;
}

} // namespace

ObjReader::ObjReader(TriangleSoup& mesh, const char* fileName, std::vector<Shader*>* shaders,
                     const MeshReadOptions& options)
    : mesh_(mesh), fileName_(fileName), shaders_(shaders), options_(options),
      sink_(MessageSink::orConsole(options.sink)) {}

std::uint32_t ObjReader::columnOf(const char* at) const {
    return lineStart_ && at >= lineStart_ ? std::uint32_t(at - lineStart_) + 1 : 1;
}

void ObjReader::lineWarning(const std::string& body, std::uint32_t column) {
    sink_.send(
        Message::atLine(fileName_, lines_ ? lines_->lineNumber() : line_, int(column), body));
}

void ObjReader::lineNote(const std::string& body, std::uint32_t column) {
    Message m =
        Message::atLine(fileName_, lines_ ? lines_->lineNumber() : line_, int(column), body);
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
    lineStart_ = nullptr;
}

/// One block of whole lines of readText's text, parsed apart from the others:
/// the elements it reads, its faces' corners, and in line order what the
/// taking of the block must do (the messages, the faces, the other lines).
struct ObjReader::Block {
    /// What a line other than a face asks of the taking, in line order.
    enum class Kind : std::uint8_t { NonFiniteVertex, NonFiniteNormal, Other, TooLong };
    struct Item {
        Kind kind;
        std::uint32_t line;        ///< in the block, from 1
        std::uint32_t at;          ///< the element or other line it is about, in the block
        std::uint32_t facesBefore; ///< faces of the block on earlier lines
        std::uint32_t column = 1;  ///< where its message points, in bytes from 1
    };
    /// 16 bytes: a million faces are held at once.
    /// 20 bytes: a million faces are held at once.
    struct Face {
        std::uint32_t cornersEnd; ///< its corners end here, the last face's end before
        int verticesBefore;       ///< elements the block read before the face
        int normalsBefore;
        std::uint32_t line;             ///< in the block, from 1
        std::uint32_t trianglesEnd = 0; ///< resolved: its triangles end here
    };

    char* begin = nullptr;
    char* end = nullptr;
    std::uint32_t lines = 0;
    std::vector<Item> items;
    std::vector<Vec3> vertices, normals;
    std::vector<Corner> corners;
    std::vector<Face> faces;
    std::vector<std::pair<const char*, const char*>> others;
    std::vector<int> nonFiniteVertices, nonFiniteNormals; ///< in the block
    std::vector<Triangle*> triangles;                     ///< resolved, not yet the mesh's
    /// Resolved: the faces' messages, by face, in order.
    struct Problem {
        std::uint32_t face;
        std::uint32_t column; ///< of the corner at fault
        std::string text;
    };
    std::vector<Problem> problems;
    long normalsCreated = 0; ///< resolved: kept faces counted as "normals created"
};

void ObjReader::parseBlock(Block& block) const {
    Vec3 v;
    Corner corner;
    for (char* p = block.begin; p < block.end;) {
        char* const nl = static_cast<char*>(std::memchr(p, '\n', std::size_t(block.end - p)));
        char* e = nl ? nl : block.end;
        ++block.lines;
        if (e > p && e[-1] == '\r')
            --e;
        const char* const b = p;
        p = nl ? nl + 1 : block.end;
        const auto faces = std::uint32_t(block.faces.size());
        if (std::size_t(e - b) > LineReader::kDefaultMaxLineLength) {
            block.items.push_back({Block::Kind::TooLong, block.lines, 0, faces});
            continue;
        }
        *e = '\0'; // as LineReader hands out its lines
        if (b == e || *b == '#')
            continue;
        if (LineReader::isKeyword(b, e, "mtllib", 6) || LineReader::isKeyword(b, e, "usemtl", 6)) {
            block.items.push_back(
                {Block::Kind::Other, block.lines, std::uint32_t(block.others.size()), faces});
            block.others.emplace_back(b, e);
        } else if (LineReader::isKeyword(b, e, "v", 1) || LineReader::isKeyword(b, e, "vn", 2)) {
            const bool normal = b[1] == 'n';
            if (!readVector(b + (normal ? 3 : 2), e, v))
                continue;
            std::vector<Vec3>& to = normal ? block.normals : block.vertices;
            if (!isFinite(v)) {
                (normal ? block.nonFiniteNormals : block.nonFiniteVertices)
                    .push_back(int(to.size()));
                const char* first = NumberParser::skipSpace(b + (normal ? 3 : 2), e);
                block.items.push_back(
                    {normal ? Block::Kind::NonFiniteNormal : Block::Kind::NonFiniteVertex,
                     block.lines, std::uint32_t(to.size()), faces, std::uint32_t(first - b) + 1});
            }
            to.push_back(v);
        } else if (LineReader::isKeyword(b, e, "f", 1)) {
            const char* q = b + 2;
            bool last = false;
            for (const char* at = NumberParser::skipSpace(q, e);
                 !last && readCorner(q, e, corner, last); at = NumberParser::skipSpace(q, e)) {
                corner.column = std::uint32_t(at - b) + 1;
                block.corners.push_back(corner);
            }
            Block::Face face;
            face.cornersEnd = std::uint32_t(block.corners.size());
            face.verticesBefore = int(block.vertices.size());
            face.normalsBefore = int(block.normals.size());
            face.line = block.lines;
            block.faces.push_back(face);
        }
    }
}

void ObjReader::resolveBlock(Block& block, int vertexStart, int normalStart) const {
    std::vector<Corner> corners;
    std::string problem;
    std::uint32_t column = 1;
    std::uint32_t from = 0;
    for (Block::Face& face : block.faces) {
        corners.assign(block.corners.begin() + from, block.corners.begin() + face.cornersEnd);
        from = face.cornersEnd;
        problem.clear();
        column = 1;
        if (corners.size() < 3) {
            problem = "face skipped: no known face form";
        } else if (resolveVertices(corners, vertexStart + face.verticesBefore, problem, column)) {
            resolveNormals(corners, normalStart + face.normalsBefore, problem, column);
            // As readFace: the fan from the first corner, normals where all
            // three corners keep one; the triangle's place is set when taken.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                const Corner* c[3] = {&corners[0], &corners[k], &corners[k + 1]};
                const bool normals = c[0]->hasNormal && c[1]->hasNormal && c[2]->hasNormal;
                int vi[3], ni[3];
                for (int j = 0; j < 3; ++j) {
                    vi[j] = c[j]->vertex;
                    ni[j] = normals ? c[j]->normal : -1;
                }
                block.triangles.push_back(new Triangle(&mesh_, vi, ni, 0));
            }
            block.normalsCreated += corners[0].twoNumbers ? 1 : 0;
        }
        face.trianglesEnd = std::uint32_t(block.triangles.size());
        if (!problem.empty())
            block.problems.push_back(
                {std::uint32_t(&face - block.faces.data()), column, std::move(problem)});
    }
    std::vector<Corner>().swap(block.corners);
}

void ObjReader::takeBlock(const Block& block, long firstLine, int vertexStart, int normalStart,
                          std::size_t triangleStart) {
    // The faces' messages and the other lines' work, merged in line order.
    auto problem = block.problems.begin();
    const auto problemsBefore = [&](std::uint32_t line) {
        for (; problem != block.problems.end() && block.faces[problem->face].line < line;
             ++problem) {
            line_ = firstLine + block.faces[problem->face].line;
            lineWarning(problem->text, problem->column);
        }
    };
    for (const Block::Item& item : block.items) {
        problemsBefore(item.line);
        line_ = firstLine + item.line;
        taken_ =
            triangleStart + (item.facesBefore ? block.faces[item.facesBefore - 1].trianglesEnd : 0);
        switch (item.kind) {
        case Block::Kind::NonFiniteVertex:
            lineWarning("vertex " + std::to_string(vertexStart + int(item.at) + 1) +
                            " is not finite; faces using it are skipped",
                        item.column);
            break;
        case Block::Kind::NonFiniteNormal:
            lineWarning("normal " + std::to_string(normalStart + int(item.at) + 1) +
                            " is not finite; faces using it are skipped",
                        item.column);
            break;
        case Block::Kind::Other:
            readLine(block.others[item.at].first, block.others[item.at].second);
            break;
        case Block::Kind::TooLong:
            lineWarning(LineReader::tooLongMessage(LineReader::kDefaultMaxLineLength));
            break;
        }
    }
    problemsBefore(block.lines + 1);
    taken_ = triangleStart + block.triangles.size();
    normalsCreated_ += block.normalsCreated;
}

void ObjReader::readText(std::vector<char>& text, unsigned threads, std::size_t blockBytes) {
    sink_.send(
        Message::plain(Message::Kind::Progress, fileName_, std::string(" reading ") + fileName_));
    // Blocks of about blockBytes, each ending after a line end (or the text's
    // end); a spare NUL after the text ends its last line.
    const std::size_t size = text.size();
    text.push_back('\0');
    std::vector<Block> blocks(
        std::max<std::size_t>(1, size / std::max<std::size_t>(blockBytes, 1)));
    char* const data = text.data();
    char* start = data;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        char* end = data + size;
        if (k + 1 < blocks.size()) {
            end = std::max(start, data + (k + 1) * size / blocks.size());
            char* nl = static_cast<char*>(std::memchr(end, '\n', std::size_t(data + size - end)));
            end = nl ? nl + 1 : data + size;
        }
        blocks[k].begin = start;
        blocks[k].end = end;
        start = end;
    }
    const auto onBlocks = [&](auto&& step) {
        parallelChunks(blocks.size(), 1, threads, [&](std::size_t, std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k)
                step(k);
        });
    };
    onBlocks([&](std::size_t k) { parseBlock(blocks[k]); });

    // What the sizing pass finds: the counts, the elements not finite.
    std::vector<int> vertexStart(blocks.size()), normalStart(blocks.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        vertexStart[k] = sizes_.vertices;
        normalStart[k] = sizes_.normals;
        for (int i : b.nonFiniteVertices)
            sizes_.nonFiniteVertices.push_back(sizes_.vertices + i);
        for (int i : b.nonFiniteNormals)
            sizes_.nonFiniteNormals.push_back(sizes_.normals + i);
        sizes_.vertices += int(b.vertices.size());
        sizes_.normals += int(b.normals.size());
        sizes_.triangles += long(b.faces.size());
    }
    mesh_.vertices.reserve(static_cast<std::size_t>(sizes_.vertices));
    mesh_.normals.reserve(static_cast<std::size_t>(sizes_.normals));
    mesh_.triangles.reserve(static_cast<std::size_t>(sizes_.triangles));
    sink_.send(
        Message::plain(Message::Kind::Progress, fileName_, std::string(" reading ") + fileName_));
    onBlocks([&](std::size_t k) { resolveBlock(blocks[k], vertexStart[k], normalStart[k]); });
    // The elements and triangles into their places, each triangle told its
    // own, on every thread; then the blocks' lines in file order.
    std::vector<std::size_t> triangleStart(blocks.size());
    std::size_t triangles = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        triangleStart[k] = triangles;
        triangles += blocks[k].triangles.size();
    }
    mesh_.vertices.resize(static_cast<std::size_t>(sizes_.vertices));
    mesh_.normals.resize(static_cast<std::size_t>(sizes_.normals));
    mesh_.triangles.resize(triangles);
    onBlocks([&](std::size_t k) {
        const Block& b = blocks[k];
        std::copy(b.vertices.begin(), b.vertices.end(), mesh_.vertices.begin() + vertexStart[k]);
        std::copy(b.normals.begin(), b.normals.end(), mesh_.normals.begin() + normalStart[k]);
        for (std::size_t i = 0; i < b.triangles.size(); ++i) {
            b.triangles[i]->triangleIndex = static_cast<int>(triangleStart[k] + i);
            mesh_.triangles[triangleStart[k] + i] = b.triangles[i];
        }
    });
    long line = 0;
    taken_ = 0;
    textMode_ = true;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        takeBlock(blocks[k], line, vertexStart[k], normalStart[k], triangleStart[k]);
        line += blocks[k].lines;
    }
    line_ = 0;
    lineStart_ = nullptr;
    closeRun();
    textMode_ = false;
    // The blocks' scratch, freed on the threads that made it, would stay in
    // their arenas and add to the peak of what follows (the structure's
    // build): it goes back to the system.
    blocks = {};
    malloc_trim(0);
    printSummary();
}

void ObjReader::readLine(const char* b, const char* e) {
    lineStart_ = b;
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
        const char* const named = wb;
        std::string name(wb, we);
        while (name.back() == '\\' && p != e && *p == ' ' && p + 1 != e &&
               !NumberParser::isSpace(p[1]) && NumberParser::parseWord(p, e, wb, we)) {
            name.back() = ' ';
            name.append(wb, we);
        }
        const std::string path = libraryPath(fileName_, name);
        mesh_.libraries.push_back(path);
        MtlReader(path.c_str(), shaders_, &names_, options_, fileName_,
                  lines_ ? lines_->lineNumber() : line_, int(columnOf(named)))
            .read();
    }
}

void ObjReader::readUsemtl(const char* p, const char* e) {
    const int k = trianglesSoFar();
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
                 "' names no material of the libraries read so far; the faces after it keep "
                 "the material they had",
             columnOf(wb));
}

void ObjReader::readVertex(const char* p, const char* e) {
    Vec3 v;
    if (!readVector(p, e, v))
        return;
    // Kept, so that the indices of later vertices stay as written.
    if (!isFinite(v))
        lineWarning("vertex " + std::to_string(mesh_.vertices.size() + 1) +
                        " is not finite; faces using it are skipped",
                    columnOf(NumberParser::skipSpace(p, e)));
    mesh_.vertices.push_back(v);
}

void ObjReader::readNormal(const char* p, const char* e) {
    Vec3 n;
    if (!readVector(p, e, n))
        return;
    if (!isFinite(n))
        lineWarning("normal " + std::to_string(mesh_.normals.size() + 1) +
                        " is not finite; faces using it are skipped",
                    columnOf(NumberParser::skipSpace(p, e)));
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
    for (const char* at = NumberParser::skipSpace(p, e); !last && readCorner(p, e, corner, last);
         at = NumberParser::skipSpace(p, e)) {
        corner.column = columnOf(at);
        corners_.push_back(corner);
    }
    // The whole line is no face: the message points at its keyword.
    if (corners_.size() < 3) {
        lineWarning("face skipped: no known face form");
        return;
    }
    std::string problem;
    std::uint32_t column = 1;
    if (!resolveVertices(corners_, static_cast<int>(mesh_.vertices.size()), problem, column)) {
        lineWarning(problem, column);
        return;
    }
    resolveNormals(corners_, static_cast<int>(mesh_.normals.size()), problem, column);
    if (!problem.empty())
        lineWarning(problem, column);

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

bool ObjReader::resolveVertices(std::vector<Corner>& corners, int readSoFar, std::string& problem,
                                std::uint32_t& column) const {
    for (Corner& c : corners) {
        const int written = c.vertex;
        if (!resolveIndex(written, readSoFar, sizes_.vertices, c.vertex)) {
            problem = "face skipped: vertex index " + std::to_string(written) + " out of range";
            column = c.column;
            return false;
        }
        if (contains(sizes_.nonFiniteVertices, c.vertex)) {
            problem = "face skipped: vertex " + std::to_string(c.vertex + 1) + " is not finite";
            column = c.column;
            return false;
        }
    }
    return true;
}

void ObjReader::resolveNormals(std::vector<Corner>& corners, int readSoFar, std::string& problem,
                               std::uint32_t& column) const {
    // The vertices are good: a bad normal index costs the triangles at that
    // corner their vertex normals, not their geometry. One message a face.
    problem.clear();
    std::string first;
    for (Corner& c : corners) {
        if (!c.hasNormal)
            continue;
        const int written = c.normal;
        if (!resolveIndex(written, readSoFar, sizes_.normals, c.normal)) {
            if (first.empty()) {
                first = "normal index " + std::to_string(written) + " out of range";
                column = c.column;
            }
            c.hasNormal = false;
        } else if (contains(sizes_.nonFiniteNormals, c.normal)) {
            if (first.empty()) {
                first = "normal " + std::to_string(c.normal + 1) + " is not finite";
                column = c.column;
            }
            c.hasNormal = false;
        }
    }
    if (!first.empty())
        problem = "face kept without vertex normals: " + first;
}

void ObjReader::closeRun() {
    if (hasPending_) {
        pending_.endTriangle = trianglesSoFar();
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
    const bool opened = InputFile::open(in, fileName);
    // A file that can be held whole is parsed in blocks on every thread.
    std::vector<char> text;
    const unsigned threads = ThreadPool::hardwareThreads();
    if (opened && readWhole(fileName, threads, text)) {
        reader.readText(text, threads);
        return;
    }
    if (!opened)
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
