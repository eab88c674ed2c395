// The scene file beside the picture: the "Scene source" panel marks the
// elements of the surface and the material a clicked pixel shows, and goes to
// the place of a finding double-clicked in the messages panel.

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "ui/MainWindow.h"
#include "ui/MessagesPanel.h"
#include "ui/RaytracingArea.h"
#include "ui/SceneSourcePanel.h"
#include "ui/SourceView.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

using namespace testscenes;

constexpr int kSide = 16;

/// A square of two triangles facing the camera at the origin, before a wall:
/// with `library`, its material comes from an MTL file.
QString squareObj(bool library) {
    return QStringLiteral("%1v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n%2f 1 2 3\nf 1 3 4\n")
        .arg(library ? QStringLiteral("mtllib square.mtl\n") : QString(),
             library ? QStringLiteral("usemtl red\n") : QString());
}

// The scene's own elements, each on a line of its own so that a test can find
// the text of each.
const QString kMaterial0 = diffuseMaterial(0, "0.5 0.5 0.5");
const QString kMaterial1 = diffuseMaterial(1, "0.2 0.8 0.2");
const QString kWall = plane("0 0 -3", "0 0 1", 0);
const QString kSquare = meshFile("square.obj", "0 0 0", 1);

QString squareScene() {
    return QStringLiteral("<?xml version=\"1.0\"?>\n<scene>\n"
                          "<camera pos=\"0 0 5\" dir=\"0 0 0\" up=\"0 1 0\" focallength=\"2\" "
                          "window=\"-1 -1 1 1\"/>\n<materials>\n%1\n%2\n"
                          "<background color=\"0 0 1\"/></materials>\n<geometry>\n%3\n%4\n"
                          "</geometry>\n<lights>%5</lights>\n</scene>\n")
        .arg(kMaterial0, kMaterial1, kWall, kSquare, pointLight("2 2 5", "1 1 1"));
}

/// The text a mark covers.
QString marked(const SourceView* view, const SourceView::Mark& m) {
    const int from = view->position(m.line, m.column), to = view->position(m.endLine, m.endColumn);
    return view->toPlainText().mid(from, to - from);
}

} // namespace

class SceneSourceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    struct Window {
        MainWindow main;
        RaytracingArea* view = main.view();
        SceneSourcePanel* panel = main.findChild<SceneSourcePanel*>();
        MessagesPanel* messages = main.findChild<MessagesPanel*>();
    };

    bool traced(Window& w, const QString& path) {
        w.main.show();
        if (!QTest::qWaitForWindowExposed(&w.main))
            return false;
        w.main.openSceneFile(path);
        w.view->updateImageSize(kSide);
        MessageBoxCloser closer;
        w.view->render();
        return true;
    }

private slots:
    void initTestCase() {
        if (!openGLAvailable())
            QSKIP("no OpenGL here");
        QVERIFY(dir.isValid());
        write(dir, QStringLiteral("square.mtl"), QStringLiteral("newmtl red\nKd 1 0 0\n"));
    }

    // A pixel on a mesh marks the meshfile element of its triangle and its
    // material's element, or says that the material is a library's; a pixel
    // on the wall marks the plane and its material.
    void aPixelMarksItsSurfacesAndItsMaterialsElements() {
        for (const bool library : {false, true}) {
            qInfo() << (library ? "the square's material from its library" : "from the scene");
            write(dir, QStringLiteral("square.obj"), squareObj(library));
            const QString path = write(dir, QStringLiteral("square.xml"), squareScene());
            Window w;
            QVERIFY(w.panel);
            QVERIFY(w.panel->isHidden());
            QVERIFY(w.main.viewMenu()->actions().contains(w.panel->toggleViewAction()));
            QCOMPARE(w.panel->windowTitle(), QStringLiteral("Scene source"));
            QVERIFY(traced(w, path));
            SourceView* source = w.panel->view();
            QVERIFY(source->isReadOnly());
            QCOMPARE(source->toPlainText(), squareScene());
            QVERIFY(source->gutterWidth() > 0);

            QVERIFY(w.view->explainPixel(kSide / 2, kSide / 2));
            QCOMPARE(w.view->explanation()->ray->hit->surface.type, std::string("meshfile"));
            QVERIFY(w.view->explanation()->ray->hit->surface.triangle >= 0);
            std::vector<SourceView::Mark> marks = source->marks();
            QCOMPARE(marks.size(), std::size_t(library ? 1 : 2));
            QCOMPARE(marked(source, marks[0]), kSquare);
            QCOMPARE(marks[0].colour, SceneSourcePanel::surfaceColour());
            if (library) {
                QVERIFY2(w.panel->note().contains(QStringLiteral("material library (MTL)")),
                         qPrintable(w.panel->note()));
            } else {
                QCOMPARE(marked(source, marks[1]), kMaterial1);
                QCOMPARE(marks[1].colour, SceneSourcePanel::materialColour());
            }

            QVERIFY(w.view->explainPixel(0, 0));
            QCOMPARE(w.view->explanation()->ray->hit->surface.type, std::string("plane"));
            marks = source->marks();
            QCOMPARE(marks.size(), std::size_t(2));
            QCOMPARE(marked(source, marks[0]), kWall);
            QCOMPARE(marked(source, marks[1]), kMaterial0);
            QVERIFY2(w.panel->note().startsWith(QStringLiteral("Pixel 0,0 hits surface 0 (plane)")),
                     qPrintable(w.panel->note()));
            // A new trace takes the marks away.
            w.view->render();
            QVERIFY(source->marks().empty());
        }
    }

    // Double-clicking a finding shows the source at its line and column.
    void aFindingDoubleClickedShowsItsPlace() {
        write(dir, QStringLiteral("square.obj"), squareObj(false));
        // The second sphere lacks its radius: a warning at its element, after
        // a comment with a character of two bytes (findings count bytes, the
        // view characters).
        const QString broken = squareScene().replace(
            kSquare, kSquare + QStringLiteral("\n<!-- \u00e9 --><surface type=\"sphere\"><sphere "
                                              "center=\"0 0 0\" materialId=\"0\"/></surface>"));
        const QString path = write(dir, QStringLiteral("broken.xml"), broken);
        Window w;
        QVERIFY(traced(w, path));
        QListWidget* list = w.messages->messageList();
        QListWidgetItem* warning = nullptr;
        for (int k = 0; k < list->count() && !warning; ++k)
            if (list->item(k)->text().contains(QStringLiteral("radius")))
                warning = list->item(k);
        QVERIFY(warning);
        const int line = broken.left(broken.indexOf(QStringLiteral("<!-- \u00e9 -->")))
                             .count(QLatin1Char('\n')) +
                         1;
        // "<!-- é --><surface type="sphere">" before it: 33 characters, 34 bytes.
        QVERIFY2(warning->text().contains(QStringLiteral(":%1:35: ").arg(line)),
                 qPrintable(warning->text()));
        QVERIFY(w.panel->isHidden());
        list->scrollToItem(warning);
        const QRect at = list->visualItemRect(warning);
        // A double-click as a mouse gives it: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QVERIFY(w.panel->isVisible());
        const QTextCursor cursor = w.panel->view()->textCursor();
        QCOMPARE(cursor.blockNumber() + 1, line);
        QCOMPARE(cursor.positionInBlock() + 1, 34);
        QVERIFY(
            w.panel->note().contains(QStringLiteral("broken.xml, line %1, column 35").arg(line)));
    }
};

RT_UI_TEST_MAIN(SceneSourceTest)
#include "SceneSourceTest.moc"
