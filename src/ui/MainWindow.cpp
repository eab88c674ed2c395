#include "ui/MainWindow.h"

#include "scene/SurfaceList.h"
#include "ui/GLWidget.h"
#include "ui/RaytracingArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>

MainWindow::MainWindow() {
    createStatusBar();
    createSliders();
    createMainFrame();
    createActions();
    createMenus();
    readsettings();
}

void MainWindow::createStatusBar() {
    statusBar()->showMessage(tr("Ready"));
}

QSlider* MainWindow::createSlider(int min, int max) {
    auto* slider = new QSlider(Qt::Vertical);
    slider->setRange(min, max);
    slider->setSingleStep(1);
    slider->setPageStep(15);
    slider->setTickInterval(15);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

void MainWindow::createSliders() {
    QSlider** sliders[6] = {&xSlider, &ySlider, &zSlider, &xRotSlider, &yRotSlider, &zRotSlider};
    const char* names[6] = {"xSlider",    "ySlider",    "zSlider",
                            "xRotSlider", "yRotSlider", "zRotSlider"};
    const char* labels[6] = {"x", "y", "z", "x-Rot", "y-Rot", "z-Rot"};
    for (int k = 0; k < 6; ++k) {
        const bool rotation = k >= 3;
        QSlider* s = rotation ? createSlider(0, 360) : createSlider(-100, 100);
        // Set before any connection exists, so the values reach no slot.
        s->setValue(rotation ? 180 : 0);
        s->setObjectName(QLatin1String(names[k]));
        // A child of the slider, in no layout: it shows over the slider's corner.
        new QLabel(QLatin1String(labels[k]), s);
        *sliders[k] = s;
    }
}

void MainWindow::createMainFrame() {
    raytracingArea = new RaytracingArea;
    raytracingArea->setObjectName(QStringLiteral("raytracingArea"));
    glWidget = new GLWidget;
    glWidget->setObjectName(QStringLiteral("glWidget"));

    auto* openGLBox = new QGroupBox(tr("OpenGL"));
    auto* openGLLayout = new QHBoxLayout;
    openGLLayout->addWidget(glWidget);
    openGLBox->setLayout(openGLLayout);

    auto* raytracedBox = new QGroupBox(tr("Raytraced"));
    auto* raytracedLayout = new QHBoxLayout;
    raytracedLayout->addWidget(raytracingArea);
    raytracedBox->setLayout(raytracedLayout);

    auto* viewsBox = new QGroupBox;
    auto* viewsLayout = new QHBoxLayout;
    viewsLayout->addWidget(openGLBox, 1);
    viewsLayout->addWidget(raytracedBox, 1);
    viewsBox->setLayout(viewsLayout);

    auto* moveBox = new QGroupBox(tr("Move Objects"));
    auto* moveLayout = new QHBoxLayout;
    for (QSlider* s : {xSlider, ySlider, zSlider, xRotSlider, yRotSlider, zRotSlider})
        moveLayout->addWidget(s);
    moveBox->setLayout(moveLayout);

    auto button = [](const char* text, const char* name) {
        auto* b = new QPushButton(QLatin1String(text));
        b->setMaximumWidth(200);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto lineEdit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setMaximumWidth(200);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    selectNextButton = button("Select next Object", "selectNextButton");
    raytraceButton = button("Raytrace", "raytraceButton");
    setImageSizeButton = button("Set Image Size", "setImageSizeButton");
    setRecursionDepthButton = button("Set Recursion Depth", "setRecursionDepthButton");
    imageSizeEdit = lineEdit("imageSizeEdit");
    recursionDepthEdit = lineEdit("recursionDepthEdit");
    showRaysCheckBox = new QCheckBox;
    showRaysCheckBox->setObjectName(QStringLiteral("showRaysCheckBox"));
    timingCheckBox = new QCheckBox;
    timingCheckBox->setObjectName(QStringLiteral("timingCheckBox"));
    acceleratorComboBox = new QComboBox;
    acceleratorComboBox->setObjectName(QStringLiteral("acceleratorComboBox"));
    acceleratorComboBox->addItems({QStringLiteral("No Acceleration"), QStringLiteral("Grid"),
                                   QStringLiteral("KD-Tree"), QStringLiteral("AABB-Tree"),
                                   QStringLiteral("Lightbuffer")});

    auto* actionsBox = new QGroupBox(tr("Actions"));
    auto* grid = new QGridLayout;
    grid->addWidget(selectNextButton, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Show rays:")), 0, 2);
    grid->addWidget(showRaysCheckBox, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Image Width and Height in #Pixels:")), 1, 0);
    grid->addWidget(imageSizeEdit, 1, 1);
    grid->addWidget(setImageSizeButton, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Recursion Depth:")), 2, 0);
    grid->addWidget(recursionDepthEdit, 2, 1);
    grid->addWidget(setRecursionDepthButton, 2, 2);
    grid->addWidget(raytraceButton, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Enable Timing")), 3, 2);
    grid->addWidget(timingCheckBox, 3, 3);
    grid->addWidget(acceleratorComboBox, 4, 0);
    actionsBox->setLayout(grid);

    auto* interactionBox = new QGroupBox(tr("Interaction"));
    auto* interactionLayout = new QHBoxLayout;
    interactionLayout->addWidget(moveBox, 1);
    interactionLayout->addWidget(actionsBox, 1);
    interactionBox->setLayout(interactionLayout);

    auto* frame = new QFrame;
    auto* frameLayout = new QVBoxLayout;
    frameLayout->addWidget(viewsBox, 2);
    frameLayout->addWidget(interactionBox, 1);
    frame->setLayout(frameLayout);
    setCentralWidget(frame);
}

void MainWindow::createActions() {
    auto action = [this](const QString& text, const QString& tip, const char* name) {
        auto* a = new QAction(text, this);
        a->setStatusTip(tip);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    openAct = action(tr("&Open Scene"), tr("Open Scene"), "openAct");
    openAct->setShortcut(QKeySequence(tr("Ctrl+N")));
    saveAct = action(tr("&Save Image"), tr("Save Image"), "saveAct");
    saveAct->setShortcut(QKeySequence(tr("Ctrl+S")));
    exitAct = action(tr("E&xit"), tr("Exit the application"), "exitAct");
    exitAct->setShortcut(QKeySequence(tr("Ctrl+Q")));
    renderAct = action(tr("render"), tr("renderclipboard"), "renderAct");
    renderAct->setShortcut(QKeySequence(tr("Ctrl+X")));
    aboutAct = action(tr("&About"), tr("Show the application's About box"), "aboutAct");
    aboutQtAct = action(tr("About &Qt"), tr("Show the Qt library's About box"), "aboutQtAct");

    // The complete wiring, in this order; all direct. The two slots with a
    // default path are reached through lambdas, which call the form without a
    // path (ask the user), as the menu entries mean.
    connect(openAct, &QAction::triggered, raytracingArea, [this] { raytracingArea->openScene(); });
    connect(saveAct, &QAction::triggered, raytracingArea, [this] { raytracingArea->saveImage(); });
    connect(exitAct, &QAction::triggered, this, &MainWindow::close);
    connect(renderAct, &QAction::triggered, raytracingArea, &RaytracingArea::render);
    connect(aboutAct, &QAction::triggered, this, &MainWindow::about);
    connect(aboutQtAct, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(xSlider, &QSlider::valueChanged, glWidget, &GLWidget::setXTranslation);
    connect(ySlider, &QSlider::valueChanged, glWidget, &GLWidget::setYTranslation);
    connect(zSlider, &QSlider::valueChanged, glWidget, &GLWidget::setZTranslation);
    connect(xRotSlider, &QSlider::valueChanged, glWidget, &GLWidget::setXRotation);
    connect(yRotSlider, &QSlider::valueChanged, glWidget, &GLWidget::setYRotation);
    connect(zRotSlider, &QSlider::valueChanged, glWidget, &GLWidget::setZRotation);
    connect(glWidget, &GLWidget::xTranslationChanged, xSlider, &QSlider::setValue);
    connect(glWidget, &GLWidget::yTranslationChanged, ySlider, &QSlider::setValue);
    connect(glWidget, &GLWidget::zTranslationChanged, zSlider, &QSlider::setValue);
    connect(glWidget, &GLWidget::xRotationChanged, xRotSlider, &QSlider::setValue);
    connect(glWidget, &GLWidget::yRotationChanged, yRotSlider, &QSlider::setValue);
    connect(glWidget, &GLWidget::zRotationChanged, zRotSlider, &QSlider::setValue);
    connect(selectNextButton, &QPushButton::clicked, glWidget, &GLWidget::selectNextObject);
    connect(raytraceButton, &QPushButton::clicked, raytracingArea, &RaytracingArea::render);
    connect(showRaysCheckBox, &QCheckBox::stateChanged, glWidget, &GLWidget::setRayMode);
    connect(timingCheckBox, &QCheckBox::stateChanged, raytracingArea,
            &RaytracingArea::setDisplayMode);
    connect(raytracingArea, &RaytracingArea::setGLScene, glWidget, &GLWidget::setScene);
    connect(raytracingArea, &RaytracingArea::renderRaysGL, glWidget, &GLWidget::renderRays);
    connect(raytracingArea, &RaytracingArea::resetGL, glWidget, &GLWidget::reset);
    connect(raytracingArea, &RaytracingArea::startRaytracingGL, glWidget,
            &GLWidget::startRaytracing);
    connect(setImageSizeButton, &QPushButton::clicked, this, &MainWindow::setImageSize);
    connect(this, &MainWindow::updateImageSizeRT, raytracingArea, &RaytracingArea::updateImageSize);
    connect(setRecursionDepthButton, &QPushButton::clicked, this, &MainWindow::setRecursionDepth);
    connect(this, &MainWindow::updateRecursionDepthRT, raytracingArea,
            &RaytracingArea::updateRecursionDepth);
    // Qt 6 reports the chosen item's text through textActivated.
    connect(acceleratorComboBox, &QComboBox::textActivated, raytracingArea,
            &RaytracingArea::setAccelerator);
}

void MainWindow::createMenus() {
    fileMenu = menuBar()->addMenu(tr("&Load/Save File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(openAct);
    fileMenu->addSeparator();
    fileMenu->addAction(saveAct);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    actionMenu = menuBar()->addMenu(tr("&Action"));
    actionMenu->setObjectName(QStringLiteral("actionMenu"));
    actionMenu->addAction(renderAct);

    menuBar()->addSeparator();

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(aboutAct);
    helpMenu->addAction(aboutQtAct);
}

void MainWindow::readsettings() {
    QSettings settings(QStringLiteral("Raytracing"), QStringLiteral("Application Example"));
    const QPoint pos = settings.value(QStringLiteral("pos"), QPoint(200, 200)).toPoint();
    const QSize size = settings.value(QStringLiteral("size"), QSize(800, 800)).toSize();
    resize(size);
    move(pos);
}

void MainWindow::about() {
    QMessageBox::about(this, tr("About Application"), tr("Small self-explaining Raytracer"));
}

int MainWindow::boundedValue(const QLineEdit* edit, int maximum, const QString& what) {
    const QString text = edit->text();
    // Whole numbers as Qt's base-10 conversion reads them (blanks around, an
    // optional plus sign); anything else converts to 0 or less and is ignored.
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*\\+?[0-9]+\\s*$"));
    if (!wholeNumber.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value > maximum) {
        statusBar()->showMessage(tr("%1 must be at most %2").arg(what).arg(maximum), 5000);
        return 0;
    }
    return value > 0 ? int(value) : 0;
}

void MainWindow::setImageSize() {
    const int value = boundedValue(imageSizeEdit, RaytracingArea::kMaxImageSize, tr("Image size"));
    if (value > 0)
        emit updateImageSizeRT(value);
}

void MainWindow::setRecursionDepth() {
    const int value =
        boundedValue(recursionDepthEdit, RaytracingArea::kMaxRecursionDepth, tr("Recursion depth"));
    if (value > 0)
        emit updateRecursionDepthRT(value);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (raytracingArea->isTracing())
        raytracingArea->abortRender();
    QMainWindow::closeEvent(event);
}
