/*
 * Turns a scene document into the text of a scene file and can save that text to disk. A Writer
 * appends camera, materials, geometry and lights, in that order, to one string, and collects
 * warnings about what the text cannot carry. What the document recorded at loading guides each
 * step: a value goes out in its source text as long as that text still reads to the current value,
 * and is formatted anew otherwise. Values makes that choice for elements that are not surfaces,
 * while surfaces go through the write function of their row in the surface-kind table.
 */
#include "io/SceneWriter.h"

#include "io/AtomicFile.h"
#include "io/NumberReader.h"
#include "io/SurfaceKindTable.h"
#include "io/SurfaceWrite.h"
#include "io/ValueText.h"
#include "render/PhongShader.h"
#include "render/SceneDocument.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SceneSource.h"
#include "scene/TriangleSoup.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

/// An attribute value as XML text: the markup characters and the white space
/// that attribute reading would fold into spaces as references.
std::string escaped(const std::string& value) {
    std::string s;
    s.reserve(value.size());
    // One pass over the input, so the ampersands of the references it adds are not escaped a
    // second time: a<b becomes a&lt;b, and a literal &lt; becomes &amp;lt;.
    for (const char c : value)
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '\t':
            s += "&#9;";
            break;
        case '\n':
            s += "&#10;";
            break;
        case '\r':
            s += "&#13;";
            break;
        default:
            s += c;
        }
    return s;
}

/// `<NAME a="..." .../>` on a line of its own, indented by `indent` spaces.
std::string element(int indent, const char* name, const Attributes& attributes) {
    std::string s(std::size_t(indent), ' ');
    s += "<";
    s += name;
    // Values are escaped here and only here, so callers pass raw text. Attributes come out in the
    // order of the list.
    for (const auto& [n, v] : attributes)
        s += " " + n + "=\"" + escaped(v) + "\"";
    return s + "/>\n";
}

/// The attributes of one element that is not a surface, each value written
/// with its source text when that still reads to it.
class Values {
public:
    // A null source means there is no record to draw on, and every value is then formatted from
    // its number. The pointer is kept, not the attributes, so they must outlive this object.
    explicit Values(const SourceAttributes* source) : source_(source) {}

    void vector(const char* name, const Vec3& v) {
        const std::string* t = text(name);
        // The old spelling wins only while it reads back to the current value: 1.50 stays 1.50 for
        // a coordinate that is still 1.5, and a changed coordinate replaces the whole attribute.
        put(name, t && ValueText::readsAs(*t, v) ? *t : ValueText::vector(v));
    }
    void colour(const char* name, const Color3& c) { vector(name, Vec3(c.r, c.g, c.b)); }
    void number(const char* name, double x) {
        const std::string* t = text(name);
        put(name, t && ValueText::readsAs(*t, x) ? *t : ValueText::number(x));
    }
    void integer(const char* name, int k) {
        const std::string* t = text(name);
        put(name, t && ValueText::readsAsInteger(*t, k) ? *t : ValueText::integer(k));
    }
    void put(const char* name, std::string value) { written_.emplace_back(name, std::move(value)); }
    const std::string* text(const char* name) const {
        return source_ ? source_->find(name) : nullptr;
    }
    const Attributes& written() const { return written_; }

private:
    const SourceAttributes* source_;
    Attributes written_;
};

bool sameDouble(double a, double b) {
    // The other two components are the same zeros on both sides, so a and b alone decide the
    // result.
    return ValueText::sameBits(Vec3(a, 0, 0), Vec3(b, 0, 0));
}

/// Whether `current` is the window `read` from the file as the programs use
/// it: every render fits the window to the image's shape, keeping its width
/// and centring it, so a fitted window stands for the one it was fitted from.
bool sameWindow(const double* read, const double* current) {
    bool same = true;
    for (int k = 0; k < 4; ++k)
        same = same && sameDouble(read[k], current[k]);
    if (same)
        return true;
    // Entries 0 and 2 are the horizontal edges, 1 and 3 the vertical ones. A window read as -1 -1
    // 3 2 is 4 wide, so a current window of -2 -1.5 2 1.5 counts as the same. The height that was
    // read is not compared, as it follows the shape of the image; the current one need only be
    // centred.
    const double width = std::fabs(read[2] - read[0]);
    return sameDouble(current[0], -0.5 * width) && sameDouble(current[2], 0.5 * width) &&
           sameDouble(current[1], -current[3]);
}

class Writer {
public:
    Writer(const SceneDocument& document, const std::string& path)
        : document_(document), source_(document.source()), path_(path) {
        // The error code keeps a failed lookup from throwing; the path is then used as given.
        // Normalising works on the text alone, so out/../a.xml under /work gives the folder /work.
        std::error_code failed;
        const fs::path absolute = fs::absolute(path, failed);
        folder_ = (failed ? fs::path(path) : absolute).lexically_normal().parent_path().string();
    }

