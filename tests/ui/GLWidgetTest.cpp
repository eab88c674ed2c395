#include "ui/GLWidget.h"

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "WorkGate.h"
#include "accel/StructureOutline.h"
#include "render/ColourScale.h"
#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/Checkerboard.h"
#include "scene/Plane.h"
#include "scene/PreviewGrid.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/SurfaceList.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"
#include "support/SharedData.h"
#include "ui/MainWindow.h"
#include "ui/RaytracingArea.h"
#include "ui/StructureOverlay.h"

#include <GL/gl.h>
#include <QCheckBox>
#include <QComboBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {
/// A surface that only records what the preview asks of it.
class RecordingSurface : public Surface {
public:
    QStringList calls;
    RecordingSurface() : Surface(SurfaceKind::Custom) {}
    AABBox getAABB() const override { return AABBox(Vec3(-1, -1, -1), Vec3(1, 1, 1)); }
    void renderGL() const override {}
    void translate(float x, float y, float z) override {
        calls << QStringLiteral("translate(%1,%2,%3)").arg(x).arg(y).arg(z);
    }
    void rotate(float x, float y, float z) override {
        calls << QStringLiteral("rotate(%1,%2,%3)").arg(x).arg(y).arg(z);
    }
    void getTranslation(float* x, float* y, float* z) const override {
        *x = 1.0f;
        *y = 2.0f;
        *z = 3.0f;
    }
    void getRotation(int* x, int* y, int* z) const override {
        *x = 10;
        *y = 400; // beyond the slider's range: clamped to 360
        *z = 30;
    }
    bool intersect(const Ray&, double, double, TracingContext&) const override { return false; }
};

QSlider* slider(MainWindow& w, const char* name) {
    return w.findChild<QSlider*>(QLatin1String(name));
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

/// A shown preview beside a view that feeds it, as the window connects them.
struct Pair {
    RaytracingArea view;
    GLWidget preview;
    explicit Pair(int side) {
        QObject::connect(&view, &RaytracingArea::setGLScene, &preview, &GLWidget::setScene);
        QObject::connect(&view, &RaytracingArea::resetGL, &preview, &GLWidget::reset);
        QObject::connect(&view, &RaytracingArea::sceneClearedGL, &preview, &GLWidget::clearScene);
        preview.resize(side, side);
        preview.show();
        view.updateImageSize(side);
        view.setDisplayMode(2);
    }
    bool ready() {
        return QTest::qWaitForWindowExposed(&preview) &&
               QTest::qWaitFor([&] { return preview.isValid(); });
    }
};

/// Outline yellow (SelectionOutline against a dark background) within rounding.
bool outlineColoured(QRgb p) {
    return qRed(p) > 230 && qGreen(p) > 205 && qGreen(p) < 250 && qBlue(p) < 40;
}

int count(const QImage& image, bool (*test)(QRgb)) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y));
    return n;
}

QString vec(const Vec3& v) {
    return QStringLiteral("%1 %2 %3")
        .arg(v[0], 0, 'g', 12)
        .arg(v[1], 0, 'g', 12)
        .arg(v[2], 0, 'g', 12);
}

/// The columns of row `y` whose pixel is `colour`.
std::vector<int> columnsIn(const QImage& image, int y, QRgb colour) {
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xffffffu) == (colour & 0xffffffu))
            xs.push_back(x);
    return xs;
}

/// Every column found lies within two pixels of an expected one, and every
/// expected one has a column found there: a line of one pixel where the
/// projection puts it, give or take the rasteriser's rounding.
bool matches(const std::vector<int>& found, const std::vector<double>& expected) {
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 2.0; };
    for (int x : found)
        if (std::none_of(expected.begin(), expected.end(), [&](double e) { return near(x, e); }))
            return false;
    for (double e : expected)
        if (std::none_of(found.begin(), found.end(), [&](int x) { return near(x, e); }))
            return false;
    return true;
}

QString describe(const std::vector<int>& xs) {
    QStringList parts;
    for (int x : xs)
        parts << QString::number(x);
    return QStringLiteral("columns: ") + parts.join(QLatin1Char(' '));
}

enum Kind { Background, First, Second };

/// Background blue, the first material red, the second green; whatever the
/// brightness, since the preview lights differently from the tracer.
Kind classify(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (b > r && b > g)
        return Background;
    return r >= g ? First : Second;
}

/// Pixels well inside one traced region (its 3 x 3 neighbourhood alike) and how
/// many of them the preview shows as the same region: the tracer samples its
/// window with a slightly wider step than OpenGL, which shifts its picture by
/// up to a pixel towards the far edges.
struct Agreement {
    int inner = 0, objectPixels = 0, agrees = 0;
};
Agreement agreement(const QImage& traced, const QImage& drawn) {
    Agreement a;
    for (int y = 1; y + 1 < traced.height(); ++y)
        for (int x = 1; x + 1 < traced.width(); ++x) {
            const Kind t = classify(traced.pixel(x, y));
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && classify(traced.pixel(x + dx, y + dy)) == t;
            if (!uniform)
                continue;
            ++a.inner;
            a.objectPixels += t != Background;
            a.agrees += classify(drawn.pixel(x, y)) == t;
        }
    return a;
}
} // namespace

class GLWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        gl_ = openGLAvailable();
        qRegisterMetaType<SurfaceList*>();
        qRegisterMetaType<RayArray*>();
    }

    void withoutSceneNothingHappens() {
        GLWidget preview;
        QSignalSpy rotated(&preview, &GLWidget::xRotationChanged);
        preview.selectNextObject();
        preview.setXTranslation(50);
        preview.setYRotation(90);
        QImage image(4, 4, QImage::Format_RGB32);
        preview.startRaytracing(&image);
        QVERIFY(!preview.inOverview());
        preview.reset();
        QCOMPARE(rotated.count(), 0);
        QVERIFY(!preview.selection());

        // Ray display off: an array handed over is released at once.
        preview.renderRays(new RayArray(3));
        QVERIFY(!preview.heldRays());
        preview.setRayMode(2);
        preview.setRayMode(1); // the partial state changes nothing
        QVERIFY(preview.showsRays());
        preview.setRayMode(0);
        QVERIFY(!preview.showsRays());

        // A scene without surfaces: nothing to select.
        Raytracer tracer;
        SurfaceList empty;
        preview.setScene(&tracer, &empty);
        preview.selectNextObject();
        QCOMPARE(rotated.count(), 0);
    }

    // "Select next Object" sets the sliders to the new object's state, in the
    // order rotations then translations, and the sliders then drive the object.
    void selectionDrivesTheSliders() {
        MainWindow window;
        RaytracingArea* view = window.view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        auto* recorder = new RecordingSurface;
        view->scene()->addSurface(recorder);
        GLWidget* preview = window.preview();
        QStringList order;
        connect(preview, &GLWidget::xRotationChanged, this,
                [&](int v) { order << QStringLiteral("xr%1").arg(v); });
        connect(preview, &GLWidget::yRotationChanged, this,
                [&](int v) { order << QStringLiteral("yr%1").arg(v); });
        connect(preview, &GLWidget::zRotationChanged, this,
                [&](int v) { order << QStringLiteral("zr%1").arg(v); });
        connect(preview, &GLWidget::xTranslationChanged, this,
                [&](int v) { order << QStringLiteral("x%1").arg(v); });
        connect(preview, &GLWidget::yTranslationChanged, this,
                [&](int v) { order << QStringLiteral("y%1").arg(v); });
        connect(preview, &GLWidget::zTranslationChanged, this,
                [&](int v) { order << QStringLiteral("z%1").arg(v); });

        preview->selectNextObject(); // the sphere
        preview->selectNextObject(); // the recorder
        QCOMPARE(preview->selection(), recorder);
        QCOMPARE(order.mid(6), (QStringList{"xr10", "yr400", "zr30", "x0", "y0", "z0"}));
        QCOMPARE(slider(window, "xRotSlider")->value(), 10);
        QCOMPARE(slider(window, "yRotSlider")->value(), 360);
        QCOMPARE(slider(window, "zRotSlider")->value(), 30);
        // Each rotation slider that moved re-applied its own angle alone.
        QCOMPARE(recorder->calls,
                 (QStringList{"rotate(10,0,0)", "rotate(0,360,0)", "rotate(0,0,30)"}));

        recorder->calls.clear();
        slider(window, "yRotSlider")->setValue(90);
        QCOMPARE(recorder->calls, QStringList{"rotate(0,90,0)"});
        // Translations are hundredths of the camera distance (5) from where the
        // object was when it was selected.
        recorder->calls.clear();
        slider(window, "xSlider")->setValue(50);
        slider(window, "zSlider")->setValue(-20);
        slider(window, "xSlider")->setValue(0);
        QCOMPARE(recorder->calls,
                 (QStringList{"translate(3.5,2,3)", "translate(3.5,2,2)", "translate(1,2,2)"}));
    }

    void sliderMovesTheSelectedSphere() {
        MainWindow window;
        RaytracingArea* view = window.view();
        view->openScene(
            testscenes::write(dir_, "spheres.xml",
                              testscenes::scene("0 3 4", testscenes::flatMaterial(0, "1 0 0"),
                                                testscenes::sphere("1 0.5 -2", 1, 0) +
                                                    testscenes::sphere("0 0 0", 1, 0))));
        GLWidget* preview = window.preview();
        QCOMPARE(preview->distanceToLookAt(), 5.0f);
        preview->selectNextObject();
        auto* sphere = dynamic_cast<Sphere*>(preview->selection());
        QVERIFY(sphere);
        QCOMPARE(slider(window, "xRotSlider")->value(), 0);
        slider(window, "xSlider")->setValue(50);
        QCOMPARE(sphere->center[0], 3.5);
        QCOMPARE(sphere->center[1], 0.5);
        QCOMPARE(sphere->center[2], -2.0);
        slider(window, "ySlider")->setValue(-100);
        QCOMPARE(sphere->center[1], -4.5);
        slider(window, "xSlider")->setValue(0);
        slider(window, "ySlider")->setValue(0);
        QCOMPARE(sphere->center[0], 1.0);
        QCOMPARE(sphere->center[1], 0.5);
        // The moved sphere is the one the next trace sees.
        QCOMPARE(view->scene()->surfaces.front().get(), static_cast<Surface*>(sphere));
    }

    void structureDrawnOverTheScene_data() {
        QTest::addColumn<QString>("accelerator");
        QTest::newRow("hierarchy") << QStringLiteral("AABB-Tree");
        QTest::newRow("kd-tree") << QStringLiteral("KD-Tree");
    }
    // "Show structure" draws the chosen accelerator's structure, built from
    // the scene as it stands: over one sphere of radius 1 at the origin, the
    // hierarchy's root box and the kd-tree's root cell are the sphere's box,
    // whose edges the camera at (0, 0, 10) sees at known columns. The depth
    // control picks the levels; a move rebuilds the structure.
    void structureDrawnOverTheScene() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, accelerator);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openSceneFile(testscenes::write(
            dir_, "box.xml",
            testscenes::scene("0 0 10", testscenes::flatMaterial(0, "0.2 0.2 0.2"),
                              testscenes::sphere("0 0 0", 1, 0))));
        GLWidget* preview = window.preview();
        QVERIFY(QTest::qWaitFor([&] { return preview->isValid(); }));
        auto* accelerators = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        auto* depths = window.findChild<QComboBox*>(QStringLiteral("structureDepthComboBox"));
        auto* show = window.findChild<QCheckBox*>(QStringLiteral("showStructureCheckBox"));
        QVERIFY(accelerators && depths && show);
        // As a user chooses: the item's text arrives through textActivated.
        accelerators->setCurrentIndex(accelerators->findText(accelerator));
        emit accelerators->textActivated(accelerator);
        depths->setCurrentIndex(0);
        emit depths->activated(0);

        const QRgb root = ColourScale::kPalette[0], below = ColourScale::kPalette[3];
        const auto rowOf = [&](QRgb colour) {
            const QImage frame = preview->grabFramebuffer();
            return columnsIn(frame, frame.height() / 2, colour);
        };
        // Columns of the box's vertical edges in the middle row: x = lo and hi
        // on its front (z = 1) and back (z = -1) faces; the frustum's near
        // plane lies 2 before the eye and its window spans -1..1.
        const auto edges = [&](double lo, double hi) {
            std::vector<double> at;
            for (double z : {1.0, -1.0})
                for (double x : {lo, hi})
                    at.push_back((2.0 * x / (10.0 - z) + 1.0) / 2.0 * preview->width());
            return at;
        };
        QVERIFY(rowOf(root).empty());
        QTest::mouseClick(show, Qt::LeftButton);
        // Built on the pool, drawn once it is there.
        QTRY_VERIFY2(matches(rowOf(root), edges(-1.0, 1.0)), qPrintable(describe(rowOf(root))));
        if (accelerator == QLatin1String("AABB-Tree")) {
            // Depth 1: the root's child, the sphere's leaf, over the same box.
            depths->setCurrentIndex(1);
            emit depths->activated(1);
            QVERIFY2(matches(rowOf(below), edges(-1.0, 1.0)), qPrintable(describe(rowOf(below))));
            depths->setCurrentIndex(0);
            emit depths->activated(0);
        }
        // The x slider at 10 moves the sphere by a tenth of the camera's
        // distance: to x = 1, its box to 0..2.
        preview->selectNextObject();
        QVERIFY(preview->selection());
        slider(window, "xSlider")->setValue(10);
        QTRY_VERIFY2(matches(rowOf(root), edges(0.0, 2.0)), qPrintable(describe(rowOf(root))));
        QTest::mouseClick(show, Qt::LeftButton);
        QVERIFY(rowOf(root).empty());
    }

    // A structure that takes long to build holds nothing of the window: a
    // slider step returns while the build is held on the pool, the outline
    // drawn stays the one before, a step meanwhile starts no second build,
    // the held build's outline is dropped once it is stale, and one build of
    // the scene as it then stands follows and is drawn.
    void aHeldStructureBuildHoldsNothing() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openSceneFile(testscenes::write(
            dir_, "held.xml",
            testscenes::scene("0 0 10", testscenes::flatMaterial(0, "0.2 0.2 0.2"),
                              testscenes::sphere("0 0 0", 1, 0))));
        GLWidget* preview = window.preview();
        auto* accelerators = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        auto* show = window.findChild<QCheckBox*>(QStringLiteral("showStructureCheckBox"));
        QVERIFY(accelerators && show);
        accelerators->setCurrentIndex(accelerators->findText(QStringLiteral("KD-Tree")));
        emit accelerators->textActivated(QStringLiteral("KD-Tree"));
        const auto rootLeft = [&] {
            const std::vector<StructureOutline::Box>& cells =
                preview->structureOverlay().outline().cells;
            return cells.empty() ? 99.0 : cells.front().lo[0];
        };
        QTest::mouseClick(show, Qt::LeftButton);
        QTRY_VERIFY(std::fabs(rootLeft() + 1.0) < 0.01);

        // Builds from here on wait until the test lets each go.
        auto gate = std::make_shared<WorkGate>();
        preview->setStructureBuild([gate](SceneDocument& copy, AcceleratorType type) {
            gate->pass();
            return StructureOverlay::outlineOf(copy.tracer(), copy.scene(), type);
        });
        const auto entered = [&] { return gate->entered(); };
        const auto release = [&] { gate->release(); };

        preview->selectNextObject();
        slider(window, "xSlider")->setValue(10); // the sphere to x = 1
        QTRY_COMPARE(entered(), 1);
        QVERIFY(preview->buildingStructure());
        // The outline of the sphere where it was, whatever its padding.
        const double before = rootLeft();
        QVERIFY(std::fabs(before + 1.0) < 0.01);
        // More steps while it is held: the sphere follows, no build starts.
        slider(window, "xSlider")->setValue(20);
        slider(window, "xSlider")->setValue(30); // to x = 3
        QTest::qWait(50);
        QCOMPARE(entered(), 1);
        QCOMPARE(rootLeft(), before);
        auto* sphere = dynamic_cast<Sphere*>(preview->selection());
        QVERIFY(sphere);
        QCOMPARE(sphere->center[0], 3.0);

        // The held build serves a step long gone: dropped, and followed by one.
        release();
        QTRY_COMPARE(entered(), 2);
        QCOMPARE(rootLeft(), before);
        release();
        QTRY_VERIFY(!preview->buildingStructure());
        QVERIFY(std::fabs(rootLeft() - 2.0) < 0.01);
        QCOMPARE(entered(), 2);
        QVERIFY(!gate->timedOut());
    }

    // Nine ogres of the shared meshes, 1,116,072 triangles, with the
    // kd-tree's structure shown: each build takes a second or more, and none
    // of it on the window's thread. Showing it returns with the build still
    // under way; after a slider step the window goes on answering while the
    // outline it draws stays the one before; the outline that follows has
    // the moved mesh in it.
    void aMillionTrianglesStructureIsBuiltWhileTheWindowGoesOn() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        const std::filesystem::path ogre = sharedDataFile("meshes/ogre.obj");
        if (ogre.empty())
            QSKIP("the shared meshes are not here");
        QString meshes;
        for (int k = 0; k < 9; ++k)
            meshes += QStringLiteral("<surface type=\"meshfile\"><meshfile filename=\"%1\" "
                                     "unitize=\"1\" scale=\"1 1 1\" position=\"%2 %3 0\" "
                                     "materialId=\"0\"/></surface>")
                          .arg(QString::fromStdString(ogre.string()))
                          .arg(2.5 * (k % 3 - 1))
                          .arg(2.5 * (k / 3 - 1));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openSceneFile(testscenes::write(
            dir_, "ogres.xml",
            testscenes::scene("0 0 9", testscenes::diffuseMaterial(0, "0.7 0.6 0.5"), meshes,
                              testscenes::pointLight("3 5 9", "1 1 1"))));
        QCOMPARE(window.view()->scene()->surfaces.size(), std::size_t(9 * 124008));
        GLWidget* preview = window.preview();
        auto* accelerators = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        auto* show = window.findChild<QCheckBox*>(QStringLiteral("showStructureCheckBox"));
        QVERIFY(accelerators && show);
        accelerators->setCurrentIndex(accelerators->findText(QStringLiteral("KD-Tree")));
        emit accelerators->textActivated(QStringLiteral("KD-Tree"));
        const auto rootLeft = [&] {
            const std::vector<StructureOutline::Box>& cells =
                preview->structureOverlay().outline().cells;
            return cells.empty() ? 99.0 : cells.front().lo[0];
        };

        QTest::mouseClick(show, Qt::LeftButton);
        QVERIFY(preview->buildingStructure());
        QCOMPARE(rootLeft(), 99.0);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->buildingStructure(), 120000);
        const double before = rootLeft();
        QVERIFY2(before < -2.9 && before > -3.2, qPrintable(QString::number(before)));

        preview->selectNextObject(); // the ogre at the left of the bottom row
        slider(window, "xSlider")->setValue(-15);
        QTRY_VERIFY(preview->buildingStructure());
        // The window answers (this very wait runs on its events) and draws
        // the structure it had.
        QTest::qWait(100);
        QVERIFY(preview->buildingStructure());
        QCOMPARE(rootLeft(), before);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->buildingStructure(), 120000);
        QVERIFY2(rootLeft() < before - 0.5, qPrintable(QString::number(rootLeft())));
    }

    // The light cube's legend counts its drawn borders in English ordinals.
    void cubeBordersCountedInOrdinals() {
        const struct {
            int n;
            const char* text;
        } cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},      {11, "11th"},
                     {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},    {23, "23rd"},
                     {101, "101st"}, {111, "111th"}, {112, "112th"}, {1013, "1013th"}};
        for (const auto& c : cases)
            QCOMPARE(StructureOverlay::ordinal(c.n), QString::fromLatin1(c.text));
    }

    // The preview never acts on a surface that no longer exists.
    void selectionForgottenWhenTheSceneIsEmptied_data() {
        QTest::addColumn<QString>("next"); // what the next open gets
        QTest::newRow("cancelled dialog") << QString();
        QTest::newRow("unreadable file") << QStringLiteral("<scene><oops");
        QTest::newRow("another scene") << testscenes::sphereScene();
    }
    void selectionForgottenWhenTheSceneIsEmptied() {
        QFETCH(QString, next);
        MainWindow window;
        RaytracingArea* view = window.view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        window.preview()->selectNextObject();
        QVERIFY(window.preview()->selection());
        MessageBoxCloser closer;
        view->openScene(next.isNull() ? QStringLiteral("")
                                      : testscenes::write(dir_, "next.xml", next));
        QVERIFY(!window.preview()->selection());
        // Sliders now reach nothing (a dangling surface would be written here).
        slider(window, "xSlider")->setValue(70);
        slider(window, "zRotSlider")->setValue(45);
        if (!view->scene()->surfaces.empty()) {
            auto* sphere = dynamic_cast<Sphere*>(view->scene()->surfaces.front().get());
            QCOMPARE(sphere->center[0], 0.0);
        }
    }

    void previewOfTiltedPlanesMatchesTheTrace_data() {
        QTest::addColumn<QString>("eye");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<bool>("horizon");
        QTest::newRow("plane") << "0 1.5 5" << testscenes::plane("0.5 -3 0.2", "0.3 1 -0.1", 0)
                               << true;
        QTest::newRow("plane seen from below")
            << "0 1.5 5" << testscenes::plane("0 2 0", "-0.3 -1 0.5", 0) << true;
        QTest::newRow("checkerboard")
            << "0 4 3"
            << testscenes::checkerboard("0 -1 0", "0.3 -0.9 0.8", "0.8 -1.2 -0.3", 0, 1, 1, 1)
            << false;
        QTest::newRow("checkerboard, dense")
            << "1 5 2"
            << testscenes::checkerboard("0.2 -1.5 0", "0.2 -1.3 1", "1.2 -1.5 0", 0, 1, 3, 2)
            << false;
    }
    // The square the preview draws lies on the traced plane, for any normal;
    // a checkerboard shows the traced squares in the traced colours.
    void previewOfTiltedPlanesMatchesTheTrace() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, eye);
        QFETCH(QString, surface);
        QFETCH(bool, horizon);
        const int side = 160;
        Pair pair(side);
        QVERIFY(pair.ready());
        const QString materials =
            testscenes::flatMaterial(0, "1 0 0") + testscenes::flatMaterial(1, "0 1 0");
        pair.view.openScene(testscenes::write(
            dir_, "plane.xml", testscenes::scene(eye.toLatin1().constData(), materials, surface)));
        MessageBoxCloser closer;
        pair.view.render();
        const QImage traced = pair.view.currentImage();
        const QImage drawn = pair.preview.grabFramebuffer();
        QCOMPARE(drawn.size(), QSize(side, side));
        const Agreement a = agreement(traced, drawn);
        // With the horizon in view the background tells where the plane lies.
        if (horizon)
            QVERIFY2(a.objectPixels > a.inner / 10 && a.objectPixels < a.inner * 9 / 10,
                     qPrintable(QStringLiteral("%1 of %2").arg(a.objectPixels).arg(a.inner)));
        else
            QCOMPARE(a.objectPixels, a.inner);
        // Near the horizon the preview's far plane (100 focal lengths) cuts a
        // few rows off that the tracer still sees.
        QVERIFY2(a.agrees > a.inner * 96 / 100,
                 qPrintable(QStringLiteral("%1 of %2").arg(a.agrees).arg(a.inner)));
    }

    void framingBeforeTheFirstTraceEqualsAfter_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("3:2 window") << "-1.5 -1 1.5 1";
        QTest::newRow("2:3 window") << "-1 -1.5 1 1.5";
        QTest::newRow("off-centre window") << "-0.5 -1 1.5 1";
    }
    // The preview frames the camera window as the trace will fit it to the
    // image, from the first frame of a scene: the frame before the first trace
    // is the frame after it, and both show the sphere where the trace does.
    void framingBeforeTheFirstTraceEqualsAfter() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, window);
        const int side = 120;
        Pair pair(side);
        QVERIFY(pair.ready());
        pair.view.openScene(
            testscenes::write(dir_, "framed.xml",
                              testscenes::scene("0 0 6", testscenes::flatMaterial(0, "1 0 0"),
                                                testscenes::sphere("1.2 0.6 0", 0.8, 0), QString(),
                                                window.toLatin1().constData())));
        const QImage before = pair.preview.grabFramebuffer();
        MessageBoxCloser closer;
        pair.view.render();
        const QImage after = pair.preview.grabFramebuffer();
        QVERIFY(before == after);
        const Agreement a = agreement(pair.view.currentImage(), before);
        QVERIFY(a.objectPixels > 100);
        QVERIFY2(a.agrees > a.inner * 98 / 100,
                 qPrintable(QStringLiteral("%1 of %2").arg(a.agrees).arg(a.inner)));
    }

    void lightingOfTiltedPlanes_data() {
        QTest::addColumn<QString>("kind"); // "plane" or "checkerboard"
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("light"); // "directional" or "point"
        QTest::newRow("plane tilted 30 degrees, directional light") << "plane"
                                                                    << "0 0.866025403784 0.5"
                                                                    << "directional";
        QTest::newRow("plane turned 90 degrees, directional light") << "plane"
                                                                    << "-1 0 0"
                                                                    << "directional";
        QTest::newRow("plane tilted both ways, directional light") << "plane"
                                                                   << "0.3 1 -0.4"
                                                                   << "directional";
        QTest::newRow("plane tilted 30 degrees, point light") << "plane"
                                                              << "0 0.866025403784 0.5"
                                                              << "point";
        QTest::newRow("checkerboard tilted 30 degrees, directional light") << "checkerboard"
                                                                           << "0 0.866025403784 0.5"
                                                                           << "directional";
        QTest::newRow("checkerboard tilted 30 degrees, point light") << "checkerboard"
                                                                     << "0 0.866025403784 0.5"
                                                                     << "point";
    }
    // Seen along its normal, a tilted plane lit along its normal (or by a point
    // light standing on it, whose light falls off with distance) has, where the
    // view's centre meets it, the diffuse colour the tracer gives it.
    void lightingOfTiltedPlanes() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, kind);
        QFETCH(QString, normal);
        QFETCH(QString, light);
        const QStringList c = normal.split(QLatin1Char(' '));
        const Vec3 n = normalize(Vec3(c[0].toDouble(), c[1].toDouble(), c[2].toDouble()));
        QString surface;
        if (kind == QLatin1String("plane")) {
            surface = testscenes::plane("0 0 0", normal.toLatin1().constData(), 0);
        } else {
            // Axes of unit length in the tilted plane, whose cross product is n;
            // one material for both squares.
            const Vec3 helper = std::fabs(n[2]) < 0.9 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
            const Vec3 d1 = normalize(cross(n, helper));
            const Vec3 d2 = cross(n, d1);
            surface = testscenes::checkerboard("0 0 0", vec(d1).toLatin1().constData(),
                                               vec(d2).toLatin1().constData(), 0, 0, 1, 1);
        }
        // A point light 3 units along the normal, of colour 3: 1 where the
        // view's centre meets the plane, as the directional light gives.
        const QString lights =
            light == QLatin1String("point")
                ? testscenes::pointLight(vec(3.0 * n).toLatin1().constData(), "3 3 3")
                : testscenes::directionalLight(vec(n).toLatin1().constData(), "1 1 1");
        const int side = 64;
        Pair pair(side);
        QVERIFY(pair.ready());
        pair.view.openScene(testscenes::write(
            dir_, "lit.xml",
            testscenes::scene(vec(4.0 * n).toLatin1().constData(),
                              testscenes::diffuseMaterial(0, "0.8 0.5 0.3"), surface, lights)));
        MessageBoxCloser closer;
        pair.view.render();
        const QRgb traced = pair.view.currentImage().pixel(side / 2, side / 2);
        const QRgb drawn = pair.preview.grabFramebuffer().pixel(side / 2, side / 2);
        const auto close = [](int a, int b) { return std::abs(a - b) <= 6; };
        // What the tracer gives there: the full diffuse colour.
        QVERIFY2(close(qRed(traced), 204), qPrintable(QString::number(qRed(traced))));
        QVERIFY2(close(qRed(traced), qRed(drawn)) && close(qGreen(traced), qGreen(drawn)) &&
                     close(qBlue(traced), qBlue(drawn)),
                 qPrintable(QStringLiteral("traced %1, drawn %2")
                                .arg(traced & 0xffffff, 6, 16, QLatin1Char('0'))
                                .arg(drawn & 0xffffff, 6, 16, QLatin1Char('0'))));
    }

    // The board's preview spans 200 x 200 blocks of its axes and no more: seen
    // from above, it ends where the tracer's rays meet the plane 100 axis
    // lengths from its point; beyond is background (the traced board goes on).
    void checkerboardPreviewSpansTwoHundredBlocks() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        const int side = 120;
        Pair pair(side);
        QVERIFY(pair.ready());
        const QString materials =
            testscenes::flatMaterial(0, "1 0 0") + testscenes::flatMaterial(1, "0 1 0");
        // Axes 0.02 long: the blocks reach 2 units along each.
        pair.view.openScene(
            testscenes::write(dir_, "extent.xml",
                              testscenes::scene("0 6 3", materials,
                                                testscenes::checkerboard("0 0 0", "0 0 0.02",
                                                                         "0.02 0 0", 0, 1, 1, 1))));
        MessageBoxCloser closer;
        pair.view.render();
        const QImage drawn = pair.preview.grabFramebuffer();
        // The traced board reaches the top of the picture.
        QVERIFY(classify(pair.view.currentImage().pixel(side / 2, 0)) != Background);
        // Down the middle column the preview shows the board exactly where the
        // tracer's rays meet the plane within 2 units of its point (a pixel of
        // slack at each edge).
        const PinholeCamera& camera = pair.view.tracer()->camera;
        std::vector<bool> inside(side);
        for (int j = 0; j < side; ++j) {
            const Ray r = camera.generateRay(side / 2, j, side, side);
            const double t = -r.origin[1] / r.direction[1];
            const double z = r.origin[2] + t * r.direction[2];
            inside[std::size_t(j)] = t > 0 && std::fabs(z) <= 2.0;
        }
        int edges = 0, boardRows = 0;
        for (int j = 0; j < side; ++j) {
            const bool atEdge =
                (j > 0 && inside[std::size_t(j)] != inside[std::size_t(j - 1)]) ||
                (j + 1 < side && inside[std::size_t(j)] != inside[std::size_t(j + 1)]);
            edges += j > 0 && inside[std::size_t(j)] != inside[std::size_t(j - 1)];
            boardRows += inside[std::size_t(j)];
            if (atEdge)
                continue;
            const bool board = classify(drawn.pixel(side / 2, j)) != Background;
            QVERIFY2(board == inside[std::size_t(j)], qPrintable(QStringLiteral("row %1").arg(j)));
        }
        // Both ends of the board are in view.
        QCOMPARE(edges, 2);
        QVERIFY(boardRows > side / 4);
    }

    // The torus is drawn as the ring the tracer sees, hole included.
    void torusDrawnAsATorus() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        const int side = 120;
        Pair pair(side);
        QVERIFY(pair.ready());
        pair.view.openScene(
            testscenes::write(dir_, "torus.xml",
                              testscenes::scene("0 4 2.5", testscenes::flatMaterial(0, "1 0 0"),
                                                testscenes::torus("0 0 0", 0.35, 1.2, 0),
                                                testscenes::pointLight("0 5 5", "1 1 1"))));
        MessageBoxCloser closer;
        pair.view.render();
        const QImage traced = pair.view.currentImage();
        const QImage drawn = pair.preview.grabFramebuffer();
        // The hole: background at the centre in both.
        QCOMPARE(classify(traced.pixel(side / 2, side / 2)), Background);
        QCOMPARE(classify(drawn.pixel(side / 2, side / 2)), Background);
        const Agreement a = agreement(traced, drawn);
        QVERIFY(a.objectPixels > a.inner / 10);
        QVERIFY2(a.agrees > a.inner * 98 / 100,
                 qPrintable(QStringLiteral("%1 of %2").arg(a.agrees).arg(a.inner)));
    }

    void selectionOutline_data() {
        QTest::addColumn<QString>("surface");
        QTest::newRow("sphere") << testscenes::sphere("0 0 0", 1, 0);
        QTest::newRow("checkerboard")
            << testscenes::checkerboard("0 -1 0", "0 -1 1", "1 -1 0", 0, 0, 1, 1);
        QTest::newRow("plane") << testscenes::plane("0 -1 0", "0 1 0", 0);
        QTest::newRow("torus") << testscenes::torus("0 0 0", 0.3, 1, 0);
        QTest::newRow("super-ellipsoid") << testscenes::superquadric("superEllipsoid", "0 0 0", 0);
        QTest::newRow("mesh") << testscenes::meshFile("tetra.obj", "0 0 0", 0);
    }
    // The selected object is outlined in a colour that stands out against the
    // background, whatever its highlight does (a checkerboard's does nothing).
    void selectionOutline() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, surface);
        testscenes::write(dir_, "tetra.obj", testscenes::tetrahedronObj());
        Pair pair(120);
        QVERIFY(pair.ready());
        pair.view.openScene(testscenes::write(
            dir_, "outlined.xml",
            testscenes::scene("0 2 5", testscenes::flatMaterial(0, "1 0 0"), surface,
                              testscenes::pointLight("0 5 5", "1 1 1"))));
        QCOMPARE(count(pair.preview.grabFramebuffer(), outlineColoured), 0);
        pair.preview.selectNextObject();
        QVERIFY(pair.preview.selection());
        const int outlined = count(pair.preview.grabFramebuffer(), outlineColoured);
        QVERIFY2(outlined > 40, qPrintable(QString::number(outlined)));
    }

    void openingClearsBothViews_data() {
        QTest::addColumn<QString>("next"); // what the next open gets; null: no file chosen
        QTest::newRow("unreadable file") << QStringLiteral("<scene><oops");
        QTest::newRow("cancelled dialog") << QString();
        QTest::newRow("another scene") << testscenes::scene(
            "0 0 5", testscenes::flatMaterial(0, "0 1 0"), testscenes::sphere("1 1 0", 0.5, 0));
    }
    // Opening a scene empties the old one first; the traced view and the
    // preview on screen show none of it from then on.
    void openingClearsBothViews() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, next);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GLWidget* preview = window.preview();
        QTRY_VERIFY(preview->isValid());
        RaytracingArea* view = window.view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view->updateImageSize(40);
        view->setDisplayMode(2);
        MessageBoxCloser closer;
        view->render();
        auto onScreen = [&](QWidget* w) {
            const QPoint at = w->mapTo(&window, QPoint(0, 0));
            return window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), w->width(), w->height())
                .toImage();
        };
        // The sphere's red, however dimly lit.
        const auto red = [](QRgb p) { return qRed(p) > 40 && qGreen(p) < 20 && qBlue(p) < 20; };
        QVERIFY(count(onScreen(preview), red) > 100);
        QVERIFY(count(onScreen(view), red) > 100);

        view->openScene(next.isNull() ? QStringLiteral("")
                                      : testscenes::write(dir_, "next.xml", next));
        QCOMPARE(count(onScreen(preview), red), 0);
        QCOMPARE(count(onScreen(view), red), 0);
        QVERIFY(allPixels(view->currentImage(), qRgb(255, 255, 255)));
    }

    // However dense the pattern, the preview stays the same few thousand quads
    // (the pattern is a texture over them); a board without area draws nothing.
    void denseCheckerboardPreviewIsBounded() {
        const PreviewGrid& blocks = Checkerboard::previewBlocks();
        QVERIFY(blocks.quadCount() > 0);
        QVERIFY(blocks.quadCount() <= 5000);
        QVERIFY(Plane::previewSquare().quadCount() <= 10000);
        Checkerboard dense(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0), 100000, 50000);
        QVERIFY(dense.hasPreview());
        Checkerboard flat(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0), 0, 3);
        QVERIFY(!flat.hasPreview());
        Checkerboard line(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 2), 1, 1);
        QVERIFY(!line.hasPreview());
    }

    // During a trace with rays the image lies on the camera's image rectangle,
    // upright, as its translucent complement.
    void rayDisplayShowsTheComplementedImageUpright() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        Raytracer tracer;
        tracer.camera.position = Vec3(0, 0, 5);
        tracer.camera.lookAt = Vec3(0, 0, 0);
        tracer.camera.focalLength = 2.0;
        tracer.camera.MakeONB();
        SurfaceList empty;
        GLWidget preview;
        preview.resize(150, 150);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTRY_VERIFY(preview.isValid());
        preview.setScene(&tracer, &empty);
        preview.setRayMode(2);
        QImage image(30, 30, QImage::Format_RGB32); // white above, black below
        image.fill(Qt::white);
        for (int y = 15; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        preview.startRaytracing(&image);
        QVERIFY(preview.inOverview());
        preview.renderRays(new RayArray);
        QVERIFY(preview.heldRays());
        const QImage frame = preview.grabFramebuffer();
        // The overview spans three times the window: the rectangle is the middle third.
        const int upper = qGray(frame.pixel(75, 60));
        const int lower = qGray(frame.pixel(75, 90));
        QVERIFY2(upper < 10, qPrintable(QString::number(upper)));               // 30 % of 1 - white
        QVERIFY2(lower > 60 && lower < 95, qPrintable(QString::number(lower))); // 30 % of 1 - black
        QCOMPARE(qGray(frame.pixel(20, 90)), 0); // outside: background
        preview.reset();
        QVERIFY(!preview.heldRays());
        QVERIFY(!preview.inOverview());
    }

    // A 3 x 3 trace with ray display: each pixel's array is held until the next
    // replaces it, the frame is on screen before the slot returns, the rays are
    // drawn in white, and the trace ends in the camera view with nothing held.
    void rayDisplayOfASmallTrace() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GLWidget* preview = window.preview();
        QTRY_VERIFY(preview->isValid());
        RaytracingArea* view = window.view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view->updateImageSize(3);
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("showRaysCheckBox")),
                          Qt::LeftButton);
        QVERIFY(preview->showsRays());

        QSignalSpy swapped(preview, &GLWidget::frameSwapped);
        PaintCounter viewPaints(view);
        int pixels = 0, held = 0, shownInTime = 0, overview = 0, lastSwaps = 0;
        int viewKeptPace = 0, lastViewPaints = 0;
        bool whiteRays = false;
        // Runs after the preview's own slot (connected first, by the window).
        connect(view, &RaytracingArea::renderRaysGL, this, [&](RayArray* rays) {
            ++pixels;
            held += preview->heldRays() == rays;
            overview += preview->inOverview();
            shownInTime += swapped.count() > lastSwaps;
            lastSwaps = swapped.count();
            // The view showed the previous pixel before this one was traced.
            viewKeptPace += pixels > 1 && viewPaints.count > lastViewPaints;
            lastViewPaints = viewPaints.count;
            if (pixels == 5) { // the middle pixel looks at the sphere
                const QImage frame = preview->grabFramebuffer();
                for (int y = 0; y < frame.height() && !whiteRays; ++y)
                    for (int x = 0; x < frame.width() && !whiteRays; ++x)
                        whiteRays = (frame.pixel(x, y) & 0xffffff) == 0xffffff;
                lastSwaps = swapped.count();
            }
        });
        view->render();
        QCOMPARE(pixels, 9);
        QCOMPARE(held, 9);
        QCOMPARE(overview, 9);
        QCOMPARE(shownInTime, 9);
        QCOMPARE(viewKeptPace, 8);
        QVERIFY(whiteRays);
        QVERIFY(!preview->heldRays());
        QVERIFY(!preview->inOverview());

        // Ray display off: the arrays are released as they arrive.
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("showRaysCheckBox")),
                          Qt::LeftButton);
        pixels = held = 0;
        view->render();
        QCOMPARE(pixels, 9);
        QCOMPARE(held, 0);
    }

    // Every kind of surface but the checkerboard (whose squares set their own
    // materials) draws itself white-ambient while selected and in its
    // material's colours otherwise; a mesh in its default material.
    void selectedSurfacesDrawWithTheWhiteHighlight() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QOpenGLContext context;
        QVERIFY(context.create());
        QOffscreenSurface target;
        target.setFormat(context.format());
        target.create();
        QVERIFY(context.makeCurrent(&target));

        const PhongShader material(Color3(0.25, 0.5, 0.75), Color3(), Color3(), 1.0,
                                   Color3(0.5, 0.5, 0.5), 8.0);
        SurfaceList scene;
        scene.addSurface(new Sphere(Vec3(0, 0, 0), 1));
        scene.addSurface(new Plane(Vec3(0, 0, 0), Vec3(0, 1, 0)));
        scene.addSurface(new Torus(Vec3(0, 0, 0), 0.5, 2));
        scene.addSurface(new SuperEllipsoid(Vec3(0, 0, 0), 1, 1, 1, 1, 1, 1));
        scene.addSurface(new SuperHyperboloid(Vec3(0, 0, 0), 1, 1, 1, 1, 1, 1));
        scene.addSurface(new SuperToroid(Vec3(0, 0, 0), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
        for (const auto& surface : scene.surfaces)
            surface->setShader(&material);
        auto* mesh = new TriangleSoup;
        mesh->vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
        const int corners[3] = {0, 1, 2}, noNormals[3] = {-1, -1, -1};
        mesh->addTriangle(corners, noNormals);
        mesh->defaultShader = const_cast<PhongShader*>(&material);
        scene.addSurface(mesh);
        const char* const names[] = {
            "sphere",       "plane", "torus", "super-ellipsoid", "super-hyperboloid",
            "super-toroid", "mesh"};
        QCOMPARE(scene.surfaces.size(), std::size(names));

        auto ambientAfterDrawing = [&](const Surface& s) {
            const GLfloat before[4] = {0.125f, 0.125f, 0.125f, 1.0f};
            glMaterialfv(GL_FRONT, GL_AMBIENT, before);
            mesh->drawn = false;
            s.renderGL();
            GLfloat after[4] = {};
            glGetMaterialfv(GL_FRONT, GL_AMBIENT, after);
            return std::vector<float>(after, after + 4);
        };
        const std::vector<float> white = {1, 1, 1, 1}, own = {0.25f, 0.5f, 0.75f, 1};
        for (std::size_t k = 0; k < scene.surfaces.size(); ++k) {
            Surface& s = *scene.surfaces[k];
            s.setSelected(true);
            QVERIFY2(ambientAfterDrawing(s) == white, names[k]);
            s.setSelected(false);
            QVERIFY2(ambientAfterDrawing(s) == own, names[k]);
        }
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
        context.doneCurrent();
    }

private:
    QTemporaryDir dir_;
    bool gl_ = false;
};

RT_UI_TEST_MAIN(GLWidgetTest)
#include "GLWidgetTest.moc"
