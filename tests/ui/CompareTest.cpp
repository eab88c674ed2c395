// The window's comparison with a reference image: what each way of showing
// it draws, against the images themselves and rtrender's diff image of the
// same pair; the refusals; the status bar's colours and figures; the
// explanation's header; the reference following the traced image.

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "render/ImageComparison.h"
#include "render/PixelExplanation.h"
#include "ui/CompareControls.h"
#include "ui/LegendStrip.h"
#include "ui/LegendWidget.h"
#include "ui/MainWindow.h"
#include "ui/PresentationMode.h"
#include "ui/RaytracingArea.h"
#include "ui/ReferenceView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

using Mode = ReferenceView::Mode;

constexpr int kSide = 20;

/// `c` with each channel moved by the step given, reflected at the ends.
QRgb nudged(QRgb c, int dr, int dg, int db) {
    const auto move = [](int v, int d) { return v + d > 255 || v + d < 0 ? v - d : v + d; };
    return qRgb(move(qRed(c), dr), move(qGreen(c), dg), move(qBlue(c), db));
}

/// Another tracer's picture of the scene: right but for a block of a wrong
/// colour and a few pixels a step or three off.
QImage studentImage(const QImage& traced) {
    QImage image = traced.convertToFormat(QImage::Format_RGB32);
    for (int row = 4; row < 8; ++row)
        for (int column = 10; column < 15; ++column)
            image.setPixel(column, row, qRgb(10, 200, 30));
    image.setPixel(2, 15, nudged(image.pixel(2, 15), 1, 0, 0));
    image.setPixel(17, 3, nudged(image.pixel(17, 3), 0, 0, 3));
    image.setPixel(0, 19, nudged(image.pixel(0, 19), 2, 2, 2));
    return image;
}

/// What the view shows of each image pixel: the colour at the middle of the
/// pixel's block, where the image is drawn (stretched or letterboxed).
QImage shown(RaytracingArea* view) {
    const QImage grab = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSize size = view->currentImage().size();
    const QRect area = view->imageRect();
    QImage out(size, QImage::Format_RGB32);
    for (int row = 0; row < size.height(); ++row)
        for (int column = 0; column < size.width(); ++column)
            out.setPixel(
                column, row,
                grab.pixel(area.x() + (2 * column + 1) * area.width() / (2 * size.width()),
                           area.y() + (2 * row + 1) * area.height() / (2 * size.height())));
    return out;
}

/// Where two pictures first differ in red, green or blue; empty when they agree.
QString firstDifference(const QImage& a, const QImage& b, int fromColumn = 0,
                        int toColumn = 1 << 30) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int row = 0; row < a.height(); ++row)
        for (int column = fromColumn; column < std::min(toColumn, a.width()); ++column)
            if ((a.pixel(column, row) & 0xffffff) != (b.pixel(column, row) & 0xffffff))
                return QStringLiteral("pixel %1,%2: %3 against %4")
                    .arg(column)
                    .arg(row)
                    .arg(a.pixel(column, row) & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(b.pixel(column, row) & 0xffffff, 6, 16, QLatin1Char('0'));
    return QString();
}

/// The middle of image pixel (column, row) in the view.
QPoint onPixel(RaytracingArea* view, int column, int row) {
    const QRect area = view->imageRect();
    const QSize size = view->currentImage().size();
    return QPoint(area.x() + (2 * column + 1) * area.width() / (2 * size.width()),
                  area.y() + (2 * row + 1) * area.height() / (2 * size.height()));
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QString rgbText(QRgb c) {
    return QStringLiteral("%1 %2 %3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

struct Rtrender {
    int status = -1;
    QString out;
};

Rtrender rtrender(const QStringList& arguments) {
    Rtrender run;
#ifdef RT_RTRENDER_PATH
    QProcess p;
    p.start(QStringLiteral(RT_RTRENDER_PATH), arguments);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit) {
        run.status = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput());
    }
#else
    Q_UNUSED(arguments);
#endif
    return run;
}

} // namespace

class CompareTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString scenePath;

    struct Window {
        MainWindow main;
        RaytracingArea* view = main.view();
        ReferenceView& reference = view->reference();
        CompareControls* controls = main.findChild<CompareControls*>();
        QLabel* pixelLabel = main.findChild<QLabel*>(QStringLiteral("pixelLabel"));
        QLabel* figures = main.findChild<QLabel*>(QStringLiteral("compareFiguresLabel"));
        LegendStrip* strip = main.findChild<LegendStrip*>();

        QAction* action(const char* name) { return main.findChild<QAction*>(QLatin1String(name)); }
        QAction* modeAction(Mode mode) { return controls->modeActions().at(int(mode)); }
        /// Presses `keys` where the image view has the focus, as a user does.
        void press(const char* keys) {
            QTest::keySequence(view, QKeySequence(QLatin1String(keys)));
            QApplication::processEvents();
        }
    };

    /// The glass scene traced at kSide pixels in a window that is shown and active.
    bool traced(Window& w) {
        w.main.show();
        if (!QTest::qWaitForWindowExposed(&w.main))
            return false;
        w.main.activateWindow();
        if (!QTest::qWaitForWindowActive(&w.main))
            return false;
        w.view->setFocus();
        w.main.openSceneFile(scenePath);
        w.view->updateImageSize(kSide);
        w.view->render();
        return true;
    }

    QString save(const QImage& image, const QString& name) {
        const QString path = dir.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

private slots:
    void initTestCase() {
        if (!openGLAvailable())
            QSKIP("no OpenGL here: the window's preview needs it");
        QVERIFY(dir.isValid());
        scenePath = testscenes::write(dir, QStringLiteral("glass.xml"), testscenes::glassScene());
    }

    void init() { forgetWindowSettings(); }

    // Without a reference the four ways are offered but not enabled, and
    // their keys change nothing; the figures and the legend's room are out
    // of sight.
    void withoutAReferenceNothingChanges() {
        Window w;
        QVERIFY(traced(w));
        QVERIFY(w.controls && w.figures && w.strip);
        const QImage image = w.view->currentImage().copy();
        for (QAction* a : w.controls->modeActions())
            QVERIFY(!a->isEnabled());
        QVERIFY(w.modeAction(Mode::Traced)->isChecked());
        QVERIFY(w.action("compareAct")->isEnabled());
        for (const char* keys : {"Ctrl+2", "Ctrl+3", "Ctrl+4"}) {
            w.press(keys);
            QCOMPARE(w.reference.mode(), Mode::Traced);
            QCOMPARE(firstDifference(shown(w.view), image), QString());
        }
        QVERIFY(w.figures->isHidden());
        QVERIFY(w.strip->isHidden());
        sendMouse(w.view, QEvent::MouseMove, onPixel(w.view, 12, 5), Qt::NoButton);
        QCOMPARE(w.pixelLabel->text(),
                 QStringLiteral("Pixel 12,5: ") + rgbText(image.pixel(12, 5)));
    }

    // Each way shows its image: the traced one, the reference, rtrender's
    // diff image of the same pair, and the swipe, whose divider a drag moves
    // while a click beside it still explains the pixel. Ctrl+1 to Ctrl+4
    // choose them and the menu marks the one shown.
    void modesShowTheirImages() {
#ifndef RT_RTRENDER_PATH
        QSKIP("rtrender was not built");
#endif
        Window w;
        QVERIFY(traced(w));
        const QImage image = w.view->currentImage().copy();
        const QImage student = studentImage(image);
        const QString reference = save(student, QStringLiteral("student.png"));
        QVERIFY(!reference.isEmpty());
        const QString diffPath = dir.filePath(QStringLiteral("diff.png"));
        const Rtrender run =
            rtrender({QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("20x20"),
                      QStringLiteral("--compare"), reference, QStringLiteral("--diff-image"),
                      diffPath, scenePath});
        QCOMPARE(run.status, 6);
        const QImage diff(diffPath);
        QCOMPARE(diff.size(), image.size());

        QVERIFY(w.controls->compareWith(reference));
        // Where they differ, at once.
        QCOMPARE(w.reference.mode(), Mode::Difference);
        QCOMPARE(firstDifference(shown(w.view), diff), QString());

        const struct {
            const char* keys;
            Mode mode;
            const QImage* picture;
        } ways[] = {
            {"Ctrl+2", Mode::Reference, &student},
            {"Ctrl+1", Mode::Traced, &image},
            {"Ctrl+3", Mode::Difference, &diff},
        };
        for (const auto& way : ways) {
            w.press(way.keys);
            QCOMPARE(w.reference.mode(), way.mode);
            QVERIFY(w.modeAction(way.mode)->isChecked());
            QCOMPARE(firstDifference(shown(w.view), *way.picture), QString());
        }

        w.press("Ctrl+4");
        QCOMPARE(w.reference.mode(), Mode::Swipe);
        QCOMPARE(w.reference.divider(), kSide / 2);
        QCOMPARE(firstDifference(shown(w.view), image, 0, kSide / 2), QString());
        QCOMPARE(firstDifference(shown(w.view), student, kSide / 2), QString());

        // The divider taken from the middle to the boundary before column 13.
        const QRect area = w.view->imageRect();
        const auto boundary = [&](int column) {
            return QPoint(area.x() + column * area.width() / kSide, area.center().y());
        };
        sendMouse(w.view, QEvent::MouseMove, boundary(kSide / 2), Qt::NoButton);
        QCOMPARE(w.view->cursor().shape(), Qt::SplitHCursor);
        sendMouse(w.view, QEvent::MouseButtonPress, boundary(kSide / 2), Qt::LeftButton);
        for (int column = kSide / 2; column <= 13; ++column)
            sendMouse(w.view, QEvent::MouseMove, boundary(column), Qt::LeftButton);
        sendMouse(w.view, QEvent::MouseButtonRelease, boundary(13), Qt::NoButton);
        QCOMPARE(w.reference.divider(), 13);
        QVERIFY(!w.view->explanation());
        QCOMPARE(firstDifference(shown(w.view), image, 0, 13), QString());
        QCOMPARE(firstDifference(shown(w.view), student, 13), QString());

        // Away from the divider a click explains the traced pixel.
        QTest::mouseClick(w.view, Qt::LeftButton, {}, onPixel(w.view, 3, 9));
        QVERIFY(w.view->explanation());
        QCOMPARE(w.view->explanation()->column, 3);
        QCOMPARE(w.view->explanation()->row, 9);
    }

    // A file that cannot be read or is of another size is refused in a box
    // that names the cause or both sizes, and the view stays as it was; a
    // reference already held stays too.
    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::newRow("smaller") << "small.png"
                                 << "The image 'small.png' is 16x16, the traced image 20x20."
                                 << "set the image size to 16";
        QTest::newRow("not square") << "wide.png"
                                    << "The image 'wide.png' is 30x20, the traced image 20x20."
                                    << "square images";
        QTest::newRow("not an image") << "notes.png"
                                      << "The image 'notes.png' could not be read."
                                      << "not an image in a format this program reads";
        QTest::newRow("missing") << "missing.png"
                                 << "The image 'missing.png' could not be read."
                                 << "No such file or directory";
        QTest::newRow("damaged") << "cut.png"
                                 << "The image 'cut.png' could not be read."
                                 << "a damaged PNG image";
        QTest::newRow("folder") << "folder"
                                << "The image 'folder' could not be read."
                                << "it is a folder";
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QImage small(16, 16, QImage::Format_RGB32), wide(30, 20, QImage::Format_RGB32);
        small.fill(Qt::red);
        wide.fill(Qt::red);
        save(small, QStringLiteral("small.png"));
        save(wide, QStringLiteral("wide.png"));
        testscenes::write(dir, QStringLiteral("notes.png"), QStringLiteral("no picture here\n"));
        {
            QFile whole(dir.filePath(QStringLiteral("small.png")));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile cut(dir.filePath(QStringLiteral("cut.png")));
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(whole.readAll().left(60));
        }
        QDir(dir.path()).mkpath(QStringLiteral("folder"));

        for (const bool holding : {false, true}) {
            Window w;
            QVERIFY(traced(w));
            const QImage image = w.view->currentImage().copy();
            const QString good = save(studentImage(image), QStringLiteral("good.png"));
            if (holding)
                QVERIFY(w.controls->compareWith(good));
            w.press("Ctrl+1");
            MessageBoxCloser closer;
            QVERIFY(!w.controls->compareWith(dir.filePath(name)));
            QCOMPARE(closer.seen().size(), 1);
            const MessageBoxCloser::Seen& box = closer.seen().first();
            QCOMPARE(box.title, QStringLiteral("Compare With Image"));
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.text, text);
            QVERIFY2(box.informativeText.contains(detail), qPrintable(box.informativeText));
            QCOMPARE(w.reference.hasReference(), holding);
            QCOMPARE(w.reference.path(), holding ? good : QString());
            QCOMPARE(w.modeAction(Mode::Reference)->isEnabled(), holding);
            QCOMPARE(w.figures->isVisible(), holding);
            QCOMPARE(firstDifference(shown(w.view), image), QString());
        }
    }

    // While a trace runs the request is refused in the status bar.
    void refusedDuringATrace() {
        Window w;
        QVERIFY(traced(w));
        const QString good = save(studentImage(w.view->currentImage()), QStringLiteral("good.png"));
        bool taken = true;
        QString said;
        QTimer::singleShot(0, w.controls, [&] {
            taken = w.controls->compareWith(good);
            said = w.main.statusBar()->currentMessage();
        });
        w.view->render();
        QVERIFY(!taken);
        QCOMPARE(said, QStringLiteral("Ray tracing in progress: request ignored"));
        QVERIFY(!w.reference.hasReference());
    }

    // The status bar gives both colours under the mouse, whatever is shown,
    // and the figures as rtrender reports them for the same pair.
    void statusBarGivesColoursAndFigures() {
#ifndef RT_RTRENDER_PATH
        QSKIP("rtrender was not built");
#endif
        Window w;
        QVERIFY(traced(w));
        const QImage image = w.view->currentImage().copy();
        const QImage student = studentImage(image);
        const QString reference = save(student, QStringLiteral("student.png"));
        QVERIFY(w.controls->compareWith(reference));
        for (const char* keys : {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4"}) {
            w.press(keys);
            for (const QPoint& p : {QPoint(12, 5), QPoint(0, 19), QPoint(4, 11)}) {
                sendMouse(w.view, QEvent::MouseMove, onPixel(w.view, p.x(), p.y()), Qt::NoButton);
                QCOMPARE(w.pixelLabel->text(),
                         QStringLiteral("Pixel %1,%2: traced %3, reference %4")
                             .arg(p.x())
                             .arg(p.y())
                             .arg(rgbText(image.pixel(p)), rgbText(student.pixel(p))));
            }
        }

        const Rtrender run = rtrender({QStringLiteral("-q"), QStringLiteral("--compare"), reference,
                                       QStringLiteral("-s"), QStringLiteral("20x20"), scenePath});
        QCOMPARE(run.status, 6);
        const auto field = [&](const char* label) {
            const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(QLatin1String(label)),
                                          QRegularExpression::MultilineOption);
            return line.match(run.out).captured(1);
        };
        QVERIFY(w.figures->isVisible());
        QCOMPARE(w.figures->text(),
                 QStringLiteral("Reference 'student.png': %1 pixels differ, largest difference %2, "
                                "mean %3, PSNR %4")
                     .arg(field("differing pixels"), field("largest channel difference"),
                          field("mean absolute difference"), field("PSNR")));

        // The traced image itself as the reference: nothing differs.
        QVERIFY(w.controls->compareWith(save(image, QStringLiteral("same.png"))));
        QCOMPARE(w.figures->text(),
                 QStringLiteral("Reference 'same.png': equal to the traced image (0 of 400 pixels "
                                "differ)"));
        w.press("Ctrl+3");
        QVERIFY(allPixels(shown(w.view), qRgb(0, 0, 0)));
        QCOMPARE(w.strip->imageLegend()->legend().title,
                 std::string("difference: the images are equal"));
    }

    // A click explains the traced pixel as ever, with the reference's colour
    // and the largest difference beside its own in the panel's header, which
    // follows a reference taken later.
    void explanationHeaderHasTheReferenceColour() {
        Window w;
        QVERIFY(traced(w));
        const QImage image = w.view->currentImage().copy();
        auto* header = w.main.findChild<QLabel*>(QStringLiteral("explanationHeader"));
        QVERIFY(header);

        QTest::mouseClick(w.view, Qt::LeftButton, {}, onPixel(w.view, 12, 5));
        QVERIFY(w.view->explanation());
        QVERIFY(!header->text().contains(QStringLiteral("reference")));

        QVERIFY(w.controls->compareWith(save(studentImage(image), QStringLiteral("s.png"))));
        // Taken while the pixel is listed: the header says it at once.
        const QRgb t = image.pixel(12, 5);
        const int largest =
            std::max({std::abs(qRed(t) - 10), std::abs(qGreen(t) - 200), std::abs(qBlue(t) - 30)});
        QVERIFY2(header->text().endsWith(
                     QStringLiteral("10 200 30, largest difference %1").arg(largest)),
                 qPrintable(header->text()));
        QVERIFY(header->text().contains(rgbText(t) + QStringLiteral("; reference")));

        // In any way of showing, a click explains the traced pixel.
        w.press("Ctrl+2");
        QTest::mouseClick(w.view, Qt::LeftButton, {}, onPixel(w.view, 2, 15));
        const PixelExplanation* e = w.view->explanation();
        QVERIFY(e);
        QCOMPARE(e->column, 2);
        const QRgb traced = image.pixel(2, 15);
        QCOMPARE(e->rgb8, (std::array<int, 3>{qRed(traced), qGreen(traced), qBlue(traced)}));
        const QRgb off = studentImage(image).pixel(2, 15);
        QVERIFY2(header->text().endsWith(rgbText(off) + QStringLiteral(", largest difference 1")),
                 qPrintable(header->text()));
    }

    // A trace, or a scene opened, at the same size keeps the reference and
    // compares again; a new image size lets it go with a message and leaves
    // the window as it is without one.
    void referenceFollowsTheImage() {
        Window w;
        QVERIFY(traced(w));
        const QImage image = w.view->currentImage().copy();
        const QImage student = studentImage(image);
        QVERIFY(w.controls->compareWith(save(student, QStringLiteral("student.png"))));
        const QString figures = w.figures->text();
        const QSize viewSize = w.view->size();

        w.view->render();
        QVERIFY(w.reference.hasReference());
        QCOMPARE(w.reference.mode(), Mode::Difference);
        QCOMPARE(w.figures->text(), figures);

        // The opened scene leaves the image white: that is what is compared.
        w.main.openSceneFile(
            testscenes::write(dir, QStringLiteral("sphere.xml"), testscenes::sphereScene()));
        QVERIFY(w.reference.hasReference());
        QImage white(kSide, kSide, QImage::Format_RGB32);
        white.fill(Qt::white);
        const ImageComparison c = ImageComparison::of(white, student, 0);
        QCOMPARE(firstDifference(shown(w.view), c.diffImage(white, student)), QString());
        QVERIFY(w.figures->text().contains(QStringLiteral("%1 of 400").arg(c.differing)));
        QCOMPARE(w.view->size(), viewSize);

        w.main.findChild<QLineEdit*>(QStringLiteral("imageSizeEdit"))
            ->setText(QStringLiteral("24"));
        QTest::mouseClick(w.main.findChild<QPushButton*>(QStringLiteral("setImageSizeButton")),
                          Qt::LeftButton);
        QVERIFY(!w.reference.hasReference());
        QCOMPARE(w.main.statusBar()->currentMessage(),
                 QStringLiteral("The reference image 'student.png' was dropped: the traced image "
                                "is now 24x24, the reference 20x20"));
        QCOMPARE(w.reference.mode(), Mode::Traced);
        QVERIFY(w.modeAction(Mode::Traced)->isChecked());
        for (QAction* a : w.controls->modeActions())
            QVERIFY(!a->isEnabled());
        QVERIFY(w.figures->isHidden());
        // The legends' room goes with the reference.
        QVERIFY(w.strip->isHidden());
        QVERIFY(allPixels(shown(w.view), qRgb(255, 255, 255)));
    }

    // The difference's legend is rtrender's for the pair; the other ways show
    // the view's own legend, and switching between them moves nothing.
    void legendFollowsTheWayShown() {
        Window w;
        QVERIFY(traced(w));
        w.view->setRenderView(RenderView::Depth);
        w.view->render();
        const QImage image = w.view->currentImage().copy();
        const Legend depth = w.strip->imageLegend()->legend();
        QVERIFY(!depth.isEmpty());
        const QImage student = studentImage(image);
        QVERIFY(w.controls->compareWith(save(student, QStringLiteral("student.png"))));
        const Legend expected = ImageComparison::of(image, student, 0).diffLegend();
        const QSize viewSize = w.view->size();
        for (const char* keys : {"Ctrl+3", "Ctrl+1", "Ctrl+4", "Ctrl+3", "Ctrl+2"}) {
            w.press(keys);
            const Legend& legend = w.strip->imageLegend()->legend();
            const bool difference = w.reference.mode() == Mode::Difference;
            QCOMPARE(legend.title, difference ? expected.title : depth.title);
            QVERIFY(legend.bar);
            QCOMPARE(legend.bar->ticks.back().label,
                     (difference ? expected : depth).bar->ticks.back().label);
            QVERIFY(w.strip->isVisible());
            QCOMPARE(w.view->size(), viewSize);
        }
    }

    // With Keep aspect ratio, and in presentation mode, the reference and the
    // swipe sit in the traced image's letterbox.
    void letterboxedAsTheTracedImage() {
        Window w;
        QVERIFY(traced(w));
        const QImage image = w.view->currentImage().copy();
        const QImage student = studentImage(image);
        QVERIFY(w.controls->compareWith(save(student, QStringLiteral("student.png"))));
        w.action("keepAspectRatioAct")->trigger();
        for (const bool presenting : {false, true}) {
            if (presenting) {
                w.press("F11");
                QVERIFY(w.main.presentationMode()->isOn());
                QTRY_COMPARE(w.main.geometry(), w.main.screen()->geometry());
            }
            const QRect area = w.view->imageRect();
            QVERIFY2(area != w.view->rect(), "the view is as square as the image");
            QCOMPARE(area.width(), area.height());
            w.press("Ctrl+2");
            QCOMPARE(firstDifference(shown(w.view), student), QString());
            w.press("Ctrl+4");
            QCOMPARE(firstDifference(shown(w.view), image, 0, kSide / 2), QString());
            QCOMPARE(firstDifference(shown(w.view), student, kSide / 2), QString());
            // The bars are the window's, not the reference's.
            const QImage grab = w.view->grab().toImage();
            const QPoint bar = area.left() > 2 ? QPoint(area.left() / 2, area.center().y())
                                               : QPoint(area.center().x(), area.top() / 2);
            QCOMPARE(grab.pixelColor(bar), w.view->palette().window().color());
        }
        w.press("F11");
        QVERIFY(!w.main.presentationMode()->isOn());
    }
};

RT_UI_TEST_MAIN(CompareTest)
#include "CompareTest.moc"
