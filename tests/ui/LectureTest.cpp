// The lecture in the window: stepping through an explained pixel with the
// presenter's keys, the panel's formulas, and the explanation exported.

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "render/ExplanationJson.h"
#include "render/ExplanationSteps.h"
#include "render/ExplanationText.h"
#include "render/PixelExplanation.h"
#include "render/RayTreeDiagram.h"
#include "ui/ExplanationExport.h"
#include "ui/ExplanationPanel.h"
#include "ui/ExplanationStepper.h"
#include "ui/GLWidget.h"
#include "ui/MainWindow.h"
#include "ui/RaytracingArea.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

constexpr int kSide = 20;

/// The step the panel's chosen line is about, as (ray, light).
std::pair<const ExplainedRay*, int> chosenLine(const ExplanationPanel* panel) {
    const QTreeWidgetItem* item = panel->tree()->currentItem();
    if (!item)
        return {nullptr, -2};
    return {reinterpret_cast<const ExplainedRay*>(item->data(0, Qt::UserRole).value<quintptr>()),
            item->data(0, Qt::UserRole + 1).toInt()};
}

/// Pixels of `image` near colour `c`.
int count(const QImage& image, const Color3& c) {
    const QColor want = QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor got = image.pixelColor(x, y);
            n += std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                     std::abs(got.blue() - want.blue()) <
                 24;
        }
    return n;
}

} // namespace

class LectureTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString scenePath;

    struct Window {
        MainWindow main;
        RaytracingArea* view = main.view();
        GLWidget* preview = main.preview();
        ExplanationPanel* panel = main.findChild<ExplanationPanel*>();
    };

    /// The window shown and active (where shortcuts answer), the glass
    /// scene traced and pixel 12,8 on the ball explained.
    bool explained(Window& w) {
        w.main.show();
        if (!QTest::qWaitForWindowExposed(&w.main))
            return false;
        w.main.activateWindow();
        if (!QTest::qWaitForWindowActive(&w.main))
            return false;
        w.main.openSceneFile(scenePath);
        w.view->updateImageSize(kSide);
        {
            MessageBoxCloser closer;
            w.view->render();
        }
        return w.view->explainPixel(12, 8);
    }

