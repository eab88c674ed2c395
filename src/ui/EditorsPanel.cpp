/*
 * Shows the scene's values for the selected object, the camera and one light in number fields, and
 * turns each accepted entry into an undoable step. A field's `taken` signal reaches a move, turn
 * or edit method. That method hands the history a change to run, either through move() or as a
 * ValueEdit holding the values before and after. The show methods only read the scene back into
 * the fields; refresh() runs them all, and does nothing until build() has made the widgets. The
 * list row, the stacked page and light_ must agree: rows 0 and 1 are the object and the camera,
 * and row 2 + k is light k.
 */
#include "ui/EditorsPanel.h"

#include "render/PhongShader.h"
#include "render/SceneDocument.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/PlaceholderSurface.h"
#include "scene/Plane.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"
#include "ui/EditHistory.h"
#include "ui/NumberFields.h"
#include "ui/SurfaceKindName.h"
#include "ui/ValueEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

/// A material's values, as a step puts them back.
struct MaterialValues {
    Color3 ambient, diffuse, specular, refractive;
    double shininess = 0.0, index = 1.0;

    // The braces fill the members in the order they are declared, so a reordered declaration needs
    // the same change here. Four colours of one type would otherwise swap without a word from the
    // compiler.
    static MaterialValues of(const PhongShader& m) {
        return {m.ambient, m.diffuse, m.specular, m.refractive, m.shininess, m.refractiveIndex};
    }
    void applyTo(PhongShader& m) const {
        m.ambient = ambient;
        m.diffuse = diffuse;
        m.specular = specular;
        m.refractive = refractive;
        m.shininess = shininess;
        m.refractiveIndex = index;
    }
};

// The camera as a step keeps it. The whole set is stored even when one value is edited, so undo
// needs no knowledge of which field was changed.
struct CameraValues {
    Vec3 position, lookAt, up;
    double focalLength = 1.0;
    std::array<double, 4> window{};

    static CameraValues of(const PinholeCamera& c) {
        return {c.position,
                c.lookAt,
                c.up,
                c.focalLength,
                {c.window[0], c.window[1], c.window[2], c.window[3]}};
    }
    void applyTo(PinholeCamera& c) const {
        c.position = position;
        c.lookAt = lookAt;
        c.up = up;
        c.focalLength = focalLength;
        std::copy(window.begin(), window.end(), c.window);
        // The camera's basis depends on position, look-at point and up, so it is made again last,
        // when all three are in place. Undo and redo pass through here too and so keep it in step.
        c.MakeONB();
    }
};

// One shape for both kinds of light, so that the light page and editLight() need not tell them
// apart.
struct LightValues {
    Vec3 point; ///< position or direction
    Color3 colour;

    static LightValues of(const Light& l) {
        // The kind decides which class the light is cast to, without a check at run time. A new
        // kind of light needs its case here and in applyTo(); without one, this gives default
        // values and applyTo() changes nothing.
        switch (l.kind()) {
        case LightKind::Point:
            return {static_cast<const PointLight&>(l).position,
                    static_cast<const PointLight&>(l).color};
        case LightKind::Directional:
            return {static_cast<const DirectionalLight&>(l).direction,
                    static_cast<const DirectionalLight&>(l).color};
        }
        return {};
    }
    void applyTo(Light& l) const {
        switch (l.kind()) {
        case LightKind::Point:
            static_cast<PointLight&>(l).position = point;
            static_cast<PointLight&>(l).color = colour;
            break;
        case LightKind::Directional:
            static_cast<DirectionalLight&>(l).direction = point;
            static_cast<DirectionalLight&>(l).color = colour;
            break;
        }
    }
};

std::vector<double> values(const Vec3& v) {
    return {v[0], v[1], v[2]};
}
std::vector<double> values(const Color3& c) {
    return {c.r, c.g, c.b};
}
// Expects at least three numbers, which the fields made with a count of 3 deliver; the size is not
// checked.
Vec3 vec(const std::vector<double>& v) {
    return Vec3(v[0], v[1], v[2]);
}
Color3 colour(const std::vector<double>& v) {
    return Color3(v[0], v[1], v[2]);
}

QString notNegative(const std::vector<double>& v) {
    for (double x : v)
        if (x < 0.0)
            return EditorsPanel::tr("a colour is amounts of light: each must be 0 or more");
    return {};
}