    SceneWriter::Result run() {
        // The sections append to this string in turn, and it is moved out at the end, so a Writer
        // is good for one run.
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scene>\n";
        camera();
        materials();
        geometry();
        lights();
        out_ += "</scene>\n";
        return {std::move(out_), std::move(warnings_)};
    }

private:
    void camera() {
        const PinholeCamera& cam = document_.tracer().camera;
        const SceneSource::Camera& read = source_.camera;
        // With no camera element in the file, the record holds the camera's values from loading
        // instead of attributes, and they are compared field by field. If one differs, the element
        // is written in full.
        if (source_.loaded && !read.present) {
            // No element: the file left the camera as it was, which it still
            // is unless it has changed since.
            const bool unchanged = ValueText::sameBits(cam.position, read.position) &&
                                   ValueText::sameBits(cam.lookAt, read.lookAt) &&
                                   ValueText::sameBits(cam.up, read.up) &&
                                   sameDouble(cam.focalLength, read.focalLength) &&
                                   sameWindow(read.window, cam.window);
            if (unchanged)
                return;
        }
        Values v(read.present ? &read.attributes : nullptr);
        v.vector("pos", cam.position);
        // The lookAt value goes out under the attribute name dir.
        v.vector("dir", cam.lookAt);
        v.vector("up", cam.up);
        v.number("focallength", cam.focalLength);
        const std::string* text = v.text("window");
        float w[4];
        // The source text must give all four numbers and still stand for the current window. They
        // are read as floats and widened to double before comparing. A window that a render has
        // merely fitted therefore keeps the text of the file and does not drift from save to save.
        if (text && NumberReader::readFloats(text->c_str(), w, 4) == 4 &&
            sameWindow(std::array<double, 4>{w[0], w[1], w[2], w[3]}.data(), cam.window))
            v.put("window", *text);
        else
            v.put("window",
                  ValueText::number(cam.window[0]) + " " + ValueText::number(cam.window[1]) + " " +
                      ValueText::number(cam.window[2]) + " " + ValueText::number(cam.window[3]));
        out_ += element(2, "camera", v.written());
    }

    /// One phong material at table entry `id`, its values as they stand.
    std::string material(int id, const PhongShader& m, const SourceAttributes* read) {
        Values v(read);
        v.integer("id", id);
        v.put("type", "phong");
        v.colour("ambient", m.ambient);
        v.colour("specular", m.specular);
        v.colour("refractive", m.refractive);
        v.number("refractiveIndex", m.refractiveIndex);
        v.colour("diffuse", m.diffuse);
        v.number("shininess", m.shininess);
        return element(4, "material", v.written());
    }

    void materials() {
        const std::vector<Shader*>& table = document_.materials();
        std::string inner;
        // Gives null for an id outside the table, an empty entry or a shader of another class, so
        // callers need no range check of their own.
        const auto phong = [&](int id) -> const PhongShader* {
            if (id < 0 || std::size_t(id) >= table.size())
                return nullptr;
            return dynamic_cast<const PhongShader*>(table[std::size_t(id)]);
        };
        // Marks the entries that went out with their source record, so that the second loop does
        // not write them again.
        std::vector<bool> written(table.size(), false);
        for (const SceneSource::Material& read : source_.materials) {
            // Elements are written in the order of the records, each with the values its table
            // entry has now.
            if (const PhongShader* m = phong(read.entry)) {
                inner += material(read.entry, *m, &read.attributes);
                written[std::size_t(read.entry)] = true;
                continue;
            }
            // What made no material (or one a later one replaced) stands as it
            // was, so that the table keeps its extent and its ids.
            inner += element(4, "material", read.attributes.items());
        }
        // Materials the file did not give (a scene built in code).
        const int own = source_.loaded ? source_.tableEntries : int(table.size());
        // For a loaded scene the loop stops at the recorded number of entries: with 3 recorded and
        // 5 in the table, ids 3 and 4 are not written. Should the table have become shorter than
        // the record, phong returns null first and the flags are not indexed past their end.
        for (int id = 0; id < own; ++id)
            if (const PhongShader* m = phong(id); m && !written[std::size_t(id)])
                inner += material(id, *m, nullptr);

        const Color3& bg = document_.tracer().backgroundColor;
        const bool black = bg.r == 0.0 && bg.g == 0.0 && bg.b == 0.0;
        if (inner.empty()) {
            // The loader sets the background only along with a material.
            const Color3& was = source_.loadedBackground;
            // A loaded scene whose background is unchanged loses nothing by leaving the section
            // out, so it gets no warning. The comparison is by value, channel by channel.
            if (!source_.loaded || !(bg.r == was.r && bg.g == was.g && bg.b == was.b))
                warnings_.push_back("the background colour cannot be written: a scene file sets "
                                    "it only together with a material");
            return;
        }
        // Without a background element the loader makes it black.
        if (source_.backgroundPresent || !black) {
            Values v(source_.backgroundPresent ? &source_.background : nullptr);
            v.colour("color", bg);
            inner += element(4, "background", v.written());
        }
        // The background belongs inside the materials element, which is why it was added to the
        // same inner text.
        out_ += "  <materials>\n" + inner + "  </materials>\n";
    }

