#include "ui/MainWindow.h"

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "render/Raytracer.h"
#include "ui/GLWidget.h"
#include "ui/RaytracingArea.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QStringList entryTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

QGroupBox* groupBox(QWidget* root, const QString& title) {
    for (QGroupBox* box : root->findChildren<QGroupBox*>())
        if (box->title() == title)
            return box;
    return nullptr;
}

/// What occupies a cell of a grid layout: a widget's class and text, "" when empty.
QString cell(const QGridLayout* grid, int row, int column) {
    const QLayoutItem* item = grid->itemAtPosition(row, column);
    if (!item || !item->widget())
        return QString();
    QWidget* w = item->widget();
    if (auto* b = qobject_cast<QPushButton*>(w))
        return QStringLiteral("button:") + b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return QStringLiteral("label:") + l->text();
    if (qobject_cast<QCheckBox*>(w))
        return QStringLiteral("check:") + w->objectName();
    if (qobject_cast<QLineEdit*>(w))
        return QStringLiteral("edit:") + w->objectName();
    if (qobject_cast<QComboBox*>(w))
        return QStringLiteral("combo:") + w->objectName();
    return QStringLiteral("?");
}

/// Closes `window` the first time the tracer pumps events after `columns` columns.
class CloseDuringTrace : public QObject {
public:
    CloseDuringTrace(QWidget* window, int columns) : remaining_(columns) {
        connect(&timer_, &QTimer::timeout, this, [this, window] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w) && --remaining_ == 0)
                    window->close();
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
    int remaining_;
};
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        gl_ = openGLAvailable();
    }

    void menusAndActions() {
        MainWindow window;
        const QList<QAction*> bar = window.menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        QCOMPARE(bar[0]->text(), QStringLiteral("&Load/Save File"));
        QCOMPARE(bar[1]->text(), QStringLiteral("&Action"));
        QVERIFY(bar[2]->isSeparator());
        QCOMPARE(bar[3]->text(), QStringLiteral("&Help"));
        // Reload and the recent scenes join the file menu after "&Open Scene".
        QCOMPARE(entryTexts(bar[0]->menu()),
                 (QStringList{"&Open Scene", "&Reload Scene", "Recent Scenes", "--", "&Save Image",
                              "--", "E&xit"}));
        QCOMPARE(entryTexts(bar[1]->menu()), QStringList{"render"});
        QCOMPARE(entryTexts(bar[3]->menu()), (QStringList{"&About", "About &Qt"}));

        struct Expected {
            const char* name;
            const char* text;
            const char* shortcut;
            const char* tip;
        };
        const Expected expected[] = {
            {"openAct", "&Open Scene", "Ctrl+N", "Open Scene"},
            {"saveAct", "&Save Image", "Ctrl+S", "Save Image"},
            {"exitAct", "E&xit", "Ctrl+Q", "Exit the application"},
            {"renderAct", "render", "Ctrl+X", "renderclipboard"},
            {"aboutAct", "&About", "", "Show the application's About box"},
            {"aboutQtAct", "About &Qt", "", "Show the Qt library's About box"},
            {"reloadAct", "&Reload Scene", "F5", "Open the scene file opened last again"},
        };
        for (const Expected& e : expected) {
            auto* a = window.findChild<QAction*>(QLatin1String(e.name));
            QVERIFY2(a, e.name);
            QCOMPARE(a->text(), QLatin1String(e.text));
            QCOMPARE(a->shortcut(), QKeySequence(QLatin1String(e.shortcut)));
            QCOMPARE(a->statusTip(), QLatin1String(e.tip));
        }
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    void startupStateAndLayout() {
        MainWindow window;
        // The settings store is empty in test mode: the defaults apply.
        QCOMPARE(window.size(), QSize(800, 800));
        QCOMPARE(window.pos(), QPoint(200, 200));

        const char* names[] = {"xSlider",    "ySlider",    "zSlider",
                               "xRotSlider", "yRotSlider", "zRotSlider"};
        const char* labels[] = {"x", "y", "z", "x-Rot", "y-Rot", "z-Rot"};
        QGroupBox* move = groupBox(&window, QStringLiteral("Move Objects"));
        QVERIFY(move);
        auto* moveLayout = qobject_cast<QHBoxLayout*>(move->layout());
        QVERIFY(moveLayout);
        QCOMPARE(moveLayout->count(), 6);
        for (int k = 0; k < 6; ++k) {
            auto* s = window.findChild<QSlider*>(QLatin1String(names[k]));
            QVERIFY2(s, names[k]);
            QCOMPARE(moveLayout->itemAt(k)->widget(), s);
            QCOMPARE(s->orientation(), Qt::Vertical);
            QCOMPARE(s->minimum(), k < 3 ? -100 : 0);
            QCOMPARE(s->maximum(), k < 3 ? 100 : 360);
            QCOMPARE(s->value(), k < 3 ? 0 : 180);
            QCOMPARE(s->singleStep(), 1);
            QCOMPARE(s->pageStep(), 15);
            QCOMPARE(s->tickInterval(), 15);
            QCOMPARE(s->tickPosition(), QSlider::TicksBelow);
            auto* label = s->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(label);
            QCOMPARE(label->text(), QLatin1String(labels[k]));
        }

        QGroupBox* actions = groupBox(&window, QStringLiteral("Actions"));
        QVERIFY(actions);
        auto* grid = qobject_cast<QGridLayout*>(actions->layout());
        QVERIFY(grid);
        const QString cells[5][4] = {
            {"button:Select next Object", "", "label:Show rays:", "check:showRaysCheckBox"},
            {"label:Image Width and Height in #Pixels:", "edit:imageSizeEdit",
             "button:Set Image Size", ""},
            {"label:Recursion Depth:", "edit:recursionDepthEdit", "button:Set Recursion Depth", ""},
            {"button:Raytrace", "", "label:Enable Timing", "check:timingCheckBox"},
            {"combo:acceleratorComboBox", "", "", ""},
        };
        QCOMPARE(grid->rowCount(), 5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(grid, r, c), cells[r][c]);

        auto* combo = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items,
                 (QStringList{"No Acceleration", "Grid", "KD-Tree", "AABB-Tree", "Lightbuffer"}));
        QCOMPARE(combo->currentIndex(), 0);
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            QVERIFY(!box->isChecked());
            QVERIFY(box->text().isEmpty());
        }
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            QVERIFY(edit->text().isEmpty());
            QCOMPARE(edit->maximumWidth(), 200);
        }
        for (QPushButton* b : actions->findChildren<QPushButton*>())
            QCOMPARE(b->maximumWidth(), 200);

        // The two views side by side, the preview on the left.
        QGroupBox* gl = groupBox(&window, QStringLiteral("OpenGL"));
        QGroupBox* rt = groupBox(&window, QStringLiteral("Raytraced"));
        QVERIFY(gl && rt);
        QCOMPARE(gl->layout()->itemAt(0)->widget(), window.preview());
        QCOMPARE(rt->layout()->itemAt(0)->widget(), window.view());
        QCOMPARE(gl->parentWidget(), rt->parentWidget());
        auto* views = qobject_cast<QHBoxLayout*>(gl->parentWidget()->layout());
        QVERIFY(views);
        QCOMPARE(views->itemAt(0)->widget(), gl);
        QCOMPARE(views->itemAt(1)->widget(), rt);
        QCOMPARE(window.view()->currentImage().size(), QSize(25, 25));
        QCOMPARE(window.view()->depth(), 10);
    }

    void numericFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 0: unchanged
        QTest::addColumn<bool>("message");
        QTest::newRow("size 12") << "imageSize"
                                 << "12" << 12 << false;
        QTest::newRow("size letters") << "imageSize"
                                      << "abc" << 0 << false;
        QTest::newRow("size 12abc") << "imageSize"
                                    << "12abc" << 0 << false;
        QTest::newRow("size 0") << "imageSize"
                                << "0" << 0 << false;
        QTest::newRow("size -5") << "imageSize"
                                 << "-5" << 0 << false;
        QTest::newRow("size empty") << "imageSize"
                                    << "" << 0 << false;
        QTest::newRow("size 2.5") << "imageSize"
                                  << "2.5" << 0 << false;
        QTest::newRow("size above bound") << "imageSize"
                                          << "16385" << 0 << true;
        QTest::newRow("size beyond int") << "imageSize"
                                         << "99999999999" << 0 << true;
        QTest::newRow("depth 3") << "recursionDepth"
                                 << "3" << 3 << false;
        QTest::newRow("depth -1") << "recursionDepth"
                                  << "-1" << 0 << false;
        QTest::newRow("depth at bound") << "recursionDepth"
                                        << "1000" << 1000 << false;
        QTest::newRow("depth above bound") << "recursionDepth"
                                           << "1001" << 0 << true;
    }
    void numericFields() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, message);
        MainWindow window;
        RaytracingArea* view = window.view();
        const bool size = field == QLatin1String("imageSize");
        auto* edit = window.findChild<QLineEdit*>(field + QStringLiteral("Edit"));
        auto* button =
            window.findChild<QPushButton*>(size ? QStringLiteral("setImageSizeButton")
                                                : QStringLiteral("setRecursionDepthButton"));
        QVERIFY(edit && button);
        edit->setText(text);
        QTest::mouseClick(button, Qt::LeftButton);
        if (size) {
            const int side = expected ? expected : 25;
            QCOMPARE(view->currentImage().size(), QSize(side, side));
        } else {
            QCOMPARE(view->depth(), expected ? expected : 10);
        }
        QCOMPARE(edit->text(), text);
        const QString status = window.statusBar()->currentMessage();
        if (message)
            QVERIFY2(status != QLatin1String("Ready") && !status.isEmpty(), qPrintable(status));
        else
            QCOMPARE(status, QStringLiteral("Ready"));
    }

    void controlsReachTheViews() {
        // A shown window holds the OpenGL preview, which needs a context.
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down); // "Grid", as a user would choose it
        QCOMPARE(window.view()->accelerator(), UNIFORM_GRID);
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down); // "AABB-Tree"
        QCOMPARE(window.view()->accelerator(), AABB_TREE);

        auto* rays = window.findChild<QCheckBox*>(QStringLiteral("showRaysCheckBox"));
        auto* timing = window.findChild<QCheckBox*>(QStringLiteral("timingCheckBox"));
        QTest::mouseClick(rays, Qt::LeftButton);
        QVERIFY(window.preview()->showsRays());
        QTest::mouseClick(timing, Qt::LeftButton);
        QCOMPARE(window.view()->mode(), RENDER_TIMED);
        QTest::mouseClick(rays, Qt::LeftButton);
        QVERIFY(!window.preview()->showsRays());
        QTest::mouseClick(timing, Qt::LeftButton);
        QCOMPARE(window.view()->mode(), RENDER_WITH_RAYS);
    }

    void shortcutAndButtonStartTheSameTrace() {
        // A shown window holds the OpenGL preview, which needs a context.
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        RaytracingArea* view = window.view();
        view->tracer()->backgroundColor = Color3(1.0, 0.0, 0.0);
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+X")));
        QVERIFY(allPixels(view->currentImage(), qRgb(255, 0, 0)));
        view->tracer()->backgroundColor = Color3(0.0, 1.0, 0.0);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("raytraceButton")),
                          Qt::LeftButton);
        QVERIFY(allPixels(view->currentImage(), qRgb(0, 255, 0)));
    }

    void aboutBox() {
        MainWindow window;
        MessageBoxCloser closer;
        window.findChild<QAction*>(QStringLiteral("aboutAct"))->trigger();
        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen().first().title, QStringLiteral("About Application"));
        QCOMPARE(closer.seen().first().text, QStringLiteral("Small self-explaining Raytracer"));
    }

    void closingDuringATraceEndsIt_data() {
        QTest::addColumn<int>("displayMode");
        QTest::newRow("with rays") << 0;
        QTest::newRow("timed") << 2;
    }
    void closingDuringATraceEndsIt() {
        // A shown window holds the OpenGL preview, which needs a context.
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(int, displayMode);
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        RaytracingArea* view = window->view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view->updateImageSize(300);
        view->setDisplayMode(displayMode);
        MessageBoxCloser closer;
        {
            CloseDuringTrace close(window.get(), 4);
            view->render();
        }
        QVERIFY(!window->isVisible());
        QVERIFY(!view->isTracing());
        // No timing box over a window that has gone.
        QCOMPARE(closer.seen().size(), 0);
        const QImage& image = view->currentImage();
        QVERIFY(!columnIs(image, 0, qRgb(255, 255, 255)));
        QVERIFY(columnIs(image, 299, qRgb(255, 255, 255)));
        window.reset();
    }

private:
    QTemporaryDir dir_;
    bool gl_ = false;
};

RT_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