QString notZero(const std::vector<double>& v) {
    // The comparison is exact: (0, 0, 0) is refused, while (0, 0, 0.001) passes, since its length
    // does not matter here.
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0)
        return EditorsPanel::tr("a direction must not be zero");
    return {};
}

/// The centre of a mesh's vertices as they stand: where its editor puts it.
Vec3 meshCentre(const TriangleSoup& mesh) {
    // This is the middle of the bounding box, not the mean of the vertices: x values 0, 0, 0 and
    // 10 give 5, not 2.5. A mesh without vertices gets a default point, because its box was never
    // extended and has no usable bounds.
    AABBox box;
    for (const Vec3& v : mesh.vertices)
        box.extendBy(v);
    return mesh.vertices.empty() ? Vec3() : (box.min + box.max) * 0.5;
}

// The kinds that take a rotation. showObject() uses it to open or lock the rotation field, and
// turnSelection() to refuse a turn, so the two cannot disagree.
bool turns(const Surface& s) {
    return s.kind() == SurfaceKind::Plane || s.kind() == SurfaceKind::Checkerboard;
}

} // namespace

EditorsPanel::EditorsPanel(SceneDocument& document, EditHistory& history, QWidget* parent)
    : QDockWidget(tr("Editors"), parent), document_(document), history_(history) {
    // Qt's main window saves and restores a dock's place under its object name, so changing this
    // name loses a stored layout.
    setObjectName(QStringLiteral("editorsPanel"));
}

void EditorsPanel::showEvent(QShowEvent* event) {
    build();
    QDockWidget::showEvent(event);
}

void EditorsPanel::build() {
    // Called from showEvent(), fields() and choosePage(), whichever comes first; later calls must
    // not make a second set of widgets.
    if (built_)
        return;
    // Set before the end because the refresh() below returns at once while this is false.
    built_ = true;
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("editorsList"));
    list_->setMaximumHeight(6 * fontMetrics().height());
    pages_ = new QStackedWidget;
    // The order of the pages is fixed by the row numbers: 0 the object, 1 the camera, 2 the one
    // page that serves all lights.
    pages_->addWidget(makeObjectPage());
    pages_->addWidget(makeCameraPage());
    pages_->addWidget(makeLightPage());
    layout->addWidget(list_);
    layout->addWidget(pages_, 1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    // The labels stand above their fields, so the panel fits beside the views.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(scroll);
    // Row 5, for example, shows page 2 with light_ = 3, while rows 0 and 1 set light_ to -1. A
    // negative row means that the list has no current entry, and the page then stays as it is.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        pages_->setCurrentIndex(std::min(row, 2));
        light_ = row >= 2 ? row - 2 : -1;
        refresh();
    });
    fillList();
    list_->setCurrentRow(0);
    // fillList() has already chosen row 0 with the list's signals blocked, so setting it again
    // signals no change. The fields therefore get their first values from this call.
    refresh();
}

// Makes a labelled row of `count` numbers. fields() later searches the whole panel for `name`, so
// it must be unique across the three pages: hence "position" here but "cameraPosition" for the
// camera.
NumberFields* EditorsPanel::addFields(QFormLayout* form, const QString& label, const char* name,
                                      int count, bool isColour) {
    auto* f = new NumberFields(QLatin1String(name), count, isColour);
    form->addRow(label, f);
    return f;
}