    void geometry() {
        const SurfaceList& scene = document_.scene();
        std::string inner;
        // One target serves all surfaces. It carries the same limit on material entries as the
        // materials section, and the same warning list.
        const SurfaceWrite::Target target{document_.materials(),
                                          source_.loaded ? source_.tableEntries
                                                         : int(document_.materials().size()),
                                          folder_, warnings_};
        for (std::size_t k = 0; k < scene.elements.size(); ++k) {
            const SurfaceList::Element& e = scene.elements[k];
            const SurfaceKindTable::Row* row = SurfaceKindTable::find(e.type.c_str());
            const TriangleSoup* mesh =
                e.mesh >= 0 ? scene.triangleSoups[std::size_t(e.mesh)].get() : nullptr;
            // An empty mesh has put no surface into the list, so the index in first would point at
            // a surface of some other element, or past the end.
            const bool holdsSurface = !mesh || !mesh->triangles.empty();
            const Surface* first = holdsSurface && e.first < scene.surfaces.size()
                                       ? scene.surfaces[e.first].get()
                                       : nullptr;
            // The row must exist, its kind must match the first surface, and triangle rows must go
            // with meshes and other rows without one. No first surface counts as Triangle, which
            // lets an empty mesh through; an element with neither mesh nor surface still fails the
            // last test.
            if (!row || row->kind != (first ? first->kind() : SurfaceKind::Triangle) ||
                (row->kind == SurfaceKind::Triangle) != (mesh != nullptr)) {
                warnings_.push_back("surface " + std::to_string(k) + " is of no kind a scene " +
                                    "file can hold; it is not written");
                continue;
            }
            SurfaceWrite w(*row, first, mesh, e.source.get(), int(k), target);
            row->write(w);
            // The row's write function may refuse the surface; nothing has been appended for it
            // yet, so skipping leaves no half-written element.
            if (w.refused())
                continue;
            // The type is given twice, as the attribute of the outer element and as the name of
            // the inner one that holds the values.
            inner += "    <surface type=\"" + escaped(row->xmlName) + "\">\n";
            inner += element(6, row->xmlName, w.attributes());
            inner += "    </surface>\n";
        }
        if (!inner.empty())
            out_ += "  <geometry>\n" + inner + "  </geometry>\n";
    }

    void lights() {
        const auto& lights = document_.tracer().lights;
        std::string inner;
        for (std::size_t k = 0; k < lights.size(); ++k) {
            const Light& light = *lights[k];
            // Records are matched to lights by position. After the first of two lights is removed,
            // the second meets the first one's record; that does no harm, since a recorded text is
            // used only where it reads to the light's own value.
            const SourceAttributes* read =
                k < source_.lights.size() ? &source_.lights[k].attributes : nullptr;
            const bool point = light.kind() == LightKind::Point;
            const char* type = point ? "pointLight" : "directionalLight";
            // A record of another kind says nothing about this light.
            if (read && (!read->find("type") || *read->find("type") != type))
                read = nullptr;
            Values v(read);
            v.put("type", type);
            // The casts rely on kind() naming the actual class of the light.
            switch (light.kind()) {
            case LightKind::Point: {
                const auto& p = static_cast<const PointLight&>(light);
                v.vector("position", p.position);
                v.colour("color", p.color);
                break;
            }
            case LightKind::Directional: {
                const auto& d = static_cast<const DirectionalLight&>(light);
                v.vector("direction", d.direction);
                v.colour("color", d.color);
                break;
            }
            }
            inner += element(4, "light", v.written());
        }
        // A section with nothing in it is left out altogether, as with the geometry.
        if (!inner.empty())
            out_ += "  <lights>\n" + inner + "  </lights>\n";
    }

    const SceneDocument& document_;
    // A reference into the document, which must stay alive and unchanged while the Writer runs.
    const SceneSource& source_;
    std::string path_;
    std::string folder_;
    std::string out_;
    // Filled by the sections in writing order and handed out with the text.
    std::vector<std::string> warnings_;
};

} // namespace

SceneWriter::Result SceneWriter::write(const SceneDocument& document, const std::string& path) {
    return Writer(document, path).run();
}

std::string SceneWriter::save(const SceneDocument& document, const std::string& path,
                              std::vector<std::string>* warnings) {
    Result r = write(document, path);
    // Handed over before the file is saved, so the caller gets the warnings even when saving
    // fails. Earlier contents of the list are replaced.
    if (warnings)
        *warnings = std::move(r.warnings);
    return AtomicFile::save(path, r.text);
}
