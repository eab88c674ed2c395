// The window as a class sees it on a projector: run at the scale factor of
// the environment (CTest runs it at 1 and at 1.6), each case at the
// specified 800 x 800 and at 1920 x 1080.

#include "TestScenes.h"
#include "UiTestSupport.h"
#include "render/ColourScale.h"
#include "render/FalseColour.h"
#include "render/Raytracer.h"
#include "render/ViewLegend.h"
#include "ui/ExplanationPanel.h"
#include "ui/GLWidget.h"
#include "ui/LegendStrip.h"
#include "ui/LegendWidget.h"
#include "ui/MainWindow.h"
#include "ui/PresentationMode.h"
#include "ui/RaytracingArea.h"
#include "ui/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

constexpr int kSide = 20;

/// Presses and lets go at the middle of image pixel (column, row), as a hand does.
void clickPixel(RaytracingArea* view, int column, int row) {
    const QImage& image = view->currentImage();
    const QPoint at((2 * column + 1) * view->width() / (2 * image.width()),
                    (2 * row + 1) * view->height() / (2 * image.height()));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
}

/// Whether `text` fits `rect` of `tree` as the tree draws an item's text:
/// wrapped at words within the item's text margins.
bool fits(const QTreeWidget* tree, const QRect& rect, const QString& text) {
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const QRect room(0, 0, rect.width() - 2 * margin, 100000);
    const QRect needed = tree->fontMetrics().boundingRect(room, Qt::TextWordWrap, text);
    return needed.width() <= room.width() && needed.height() <= rect.height();
}

} // namespace

class ReadableWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString scenePath;
    bool gl = false;

    /// A shown window of `size` with the glass scene traced at kSide pixels.
    void traced(MainWindow& window, const QSize& size) {
        window.resize(size);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openSceneFile(scenePath);
        window.view()->updateImageSize(kSide);
        window.view()->render();
        QApplication::processEvents();
    }

    void addSizes() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x800") << QSize(800, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        scenePath = testscenes::write(dir, "glass.xml", testscenes::glassScene());
        gl = openGLAvailable();
    }

    void init() {
        forgetWindowSettings();
        if (!gl)
            QSKIP("no OpenGL context on this platform");
    }

    // A click opens the panel a third of the window wide at least, and every
    // value shows whole: no column runs past the list's edge, no text is cut.
    void panelOpensReadable_data() { addSizes(); }
    void panelOpensReadable() {
        QFETCH(QSize, size);
        MainWindow window;
        traced(window, size);
        auto* panel = window.findChild<ExplanationPanel*>(QStringLiteral("explanationPanel"));
        QVERIFY(panel && panel->isHidden());
        clickPixel(window.view(), kSide / 2, kSide / 2);
        QTRY_VERIFY(panel->isVisible());
        QApplication::processEvents();
        QVERIFY2(panel->width() >= window.width() / 3 - 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(panel->width()).arg(window.width())));
        QVERIFY(panel->geometry().right() < window.width());

        QTreeWidget* tree = panel->tree();
        QVERIFY(tree->topLevelItemCount() > 0);
        QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
        const QHeaderView* header = tree->header();
        QVERIFY(header->sectionPosition(1) + header->sectionSize(1) <= tree->viewport()->width());
        int values = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QString value = (*it)->text(1);
            const QModelIndex index = tree->indexFromItem(*it, 1);
            const QRect rect = tree->visualRect(index);
            if (value.isEmpty() || !rect.isValid())
                continue; // under a closed line
            ++values;
            QVERIFY2(fits(tree, rect, value),
                     qPrintable((*it)->text(0) + QLatin1String(": ") + value));
        }
        QVERIFY(values > 10);
        // The list keeps its promise when the panel is made narrower still.
        window.resizeDocks({panel}, {window.width() / 4}, Qt::Horizontal);
        QApplication::processEvents();
        QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
        QVERIFY(header->sectionPosition(1) + header->sectionSize(1) <= tree->viewport()->width());
    }

    // The specified window keeps the controls' place and size; they give way
    // sideways only for a panel beside the views, and then scroll.
    void controlsGiveWayToThePanel() {
        MainWindow window;
        traced(window, QSize(800, 800));
        auto* controls = window.findChild<QScrollArea*>(QStringLiteral("controlsScrollArea"));
        QVERIFY(controls);
        QCOMPARE(controls->horizontalScrollBar()->maximum(), 0);
        QWidget* box = controls->widget();
        QCOMPARE(box->height(), box->minimumSizeHint().height());
        clickPixel(window.view(), kSide / 2, kSide / 2);
        QApplication::processEvents();
        QVERIFY(controls->horizontalScrollBar()->maximum() > 0);
        // Still whole in height, above their scroll bar.
        QCOMPARE(box->height(), box->minimumSizeHint().height());
    }

    // Kept in proportion, a square image shows square, and a click, the
    // status bar and the explained pixel's frame all go through the letterbox.
    // Off, the image covers the whole view as it always did.
    void keepAspectRatioLetterboxes_data() { addSizes(); }
    void keepAspectRatioLetterboxes() {
        QFETCH(QSize, size);
        MainWindow window;
        traced(window, size);
        RaytracingArea* view = window.view();
        GLWidget* preview = window.preview();
        QCOMPARE(view->imageRect(), view->rect());
        QCOMPARE(preview->pictureRect(), preview->rect());
        auto* option = window.findChild<QAction*>(QStringLiteral("keepAspectRatioAct"));
        QVERIFY(option && !option->isChecked());
        option->trigger();
        QApplication::processEvents();

        const QRect area = view->imageRect();
        // Square, as large as the view allows, centred.
        QVERIFY(std::abs(area.width() - area.height()) <= 1);
        QCOMPARE(std::max(area.width(), area.height()), std::min(view->width(), view->height()));
        QVERIFY(std::abs(area.center().x() - view->rect().center().x()) <= 1);
        QVERIFY(std::abs(area.center().y() - view->rect().center().y()) <= 1);
        QCOMPARE(view->pixelAt(area.topLeft()), QPoint(0, 0));
        QCOMPARE(view->pixelAt(area.bottomRight()), QPoint(kSide - 1, kSide - 1));
        const QPoint outside = area.width() < view->width() ? area.topLeft() - QPoint(1, 0)
                                                            : area.topLeft() - QPoint(0, 1);
        QCOMPARE(view->pixelAt(outside), QPoint(-1, -1));
        // What the screen shows: the image inside, the window's colour in the bars.
        const QImage shown = view->grab().toImage();
        const qreal dpr = shown.devicePixelRatio();
        const QColor bar = view->palette().window().color();
        QCOMPARE(shown.pixelColor(QPointF(outside * dpr).toPoint()), bar);
        const QPoint pixel(3, 5);
        const QPoint onIt(area.x() + (2 * pixel.x() + 1) * area.width() / (2 * kSide),
                          area.y() + (2 * pixel.y() + 1) * area.height() / (2 * kSide));
        QCOMPARE(shown.pixel(QPointF(onIt * dpr).toPoint()), view->currentImage().pixel(pixel));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, onIt);
        QVERIFY(view->explanation());
        QCOMPARE(QPoint(view->explanation()->column, view->explanation()->row), pixel);

        // The preview keeps the camera window's proportions, here square too.
        const QRect picture = preview->pictureRect();
        QVERIFY(std::abs(picture.width() - picture.height()) <= 1);
        QCOMPARE(std::max(picture.width(), picture.height()),
                 std::min(preview->width(), preview->height()));
        const QImage frame = preview->grabFramebuffer();
        const QPoint barAt = picture.width() < preview->width()
                                 ? QPoint(picture.x() / 2, preview->height() / 2)
                                 : QPoint(preview->width() / 2, picture.y() / 2);
        QCOMPARE(frame.pixelColor(QPointF(barAt * frame.devicePixelRatio()).toPoint()), bar);
        // The scene's background inside, at the picture's top corner: the wall
        // stands behind the ball, so the corner sees it or the sky.
        const QColor inside = frame.pixelColor(
            QPointF((picture.topLeft() + QPoint(2, 2)) * frame.devicePixelRatio()).toPoint());
        QVERIFY(inside != bar);

        option->trigger();
        QCOMPARE(view->imageRect(), view->rect());
        QCOMPARE(preview->pictureRect(), preview->rect());
    }

    // A false-colour view brings its legend under the image, drawn from the
    // model rtrender draws its strip from; the legend goes with its image,
    // and its height is the same whatever it holds.
    void legendsPresentAndCleared_data() { addSizes(); }
    void legendsPresentAndCleared() {
        QFETCH(QSize, size);
        MainWindow window;
        traced(window, size);
        auto* strip = window.findChild<LegendStrip*>(QStringLiteral("legendStrip"));
        QVERIFY(strip && strip->isHidden());
        const int viewHeight = window.view()->height();
        auto* views = window.findChild<QComboBox*>(QStringLiteral("viewComboBox"));
        const auto traceView = [&](const QString& name) {
            views->setCurrentIndex(views->findText(name));
            emit views->activated(views->currentIndex());
            window.view()->render();
            QApplication::processEvents();
        };
        int stripHeight = -1;
        for (const QString& name : {QStringLiteral("Cost"), QStringLiteral("Material"),
                                    QStringLiteral("Surface"), QStringLiteral("Depth")}) {
            traceView(name);
            QVERIFY2(strip->isVisible(), qPrintable(name));
            const Legend& shown = strip->imageLegend()->legend();
            const Legend model =
                ViewLegend::of(window.view()->tracer()->lastViewSummary(), *window.view()->scene());
            QCOMPARE(shown.title, model.title);
            QCOMPARE(shown.bar.has_value(), model.bar.has_value());
            QCOMPARE(shown.swatches.size(), model.swatches.size());
            QVERIFY(!shown.isEmpty());
            // One height for every legend, the one its font asks for.
            if (stripHeight < 0)
                stripHeight = strip->height();
            QCOMPARE(strip->height(), stripHeight);
            QCOMPARE(strip->imageLegend()->height(), strip->imageLegend()->fixedHeight());
            // Drawn: the bar's or the first swatch's colour is on screen.
            const QImage drawn = strip->imageLegend()->grab().toImage();
            const QRgb expected = shown.bar ? shown.bar->colours.front() : shown.swatches[0].colour;
            bool found = false;
            for (int y = 0; y < drawn.height() && !found; ++y)
                for (int x = 0; x < drawn.width() && !found; ++x)
                    found = (drawn.pixel(x, y) & 0xffffff) == (expected & 0xffffff);
            QVERIFY2(found, qPrintable(name));
        }
        // The material view names materials in colours no surface has.
        traceView(QStringLiteral("Material"));
        for (const Legend::Swatch& sw : strip->imageLegend()->legend().swatches)
            for (const QRgb surface : ColourScale::kPalette)
                QVERIFY(sw.colour != surface);
        // The image goes: so does its legend, and the pictures get their room back.
        window.view()->updateImageSize(kSide + 1);
        QApplication::processEvents();
        QVERIFY(strip->imageLegend()->legend().isEmpty());
        QVERIFY(strip->isHidden());
        QCOMPARE(window.view()->height(), viewHeight);
        auto* label = window.findChild<QLabel*>(QStringLiteral("viewLegendLabel"));
        QVERIFY(label->text().isEmpty());
        // The shaded image has none.
        traceView(QStringLiteral("Shaded"));
        QVERIFY(strip->isHidden());
    }

    // Drawing the structure brings a key to its levels under the preview.
    void structureHasAKey() {
        MainWindow window;
        traced(window, QSize(800, 800));
        auto* strip = window.findChild<LegendStrip*>(QStringLiteral("legendStrip"));
        auto* accel = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        accel->setCurrentIndex(accel->findText(QStringLiteral("AABB-Tree")));
        emit accel->textActivated(QStringLiteral("AABB-Tree"));
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("showStructureCheckBox")),
                          Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY(strip->isVisible());
        const Legend& key = strip->structureKey()->legend();
        QVERIFY(!key.swatches.empty());
        QCOMPARE(key.swatches.front().label, std::string("root"));
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("showStructureCheckBox")),
                          Qt::LeftButton);
        QVERIFY(strip->structureKey()->legend().isEmpty());
        QVERIFY(strip->isHidden());
    }

    // One cost scale for every accelerator: the top of the bar is the number
    // typed, whichever structure traced; "auto" fits each image again, and
    // what is no scale is refused with a message.
    void costScaleIsShared() {
        MainWindow window;
        traced(window, QSize(800, 800));
        auto* views = window.findChild<QComboBox*>(QStringLiteral("viewComboBox"));
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("costScaleEdit"));
        // Beside the cost view only: the other views keep the row as it was.
        QVERIFY(edit && edit->isHidden());
        views->setCurrentIndex(views->findText(QStringLiteral("Cost")));
        emit views->activated(views->currentIndex());
        QVERIFY(edit->isVisible());
        QVERIFY(edit->text().isEmpty());
        edit->setFocus();
        edit->setText(QStringLiteral("60"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(window.view()->costScale(), 60.0);
        auto* accel = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        auto* strip = window.findChild<LegendStrip*>(QStringLiteral("legendStrip"));
        for (const QString& label : {QStringLiteral("AABB-Tree"), QStringLiteral("Grid")}) {
            accel->setCurrentIndex(accel->findText(label));
            emit accel->textActivated(label);
            window.view()->render();
            QCOMPARE(window.view()->tracer()->lastViewSummary().costScale, 60.0);
            QCOMPARE(strip->imageLegend()->legend().bar->ticks.back().label, std::string("60"));
        }
        edit->setText(QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(window.view()->costScale(), 60.0);
        QCOMPARE(edit->text(), QStringLiteral("60"));
        QVERIFY(window.statusBar()->currentMessage().contains(QStringLiteral("Cost scale")));
        edit->setText(QStringLiteral("auto"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(window.view()->costScale(), 0.0);
        window.view()->render();
        const ViewSummary& s = window.view()->tracer()->lastViewSummary();
        QCOMPARE(s.costScale, double(s.maxCost));
        window.close();
        MainWindow again;
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("costScaleEdit"))->text(),
                 QStringLiteral("auto"));
    }

    // F11 fills the screen with the two pictures, the panels' type grows by
    // the chosen factor and the preview draws boldly; F11 again, or Esc,
    // puts everything back as it was.
    void presentationModeSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("leaveKey");
        QTest::newRow("800x800, F11") << QSize(800, 800) << int(Qt::Key_F11);
        QTest::newRow("1920x1080, Esc") << QSize(1920, 1080) << int(Qt::Key_Escape);
    }
    void presentationModeSizes() {
        QFETCH(QSize, size);
        QFETCH(int, leaveKey);
        MainWindow window;
        traced(window, size);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        clickPixel(window.view(), kSide / 2, kSide / 2);
        auto* panel = window.findChild<ExplanationPanel*>(QStringLiteral("explanationPanel"));
        QTRY_VERIFY(panel->isVisible());
        const QRect before = window.geometry();
        const double panelPoints = panel->font().pointSizeF();
        const double treePoints = panel->tree()->font().pointSizeF();
        auto* controls = window.findChild<QWidget*>(QStringLiteral("controlsScrollArea"));
        auto* strip = window.findChild<QWidget*>(QStringLiteral("presentationStrip"));
        QVERIFY(controls && strip && strip->isHidden());

        QTest::keyClick(&window, Qt::Key_F11);
        QApplication::processEvents();
        PresentationMode* mode = window.presentationMode();
        QVERIFY(mode->isOn());
        QCOMPARE(window.geometry(), window.screen()->geometry());
        QVERIFY(controls->isHidden());
        QVERIFY(strip->isVisible());
        QCOMPARE(panel->font().pointSizeF(), panelPoints * SettingsStore::kDefaultTextScale);
        QCOMPARE(panel->tree()->font().pointSizeF(), treePoints * SettingsStore::kDefaultTextScale);
        QVERIFY(window.preview()->presents());
        // The pictures take most of the height; the strip stays a strip.
        const int screenHeight = window.height();
        QVERIFY2(window.preview()->height() > screenHeight * 6 / 10,
                 qPrintable(
                     QStringLiteral("%1 of %2").arg(window.preview()->height()).arg(screenHeight)));
        QCOMPARE(window.view()->height(), window.preview()->height());
        QVERIFY(strip->height() < screenHeight / 10);
        // Still readable in the larger type: the panel's values whole.
        QApplication::processEvents();
        QCOMPARE(panel->tree()->horizontalScrollBar()->maximum(), 0);
        // Another factor takes effect at once.
        mode->setTextScale(2.0);
        QCOMPARE(panel->font().pointSizeF(), panelPoints * 2.0);

        QTest::keyClick(&window, Qt::Key(leaveKey));
        QApplication::processEvents();
        QVERIFY(!mode->isOn());
        QCOMPARE(window.geometry(), before);
        QVERIFY(controls->isVisible());
        QVERIFY(strip->isHidden());
        QCOMPARE(panel->font().pointSizeF(), panelPoints);
        QCOMPARE(panel->tree()->font().pointSizeF(), treePoints);
        QVERIFY(!window.preview()->presents());
        // Esc outside presentation mode is left to the widgets.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!mode->isOn());
        QCOMPARE(window.geometry(), before);
    }

    // "Ray display colours" draws the shown rays by kind, as the explanation
    // does; off (as at start) they are the specified white hairlines.
    void rayDisplayColours() {
        MainWindow window;
        traced(window, QSize(800, 800));
        GLWidget* preview = window.preview();
        auto* option = window.findChild<QAction*>(QStringLiteral("rayColoursAct"));
        QVERIFY(option && !option->isChecked());
        QVERIFY(!preview->coloursRays());
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("showRaysCheckBox")),
                          Qt::LeftButton);
        const auto colourCount = [&](bool coloured) {
            if (coloured != option->isChecked())
                option->trigger();
            int primary = 0, refracted = 0;
            // Each pixel's frame read while its rays show: those off the
            // middle look into the ball at a slant, so that their refracted
            // rays leave the primary ray's line.
            QObject context;
            connect(window.view(), &RaytracingArea::renderRaysGL, &context, [&](RayArray*) {
                const QImage frame = preview->grabFramebuffer();
                for (int y = 0; y < frame.height(); ++y)
                    for (int x = 0; x < frame.width(); ++x) {
                        const QColor c = frame.pixelColor(x, y);
                        const Color3 p = RayTreeOverlay::colour(RayTreeOverlay::Kind::Primary);
                        const Color3 r = RayTreeOverlay::colour(RayTreeOverlay::Kind::Refracted);
                        primary += std::abs(c.redF() - p.r) + std::abs(c.greenF() - p.g) +
                                       std::abs(c.blueF() - p.b) <
                                   0.05;
                        refracted += std::abs(c.redF() - r.r) + std::abs(c.greenF() - r.g) +
                                         std::abs(c.blueF() - r.b) <
                                     0.05;
                    }
            });
            window.view()->updateImageSize(5);
            window.view()->render();
            return std::pair{primary, refracted};
        };
        const auto [whitePrimary, whiteRefracted] = colourCount(false);
        const auto [primary, refracted] = colourCount(true);
        QCOMPARE(whitePrimary + whiteRefracted, 0);
        QVERIFY(primary > 0);
        QVERIFY(refracted > 0);
    }

    // The panels come back where and as large as they were left.
    void panelLayoutIsRemembered() {
        int width = 0;
        {
            MainWindow window;
            traced(window, QSize(1000, 800));
            clickPixel(window.view(), kSide / 2, kSide / 2);
            auto* panel = window.findChild<QDockWidget*>(QStringLiteral("explanationPanel"));
            QTRY_VERIFY(panel->isVisible());
            window.resizeDocks({panel}, {420}, Qt::Horizontal);
            QApplication::processEvents();
            width = panel->width();
            window.close();
        }
        MainWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        auto* panel = again.findChild<QDockWidget*>(QStringLiteral("explanationPanel"));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->width(), width);
        QVERIFY(again.findChild<QDockWidget*>(QStringLiteral("messagesPanel"))->isHidden());
    }
};

RT_UI_TEST_MAIN(ReadableWindowTest)
#include "ReadableWindowTest.moc"