QWidget* EditorsPanel::makeObjectPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    objectTitle_ = new QLabel;
    objectTitle_->setObjectName(QStringLiteral("objectTitle"));
    objectTitle_->setWordWrap(true);
    form->addRow(objectTitle_);
    position_ = addFields(form, tr("Position"), "position", 3);
    rotation_ = addFields(form, tr("Rotation (x, z degrees)"), "rotation", 2);
    connect(position_, &NumberFields::taken, this, &EditorsPanel::moveSelection);
    connect(rotation_, &NumberFields::taken, this, &EditorsPanel::turnSelection);

    materialChoice_ = new QComboBox;
    materialChoice_->setObjectName(QStringLiteral("materialChoice"));
    form->addRow(tr("Material"), materialChoice_);
    materialNote_ = new QLabel;
    materialNote_->setObjectName(QStringLiteral("materialNote"));
    materialNote_->setWordWrap(true);
    form->addRow(materialNote_);
    // Choosing another material only changes what the fields show; it is no edit and makes no
    // step.
    connect(materialChoice_, &QComboBox::currentIndexChanged, this, [this] { showMaterial(); });
    const struct {
        const char* label;
        const char* name;
        bool colour;
    } rows[] = {
        {"Ambient", "ambient", true},      {"Diffuse", "diffuse", true},
        {"Specular", "specular", true},    {"Refractive", "refractive", true},
        {"Shininess", "shininess", false}, {"Index of refraction", "refractiveIndex", false}};
    // k is both the place in material_ and the field number that editMaterial() switches on, so
    // the order of the rows, that switch and showMaterial() must change together. It is captured
    // by value, since the loop is over when the signal comes.
    for (int k = 0; k < 6; ++k) {
        NumberFields* f = addFields(form, tr(rows[k].label), rows[k].name, rows[k].colour ? 3 : 1,
                                    rows[k].colour);
        material_.push_back(f);
        connect(f, &NumberFields::taken, this,
                [this, k](const std::vector<double>& v) { editMaterial(k, v); });
    }
    // The first four rows are the colours, where each of the three amounts is checked.
    for (int k = 0; k < 4; ++k)
        material_[std::size_t(k)]->setCheck(notNegative);
    material_[4]->setCheck([](const std::vector<double>& v) {
        return v[0] < 0.0 ? tr("the Phong exponent must be 0 or more") : QString();
    });
    // Unlike the exponent, which may be 0, the index must be strictly positive: 0 is refused here
    // and accepted there.
    material_[5]->setCheck([](const std::vector<double>& v) {
        return v[0] <= 0.0 ? tr("an index of refraction must be above 0") : QString();
    });
    return page;
}

QWidget* EditorsPanel::makeCameraPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    camera_.push_back(addFields(form, tr("Position"), "cameraPosition", 3));
    camera_.push_back(addFields(form, tr("Look-at point"), "cameraLookAt", 3));
    camera_.push_back(addFields(form, tr("Up"), "cameraUp", 3));
    camera_.push_back(addFields(form, tr("Focal length"), "focalLength", 1));
    camera_.push_back(addFields(form, tr("Window width"), "windowWidth", 1));
    // As on the object page, k is the field number for editCamera(): 0 position, 1 look-at point,
    // 2 up, 3 focal length, 4 window width.
    for (int k = 0; k < 5; ++k)
        connect(camera_[std::size_t(k)], &NumberFields::taken, this,
                [this, k](const std::vector<double>& v) { editCamera(k, v); });
    // The checks keep a reference, so each entry is compared with the camera as it stands then,
    // after any undo or redo. This needs the tracer's camera to remain the same object for as long
    // as the panel lives.
    const PinholeCamera& c = document_.tracer().camera;
    // Position and look-at point are each checked against the other's current value, because equal
    // points leave no viewing direction to build the basis from.
    camera_[0]->setCheck([&c](const std::vector<double>& v) {
        return vec(v) == c.lookAt ? tr("the camera must look at a point other than its own")
                                  : QString();
    });
    camera_[1]->setCheck([&c](const std::vector<double>& v) {
        return vec(v) == c.position ? tr("the camera must look at a point other than its own")
                                    : QString();
    });
    camera_[2]->setCheck([&c](const std::vector<double>& v) {
        const Vec3 w = c.lookAt - c.position;
        // The squared length of the cross product is 0 when the two are parallel. With w = (0, 0,
        // -5), up (0, 0, 1) gives 0 and is refused, while (0, 1, 1) gives (5, 0, 0), so 25, and
        // passes. An up of (0, 0, 0) also gives 0 and is refused.
        return dot(cross(w, vec(v)), cross(w, vec(v))) == 0.0
                   ? tr("up must not point along the viewing direction")
                   : QString();
    });
    for (int k : {3, 4})
        camera_[std::size_t(k)]->setCheck([](const std::vector<double>& v) {
            return v[0] <= 0.0 ? tr("it must be above 0") : QString();
        });
    return page;
}

