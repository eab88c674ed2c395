/*
 * Previews the scene in fixed-function OpenGL and draws over it the selection, the acceleration
 * structure, the explained ray tree and the rays of a running trace. Other methods change the
 * view, the selection or an overlay and then ask for a repaint; paintGL draws from that state once
 * scene and raytracer are set. The view is the camera's, an overview for the ray display or one
 * orbited with the mouse, and setCameraView ends the latter two. Structure outlines are built off
 * a copy of the scene in the background where possible, and a request counter tells stale results
 * from current ones.
 */
#include "ui/GLWidget.h"

#include "render/SceneSnapshot.h"
#include "scene/Surface.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"
#include "ui/Letterbox.h"
#include "ui/OffThread.h"
#include "ui/PaintNow.h"
#include "ui/SelectionOutline.h"
#include "ui/StructureOverlay.h"
#include "ui/SurfaceKindName.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

GLWidget::GLWidget(QWidget* parent)
    : QOpenGLWidget(parent), structure(std::make_unique<StructureOverlay>()),
      structureTimer(new QTimer(this)), structureBuild([](SceneDocument& d, AcceleratorType type) {
          return StructureOverlay::outlineOf(d.tracer(), d.scene(), type);
      }),
      offThread(std::make_unique<OffThread>(this)) {
    // repaintMoved restarts the timer with every move, so it fires once, kRestMs after the last of
    // them.
    structureTimer->setSingleShot(true);
    structureTimer->setInterval(kRestMs);
    connect(structureTimer, &QTimer::timeout, this, [this] {
        refreshStructure();
        if (scene)
            repaintNow();
    });
    setFocusPolicy(Qt::ClickFocus);
}

GLWidget::~GLWidget() {
    // The base class destroys the context after this body has run; its
    // aboutToBeDestroyed must not reach a half-destroyed GLWidget.
    disconnect(contextConnection);
    // Textures can be deleted only while their context is current.
    makeCurrent();
    glRays.reset();
    releaseTexture();
    doneCurrent();
}

// Expects the context to be current. The name is forgotten in any case, so a second call does
// nothing and bindTracedImage makes a new texture when it next needs one.
void GLWidget::releaseTexture() {
    if (textureName != 0 && context()) {
        const GLuint name = textureName;
        glDeleteTextures(1, &name);
    }
    textureName = 0;
}

void GLWidget::initializeGL() {
    // A new context has none of the old one's objects.
    textureName = 0;
    // Qt calls initializeGL again for a new context, for instance after the widget moves to
    // another top-level window, and the connection has to follow the context.
    disconnect(contextConnection);
    contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseTexture();
        doneCurrent();
    });
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Brings normals back to unit length after scaling transforms, without which the lighting
    // would change with an object's size.
    glEnable(GL_NORMALIZE);
}

void GLWidget::resizeGL(int, int) {
    // The viewport always covers the whole widget; applyView sets it on every paint.
}

void GLWidget::updateCameraDistance() {
    const PinholeCamera& c = raytracer->camera;
    cameraDistance = float(length(c.position - c.lookAt));
}

// Makes the preview show what is traced: the camera's window lies one focal length away, so with
// that as the near distance the frustum's sides pass through the window's edges. Needs a
// raytracer, and gives up any overview or orbit.
void GLWidget::setCameraView() {
    updateCameraDistance();
    const PinholeCamera& c = raytracer->camera;
    View v;
    v.orthographic = false;
    const float f = float(c.focalLength);
    v.left = float(c.window[0]);
    v.bottom = float(c.window[1]);
    v.right = float(c.window[2]);
    v.top = float(c.window[3]);
    v.zNear = f;
    v.zFar = 100.0f * f;
    for (int k = 0; k < 3; ++k) {
        v.eye[k] = c.position[k];
        v.centre[k] = c.lookAt[k];
        v.up[k] = c.up[k];
    }
    currentView = v;
    overview = false;
    orbited = false;
}