private slots:
    void initTestCase() {
        if (!openGLAvailable())
            QSKIP("no OpenGL here");
        QVERIFY(dir.isValid());
        scenePath = testscenes::write(dir, QStringLiteral("glass.xml"), testscenes::glassScene());
    }

    // Page Down reveals the tree one ray or shadow ray at a time in the
    // tracer's order, Page Up goes back, Home shows the primary ray alone and
    // End the whole tree; the panel follows, the preview draws only what is
    // revealed, and the view the teacher turned to stays.
    void thePresentersKeysStepThroughTheTree() {
        Window w;
        QVERIFY(explained(w));
        const ExplanationSteps expected(*w.view->explanation());
        const std::size_t n = expected.count();
        QVERIFY(n >= 6);
        const QString of = QStringLiteral(" of %1").arg(n);
        // A new explanation opens at the whole tree, nothing picked out.
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step %1").arg(n) + of);
        QVERIFY(w.preview->explanationTree().revealed() >= n);

        // The teacher turns the view first.
        const QPoint from(w.preview->width() / 2, w.preview->height() / 2);
        for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                       {QEvent::MouseMove, from + QPoint(100, 20)},
                                       {QEvent::MouseButtonRelease, from + QPoint(100, 20)}}) {
            QMouseEvent e(type, QPointF(at), w.preview->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(w.preview, &e);
        }
        QVERIFY(w.preview->orbiting());
        const QImage turned = w.preview->grabFramebuffer();

        // From a slider, whose own keys these are without an explanation.
        auto* slider = w.main.findChild<QSlider*>(QStringLiteral("xSlider"));
        slider->setFocus();
        QTRY_VERIFY(slider->hasFocus());
        const int sliderValue = slider->value();
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step 1") + of);
        QCOMPARE(w.preview->explanationTree().revealed(), std::size_t(1));
        QCOMPARE(chosenLine(w.panel), std::make_pair(expected.at(0).ray, -1));
        QVERIFY(w.panel->formulaText().contains(QStringLiteral("colour: ambient ")));
        QVERIFY(w.preview->orbiting());
        const RayTreeOverlay& overlay = w.preview->explanationTree();
        const auto drawn = [&] {
            return std::count_if(
                overlay.shown().begin(), overlay.shown().end(),
                [&](const RayTreeOverlay::Segment& s) { return overlay.drawn(s); });
        };
        QCOMPARE(drawn(), 1);
        const QImage first = w.preview->grabFramebuffer();
        QCOMPARE(count(first, RayTreeOverlay::colour(RayTreeOverlay::Kind::ShadowLit)), 0);

        // Each Page Down the next step, chosen in the panel, picked out in the preview.
        for (std::size_t k = 1; k < n; ++k) {
            QTest::keyClick(slider, Qt::Key_PageDown);
            QCOMPARE(w.panel->stepText(), QStringLiteral("Step %1").arg(k + 1) + of);
            QCOMPARE(overlay.revealed(), k + 1);
            QCOMPARE(chosenLine(w.panel), std::make_pair(expected.at(k).ray, expected.at(k).light));
            QVERIFY(w.panel->tree()->currentItem()->isExpanded() ||
                    w.panel->tree()->currentItem()->childCount() == 0);
            for (const RayTreeOverlay::Segment& s : overlay.shown())
                QCOMPARE(overlay.drawn(s), s.step <= k);
            const bool picked = std::any_of(overlay.shown().begin(), overlay.shown().end(),
                                            [&](const RayTreeOverlay::Segment& s) {
                                                return overlay.highlighted(s) && s.step == k;
                                            });
            QVERIFY(picked);
            if (k == 1) {
                // The primary ray's shadow ray: its formulas, and drawn now.
                QCOMPARE(expected.at(k).light, 0);
                QVERIFY(w.panel->formulaText().contains(QStringLiteral("term: (power ")));
                QVERIFY(count(w.preview->grabFramebuffer(),
                              RayTreeOverlay::colour(RayTreeOverlay::Kind::ShadowLit)) > 10);
            }
        }
        QTest::keyClick(slider, Qt::Key_PageDown); // past the last: nothing moves
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step %1").arg(n) + of);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step %1").arg(n - 2) + of);
        QCOMPARE(overlay.revealed(), n - 2);
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step %1").arg(n) + of);
        QCOMPARE(slider->value(), sliderValue);
        // The view stayed where the teacher turned it: at the whole tree, with
        // nothing picked out, the frame is the one before stepping.
        QVERIFY(w.preview->orbiting());
        w.panel->tree()->setCurrentItem(nullptr);
        QCOMPARE(w.preview->grabFramebuffer(), turned);

        // A new trace takes the keys back: the slider's page step again.
        w.view->render();
        QTest::keyClick(slider, Qt::Key_PageDown);
        QVERIFY(slider->value() != sliderValue);
    }

    // In an editable text field the keys stay the field's; in anything else,
    // a combo box that cannot be edited say, they step.
    void editableFieldsKeepTheirKeys() {
        Window w;
        QVERIFY(explained(w));
        const std::size_t n = ExplanationSteps(*w.view->explanation()).count();
        auto* edit = w.main.findChild<QLineEdit*>(QStringLiteral("imageSizeEdit"));
        edit->setText(QStringLiteral("123"));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->setCursorPosition(3);
        QTest::keyClick(edit, Qt::Key_Home);
        QCOMPARE(edit->cursorPosition(), 0);
        QTest::keyClick(edit, Qt::Key_PageUp);
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step %1 of %1").arg(n));

        auto* combo = w.main.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        const int index = combo->currentIndex();
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        QTest::keyClick(combo, Qt::Key_Home);
        QCOMPARE(w.panel->stepText(), QStringLiteral("Step 1 of %1").arg(n));
        QTest::keyClick(combo, Qt::Key_End);
        QCOMPARE(combo->currentIndex(), index);

        // Which widgets count as text being edited.
        QLineEdit line;
        QTextEdit text;
        QPlainTextEdit plain;
        QSpinBox spin;
        QComboBox editable;
        editable.setEditable(true);
        QComboBox fixed;
        QSlider notText;
        for (QWidget* field :
             std::initializer_list<QWidget*>{&line, &text, &plain, &spin, &editable})
            QVERIFY(ExplanationStepper::editsText(field));
        QVERIFY(!ExplanationStepper::editsText(&fixed));
        QVERIFY(!ExplanationStepper::editsText(&notText));
        text.setReadOnly(true);
        plain.setReadOnly(true);
        line.setReadOnly(true);
        QVERIFY(!ExplanationStepper::editsText(&text));
        QVERIFY(!ExplanationStepper::editsText(&plain));
        QVERIFY(!ExplanationStepper::editsText(&line));
    }

    // The panel lists the very lines of the text, formulas and all, so its
    // numbers are the text's; Ctrl+C copies that text.
    void thePanelShowsTheTextsLinesAndCopiesThem() {
        Window w;
        QVERIFY(explained(w));
        const PixelExplanation& e = *w.view->explanation();
        const std::vector<ExplanationLine> lines = explanationLines(e);
        QStringList panel;
        for (QTreeWidgetItemIterator it(w.panel->tree()); *it; ++it)
            panel << (*it)->text(0) + QStringLiteral(": ") + (*it)->text(1);
        QStringList text;
        for (std::size_t k = 2; k < lines.size(); ++k) // the pixel lines are the header
            text << QString::fromStdString(lines[k].label + ": " + lines[k].value);
        QCOMPARE(panel, text);
        QVERIFY(panel.filter(QStringLiteral("refraction: eta ")).size() >= 1);
        QVERIFY(panel.filter(QStringLiteral("diffuse: kd (")).size() >= 1);

        QApplication::clipboard()->clear();
        w.panel->tree()->setFocus();
        QTRY_VERIFY(w.panel->tree()->hasFocus());
        QTest::keySequence(w.panel->tree(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(explanationText(e)));
        // The list's context menu offers the exports and the copy.
        QStringList offered;
        for (const QAction* a : w.panel->tree()->actions())
            offered << a->objectName();
        QCOMPARE(offered, (QStringList{"exportDiagramAct", "exportPreviewAct", "exportJsonAct",
                                       "copyExplanationAct"}));
    }

    // The exports write the diagram, the preview and the JSON of the pixel
    // shown, each whole; a file that cannot be written is told, not half made.
    void theExportsWriteTheDiagramThePreviewAndTheJson() {
        Window w;
        QVERIFY(explained(w));
        auto* exporter = w.main.findChild<ExplanationExport*>();
        QVERIFY(exporter);
        const PixelExplanation& e = *w.view->explanation();
        const std::string jsonText = explanationJson(e);
        const QString svg = dir.filePath(QStringLiteral("tree.svg"));
        const QString png = dir.filePath(QStringLiteral("tree.png"));
        const QString json = dir.filePath(QStringLiteral("tree.json"));
        QCOMPARE(exporter->save(ExplanationPanel::Export::Diagram, svg), QString());
        QCOMPARE(exporter->save(ExplanationPanel::Export::Preview, png), QString());
        QCOMPARE(exporter->save(ExplanationPanel::Export::Json, json), QString());
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
        };
        QCOMPARE(read(svg), RayTreeDiagram(e, *w.view->scene(), w.view->tracer()->camera).svg());
        QCOMPARE(read(json), jsonText);
        QCOMPARE(QImage(png).size(), w.preview->grabFramebuffer().size());

        const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/tree.svg"));
        QVERIFY(!exporter->save(ExplanationPanel::Export::Diagram, nowhere).isEmpty());
        QVERIFY(!QFile::exists(nowhere));
        w.view->updateImageSize(kSide); // the explanation goes
        QVERIFY(!exporter->save(ExplanationPanel::Export::Json, json).isEmpty());
        QCOMPARE(read(json), jsonText); // left as it was
    }
};

RT_UI_TEST_MAIN(LectureTest)
#include "LectureTest.moc"