QWidget* EditorsPanel::makeLightPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    lightTitle_ = new QLabel;
    lightTitle_->setObjectName(QStringLiteral("lightTitle"));
    form->addRow(lightTitle_);
    // Made without addFields() because the label has to be kept: showLight() changes it, and the
    // field's check, with the kind of light.
    lightPoint_ = new NumberFields(QStringLiteral("lightPoint"), 3);
    lightPointLabel_ = new QLabel(tr("Position"));
    form->addRow(lightPointLabel_, lightPoint_);
    lightColour_ = addFields(form, tr("Colour"), "lightColour", 3, true);
    lightColour_->setCheck(notNegative);
    connect(lightPoint_, &NumberFields::taken, this,
            [this](const std::vector<double>& v) { editLight(0, v); });
    connect(lightColour_, &NumberFields::taken, this,
            [this](const std::vector<double>& v) { editLight(1, v); });
    return page;
}

NumberFields* EditorsPanel::fields(const char* name) {
    // Without the contents findChild() would find nothing. A name that no field bears still gives
    // null.
    build();
    return findChild<NumberFields*>(QLatin1String(name));
}

void EditorsPanel::choosePage(int row) {
    build();
    // The list's signal does the rest: its handler turns the page, sets light_ and refreshes. If
    // the row is current already, no signal comes and nothing changes.
    list_->setCurrentRow(row);
}

QString EditorsPanel::lightName(int k) const {
    // Numbered from 0, as the explanation and the check number lights.
    return document_.tracer().lights[std::size_t(k)]->kind() == LightKind::Point
               ? tr("Light %1: point light").arg(k)
               : tr("Light %1: directional light").arg(k);
}

void EditorsPanel::fillList() {
    const auto& lights = document_.tracer().lights;
    const int rows = 2 + int(lights.size());
    // With an unchanged number of lights only the names are renewed, so the user's row stays
    // current. This is the usual path after an edit.
    if (list_->count() == rows) {
        for (int k = 0; k < int(lights.size()); ++k)
            list_->item(2 + k)->setText(lightName(k));
        return;
    }
    // Clearing and refilling would otherwise signal row changes, and the handler calls refresh(),
    // which would come back here with the list half filled.
    const QSignalBlocker quiet(list_);
    const int row = list_->currentRow();
    list_->clear();
    list_->addItem(tr("Selected object"));
    list_->addItem(tr("Camera"));
    for (int k = 0; k < int(lights.size()); ++k)
        list_->addItem(lightName(k));
    // A row that still exists is kept, otherwise the first is taken. With row 4 current and a new
    // scene of one light there are 3 rows, so row 0 is chosen and light_ becomes -1.
    const int keep = row >= 0 && row < rows ? row : 0;
    list_->setCurrentRow(keep);
    // The signals are blocked, so the page and light_ are set here as the row handler would set
    // them.
    pages_->setCurrentIndex(std::min(keep, 2));
    light_ = keep >= 2 ? keep - 2 : -1;
}

void EditorsPanel::setSelection(Surface* surface) {
    // The pointer is only borrowed, so it must be replaced or set to null before the surface goes
    // away. Before the panel is built it is merely kept, and build() shows it later.
    selection_ = surface;
    refresh();
}

void EditorsPanel::refresh() {
    if (!built_)
        return;
    // Comes first because it may change light_, which showLight() reads.
    fillList();
    showObject();
    showCamera();
    showLight();
}

