#pragma once

#include "render/Legend.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "scene/AcceleratorType.h"
#include "ui/OrbitCamera.h"
#include "ui/RayTreeOverlay.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>
#include <functional>
#include <memory>

class OffThread;
class QTimer;
class SceneDocument;
class StructureOutline;
class StructureOverlay;
class Surface;
class SurfaceList;

/// The OpenGL preview: draws the scene from the tracer's camera, moves and turns
/// the selected surface through the slider slots, and during a trace with ray
/// display shows an overview with the half-traced image and each pixel's rays.
/// Owns nothing of the scene; owns the ray array it holds.
///
/// Projection, camera and viewport are widget state, set by setScene, reset and
/// startRaytracing and applied at the start of every paint, so they survive a
/// recreated OpenGL context and reach it even when set before the first paint.
class GLWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    QSize sizeHint() const override { return QSize(400, 400); }
    QSize minimumSizeHint() const override { return QSize(100, 100); }

    Surface* selection() const { return validSelection() ? selectedSurface : nullptr; }
    float distanceToLookAt() const { return cameraDistance; }
    bool showsRays() const { return rayMode; }
    const RayArray* heldRays() const { return glRays.get(); }
    /// True while the overview projection of a trace with ray display is in use.
    bool inOverview() const { return overview; }
    /// The explanation's rays drawn over the scene; empty when none is shown.
    const RayTreeOverlay& explanationTree() const { return tree; }
    /// True while the mouse has turned the view away from the camera's.
    bool orbiting() const { return orbited; }
    /// The structure drawn (or the last one, until the next is ready).
    const StructureOverlay& structureOverlay() const { return *structure; }
    /// True while a structure is being built for the display.
    bool buildingStructure() const { return structureBuilding; }

    /// The document whose tracer and scene setScene hands over: with it, the
    /// structure drawn is built off the window's thread, on the program's
    /// pool, over a copy of the document (SceneSnapshot), and the outline
    /// shown stays until the next is ready; without it, or for a scene that
    /// cannot be copied, it is built here and now.
    void setDocument(const SceneDocument* document);
    /// How a structure is built over a copy of the document, on the pool; by
    /// default as a render builds it (StructureOverlay::outlineOf). A test
    /// holds the build with its own.
    using StructureBuild = std::function<StructureOutline(SceneDocument&, AcceleratorType)>;
    void setStructureBuild(StructureBuild build);
    /// The key to the structure's colours; empty while none is drawn.
    Legend structureKey() const;
    /// Where the scene is drawn: the whole widget, or, keeping the camera
    /// window's proportions, its letterbox.
    QRect pictureRect() const;
    bool keepsAspectRatio() const { return keepAspect; }
    bool presents() const { return presenting; }
    bool coloursRays() const { return rayColours; }

public slots:
    void setXRotation(int angle);
    void setYRotation(int angle);
    void setZRotation(int angle);
    void setXTranslation(int trans);
    void setYTranslation(int trans);
    void setZTranslation(int trans);
    void selectNextObject();
    void setScene(Raytracer* raytracer, SurfaceList* scene);
    /// Takes ownership of `glRays` at once.
    void renderRays(RayArray* glRays);
    void reset();
    void setRayMode(int mode);
    void startRaytracing(QImage* textureImage);
    /// The scene has been emptied: the selection is forgotten and the preview
    /// shows the empty scene at once (if it has been handed one).
    void clearScene();
    /// Whether the chosen accelerator's structure is drawn over the scene,
    /// built from the scene as it stands (and again after every move).
    void setStructureShown(bool shown);
    /// The deepest level of the hierarchy or kd-tree drawn, the root at 0.
    void setStructureDepth(int depth);
    void setStructureAccelerator(AcceleratorType type);
    /// Draws the ray tree of `explanation` over the scene, from the camera;
    /// the mouse can then turn the view (drag), zoom it (wheel) and bring the
    /// camera's back (double-click). `explanation` must stay valid until
    /// clearExplanation or the next call.
    void showExplanation(const PixelExplanation* explanation);
    void clearExplanation();
    /// Picks out the segment of `ray` (light -1) or of its shadow ray to light
    /// `light`; null picks out none.
    void highlightRay(const ExplainedRay* ray, int light);
    /// The selection was moved or turned by other means than the sliders (an
    /// editor, an undo): the sliders start from where it stands now, as after
    /// "Select next Object" (their signals are the caller's to hold back).
    void followSelection();
    /// The camera has changed: the preview shows its view.
    void cameraChanged();
    /// Whether the scene keeps the camera window's proportions, letterboxed
    /// in the widget, rather than stretched over it (as unless told).
    void setKeepAspectRatio(bool on);
    /// Drawn for a room (presentation mode): the explanation's rays, the
    /// structure and the shown rays in lines at least 3 pixels wide on any
    /// screen scale, the structure over a dark outline.
    void setPresentation(bool on);
    /// Whether "Show rays:" draws each segment in the explanation's colour
    /// and width for its kind of ray instead of a white hairline.
    void setRayColours(bool on);
    /// Draws only the first `steps` steps of the tree shown (ExplanationSteps);
    /// the view stays where it is.
    void revealSteps(std::size_t steps);

