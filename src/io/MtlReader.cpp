// The MTL material reader: MtlReader and TriangleSoup::loadMaterials.

#include "io/MtlReader.h"

#include "io/InputFile.h"
#include "io/LineReader.h"
#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/NumberParser.h"
#include "render/PhongShader.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

/// Reads up to `count` floats into `fields`, stopping at the first that cannot
/// be read: the fields after it keep their values.
void readFields(const char* p, const char* e, double* const* fields, int count) {
    // parseFloat moves p past each number it reads, so the loop walks along the line. "0.5 0.2 x"
    // sets the first two fields and leaves the third as it was.
    for (int i = 0; i < count; ++i) {
        float v = 0.0f;
        if (!NumberParser::parseFloat(p, e, v))
            return;
        *fields[i] = v;
    }
}

void readColor(const char* p, const char* e, Color3& c) {
    double* fields[3] = {&c.r, &c.g, &c.b};
    readFields(p, e, fields, 3);
}

} // namespace

MtlReader::MtlReader(const char* fileName, std::vector<Shader*>* shaders,
                     std::list<TriangleSoup::MaterialNode>* names, const MeshReadOptions& options,
                     const char* namedIn, long namedAtLine, int namedAtColumn)
    : fileName_(fileName), mtl_(options.mtl), shaders_(shaders), names_(names), namedIn_(namedIn),
      namedAtLine_(namedAtLine), namedAtColumn_(namedAtColumn),
      sink_(MessageSink::orConsole(options.sink)) {}

void MtlReader::lineWarning(const std::string& body, const char* at) {
    // The column is the byte offset from the start of the line plus one: in "newmtl red" the name
    // is at offset 7, so column 8. Without a usable position it falls back to column 1.
    const int column = at && line_ && at >= line_ ? int(at - line_) + 1 : 1;
    sink_.send(Message::atLine(fileName_, lines_ ? lines_->lineNumber() : 0, column, body));
}

void MtlReader::read() {
    std::ifstream in;
    if (!InputFile::open(in, fileName_)) {
        // Placed where the library is named, which is where it can be mended.
        Message m = Message::plain(Message::Kind::Warning, namedIn_ ? namedIn_ : fileName_,
                                   std::string("could not read ") + fileName_);
        // Only the place is filled in here. The text made by plain() is not rebuilt, so the
        // printed line stays the bare "could not read" sentence. Without a naming file, the
        // message concerns the library as a whole.
        m.line = namedIn_ ? namedAtLine_ : 0;
        m.column = namedIn_ ? namedAtColumn_ : 0;
        sink_.send(m);
    }
    // Sent after a failed open as well, so the progress line follows the warning.
    sink_.send(Message::plain(Message::Kind::Progress, fileName_,
                              std::string(" reading Materials ") + fileName_));

    // An unopened stream reads as empty.
    LineReader reader(in);
    // Lets lineWarning and startMaterial ask for the current line number. The reader is local to
    // this method, so the pointer is cleared again once the loop is done.
    lines_ = &reader;
    reader.readContent(
        [this](const char* b, const char* e) {
            line_ = b;
            readLine(b, e);
        },
        [this](const std::string& why) {
            // The text of an over-long line is not kept, so there is no start to measure a column
            // from and the warning goes to column 1.
            line_ = nullptr;
            lineWarning(why);
        });
    lines_ = nullptr;
    line_ = nullptr;
    // No further newmtl follows the last material, so it is completed here. This has to come
    // before the glass warning, since completing it may add one more name to that list.
    completeMaterial();
    warnAboutGlass();
}

void MtlReader::readLine(const char* b, const char* e) {
    if (LineReader::isKeyword(b, e, "newmtl", 6)) {
        // Seven is the six letters of the keyword plus the one separator that isKeyword has
        // checked; the value lines below skip their keyword the same way.
        startMaterial(b + 7, e);
        return;
    }
    if (!current_)
        return; // value lines before the first material change nothing
    PhongShader& m = *current_;
    if (LineReader::isKeyword(b, e, "Ns", 2)) {
        double* fields[1] = {&m.shininess};
        readFields(b + 3, e, fields, 1);
    } else if (LineReader::isKeyword(b, e, "Ka", 2)) {
        readColor(b + 3, e, m.ambient);
    } else if (LineReader::isKeyword(b, e, "Kd", 2)) {
        readColor(b + 3, e, m.diffuse);
    } else if (LineReader::isKeyword(b, e, "Ks", 2)) {
        readColor(b + 3, e, m.specular);
    } else if (LineReader::isKeyword(b, e, "Ni", 2)) {
        double* fields[1] = {&m.refractiveIndex};
        readFields(b + 3, e, fields, 1);
    } else if (LineReader::isKeyword(b, e, "Tr", 2)) {
        readTransparency(b + 3, e, false);
    } else if (LineReader::isKeyword(b, e, "d", 1)) {
        readTransparency(b + 2, e, true);
    }
}