void EditorsPanel::showObject() {
    Surface* s = selection_;
    position_->setEnabled(s != nullptr);
    rotation_->setEnabled(s != nullptr && turns(*s));
    {
        // Refilling the chooser would signal index changes and run showMaterial() on a partly
        // filled list. It is called once at the end instead.
        const QSignalBlocker quiet(materialChoice_);
        const int chosen = materialChoice_->currentIndex();
        materialChoice_->clear();
        for (const Shader* m : materialsOfSelection())
            materialChoice_->addItem(materialName(m));
        // Keeps the chosen place, so that an edit to a checkerboard's second material does not
        // throw the chooser back to the first. If the new list is shorter, the chooser stays at
        // the entry it took while being filled.
        if (chosen >= 0 && chosen < materialChoice_->count())
            materialChoice_->setCurrentIndex(chosen);
    }
    if (!s) {
        objectTitle_->setText(tr("No object is selected: choose one with \"Select next Object\"."));
        position_->clear();
        rotation_->clear();
        showMaterial();
        return;
    }
    objectTitle_->setText(SurfaceKindName::of(*s));
    // Each kind keeps its position in another member, and the kind alone justifies the unchecked
    // cast. A checkerboard is read through its Plane base; a triangle stands for its whole mesh,
    // so the mesh's centre is shown.
    switch (s->kind()) {
    case SurfaceKind::Sphere:
        position_->show(values(static_cast<const Sphere&>(*s).center));
        break;
    case SurfaceKind::Plane:
    case SurfaceKind::Checkerboard:
        position_->show(values(static_cast<const Plane&>(*s).pos));
        break;
    case SurfaceKind::Triangle:
        position_->show(values(meshCentre(*static_cast<const Triangle&>(*s).mesh)));
        break;
    case SurfaceKind::Torus:
    case SurfaceKind::SuperEllipsoid:
    case SurfaceKind::SuperHyperboloid:
    case SurfaceKind::SuperToroid:
        position_->show(values(static_cast<const PlaceholderSurface&>(*s).position));
        break;
    case SurfaceKind::List:
    case SurfaceKind::Custom:
        break;
    }
    // The angle about y is fetched only because the call gives all three; the field shows x and z.
    int rx = 0, ry = 0, rz = 0;
    s->getRotation(&rx, &ry, &rz);
    rotation_->show({double(rx), double(rz)});
    rotation_->lock(turns(*s) ? QString()
                              : tr("%1 keeps no orientation").arg(SurfaceKindName::of(*s)));
    showMaterial();
}