// Follows the proportions of currentView, so it has to be asked again after the view changes.
// clearFrame and applyView both use it, which keeps the cleared area and the viewport the same.
QRect GLWidget::pictureRect() const {
    if (!keepAspect)
        return rect();
    return Letterbox::fit(double(currentView.right) - double(currentView.left),
                          double(currentView.top) - double(currentView.bottom), rect());
}

void GLWidget::clearFrame() {
    const Color3& bg = raytracer->backgroundColor;
    const QRect picture = pictureRect();
    if (picture != rect()) {
        // The bars in the window's background, as the image view draws them.
        const QColor bars = palette().window().color();
        glClearColor(bars.redF(), bars.greenF(), bars.blueF(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const qreal dpr = devicePixelRatioF();
        // glClear ignores the viewport; only the scissor keeps the second clear off the bars.
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts device pixels from the bottom, Qt logical ones from the top. A picture
        // covering rows 50 to 449 of a widget 600 high starts at 600 - 449 - 1 = 150, or 300 at a
        // pixel ratio of 2.
        glScissor(GLint(picture.x() * dpr), GLint((height() - picture.bottom() - 1) * dpr),
                  GLsizei(picture.width() * dpr), GLsizei(picture.height() * dpr));
    }
    glClearColor(float(bg.r), float(bg.g), float(bg.b), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void GLWidget::setKeepAspectRatio(bool on) {
    keepAspect = on;
    if (scene && raytracer)
        repaintNow();
}

void GLWidget::applyView() {
    const qreal dpr = devicePixelRatioF();
    const QRect picture = pictureRect();
    glViewport(GLint(picture.x() * dpr), GLint((height() - picture.bottom() - 1) * dpr),
               GLsizei(picture.width() * dpr), GLsizei(picture.height() * dpr));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (currentView.orthographic)
        glOrtho(currentView.left, currentView.right, currentView.bottom, currentView.top,
                currentView.zNear, currentView.zFar);
    else
        glFrustum(currentView.left, currentView.right, currentView.bottom, currentView.top,
                  currentView.zNear, currentView.zFar);
    // The modelview matrix stays the current one afterwards, and the push and pop in drawRays act
    // on it.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(currentView.eye[0], currentView.eye[1], currentView.eye[2], currentView.centre[0],
              currentView.centre[1], currentView.centre[2], currentView.up[0], currentView.up[1],
              currentView.up[2]);
}

void GLWidget::repaintNow() {
    paintNow(this);
}

// Keeps both pointers without owning them. Null is allowed and leaves paintGL with nothing to
// draw.
void GLWidget::setScene(Raytracer* rt, SurfaceList* sc) {
    raytracer = rt;
    scene = sc;
    // The surfaces of the previous scene are gone: what clearScene forgets.
    clearScene();
}

void GLWidget::clearScene() {
    selectedSurface = nullptr;
    glRays.reset();
    // Comes before the test for a scene, so that listeners also hear of the empty selection when
    // the scene is gone.
    announceSelection();
    if (!scene || !raytracer)
        return;
    setCameraView();
    refreshStructure();
    repaintNow();
}

void GLWidget::reset() {
    glRays.reset();
    if (!scene)
        return;
    setCameraView();
    repaintNow();
}

// Switches to a parallel view from further out: a window from -1 to 1 and a camera at (0, 0, 5)
// become -3 to 3 seen from (0, 0, 10). The image is kept by address, so it must live as long as
// rays are drawn over it. The new view appears with the next paint, as none is asked for here.
void GLWidget::startRaytracing(QImage* image) {
    if (!scene)
        return;
    textureImage = image;
    updateCameraDistance();
    const PinholeCamera& c = raytracer->camera;
    View v;
    v.orthographic = true;
    const float f = float(c.focalLength);
    v.left = 3.0f * float(c.window[0]);
    v.bottom = 3.0f * float(c.window[1]);
    v.right = 3.0f * float(c.window[2]);
    v.top = 3.0f * float(c.window[3]);
    v.zNear = f;
    v.zFar = 100.0f * f;
    for (int k = 0; k < 3; ++k) {
        v.eye[k] = 2.0 * c.position[k];
        v.centre[k] = c.lookAt[k];
        v.up[k] = c.up[k];
    }
    currentView = v;
    overview = true;
}

// Owns the array from the first line, so it is freed even when the ray display is off; otherwise
// it replaces the rays of the pixel before.
void GLWidget::renderRays(RayArray* rays) {
    std::unique_ptr<RayArray> adopted(rays);
    if (!rayMode)
        return;
    glRays = std::move(adopted);
    // The array holds the segments kept and counts the rest: 100 kept and 20 omitted are told as
    // 100 of 120.
    if (glRays->omitted != 0)
        emit rayDisplayNote(tr("The ray display keeps at most %1 segments per pixel: %2 of this "
                               "pixel's %3 are drawn")
                                .arg(Raytracer::kMaxRaySegments)
                                .arg(glRays->size())
                                .arg(glRays->size() + glRays->omitted));
    repaintNow();
}

// Values other than 0 and 2 leave the mode as it was.
void GLWidget::setRayMode(int mode) {
    if (mode == 0)
        rayMode = false;
    else if (mode == 2)
        rayMode = true;
}

// What is drawn later lies over what came before, so the order of the calls is the order of the
// layers. applyView comes first because all of them are placed in scene coordinates.
void GLWidget::paintGL() {
    if (!scene || !raytracer)
        return;
    applyView();
    clearFrame();
    raytracer->renderLightsGL();
    scene->renderGL();
    if (validSelection())
        // A square of a quarter of the camera distance marks a plane's point
        // without hiding the scene around it.
        SelectionOutline::drawGL(*selectedSurface,
                                 SelectionOutline::contrastingColour(raytracer->backgroundColor),
                                 0.25 * double(cameraDistance));
    // Over the selection's outline: where the selection's box is one of the
    // structure's, the outline would hide it.
    if (structureShown)
        structure->drawGL();
    // The explained tree belongs to the camera's view and those orbited from it; the overview
    // leaves it out.
    if (!overview)
        tree.drawGL();
    if (glRays && rayMode) {
        drawRays();
        // Each pixel's rays stay in view for a tenth of a second.
        std::this_thread::sleep_for(std::chrono::microseconds(100000));
    }
}

// Without depth test and lighting the image plane and the rays show in flat colours even behind
// surfaces. Both are switched on again for the next frame.
void GLWidget::drawRays() {
    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The alpha of 0.3 applies to the rectangle with or without a texture, so 70 per cent of the
    // scene behind it still shows through.
    glColor4f(1.0f, 1.0f, 1.0f, 0.3f);
    const bool textured = bindTracedImage();
    drawImageRectangle();
    drawPixelGrid();
    glDisable(GL_BLEND);
    if (textured)
        glDisable(GL_TEXTURE_2D);
    // Runs after blending and texturing are off, so the segments come out opaque in their own
    // colours.
    drawRaySegments();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void GLWidget::imagePlaneVertex(double a, double b) const {
    const PinholeCamera& c = raytracer->camera;
    // The image rectangle is where the primary rays cross the image plane: one
    // focal length along the viewing direction, spanned by the camera's u and v.
    const Vec3 p = c.position + c.focalLength * c.w + a * c.u + b * c.v;
    glVertex3f(float(p[0]), float(p[1]), float(p[2]));
}

// Returns whether there is an image to show. After true, GL_TEXTURE_2D is left enabled and the
// caller has to switch it off.
bool GLWidget::bindTracedImage() {
    if (!textureImage || textureImage->isNull())
        return false;
    textureCopy = *textureImage;
    // OpenGL counts texture rows from the bottom, QImage from the top.
    const QImage texels = textureCopy.convertToFormat(QImage::Format_RGBA8888).mirrored();
    // The texture's name is made once per context and reused, while the pixels are uploaded again
    // at each call because the image changes as the trace goes on.
    if (textureName == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        textureName = name;
    }
    glBindTexture(GL_TEXTURE_2D, textureName);
    // Rows of four-byte pixels are multiples of 4 long at any width, which fits this alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texels.width(), texels.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default minifying filter needs mipmaps; without this line the texture would count as
    // incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // With the default transparent black environment colour and a white
    // current colour, GL_BLEND shows 1 - texel: the complemented image.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    return true;
}

void GLWidget::drawImageRectangle() const {
    const double* w = raytracer->camera.window;
    const double L = w[0], B = w[1], R = w[2], T = w[3];
    // The corners run counterclockwise as seen from the camera, with u to the right and v up, so
    // face culling keeps the rectangle on that side.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    imagePlaneVertex(L, B);
    glTexCoord2f(1.0f, 0.0f);
    imagePlaneVertex(R, B);
    glTexCoord2f(1.0f, 1.0f);
    imagePlaneVertex(R, T);
    glTexCoord2f(0.0f, 1.0f);
    imagePlaneVertex(L, T);
    glEnd();
}

void GLWidget::drawPixelGrid() const {
    const int width = textureImage ? textureImage->width() : 0;
    const int height = textureImage ? textureImage->height() : 0;
    // A missing image has width 0 here, so this one test covers it as well as images too wide for
    // a grid.
    if (width <= 0 || width > 24)
        return;
    const double* w = raytracer->camera.window;
    const double L = w[0], B = w[1], R = w[2], T = w[3];
    // The right and top borders (i = width, i = height) are not drawn.
    glBegin(GL_LINES);
    for (int i = 0; i < width; ++i) {
        // Four columns over a window from -2 to 2 give lines at -2, -1, 0 and 1.
        const double x = L + (R - L) * i / width;
        imagePlaneVertex(x, T);
        imagePlaneVertex(x, B);
    }
    for (int i = 0; i < height; ++i) {
        const double y = B + (T - B) * i / height;
        imagePlaneVertex(L, y);
        imagePlaneVertex(R, y);
    }
    glEnd();
}

// With neither ray colours nor presentation mode the segments are plain white lines of the default
// width. Either setting leads to the second path, where colour and width are chosen separately.
void GLWidget::drawRaySegments() const {
    if (!rayColours && !presenting) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        for (const GLRay& ray : *glRays) {
            glVertex3f(float(ray.start[0]), float(ray.start[1]), float(ray.start[2]));
            glVertex3f(float(ray.end[0]), float(ray.end[1]), float(ray.end[2]));
        }
        glEnd();
        return;
    }
    // As the explanation draws its rays: a colour per kind, a miss grey.
    const float scale = presenting ? float(std::max(1.0, devicePixelRatioF())) : 1.0f;
    glLineWidth(scale * (rayColours ? RayTreeOverlay::kLineWidth : 3.0f));
    glBegin(GL_LINES);
    for (const GLRay& ray : *glRays) {
        using Kind = RayTreeOverlay::Kind;
        // A miss comes before the ray's kind, the same precedence as for the panel's swatches, so
        // a ray has one colour in both places.
        const Kind kind = ray.miss                         ? Kind::Miss
                          : ray.kind == RayKind::Reflected ? Kind::Reflected
                          : ray.kind == RayKind::Refracted ? Kind::Refracted
                                                           : Kind::Primary;
        // Presentation mode alone keeps the white, only wider.
        const Color3 c = rayColours ? RayTreeOverlay::colour(kind) : Color3(1.0, 1.0, 1.0);
        glColor4f(float(c.r), float(c.g), float(c.b), 1.0f);
        glVertex3f(float(ray.start[0]), float(ray.start[1]), float(ray.start[2]));
        glVertex3f(float(ray.end[0]), float(ray.end[1]), float(ray.end[2]));
    }
    glEnd();
    // The width stays with the context, so it is put back for lines drawn later.
    glLineWidth(1.0f);
}

void GLWidget::setPresentation(bool on) {
    presenting = on;
    tree.setEmphasis(on, devicePixelRatioF());
    structure->setEmphasis(on, devicePixelRatioF());
    if (scene && raytracer)
        repaintNow();
}

// Shows with the next paint; none is asked for here.
void GLWidget::setRayColours(bool on) {
    rayColours = on;
}

// Compares addresses and never follows selectedSurface, so it can be asked even after that surface
// was deleted. The methods that use the selection rely on this test first.
bool GLWidget::validSelection() const {
    if (!selectedSurface || !scene)
        return false;
    const auto& all = scene->surfaces;
    return std::any_of(all.begin(), all.end(), [this](const std::unique_ptr<Surface>& s) {
        return s.get() == selectedSurface;
    });
}

bool GLWidget::canMove() const {
    return validSelection() && !(raytracer && raytracer->isRendering());
}

// Announces the move while the surface still stands where it was. The condition is tested again
// because slots run during the signal and may have changed the selection or the tracer's state.
bool GLWidget::beginMove() {
    if (canMove())
        emit surfaceAboutToMove();
    return canMove();
}

// The other setters keep the same order: beginMove tests and announces, the surface changes,
// surfaceMoved reports it, and repaintMoved draws the result.
void GLWidget::setXRotation(int angle) {
    if (!beginMove())
        return;
    selectedSurface->rotate(float(angle), 0.0f, 0.0f);
    emit surfaceMoved();
    repaintMoved();
}

void GLWidget::setYRotation(int angle) {
    if (!beginMove())
        return;
    selectedSurface->rotate(0.0f, float(angle), 0.0f);
    emit surfaceMoved();
    repaintMoved();
}

void GLWidget::setZRotation(int angle) {
    if (!beginMove())
        return;
    selectedSurface->rotate(0.0f, 0.0f, float(angle));
    emit surfaceMoved();
    repaintMoved();
}

// The slider counts hundredths of the camera distance from where the surface stood when it was
// selected: base 1.5, distance 10 and slider 20 give 1.5 + 0.2 * 10 = 3.5. As the base stays
// fixed, a slider value leads to the same place however it was reached.
void GLWidget::setTranslation(int axis, int trans) {
    if (!beginMove())
        return;
    translation[axis] =
        float(baseTranslation[axis] + double(trans) / 100.0 * double(cameraDistance));
    // Passes all three offsets, so the axes not being moved keep their last values.
    selectedSurface->translate(translation[0], translation[1], translation[2]);
    emit surfaceMoved();
    repaintMoved();
}

void GLWidget::setXTranslation(int trans) {
    setTranslation(0, trans);
}
void GLWidget::setYTranslation(int trans) {
    setTranslation(1, trans);
}
void GLWidget::setZTranslation(int trans) {
    setTranslation(2, trans);
}

void GLWidget::selectNextObject() {
    if (!scene || (raytracer && raytracer->isRendering()))
        return;
    Surface* next = scene->selectNext();
    if (!next)
        return;
    selectedSurface = next;
    followSelection();
}

// Makes the surface's present place the new zero of the translation sliders, which is why zeros
// are sent for them but the real angles for the rotations.
void GLWidget::followSelection() {
    if (!validSelection())
        return;
    Surface* next = selectedSurface;
    // Also what a mesh's sliders count from.
    next->setSelected(true);
    int rx = 0, ry = 0, rz = 0;
    next->getRotation(&rx, &ry, &rz);
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    next->getTranslation(&tx, &ty, &tz);
    // Set before the signals go out: a slider that answers one by calling setTranslation then
    // counts from the new surface's place, not the old one's.
    baseTranslation[0] = tx;
    baseTranslation[1] = ty;
    baseTranslation[2] = tz;
    translation[0] = tx;
    translation[1] = ty;
    translation[2] = tz;
    emit xRotationChanged(rx);
    emit yRotationChanged(ry);
    emit zRotationChanged(rz);
    emit xTranslationChanged(0);
    emit yTranslationChanged(0);
    emit zTranslationChanged(0);
    announceSelection();
    repaintNow();
}

void GLWidget::announceSelection() {
    // Numbered as the explanation and the check number them: from 0, by the
    // scene file's elements, so a mesh is one surface however many triangles.
    int index = -1, count = 0;
    if (scene) {
        count = int(scene->elements.size());
        const auto& list = scene->surfaces;
        for (std::size_t p = 0; p < list.size() && index < 0; ++p)
            if (list[p].get() == selectedSurface) {
                const std::size_t element = scene->elementAt(std::uint32_t(p));
                if (element < scene->elements.size())
                    index = int(element);
            }
    }
    // A negative index covers a missing scene, no selection and a surface not in the list. In the
    // other branch the surface was found among the scene's own, so it can be dereferenced.
    if (index < 0)
        emit selectionChanged(QString(), -1, count);
    else
        emit selectionChanged(SurfaceKindName::of(*selectedSurface), index, count);
}

void GLWidget::keyPressEvent(QKeyEvent* event) {
    // Keys do nothing here and do not travel on to the window.
    event->accept();
}

// The duration of the last build decides: a quick structure is rebuilt with each move, a slow one
// once the moves have paused.
void GLWidget::repaintMoved() {
    if (structureShown && structureBuildMs > kInteractiveBuildMs)
        structureTimer->start(); // the frames meanwhile show the structure as it was
    else
        refreshStructure();
    repaintNow();
}

void GLWidget::refreshStructure() {
    // This call does the work the timer was waiting for, so a pending one would only repeat it.
    structureTimer->stop();
    // Whatever a build still running serves is stale now.
    ++structureRequest;
    if (!structureShown || !scene || !raytracer || raytracer->isRendering())
        return;
    // One build at a time: the one running is followed by one of the scene
    // as it then stands.
    if (!structureBuilding)
        buildStructure();
}

// Builds the outline from a copy of the scene in the background, or directly on this thread when
// no copy can be had. structureBuilding stays true until done has run, which holds
// refreshStructure back from starting a second build.
void GLWidget::buildStructure() {
    // A live pass may be writing the scene's box and structure as it starts:
    // it stops before the scene is copied or built over here.
    emit structureAboutToBuild();
    // Type, focus and request number are taken now, since each may change while the build runs.
    const AcceleratorType type = structureType;
    const Vec3 focus = raytracer->camera.lookAt;
    // The document can stand in for the scene only if it holds the very tracer and scene shown
    // here.
    const bool ours = document && &document->tracer() == raytracer && &document->scene() == scene;
    std::shared_ptr<SceneSnapshot> copy(ours ? SceneSnapshot::of(*document) : nullptr);
    // Noted before the pointer is moved into the lambda, which leaves copy null.
    const bool copied = copy != nullptr;
    const unsigned request = structureRequest;
    struct Built {
        StructureOutline outline;
        qint64 ms = 0;
    };
    // The copy goes with the work, on the pool: a million triangles take as
    // long to go as to be copied.
    const auto work = [copy = std::move(copy), type, build = structureBuild]() mutable {
        QElapsedTimer clock;
        clock.start();
        Built built{build(copy->document(), type), 0};
        built.ms = clock.elapsed();
        copy.reset();
        return built;
    };
    const auto done = [this, request, type, focus](Built& built) {
        // Reset first, because refreshStructure starts no build while this is true.
        structureBuilding = false;
        // A newer request came in meanwhile: this outline is dropped and the refresh builds for
        // the present state, or not at all if the structure has been hidden.
        if (request != structureRequest) {
            refreshStructure();
            return;
        }
        showStructure(type, focus, std::move(built.outline), built.ms);
        if (scene)
            repaintNow();
    };
    // Without a copy, run is not called. A false result from either side leads on to the direct
    // build below.
    structureBuilding = copied && offThread->run<Built>(work, done);
    if (structureBuilding)
        return;
    QElapsedTimer clock;
    clock.start();
    showStructure(type, focus, StructureOverlay::outlineOf(*raytracer, *scene, type),
                  clock.elapsed());
}

void GLWidget::showStructure(AcceleratorType type, const Vec3& focus, StructureOutline outline,
                             qint64 buildMs) {
    structure->show(type, focus, std::move(outline));
    structureBuildMs = buildMs;
    emit structureDescribed(structure->description());
}

void GLWidget::setDocument(const SceneDocument* d) {
    document = d;
}

void GLWidget::setStructureBuild(StructureBuild build) {
    structureBuild = std::move(build);
}

// Hiding clears the outline and sends an empty description. The refresh after it then only stops a
// waiting timer and makes a running build stale.
void GLWidget::setStructureShown(bool shown) {
    structureShown = shown;
    if (!shown) {
        ++structureRequest;
        structure->clear();
        emit structureDescribed(QString());
    }
    refreshStructure();
    if (scene)
        repaintNow();
}

Legend GLWidget::structureKey() const {
    return structureShown ? structure->key() : Legend();
}

// The depth affects how the outline already built is shown, so nothing is rebuilt, unlike after a
// change of the accelerator.
void GLWidget::setStructureDepth(int depth) {
    structure->setDepth(depth);
    if (!structureShown)
        return;
    emit structureDescribed(structure->description());
    if (scene)
        repaintNow();
}

// The type is remembered while the structure is hidden and used by the next build.
void GLWidget::setStructureAccelerator(AcceleratorType type) {
    structureType = type;
    if (!structureShown)
        return;
    refreshStructure();
    if (scene)
        repaintNow();
}

// The old tree goes first, so a null explanation leaves none. The length handed to the tree is the
// larger of the scene's diameter and the camera distance: a radius of 5 and a distance of 8 give
// 10.
void GLWidget::showExplanation(const PixelExplanation* explanation) {
    tree.clear();
    if (explanation && scene && raytracer) {
        Vec3 centre;
        double radius = 0.0;
        sceneExtent(centre, radius);
        // Misses and rays towards lights at infinity reach past the scene.
        tree.show(*explanation, std::max(2.0 * radius, double(cameraDistance)));
    }
    repaintNow();
}

void GLWidget::clearExplanation() {
    tree.clear();
    if (!scene || !raytracer)
        return;
    // A view can be turned only while a tree is shown, so it returns to the camera's together with
    // the tree. An overview is left as it is.
    if (orbited && !overview)
        setCameraView();
    repaintNow();
}

void GLWidget::highlightRay(const ExplainedRay* ray, int light) {
    tree.highlight(ray, light);
    repaintNow();
}

void GLWidget::revealSteps(std::size_t steps) {
    tree.reveal(steps);
    repaintNow();
}

bool GLWidget::canOrbit() const {
    return !tree.empty() && !overview && scene && raytracer && !raytracer->isRendering();
}

// Finds the middle and radius of the scene from its bounded surfaces. A box that is inverted or
// reaches 1e30 is left out, since a single unbounded one would make both values useless.
void GLWidget::sceneExtent(Vec3& centre, double& radius) const {
    AABBox box;
    for (const auto& s : scene->surfaces) {
        const AABBox b = s->getAABB();
        bool finite = true;
        for (int a = 0; a < 3; ++a)
            finite = finite && b.min[a] <= b.max[a] && std::fabs(b.min[a]) < 1e30 &&
                     std::fabs(b.max[a]) < 1e30;
        if (finite)
            box.extendBy(b);
    }
    // No surface has extended the box, so the point the camera looks at and its distance serve
    // instead.
    if (!(box.min[0] <= box.max[0])) {
        centre = raytracer->camera.lookAt;
        radius = double(cameraDistance);
        return;
    }
    centre = (box.min + box.max) * 0.5;
    // Half the diagonal: a box of 2 by 3 by 6 has a diagonal of 7 and a radius of 3.5.
    radius = 0.5 * length(box.max - box.min);
}

// Starts from the view on screen, and only once: later drags and wheel turns add to the same orbit
// until setCameraView resets the flag.
void GLWidget::beginOrbit() {
    if (orbited)
        return;
    Vec3 pivot;
    double radius = 0.0;
    sceneExtent(pivot, radius);
    orbit.start(Vec3(currentView.eye[0], currentView.eye[1], currentView.eye[2]),
                Vec3(currentView.centre[0], currentView.centre[1], currentView.centre[2]),
                Vec3(currentView.up[0], currentView.up[1], currentView.up[2]), pivot);
    orbited = true;
}

// Copies the orbit into currentView and moves the far plane out so that the scene is not cut off
// when the viewer backs away: a focal length of 1, a distance of 80 and a radius of 10 give
// max(100, 180) = 180. The window's edges stay, and with them the picture's proportions.
void GLWidget::applyOrbit() {
    Vec3 centre;
    double radius = 0.0;
    sceneExtent(centre, radius);
    for (int k = 0; k < 3; ++k) {
        currentView.eye[k] = orbit.eye()[k];
        currentView.centre[k] = orbit.centre()[k];
        currentView.up[k] = orbit.up()[k];
    }
    const float f = float(raytracer->camera.focalLength);
    currentView.zFar = std::max(100.0f * f, float(2.0 * (orbit.distance() + radius)));
}

void GLWidget::mousePressEvent(QMouseEvent* event) {
    lastMouse = event->position().toPoint();
    QOpenGLWidget::mousePressEvent(event);
}

void GLWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QPoint d = at - lastMouse;
    // Updated even when the view cannot turn, so that a drag which begins to count later does not
    // start with a jump.
    lastMouse = at;
    if (!canOrbit() || !(event->buttons() & Qt::LeftButton))
        return;
    beginOrbit();
    // Dragging takes the scene along: to the right turns its front to the
    // right, downwards tips its top towards the viewer.
    constexpr double kDegreesPerPixel = 0.4;
    // A drag of 100 pixels to the right and 50 down turns by -40 and 20 degrees.
    orbit.turn(-kDegreesPerPixel * d.x(), kDegreesPerPixel * d.y());
    applyOrbit();
    repaintNow();
}

// The zoom factors multiply: two notches forward give 0.9 * 0.9 = 0.81 of the distance, and one
// notch back, 1 / 0.9, undoes one forward.
void GLWidget::wheelEvent(QWheelEvent* event) {
    if (!canOrbit())
        return QOpenGLWidget::wheelEvent(event);
    beginOrbit();
    // One notch of the wheel (120 units) brings the viewer a tenth closer.
    orbit.zoom(std::pow(0.9, event->angleDelta().y() / 120.0));
    applyOrbit();
    repaintNow();
    event->accept();
}

// Undoes the orbit but keeps the explained tree. In any other state the event goes to the base
// class.
void GLWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!orbited || overview || !scene || !raytracer)
        return QOpenGLWidget::mouseDoubleClickEvent(event);
    setCameraView();
    repaintNow();
}

void GLWidget::cameraChanged() {
    if (!scene || !raytracer)
        return;
    setCameraView();
    // The point the camera looks at is the structure's focus, so the structure is refreshed with
    // the camera.
    refreshStructure();
    repaintNow();
}

void GLWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* take = menu.addAction(tr("Use This View as Camera"));
    take->setObjectName(QStringLiteral("useViewAsCameraAct"));
    // Only a view turned with the mouse differs from the camera's own.
    take->setEnabled(orbited && !overview && scene && raytracer && !raytracer->isRendering());
    if (!take->isEnabled())
        take->setToolTip(tr("Explain a pixel of the traced image, then drag the preview to turn "
                            "the view"));
    // Only reports the view shown: the camera changes when the receiver of the signal sets it.
    connect(take, &QAction::triggered, this, [this] {
        const Vec3 eye(currentView.eye[0], currentView.eye[1], currentView.eye[2]);
        const Vec3 centre(currentView.centre[0], currentView.centre[1], currentView.centre[2]);
        const Vec3 up(currentView.up[0], currentView.up[1], currentView.up[2]);
        emit viewTakenAsCamera(eye, centre, up);
    });
    menu.exec(event->globalPos());
}