void MtlReader::readTransparency(const char* p, const char* e, bool isD) {
    float v = 0.0f;
    if (!NumberParser::parseFloat(p, e, v))
        return; // a value that cannot be read changes nothing
    // Both values are kept until the material is complete, because the standard reading lets d win
    // over Tr whichever comes first.
    Transparency& t = transparency_;
    t.lastWasD = isD;
    if (isD) {
        t.opacitySet = true;
        t.opacity = v;
    } else {
        t.transparencySet = true;
        t.transparency = v;
    }
    // The classic weight is set at once, so the later of several d and Tr lines wins: "d 0.5"
    // followed by "Tr 0.25" leaves 0.25.
    if (mtl_ == MeshReadOptions::Mtl::Classic)
        current_->refractive = Color3(v, v, v);
}

void MtlReader::startMaterial(const char* p, const char* e) {
    const char *wb, *we;
    if (!NumberParser::parseWord(p, e, wb, we))
        return; // a newmtl without a name starts nothing
    // Must run before the new name entry and the transparency reset below: completing the previous
    // material reads its transparency record and takes its name from the back of the list.
    completeMaterial();
    // The defaults give ambient, specular, refractive (0, 0, 0), index 1, and a
    // defined black diffuse colour and shininess 0.
    current_ = new PhongShader();
    transparency_ = Transparency();
    transparency_.line = lines_ ? lines_->lineNumber() : 0;
    // The name entry is added now but the shader joins the table only on completion. Entries and
    // shaders still follow the same order, as only one material is under construction at a time.
    names_->emplace_back();
    TriangleSoup::MaterialNode& node = names_->back();
    // Names keep at most 1023 characters (usemtl compares as many).
    const auto length = static_cast<std::size_t>(we - wb);
    // One byte of the name array is reserved for the closing NUL, so a longer name is cut and the
    // warning points at its first character.
    const std::size_t n = std::min<std::size_t>(length, sizeof node.name - 1);
    if (length > n)
        lineWarning("material name of " + std::to_string(length) + " characters cut to " +
                        std::to_string(n),
                    wb);
    std::memcpy(node.name, wb, n);
    node.name[n] = '\0';
    node.shader = current_;
}

void MtlReader::completeMaterial() {
    if (!current_)
        return;
    if (mtl_ == MeshReadOptions::Mtl::Classic)
        completeClassic();
    else
        completeStandard();
    // The table receives the raw pointer and this reader lets go of it; it never deletes a shader.
    shaders_->push_back(current_);
    current_ = nullptr;
}

void MtlReader::completeClassic() {
    // A material that states an index of refraction (NaN included) but no
    // transparency is taken as fully transparent.
    PhongShader& m = *current_;
    const char* reason = nullptr;
    // Written as a negated comparison so that NaN, which equals nothing, counts as a stated index.
    // "Ni 1.5" alone turns the weight from (0, 0, 0) into (1, 1, 1); an explicit "d 0" or "Tr 0"
    // leaves the same zero weight and is treated alike.
    if (!(m.refractiveIndex == 1.0) && m.refractive == Color3(0.0, 0.0, 0.0)) {
        m.refractive = Color3(1.0, 1.0, 1.0);
        reason = "an Ni without transparency";
    } else if (transparency_.lastWasD && m.refractive == Color3(1.0, 1.0, 1.0)) {
        // Here the weight is already 1 from the d line and only the note is added. A closing "Tr
        // 1" gives the same weight but is not noted, as it asks for transparency in both readings.
        reason = "d 1";
    }
    if (!reason)
        return;
    // The warning is placed at the newmtl line of the first material noted.
    if (glass_.empty())
        firstGlassLine_ = transparency_.line;
    glass_.push_back("'" + std::string(names_->back().name) + "' (" + reason + ")");
}

void MtlReader::completeStandard() {
    PhongShader& m = *current_;
    const Transparency& t = transparency_;
    // With "d 0.25" and "Tr 0.5" the weight is 1 - 0.25 = 0.75 and Tr is ignored; Tr alone gives
    // 0.5, and neither line gives 0, which is opaque.
    const double weight =
        t.opacitySet ? 1.0 - t.opacity : (t.transparencySet ? t.transparency : 0.0);
    m.refractive = Color3(weight, weight, weight);
    // An opaque material refracts nothing, whatever index it states.
    if (weight == 0.0)
        m.refractiveIndex = 1.0;
}

void MtlReader::warnAboutGlass() {
    if (glass_.empty())
        return;
    std::string names;
    constexpr std::size_t kNamed = 3;
    // Five noted materials give three names and "and 2 more", so a large library still yields one
    // short message.
    for (std::size_t k = 0; k < glass_.size() && k < kNamed; ++k)
        names += (k ? ", " : "") + glass_[k];
    if (glass_.size() > kNamed)
        names += " and " + std::to_string(glass_.size() - kNamed) + " more";
    sink_.send(Message::atLine(
        fileName_, firstGlassLine_, 1,
        "the classic MTL reading makes " + names +
            " fully transparent; if this library writes d as opacity (d 1 = opaque), as "
            "exporters do, give its meshfile element mtl=\"standard\""));
}

void TriangleSoup::loadMaterials(const char* fileName, std::vector<Shader*>* shaders,
                                 std::list<MaterialNode>* names, const MeshReadOptions& options) {
    // No naming mesh file is passed, so a library that cannot be opened is reported against its
    // own name, without a line.
    MtlReader(fileName, shaders, names, options).read();
}
