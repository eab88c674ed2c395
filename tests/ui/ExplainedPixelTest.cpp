#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "WorkGate.h"
#include "io/Message.h"
#include "io/SceneCheck.h"
#include "render/ExplanationJson.h"
#include "render/PixelExplanation.h"
#include "render/SceneDocument.h"
#include "ui/ExplanationPanel.h"
#include "ui/GLWidget.h"
#include "ui/MainWindow.h"
#include "ui/MessagesPanel.h"
#include "ui/RaytracingArea.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kSide = 20;

/// Pixels of `image` within a small distance of colour `c`.
int count(const QImage& image, const Color3& c) {
    const QColor want = QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor got = image.pixelColor(x, y);
            if (std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                    std::abs(got.blue() - want.blue()) <
                24)
                ++n;
        }
    return n;
}

/// The middle of image pixel (column, row) in the view's coordinates.
QPoint onPixel(const RaytracingArea* view, int column, int row) {
    return QPoint((2 * column + 1) * view->width() / (2 * kSide),
                  (2 * row + 1) * view->height() / (2 * kSide));
}

QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& label) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class ExplainedPixelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString scenePath;

    struct Window {
        MainWindow main;
        RaytracingArea* view = main.view();
        GLWidget* preview = main.preview();
        ExplanationPanel* panel = main.findChild<ExplanationPanel*>();
        QStatusBar* status = main.statusBar();
    };

    bool open(Window& w, const QString& path) {
        w.main.show();
        if (!QTest::qWaitForWindowExposed(&w.main))
            return false;
        w.main.openSceneFile(path);
        w.view->updateImageSize(kSide);
        return true;
    }