signals:
    void xTranslationChanged(int value);
    void yTranslationChanged(int value);
    void zTranslationChanged(int value);
    void xRotationChanged(int angle);
    void yRotationChanged(int angle);
    void zRotationChanged(int angle);
    /// The selection has changed: its kind and its place among the scene's
    /// surfaces, numbered from 0 as the explanation numbers them (a mesh is
    /// one), and how many there are; an empty kind and -1 for none.
    void selectionChanged(const QString& kind, int index, int count);
    /// What the structure drawn is (its size and the part shown); empty when
    /// none is drawn.
    void structureDescribed(const QString& description);
    /// A slider has moved or turned a surface of the scene.
    void surfaceMoved();
    /// The rays shown are not all of the pixel's: the words to say so.
    void rayDisplayNote(const QString& text);
    /// A slider is about to move or turn the selection.
    void surfaceAboutToMove();
    /// The structure shown is about to be built from the scene.
    void structureAboutToBuild();
    /// "Use This View as Camera": the view turned with the mouse, as the
    /// camera's position, look-at point and up.
    void viewTakenAsCamera(const Vec3& eye, const Vec3& centre, const Vec3& up);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;
    /// While an explanation is shown: drag to turn the view about the scene's
    /// centre, wheel to zoom, double-click for the camera's view again.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// "Use This View as Camera", for a view turned with the mouse.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// The projection and look-at of a view, copied from the camera when the
    /// view is set, so later changes of the camera (the trace refits its window)
    /// do not reach the picture until the next setScene, reset or startRaytracing.
    struct View {
        bool orthographic = false;
        float left = -1.0f, right = 1.0f, bottom = -1.0f, top = 1.0f, zNear = 1.0f, zFar = 100.0f;
        double eye[3] = {0.0, 0.0, 0.0};
        double centre[3] = {0.0, 0.0, -1.0};
        double up[3] = {0.0, 1.0, 0.0};
    };

    void setCameraView();
    void updateCameraDistance();
    void applyView();
    /// Clears to the background: the scene's in the picture, the window's in
    /// the bars beside it.
    void clearFrame();
    /// The overlay of a trace with ray display: the image rectangle with the
    /// partly traced image and, for small images, its pixel grid, then the rays.
    void drawRays();
    /// Uploads the traced image as it is now into the texture and turns 2D
    /// texturing on; false (and nothing bound) while there is no image.
    bool bindTracedImage();
    void drawImageRectangle() const;
    /// Lines between the pixels of images narrower than 25 pixels.
    void drawPixelGrid() const;
    void drawRaySegments() const;
    /// Issues the vertex at window coordinates (a, b) on the image plane.
    void imagePlaneVertex(double a, double b) const;
    /// The selected surface still belongs to the scene: a scene emptied by a
    /// cancelled or failed open has destroyed it, and a new scene forgets it.
    bool validSelection() const;
    /// Slider slots act only on a live selection and never while a trace reads
    /// the scene.
    bool canMove() const;
    /// Says a move is coming, then whether it may happen (canMove).
    bool beginMove();
    void setTranslation(int axis, int trans);
    /// Tells selectionChanged what is selected now.
    void announceSelection();
    void releaseTexture();
    /// Repaints at once: the frame is on screen when this returns.
    void repaintNow();
    /// Whether the mouse may turn the view now: a tree shown, no trace running.
    bool canOrbit() const;
    /// Starts turning from the view shown now, about the scene's centre.
    void beginOrbit();
    /// The view of the orbit, with the camera's frustum; its far plane
    /// reaches past the scene however far the view has been zoomed out.
    void applyOrbit();
    /// The centre of the finite part of the scene (planes have no centre) and
    /// its radius; the camera's look-at point when nothing is finite.
    void sceneExtent(Vec3& centre, double& radius) const;

    float translation[3] = {0.0f, 0.0f, 0.0f};
    float cameraDistance = 0.0f;
    double baseTranslation[3] = {0.0, 0.0, 0.0};
    Surface* selectedSurface = nullptr;
    Raytracer* raytracer = nullptr;
    SurfaceList* scene = nullptr;
    std::unique_ptr<RayArray> glRays;
    /// Builds the structure again when it is shown, unless a trace holds the
    /// scene's; tells what it shows. What a build still running was asked for
    /// is stale then: its outline is dropped, and one build for the scene as
    /// it stands follows it.
    void refreshStructure();
    /// Starts the build of the scene as it stands: on the pool if it can be
    /// copied, else here.
    void buildStructure();
    /// Shows a built outline and tells what it is.
    void showStructure(AcceleratorType type, const Vec3& focus, StructureOutline outline,
                       qint64 buildMs);
    /// After a slider moved the selection: the structure follows, then the frame.
    /// A structure that took long to build follows once the slider rests, so
    /// that dragging does not wait for a build per step.
    void repaintMoved();
    std::unique_ptr<StructureOverlay> structure;
    bool structureShown = false;
    AcceleratorType structureType = NO_ACCELERATION;
    qint64 structureBuildMs = 0; ///< what the last build took
    QTimer* structureTimer = nullptr;
    const SceneDocument* document = nullptr;
    StructureBuild structureBuild;
    std::unique_ptr<OffThread> offThread;
    /// Counts the requests for a structure: a build's outline is shown only if
    /// no request came after the one it serves.
    unsigned structureRequest = 0;
    bool structureBuilding = false;
    /// Builds slower than this wait for the slider to rest this long.
    static constexpr qint64 kInteractiveBuildMs = 30;
    static constexpr int kRestMs = 150;
    QImage* textureImage = nullptr;
    bool rayMode = false;
    bool keepAspect = false;
    bool presenting = false;
    bool rayColours = false;
    QImage textureCopy;

    View currentView;
    bool overview = false;
    RayTreeOverlay tree;
    OrbitCamera orbit;
    bool orbited = false;
    QPoint lastMouse;
    unsigned int textureName = 0; ///< in the current context; 0 while none
    QMetaObject::Connection contextConnection;
};