// The chooser's index is an index into this list, so showObject() and chosenMaterial() must both
// take it from here. Nulls and repeats are dropped: a mesh with default A and runs B, A, null, C
// gives A, B, C.
std::vector<const Shader*> EditorsPanel::materialsOfSelection() const {
    std::vector<const Shader*> out;
    const auto add = [&out](const Shader* m) {
        if (m && std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    };
    if (!selection_)
        return out;
    if (selection_->kind() == SurfaceKind::Triangle) {
        const TriangleSoup& mesh = *static_cast<const Triangle&>(*selection_).mesh;
        add(mesh.defaultShader);
        for (const ActMaterial& run : mesh.materials)
            add(run.shader);
        return out;
    }
    add(selection_->getShader());
    if (selection_->kind() == SurfaceKind::Checkerboard)
        add(static_cast<const Checkerboard&>(*selection_).shader2);
    return out;
}

// The number is the shader's place in the document's table, found by address. With a loaded source
// of 5 table entries, place 4 is "material 4" and place 5 is "library material 5".
QString EditorsPanel::materialName(const Shader* shader) const {
    const std::vector<Shader*>& table = document_.materials();
    const auto at = std::find(table.begin(), table.end(), shader);
    const int id = int(at - table.begin());
    if (at == table.end())
        return tr("a material outside the table");
    return document_.source().loaded && id >= document_.source().tableEntries
               ? tr("library material %1").arg(id)
               : tr("material %1").arg(id);
}

int EditorsPanel::otherUsers(const Shader* shader) const {
    const SurfaceList& scene = document_.scene();
    int users = 0;
    // Counts elements, not triangles: a mesh is one element, however many faces it has.
    for (const SurfaceList::Element& e : scene.elements) {
        bool uses = false;
        const Surface* first =
            e.first < scene.surfaces.size() ? scene.surfaces[e.first].get() : nullptr;
        if (e.mesh >= 0) {
            const TriangleSoup& mesh = *scene.triangleSoups[std::size_t(e.mesh)];
            uses = mesh.defaultShader == shader;
            for (const ActMaterial& run : mesh.materials)
                uses = uses || run.shader == shader;
            // A selected triangle means its whole mesh, so the element is recognised by the mesh
            // and left out of the count.
            if (selection_ && selection_->kind() == SurfaceKind::Triangle &&
                static_cast<const Triangle&>(*selection_).mesh == &mesh)
                continue;
        } else if (first) {
            if (first == selection_)
                continue;
            uses = first->getShader() == shader ||
                   (first->kind() == SurfaceKind::Checkerboard &&
                    static_cast<const Checkerboard&>(*first).shader2 == shader);
        }
        // Adds 0 or 1, so a mesh that uses the material in three runs still counts once.
        users += uses;
    }
    return users;
}

PhongShader* EditorsPanel::chosenMaterial() const {
    const std::vector<const Shader*> m = materialsOfSelection();
    const int k = materialChoice_->currentIndex();
    if (k < 0 || k >= int(m.size()))
        return nullptr;
    // The list holds const pointers because it mostly serves display; an edit needs a writable
    // one. A shader that is not a PhongShader gives null, and the fields are then emptied and
    // disabled.
    return dynamic_cast<PhongShader*>(const_cast<Shader*>(m[std::size_t(k)]));
}

void EditorsPanel::showMaterial() {
    PhongShader* m = chosenMaterial();
    materialChoice_->setEnabled(m != nullptr);
    if (!m) {
        for (NumberFields* f : material_) {
            // Lifts the lock that a library material may have left, so its reason does not stay
            // beside an empty field.
            f->lock(QString());
            f->clear();
            f->setEnabled(false);
        }
        materialNote_->clear();
        return;
    }
    const MaterialValues v = MaterialValues::of(*m);
    material_[0]->show(values(v.ambient));
    material_[1]->show(values(v.diffuse));
    material_[2]->show(values(v.specular));
    material_[3]->show(values(v.refractive));
    material_[4]->show({v.shininess});
    material_[5]->show({v.index});
    const std::vector<Shader*>& table = document_.materials();
    const int id = int(std::find(table.begin(), table.end(), m) - table.begin());
    // The same rule as in materialName(): places from tableEntries on come from a library. Their
    // values are shown but locked, since the scene file cannot hold a change to them.
    const bool library = document_.source().loaded && id >= document_.source().tableEntries;
    for (NumberFields* f : material_) {
        f->setEnabled(true);
        f->lock(library ? tr("edit it in the mesh's material library") : QString());
    }
    const int others = otherUsers(m);
    materialNote_->setText(
        library       ? tr("This material comes from a mesh's material library, which the scene "
                                 "file does not hold.")
        : others == 1 ? tr("1 other surface shares this material: an edit changes it too.")
        : others > 1
            ? tr("%1 other surfaces share this material: an edit changes them too.").arg(others)
            : QString());
}

void EditorsPanel::showCamera() {
    const CameraValues c = CameraValues::of(document_.tracer().camera);
    camera_[0]->show(values(c.position));
    camera_[1]->show(values(c.lookAt));
    camera_[2]->show(values(c.up));
    camera_[3]->show({c.focalLength});
    // The window is held as two corners, so the width is the distance between entries 0 and 2. The
    // absolute value keeps it positive when the corners are stored the other way round.
    camera_[4]->show({std::fabs(c.window[2] - c.window[0])});
}

void EditorsPanel::showLight() {
    const auto& lights = document_.tracer().lights;
    if (light_ < 0 || light_ >= int(lights.size())) {
        lightTitle_->setText(tr("The scene has no light here."));
        return;
    }
    const Light& l = *lights[std::size_t(light_)];
    const bool point = l.kind() == LightKind::Point;
    lightTitle_->setText(point ? tr("Point light %1").arg(light_ + 1)
                               : tr("Directional light %1").arg(light_ + 1));
    lightPointLabel_->setText(point ? tr("Position") : tr("Direction (towards the light)"));
    // One field serves both kinds, so its check changes with the light: (0, 0, 0) is a valid
    // position but no direction.
    lightPoint_->setCheck(point ? NumberFields::Check() : NumberFields::Check(notZero));
    const LightValues v = LightValues::of(l);
    lightPoint_->show(values(v.point));
    lightColour_->show(values(v.colour));
}

void EditorsPanel::moveSelection(const std::vector<double>& p) {
    Surface* s = selection_;
    if (!s)
        return;
    if (s->kind() == SurfaceKind::Triangle) {
        TriangleSoup* mesh = static_cast<Triangle&>(*s).mesh;
        // A mesh is moved by an offset, so the typed centre is turned into one: from centre (1, 0,
        // 0) to (4, 0, 0) it is (3, 0, 0). It is worked out before the move, while the vertices
        // still stand at the old centre.
        const Vec3 by = vec(p) - meshCentre(*mesh);
        history_.move(s, [mesh, by] { mesh->translate(by); });
        return;
    }
    const float x = float(p[0]), y = float(p[1]), z = float(p[2]);
    // Other kinds are given the typed position itself, narrowed to float, not the distance from
    // the old one.
    history_.move(s, [s, x, y, z] { s->translate(x, y, z); });
}

void EditorsPanel::turnSelection(const std::vector<double>& a) {
    Surface* s = selection_;
    if (!s || !turns(*s))
        return;
    const float x = float(a[0]), z = float(a[1]);
    // The two numbers are the angles about x and z; y is passed as 0, since the panel offers no
    // field for it.
    history_.move(s, [s, x, z] { s->rotate(x, 0.0f, z); });
}

void EditorsPanel::editMaterial(int field, const std::vector<double>& v) {
    PhongShader* m = chosenMaterial();
    if (!m)
        return;
    // Both full sets are copied now and one value is replaced in the second, so undo and redo each
    // write a complete material.
    const MaterialValues before = MaterialValues::of(*m);
    MaterialValues after = before;
    switch (field) {
    case 0:
        after.ambient = colour(v);
        break;
    case 1:
        after.diffuse = colour(v);
        break;
    case 2:
        after.specular = colour(v);
        break;
    case 3:
        after.refractive = colour(v);
        break;
    case 4:
        after.shininess = v[0];
        break;
    default:
        after.index = v[0];
        break;
    }
    // push() also runs the redo, which is what makes the change. The functions hold the material
    // itself, not the chooser's index, so undo reaches the right one after the selection has
    // changed. The pointer must outlive the step, which is why the history is emptied when a scene
    // is read anew.
    history_.push(new ValueEdit(
        history_, EditHistory::Change::Material, tr("Edit %1").arg(materialName(m)),
        [m, before] { before.applyTo(*m); }, [m, after] { after.applyTo(*m); }));
}

void EditorsPanel::editCamera(int field, const std::vector<double>& v) {
    PinholeCamera& camera = document_.tracer().camera;
    const CameraValues before = CameraValues::of(camera);
    CameraValues after = before;
    switch (field) {
    case 0:
        after.position = vec(v);
        break;
    case 1:
        after.lookAt = vec(v);
        break;
    case 2:
        after.up = vec(v);
        break;
    case 3:
        after.focalLength = v[0];
        break;
    default: {
        // The window keeps its shape: every render fits it to the image anyway.
        const double width = std::fabs(before.window[2] - before.window[0]);
        // All four edges are scaled by one factor: a window of -2, -1, 2, 1 has width 4, and
        // typing 6 gives k = 1.5 and -3, -1.5, 3, 1.5. A window of width 0 cannot be scaled to a
        // width, so it stays as it is.
        const double k = width > 0.0 ? v[0] / width : 1.0;
        for (double& w : after.window)
            w *= k;
        break;
    }
    }
    history_.push(new ValueEdit(
        history_, EditHistory::Change::Camera, tr("Edit the camera"),
        [&camera, before] { before.applyTo(camera); },
        [&camera, after] { after.applyTo(camera); }));
}

// Works before the panel is built, as it touches only the document and the history. The values do
// not pass through the fields' checks, so the caller must give an eye apart from the centre and an
// up not along the view.
void EditorsPanel::takeCamera(const Vec3& eye, const Vec3& centre, const Vec3& up) {
    PinholeCamera& camera = document_.tracer().camera;
    const CameraValues before = CameraValues::of(camera);
    CameraValues after = before;
    after.position = eye;
    after.lookAt = centre;
    after.up = up;
    history_.push(new ValueEdit(
        history_, EditHistory::Change::Camera, tr("Use the preview's view as camera"),
        [&camera, before] { before.applyTo(camera); },
        [&camera, after] { after.applyTo(camera); }));
}

void EditorsPanel::editLight(int field, const std::vector<double>& v) {
    auto& lights = document_.tracer().lights;
    // light_ is -1 on the other pages and may lie past the end once the scene has fewer lights.
    if (light_ < 0 || light_ >= int(lights.size()))
        return;
    Light* l = lights[std::size_t(light_)].get();
    const LightValues before = LightValues::of(*l);
    LightValues after = before;
    if (field == 0)
        after.point = vec(v);
    else
        after.colour = colour(v);
    // The step holds the light's address, not its number, so choosing another light in the list
    // does not redirect an undo.
    history_.push(new ValueEdit(
        history_, EditHistory::Change::Light, tr("Edit light %1").arg(light_ + 1),
        [l, before] { before.applyTo(*l); }, [l, after] { after.applyTo(*l); }));
}