private slots:
    void initTestCase() {
        if (!openGLAvailable())
            QSKIP("no OpenGL here");
        QVERIFY(dir.isValid());
        scenePath = dir.filePath(QStringLiteral("glass.xml"));
        QFile f(scenePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(testscenes::glassScene().toUtf8());
    }

    // After a trace, timed or not, a click on the image explains that pixel:
    // the panel lists its tree with the numbers, the preview draws the tree,
    // and choosing a line of the panel picks its segment out.
    void clickFillsThePanelAndDrawsTheTree() {
        // Ray-recording, timed, and supersampled (2 x 2 rays per pixel).
        for (const int variant : {0, 1, 2}) {
            Window w;
            QVERIFY(open(w, scenePath));
            QVERIFY(w.panel);
            if (variant == 1)
                w.main.findChild<QCheckBox*>(QStringLiteral("timingCheckBox"))->setChecked(true);
            if (variant == 2)
                w.view->updateSamples(2);
            {
                MessageBoxCloser closer;
                w.view->render();
            }
            const QImage before = w.preview->grabFramebuffer();
            QVERIFY(w.panel->isHidden());
            QCOMPARE(count(before, RayTreeOverlay::colour(RayTreeOverlay::Kind::ShadowLit)), 0);

            // A pixel on the ball, up and right of its centre.
            QTest::mouseClick(w.view, Qt::LeftButton, {}, onPixel(w.view, 12, 8));
            const PixelExplanation* e = w.view->explanation();
            QVERIFY(e);
            QCOMPARE(e->column, 12);
            QCOMPARE(e->row, 8);
            const QRgb pixel = w.view->currentImage().pixel(12, 8);
            QCOMPARE(e->rgb8, (std::array<int, 3>{qRed(pixel), qGreen(pixel), qBlue(pixel)}));

            QCOMPARE(e->samples, variant == 2 ? 4 : 1);

            QVERIFY(w.panel->isVisible());
            QTreeWidget* tree = w.panel->tree();
            // A supersampled pixel says first that the rays are its first sample's.
            QCOMPARE(tree->topLevelItemCount(), variant == 2 ? 2 : 1);
            if (variant == 2)
                QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("samples"));
            QTreeWidgetItem* primary = tree->topLevelItem(tree->topLevelItemCount() - 1);
            QCOMPARE(primary->text(0), QStringLiteral("primary ray (depth 10)"));
            QTreeWidgetItem* hit = findItem(tree, QStringLiteral("hit"));
            QVERIFY(hit);
            QCOMPARE(hit->text(1), QStringLiteral("surface 0 (sphere), material 1"));
            QVERIFY(findItem(tree, QStringLiteral("refracted ray (depth 9)")));
            QVERIFY(findItem(tree, QStringLiteral("light 0")));

            const QImage drawn = w.preview->grabFramebuffer();
            QVERIFY(!w.preview->explanationTree().empty());
            const int green = count(drawn, RayTreeOverlay::colour(RayTreeOverlay::Kind::ShadowLit));
            QVERIFY2(green > 20, qPrintable(QString::number(green)));

            // The primary ray's shadow ray, picked out inside a dark rim.
            QTreeWidgetItem* light = nullptr;
            for (int k = 0; k < primary->childCount() && !light; ++k)
                if (primary->child(k)->text(0) == QLatin1String("light 0"))
                    light = primary->child(k);
            QVERIFY(light);
            const int darkBefore = count(drawn, Color3(0, 0, 0));
            tree->setCurrentItem(light);
            const QImage picked = w.preview->grabFramebuffer();
            QVERIFY2(count(picked, Color3(0, 0, 0)) > darkBefore + 20,
                     qPrintable(QString::number(count(picked, Color3(0, 0, 0)))));
            const RayTreeOverlay& overlay = w.preview->explanationTree();
            QVERIFY(std::any_of(overlay.shown().begin(), overlay.shown().end(),
                                [&](const RayTreeOverlay::Segment& s) {
                                    return overlay.highlighted(s) && s.ray == &*e->ray &&
                                           s.light == 0 &&
                                           s.kind == RayTreeOverlay::Kind::ShadowLit;
                                }));
        }
    }

    // One numbering: the check (as rtrender --check prints it), the messages
    // panel and the explanation name the same surface, material and light
    // alike, from 0 among those created, materials by their id, with the
    // elements the loader skips named by their line.
    void oneNumberingInTheCheckTheMessagesAndTheExplanation() {
        using namespace testscenes;
        const QString glass = QStringLiteral(
            "<material id=\"3\" type=\"phong\" ambient=\"0 0 0\" specular=\"0.2 0.2 0.2\" "
            "refractive=\"0.9 0.9 0.9\" refractiveIndex=\"0\" diffuse=\"0 0 0\" "
            "shininess=\"50\"/>");
        const QString surfaces =
            QStringLiteral("\n<surface type=\"cube\"/>\n") +
            sphere("0 0 0", 1.0, 3)
                .replace(QStringLiteral("radius=\"1\""), QStringLiteral("radius=\"1,0\"")) +
            QStringLiteral("\n") + plane("0 0 -3", "0 0 -1", 1) + QStringLiteral("\n");
        const QString lights = QStringLiteral("\n<light type=\"spotLight\"/>\n") +
                               pointLight("4 4 4", "8 8 8 1") + QStringLiteral("\n");
        const QString path =
            write(dir, QStringLiteral("numbered.xml"),
                  scene("0 0 5", diffuseMaterial(1, "0.5 0.5 0.5") + glass, surfaces, lights));

        Window w;
        QVERIFY(open(w, path));
        auto* messages = w.main.findChild<MessagesPanel*>(QStringLiteral("messagesPanel"));
        QVERIFY(messages);
        SceneDocument checked;
        const QByteArray name = QFile::encodeName(path);
        QStringList found;
        for (const Message& m : SceneCheck::checkFile(name.constData(), checked).findings)
            found << QString::fromStdString(m.located());
        QCOMPARE(messages->lines(), found);
        const auto has = [&found](const char* what) {
            const bool there = std::any_of(found.begin(), found.end(), [what](const QString& line) {
                return line.contains(QLatin1String(what));
            });
            if (!there)
                qWarning("%s\nnot among:\n%s", what, qPrintable(found.join(QLatin1Char('\n'))));
            return there;
        };
        QVERIFY(has(":6:10: surface at line 6 (cube): type 'cube' names no surface kind"));
        QVERIFY(has(":7:55: surface 0 (sphere): attribute 'radius': '1,0' is read as 1; ',0' is "
                    "ignored."));
        QVERIFY(has(":8:43: surface 1 (plane): its lit side faces away from the camera"));
        QVERIFY(has(":4:245: material 3 (phong): refractiveIndex 0:"));
        QVERIFY(has(":11:8: light at line 11 (spotLight): type 'spotLight' names no light type"));
        QVERIFY(
            has(":12:50: light 0 (pointLight): attribute 'color': '8 8 8 1' is read as 8 8 8;"));

        {
            MessageBoxCloser closer;
            w.view->render();
        }
        QTreeWidget* tree = w.panel->tree();
        QTest::mouseClick(w.view, Qt::LeftButton, {}, onPixel(w.view, 10, 10));
        QVERIFY(w.view->explanation());
        QTreeWidgetItem* hit = findItem(tree, QStringLiteral("hit"));
        QVERIFY(hit);
        QCOMPARE(hit->text(1), QStringLiteral("surface 0 (sphere), material 3"));
        QVERIFY(findItem(tree, QStringLiteral("light 0")));
        QTest::mouseClick(w.view, Qt::LeftButton, {}, onPixel(w.view, 1, 1));
        hit = findItem(tree, QStringLiteral("hit"));
        QVERIFY(hit);
        QCOMPARE(hit->text(1), QStringLiteral("surface 1 (plane), material 1"));
    }

    // Drag turns the preview about the scene's centre, the wheel zooms, and a
    // double-click brings the camera's view back, tree and all.
    void dragTurnsWheelZoomsDoubleClickReturns() {
        Window w;
        QVERIFY(open(w, scenePath));
        w.view->render();
        QVERIFY(w.view->explainPixel(12, 8));
        const QImage camera = w.preview->grabFramebuffer();

        const QPoint from(w.preview->width() / 2, w.preview->height() / 2);
        sendMouse(w.preview, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(w.preview, QEvent::MouseMove, from + QPoint(120, 30), Qt::LeftButton);
        sendMouse(w.preview, QEvent::MouseButtonRelease, from + QPoint(120, 30), Qt::NoButton);
        QVERIFY(w.preview->orbiting());
        const QImage turned = w.preview->grabFramebuffer();
        QVERIFY(turned != camera);
        // Seen from the side the primary ray is a line, not the point it is
        // in the camera's view.
        QVERIFY(count(turned, RayTreeOverlay::colour(RayTreeOverlay::Kind::Primary)) >
                count(camera, RayTreeOverlay::colour(RayTreeOverlay::Kind::Primary)) + 20);

        QWheelEvent wheel(QPointF(from), w.preview->mapToGlobal(QPointF(from)), QPoint(),
                          QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.preview, &wheel);
        QVERIFY(w.preview->grabFramebuffer() != turned);

        QTest::mouseDClick(w.preview, Qt::LeftButton, {}, from);
        QVERIFY(!w.preview->orbiting());
        QCOMPARE(w.preview->grabFramebuffer(), camera);

        // Without a tree the mouse leaves the camera's view alone.
        w.view->updateImageSize(kSide);
        QVERIFY(w.preview->explanationTree().empty());
        sendMouse(w.preview, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(w.preview, QEvent::MouseMove, from + QPoint(120, 30), Qt::LeftButton);
        QVERIFY(!w.preview->orbiting());
    }

    // A pixel is explained only while the image shows what was traced: not
    // before a trace, not during one, not after a surface moved or the image
    // was replaced, and not in columns a cancelled trace did not reach.
    void refusedUnlessTheImageShowsTheTrace() {
        Window w;
        QVERIFY(open(w, scenePath));
        QVERIFY(!w.view->explainPixel(3, 3));
        QCOMPARE(w.status->currentMessage(),
                 QStringLiteral("Trace the image to explain its pixels"));

        bool refusedDuring = false;
        QString messageDuring;
        QTimer::singleShot(0, w.view, [&] {
            refusedDuring = !w.view->explainPixel(0, 0);
            messageDuring = w.status->currentMessage();
        });
        w.view->render();
        QVERIFY(refusedDuring);
        QCOMPARE(messageDuring, QStringLiteral("Ray tracing in progress: request ignored"));
        QVERIFY(!w.view->explanation());

        QVERIFY(w.view->explainPixel(3, 3));
        QVERIFY(w.panel->tree()->topLevelItemCount() > 0);
        // Selecting re-applies the sliders' values to the surface, moving it.
        w.preview->selectNextObject();
        w.main.findChild<QSlider*>(QStringLiteral("xSlider"))->setValue(20);
        QVERIFY(!w.view->explanation());
        QCOMPARE(w.panel->tree()->topLevelItemCount(), 0);
        QVERIFY(w.preview->explanationTree().empty());
        QVERIFY(!w.view->explainPixel(3, 3));

        w.view->render();
        QVERIFY(w.view->explainPixel(3, 3));
        w.view->updateImageSize(kSide);
        QVERIFY(!w.view->explanation());
        QVERIFY(!w.view->explainPixel(3, 3));
    }

    // A trace through a structure is explained off the window's thread: the
    // click returns, the explanation comes once the pool has built the
    // structure and traced the pixel on a copy of the scene, and it is the
    // one the window's own thread would make. One that a later click or a
    // move overtakes never comes.
    void aStructuresExplanationComesFromThePool() {
        Window w;
        QVERIFY(open(w, scenePath));
        w.view->setAccelerator(QStringLiteral("KD-Tree"));
        w.view->render();
        QSignalSpy explained(w.view, &RaytracingArea::pixelExplained);
        QVERIFY(w.view->explainPixel(9, 10));
        QVERIFY(w.view->explaining());
        QVERIFY(!w.view->explanation());
        QVERIFY(explained.wait(5000));
        QVERIFY(!w.view->explaining());
        QVERIFY(w.view->explanation());
        SceneDocument& d = w.view->document();
        const std::string here = explanationJson(PixelExplanation::record(
            d.tracer(), d.scene(), d.materials(), KD_TREE, 9, 10, kSide, kSide, 10));
        QCOMPARE(explanationJson(*w.view->explanation()), here);
        QCOMPARE(w.panel->isVisible(), true);

        // Overtaken by the next click: only the last one comes.
        explained.clear();
        QVERIFY(w.view->explainPixel(2, 2));
        QVERIFY(w.view->explainPixel(12, 7));
        QVERIFY(explained.wait(5000));
        QTest::qWait(200);
        QCOMPARE(explained.count(), 1);
        QCOMPARE(w.view->explanation()->column, 12);
        QCOMPARE(w.view->explanation()->row, 7);

        // Overtaken by a move of the scene: none comes.
        explained.clear();
        QVERIFY(w.view->explainPixel(4, 4));
        w.view->sceneChanged();
        QVERIFY(!w.view->explaining());
        QVERIFY(!explained.wait(500));
        QVERIFY(!w.view->explanation());
    }

    // One explanation is made on the pool at a time, each with a copy of the
    // scene and a structure of its own: clicks while one is held start no
    // second, the last of them follows once the held one is done (its
    // explanation dropped), and only the last is shown. A click after that
    // starts at once again.
    void explanationsOnThePoolOneAtATime() {
        Window w;
        QVERIFY(open(w, scenePath));
        w.view->setAccelerator(QStringLiteral("AABB-Tree"));
        w.view->render();
        auto gate = std::make_shared<WorkGate>();
        w.view->setExplanationWork([gate](SceneDocument& copy, AcceleratorType accelerator,
                                          int column, int row, int width, int height,
                                          unsigned depth) {
            gate->pass();
            return PixelExplanation::record(copy.tracer(), copy.scene(), copy.materials(),
                                            accelerator, column, row, width, height, depth);
        });
        QSignalSpy explained(w.view, &RaytracingArea::pixelExplained);
        QVERIFY(w.view->explainPixel(1, 1));
        QTRY_COMPARE(gate->entered(), 1);
        for (int k = 2; k < 12; ++k)
            QVERIFY(w.view->explainPixel(k, k));
        QTest::qWait(50);
        QCOMPARE(gate->entered(), 1);
        QVERIFY(w.view->explaining());

        gate->release();
        QTRY_COMPARE(gate->entered(), 2);
        QCOMPARE(explained.count(), 0);
        gate->release();
        QVERIFY(explained.wait(5000));
        QCOMPARE(explained.count(), 1);
        QVERIFY(!w.view->explaining());
        QCOMPARE(w.view->explanation()->column, 11);
        QCOMPARE(w.view->explanation()->row, 11);

        QVERIFY(w.view->explainPixel(3, 4));
        QTRY_COMPARE(gate->entered(), 3);
        gate->release();
        QVERIFY(explained.wait(5000));
        QCOMPARE(w.view->explanation()->column, 3);
        QCOMPARE(w.view->explanation()->row, 4);
        // A held explanation that a move overtakes takes its waiting click along.
        QVERIFY(w.view->explainPixel(5, 5));
        QTRY_COMPARE(gate->entered(), 4);
        QVERIFY(w.view->explainPixel(6, 6));
        w.view->sceneChanged();
        gate->release();
        QTest::qWait(200);
        QCOMPARE(gate->entered(), 4);
        QVERIFY(!w.view->explaining());
        QVERIFY(!w.view->explanation());
        QVERIFY(!gate->timedOut());
    }

    // The status bar names the pixel under the mouse and its colour.
    void statusBarShowsThePixelUnderTheMouse() {
        Window w;
        QVERIFY(open(w, scenePath));
        w.view->render();
        auto* label = w.main.findChild<QLabel*>(QStringLiteral("pixelLabel"));
        QVERIFY(label);
        QTest::mouseMove(w.view, onPixel(w.view, 5, 17));
        const QRgb c = w.view->currentImage().pixel(5, 17);
        QCOMPARE(label->text(),
                 QStringLiteral("Pixel 5,17: %1 %2 %3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.view, &leave);
        QCOMPARE(label->text(), QString());
    }
};

RT_UI_TEST_MAIN(ExplainedPixelTest)
#include "ExplainedPixelTest.moc"
