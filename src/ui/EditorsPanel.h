#pragma once

#include "geometry/VectorT.h"

#include <QDockWidget>
#include <vector>

class EditHistory;
class NumberFields;
class PhongShader;
class QComboBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QWidget;
class SceneDocument;
class Shader;
class Surface;

/// Editors for what the scene file says, in a panel beside the views: the
/// selected object's position and rotation and its material (the ambient,
/// diffuse, specular and refractive colours, the shininess and the index of
/// refraction), the camera, and each light, chosen from a list. Every value
/// taken is one step of the window's undo history (EditHistory), which makes
/// the change; values the scene file could not hold or the tracer cannot use
/// (a negative shininess, a number that is not one) are refused, the reason
/// beside the field. A material shared by other surfaces says so, since an
/// edit changes them all; a mesh library's material is edited in its library.
class EditorsPanel : public QDockWidget {
    Q_OBJECT

public:
    EditorsPanel(SceneDocument& document, EditHistory& history, QWidget* parent = nullptr);

    /// The object the first page edits; null when none is selected.
    void setSelection(Surface* surface);
    /// Shows the scene's values as they stand (after an edit, an undo or redo,
    /// or a scene read anew).
    void refresh();
    /// Makes the camera look from `eye` at `centre` with `up`, as one step;
    /// its focal length and window stay.
    void takeCamera(const Vec3& eye, const Vec3& centre, const Vec3& up);

    /// The fields of one value by name ("position", "diffuse", "cameraUp",
    /// "lightColour", ...); the panel's contents are made first if need be.
    NumberFields* fields(const char* name);
    /// Chooses the page: 0 the selected object, 1 the camera, 2 and on the lights.
    void choosePage(int row);

protected:
    /// The contents are made when the panel first shows: until then the
    /// window holds none of its fields.
    void showEvent(QShowEvent* event) override;

private:
    void build();

    QWidget* makeObjectPage();
    QWidget* makeCameraPage();
    QWidget* makeLightPage();
    NumberFields* addFields(class QFormLayout* form, const QString& label, const char* name,
                            int count, bool colour = false);
    void fillList();
    /// The list's name of light k.
    QString lightName(int k) const;
    void showObject();
    void showMaterial();
    void showCamera();
    void showLight();

    /// The materials the selection is painted with, in the order the chooser lists them.
    std::vector<const Shader*> materialsOfSelection() const;
    /// The material chosen in the object page; null when none.
    PhongShader* chosenMaterial() const;
    /// "material 3", "library material 7": how the chooser names a table entry.
    QString materialName(const Shader* shader) const;
    /// Elements other than the selection's that are painted with `shader`.
    int otherUsers(const Shader* shader) const;

    void moveSelection(const std::vector<double>& position);
    void turnSelection(const std::vector<double>& angles);
    void editMaterial(int field, const std::vector<double>& values);
    void editCamera(int field, const std::vector<double>& values);
    void editLight(int field, const std::vector<double>& values);

    SceneDocument& document_;
    EditHistory& history_;
    Surface* selection_ = nullptr;
    int light_ = -1; ///< the light the light page shows
    bool built_ = false;

    QListWidget* list_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* objectTitle_ = nullptr;
    NumberFields* position_ = nullptr;
    NumberFields* rotation_ = nullptr;
    QComboBox* materialChoice_ = nullptr;
    QLabel* materialNote_ = nullptr;
    std::vector<NumberFields*>
        material_; ///< ambient, diffuse, specular, refractive, shininess, index
    std::vector<NumberFields*> camera_; ///< position, look-at, up, focal length, window width
    QLabel* lightTitle_ = nullptr;
    QLabel* lightPointLabel_ = nullptr;
    NumberFields* lightPoint_ = nullptr;
    NumberFields* lightColour_ = nullptr;
};
