/*
 * Builds the main window and wires its fields, sliders, menus and panels to the traced view and
 * the preview, which share one scene document. A typed number passes through a bounds check and
 * then a signal to the view; what the view reads, traces or explains comes back as signals that
 * the panels, labels and sliders follow. The constructor's steps depend on each other: widgets
 * come before the connections that use them, and connections before the remembered settings that
 * are sent through them. Several signals have more than one receiver here, and the order in which
 * they are connected is the order in which they run. Closing the window ends a running trace and
 * writes the settings back.
 */
#include "ui/MainWindow.h"

#include "accel/AcceleratorFactory.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "ui/CompareControls.h"
#include "ui/ControlsScrollArea.h"
#include "ui/EditorsPanel.h"
#include "ui/ExplanationExport.h"
#include "ui/ExplanationPanel.h"
#include "ui/ExplanationStepper.h"
#include "ui/GLWidget.h"
#include "ui/LegendStrip.h"
#include "ui/LiveEditing.h"
#include "ui/MessagesPanel.h"
#include "ui/PresentationMode.h"
#include "ui/RaytracingArea.h"
#include "ui/RecentScenes.h"
#include "ui/SceneSourcePanel.h"
#include "ui/SettingsStore.h"
#include "ui/ViewControls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {
/// A line edit at least wide enough to show five digits, by the measure the
/// line edit itself uses for its size hint.
void fitFiveDigits(QLineEdit* edit) {
    // If five eights take 35 pixels, the text needs 35 + 4 + 1 = 40, to which the edit's own
    // margins are added below. The style then adds its frame, so the minimum fits whatever style
    // and font are in use.
    const QFontMetrics fm(edit->font());
    // QLineEdit keeps 2 pixels on either side of its text, and a cursor.
    const int text = fm.horizontalAdvance(QStringLiteral("88888")) + 2 * 2 + 1;
    const QMargins margins = edit->textMargins();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QSize size = edit->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, QSize(text + margins.left() + margins.right(), fm.height()),
        edit);
    edit->setMinimumWidth(size.width());
}

// The button is made without a parent; it gets one, and with it an owner, when the layout it is
// put in is set on a widget. The same holds for makeLineEdit().
QPushButton* makeButton(const char* text, const char* name) {
    auto* b = new QPushButton(QLatin1String(text));
    b->setMaximumWidth(200);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit* makeLineEdit(const char* name) {
    auto* e = new QLineEdit;
    e->setMaximumWidth(200);
    e->setObjectName(QLatin1String(name));
    fitFiveDigits(e);
    return e;
}
} // namespace

MainWindow::MainWindow() : MainWindow(std::make_unique<SettingsStore>()) {}

// The order matters. The sliders exist before the frame lays them out, the actions before the
// menus that list them, and the docks before readsettings() restores their layout. Live editing
// comes last: it needs the finished menus and widgets, and the restored trace settings have then
// reached the view before it listens for changes.
MainWindow::MainWindow(std::unique_ptr<SettingsStore> store) : settings(std::move(store)) {
    createStatusBar();
    createSliders();
    createMainFrame();
    createActions();
    createMenus();
    readsettings();
    connectAdditions();
    connectExplanations();
    // Once every field reaches its view.
    restoreTraceSettings();
    addLiveEditing();
    setAcceptDrops(true);
}

void MainWindow::addLiveEditing() {
    // The parts are passed as references to widgets that exist by now. The sliders given here are
    // those whose press and release group a drag into one undo step.
    liveEditing = std::make_unique<LiveEditing>(
        LiveEditing::Parts{*this,
                           *raytracingArea,
                           *glWidget,
                           *messagesPanel,
                           *settings,
                           {xSlider, ySlider, zSlider, xRotSlider, yRotSlider, zRotSlider}});
    // "Save Scene As" after "Save Image"; Live Trace, undo and redo after "render".
    const QList<QAction*> file = fileMenu->actions();
    // Qt inserts before a given action, so the one after saveAct is looked up. The menu holds
    // open, reload, recent, a separator, save at 4 and compare at 5, so the new entry goes in
    // before compare. Were saveAct the last, the null pointer would append instead.
    const qsizetype save = file.indexOf(saveAct);
    fileMenu->insertAction(save + 1 < file.size() ? file[save + 1] : nullptr,
                           liveEditing->saveSceneAction());
    actionMenu->addSeparator();
    actionMenu->addAction(liveEditing->liveTraceAction());
    actionMenu->addSeparator();
    actionMenu->addAction(liveEditing->undoAction());
    actionMenu->addAction(liveEditing->redoAction());
    addPanelToViewMenu(liveEditing->editors());
}

// Defaulted here, where the types held by unique_ptr are complete, as their deletion requires.
MainWindow::~MainWindow() = default;

void MainWindow::createStatusBar() {
    statusBar()->showMessage(tr("Ready"));
    // A message that times out or is cleared (a status tip, say) gives way to
    // "Ready" again instead of an empty bar.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        // Showing a text below emits messageChanged again, this time with a text, and this return
        // ends the round. The null test is for the time before createMainFrame(), since the status
        // bar is made first.
        if (!message.isEmpty())
            return;
        // An image the scene has left behind stays said so under passing messages.
        if (raytracingArea && raytracingArea->saysOutOfDate())
            statusBar()->showMessage(RaytracingArea::outOfDateText());
        else
            statusBar()->showMessage(tr("Ready"));
    });
    // Permanent widgets sit at the right end of the bar and are not covered by passing messages,
    // so the selection and the pixel stay readable under them.
    selectionLabel = new QLabel;
    selectionLabel->setObjectName(QStringLiteral("selectionLabel"));
    statusBar()->addPermanentWidget(selectionLabel);
    pixelLabel = new QLabel;
    pixelLabel->setObjectName(QStringLiteral("pixelLabel"));
    statusBar()->addPermanentWidget(pixelLabel);
}

// The page step equals the tick interval, so paging moves by one tick: a rotation slider from 0 to
// 360 has 360 / 15 = 24 intervals.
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
    // Pointers to the members let one loop fill all six. The arrays run in parallel, with the
    // three moves first and the three rotations from index 3 on: k = 4 makes yRotSlider, named
    // "yRotSlider", labelled "y-Rot", from 0 to 360 and starting at 180. An entry moved in one
    // array has to move in the others.
    QSlider** sliders[6] = {&xSlider, &ySlider, &zSlider, &xRotSlider, &yRotSlider, &zRotSlider};
    const char* names[6] = {"xSlider",    "ySlider",    "zSlider",
                            "xRotSlider", "yRotSlider", "zRotSlider"};
    const char* labels[6] = {"x", "y", "z", "x-Rot", "y-Rot", "z-Rot"};
    const QString tips[6] = {tr("Move along x"),
                             tr("Move along y"),
                             tr("Move along z"),
                             tr("Rotate about x (degrees)"),
                             tr("Rotate about y (degrees)"),
                             tr("Rotate about z (degrees)")};
    for (int k = 0; k < 6; ++k) {
        const bool rotation = k >= 3;
        QSlider* s = rotation ? createSlider(0, 360) : createSlider(-100, 100);
        // Set before any connection exists, so the values reach no slot.
        s->setValue(rotation ? 180 : 0);
        s->setObjectName(QLatin1String(names[k]));
        // A child of the slider, in no layout: it shows over the slider's corner,
        // and the slider is made wide enough for the whole of it.
        auto* label = new QLabel(QLatin1String(labels[k]), s);
        // No layout sizes the label, so its width is right only after this call; the slider's
        // minimum width on the next line depends on it.
        label->adjustSize();
        s->setMinimumWidth(std::max(s->minimumSizeHint().width(), label->width()));
        s->setToolTip(tips[k]);
        *sliders[k] = s;
    }
}

QGroupBox* MainWindow::createActionsBox() {
    selectNextButton = makeButton("Select next Object", "selectNextButton");
    raytraceButton = makeButton("Raytrace", "raytraceButton");
    setImageSizeButton = makeButton("Set Image Size", "setImageSizeButton");
    setRecursionDepthButton = makeButton("Set Recursion Depth", "setRecursionDepthButton");
    imageSizeEdit = makeLineEdit("imageSizeEdit");
    recursionDepthEdit = makeLineEdit("recursionDepthEdit");
    showRaysCheckBox = new QCheckBox;
    showRaysCheckBox->setObjectName(QStringLiteral("showRaysCheckBox"));
    timingCheckBox = new QCheckBox;
    timingCheckBox->setObjectName(QStringLiteral("timingCheckBox"));
    acceleratorComboBox = new QComboBox;
    acceleratorComboBox->setObjectName(QStringLiteral("acceleratorComboBox"));
    // The label is also the key to the choice: the combo box sends it to the view, and the
    // settings store it and find the entry by it at the next start. Changing a label makes a
    // remembered choice under the old one be passed over.
    for (const AcceleratorFactory::Entry* e : AcceleratorFactory::inWindowOrder())
        acceleratorComboBox->addItem(QLatin1String(e->label));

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
    return actionsBox;
}

// Lays the window out from the top: the two views, the legends, then the controls, with the panels
// docked around them. It expects the sliders to exist and makes the other widgets that the later
// steps connect. Nothing is connected here.
void MainWindow::createMainFrame() {
    raytracingArea = new RaytracingArea;
    raytracingArea->setObjectName(QStringLiteral("raytracingArea"));
    glWidget = new GLWidget;
    glWidget->setObjectName(QStringLiteral("glWidget"));
    // The preview draws the very document the view traces, so a surface moved in one is moved in
    // the other with no copying between them.
    glWidget->setDocument(&raytracingArea->document());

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
    // Equal stretch gives both pictures the same share of the width, so that they can be compared
    // side by side.
    viewsLayout->addWidget(openGLBox, 1);
    viewsLayout->addWidget(raytracedBox, 1);
    viewsBox->setLayout(viewsLayout);

    auto* moveBox = new QGroupBox(tr("Move Objects"));
    auto* moveLayout = new QHBoxLayout;
    for (QSlider* s : {xSlider, ySlider, zSlider, xRotSlider, yRotSlider, zRotSlider})
        moveLayout->addWidget(s);
    moveBox->setLayout(moveLayout);

    QGroupBox* actionsBox = createActionsBox();

    // The actions as they have always been, and the supersampling below them.
    auto* actionsColumn = new QVBoxLayout;
    actionsColumn->addWidget(actionsBox, 1);
    actionsColumn->addWidget(createSamplesBox());
    // The views' controls below them too, beside the accelerator choice.
    viewControls = new ViewControls;
    actionsColumn->addWidget(viewControls);
    // The filter keeps a key meant for the render action from being taken by a text field, see
    // eventFilter(). samplesEdit is made in createSamplesBox(), so this loop has to follow that
    // call.
    for (QLineEdit* edit : {imageSizeEdit, recursionDepthEdit, samplesEdit})
        edit->installEventFilter(this);

    interactionBox = new QGroupBox(tr("Interaction"));
    auto* interactionLayout = new QHBoxLayout;
    interactionLayout->addWidget(moveBox, 1);
    interactionLayout->addLayout(actionsColumn, 1);
    interactionBox->setLayout(interactionLayout);

    auto* frame = new QFrame;
    auto* frameLayout = new QVBoxLayout;
    // With a stretch of 2 here and 1 for the controls, the views take about two thirds of the
    // height to be shared. The legend strip has no stretch and keeps to its own height.
    frameLayout->addWidget(viewsBox, 2);
    // Under the pictures, out of view until there is a legend to show.
    legendStrip = new LegendStrip;
    frameLayout->addWidget(legendStrip);
    controlsArea = new ControlsScrollArea(interactionBox);
    frameLayout->addWidget(controlsArea, 1);
    frame->setLayout(frameLayout);
    setCentralWidget(frame);

    // Below the central frame, out of view until an open has something to say.
    messagesPanel = new MessagesPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, messagesPanel);
    // Hidden is the state for a first start; restoreState() in readsettings() may bring a panel
    // back into view where it was left.
    messagesPanel->hide();

    // Beside the views, out of view until a pixel is explained.
    explanationPanel = new ExplanationPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, explanationPanel);
    explanationPanel->hide();

    // On the other side, out of view until the View menu shows it.
    sourcePanel = new SceneSourcePanel(this);
    addDockWidget(Qt::LeftDockWidgetArea, sourcePanel);
    sourcePanel->hide();
}

QGroupBox* MainWindow::createSamplesBox() {
    samplesEdit = makeLineEdit("samplesEdit");
    setSamplesButton = makeButton("Set Samples", "setSamplesButton");
    auto* label = new QLabel(QStringLiteral("Samples per pixel (N for N x N):"));
    const QString tip = tr("Each pixel is the mean of N x N rays through fixed points spread "
                           "evenly over it; 1 traces one ray through its centre. The ray display "
                           "shows each pixel's first sample, in its top left corner.");
    for (QWidget* w : std::initializer_list<QWidget*>{label, samplesEdit, setSamplesButton})
        w->setToolTip(tip);
    auto* box = new QGroupBox(tr("Supersampling"));
    auto* layout = new QHBoxLayout;
    layout->addWidget(label);
    layout->addWidget(samplesEdit);
    layout->addWidget(setSamplesButton);
    layout->addStretch(1);
    box->setLayout(layout);
    return box;
}

void MainWindow::createActions() {
    // The window is the parent of these actions and so owns them, and the object name lets them be
    // found from outside.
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
    reloadAct =
        action(tr("&Reload Scene"), tr("Open the scene file opened last again"), "reloadAct");
    reloadAct->setShortcut(QKeySequence(tr("F5")));
    // There is nothing to reload yet; sceneFileRead() enables it once a file has been opened,
    // whether or not that went well.
    reloadAct->setEnabled(false);
    recent = new RecentScenes(*settings, this);

    // The complete wiring, in this order; all direct. The two slots with a
    // default path are reached through lambdas, which call the form without a
    // path (ask the user), as the menu entries mean.
    connect(openAct, &QAction::triggered, raytracingArea, [this] { raytracingArea->openScene(); });
    connect(saveAct, &QAction::triggered, raytracingArea, [this] { raytracingArea->saveImage(); });
    connect(exitAct, &QAction::triggered, this, &MainWindow::close);
    connect(renderAct, &QAction::triggered, raytracingArea, &RaytracingArea::render);
    connect(aboutAct, &QAction::triggered, this, &MainWindow::about);
    connect(aboutQtAct, &QAction::triggered, qApp, &QApplication::aboutQt);
    // Sliders and preview are connected both ways. The circle ends because a slider emits
    // valueChanged only when its value really changes: if the preview reports 20, the slider goes
    // from 0 to 20 and tells the preview, and a second report of 20 finds it there already and
    // goes no further.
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
    // stateChanged carries the check state as a number, 0 for unchecked and 2 for checked, not a
    // bool, so the receiving slots have to treat anything but 0 as on.
    connect(showRaysCheckBox, &QCheckBox::stateChanged, glWidget, &GLWidget::setRayMode);
    connect(timingCheckBox, &QCheckBox::stateChanged, raytracingArea,
            &RaytracingArea::setDisplayMode);
    connect(raytracingArea, &RaytracingArea::setGLScene, glWidget, &GLWidget::setScene);
    connect(raytracingArea, &RaytracingArea::renderRaysGL, glWidget, &GLWidget::renderRays);
    connect(raytracingArea, &RaytracingArea::resetGL, glWidget, &GLWidget::reset);
    connect(raytracingArea, &RaytracingArea::startRaytracingGL, glWidget,
            &GLWidget::startRaytracing);
    // The button does not reach the view directly: setImageSize() checks the field and emits
    // updateImageSizeRT only for a value within bounds. The recursion depth takes the same way.
    connect(setImageSizeButton, &QPushButton::clicked, this, &MainWindow::setImageSize);
    connect(this, &MainWindow::updateImageSizeRT, raytracingArea, &RaytracingArea::updateImageSize);
    connect(setRecursionDepthButton, &QPushButton::clicked, this, &MainWindow::setRecursionDepth);
    connect(this, &MainWindow::updateRecursionDepthRT, raytracingArea,
            &RaytracingArea::updateRecursionDepth);
    // Qt 6 reports the chosen item's text through textActivated.
    connect(acceleratorComboBox, &QComboBox::textActivated, raytracingArea,
            &RaytracingArea::setAccelerator);
    // Made here because the frame has built the legend strip and the panel it is given, and
    // createMenus() needs its actions next.
    compare = new CompareControls(this, raytracingArea, legendStrip, explanationPanel);
}

void MainWindow::createMenus() {
    fileMenu = menuBar()->addMenu(tr("&Load/Save File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(openAct);
    fileMenu->addAction(reloadAct);
    fileMenu->addMenu(recent->menu());
    fileMenu->addSeparator();
    fileMenu->addAction(saveAct);
    fileMenu->addAction(compare->compareAction());
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    actionMenu = menuBar()->addMenu(tr("&Action"));
    actionMenu->setObjectName(QStringLiteral("actionMenu"));
    actionMenu->addAction(renderAct);

    // The one menu the window adds to its menu bar: the panels to show or hide,
    // then how the pictures are shown.
    viewMenu_ = menuBar()->addMenu(tr("&View"));
    viewMenu_->setObjectName(QStringLiteral("viewMenu"));
    // This separator marks the end of the list of panels. It is made before the first panel is
    // added because addPanelToViewMenu() inserts in front of it; that also puts a panel added much
    // later, such as the editors, among the others and not below the display options.
    viewPanelsEnd = viewMenu_->addSeparator();
    addPanelToViewMenu(explanationPanel);
    addPanelToViewMenu(messagesPanel);
    addPanelToViewMenu(sourcePanel);
    createViewOptions();

    menuBar()->addSeparator();

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(aboutAct);
    helpMenu->addAction(aboutQtAct);
}

// The state is set before the caller can connect to the action, so the remembered value reaches no
// slot. Each caller therefore has to hand the starting state to its receiver itself, as well as
// connecting toggled.
QAction* MainWindow::addViewOption(const QString& text, const QString& tip, const char* name,
                                   bool on) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setStatusTip(tip);
    a->setCheckable(true);
    a->setChecked(on);
    viewMenu_->addAction(a);
    return a;
}

void MainWindow::createViewOptions() {
    timingInStatusBarAct = addViewOption(
        tr("Timing in the status bar"),
        tr("A timed trace tells its times in the status bar instead of a box to close"),
        "timingInStatusBarAct", settings->timingInStatusBar());
    raytracingArea->setTimingInStatusBar(timingInStatusBarAct->isChecked());
    connect(timingInStatusBarAct, &QAction::toggled, raytracingArea,
            &RaytracingArea::setTimingInStatusBar);
    keepAspectRatioAct = addViewOption(
        tr("&Keep aspect ratio"),
        tr("The traced image and the preview in their own proportions, with bars beside them"),
        "keepAspectRatioAct", settings->keepAspectRatio());
    // One function for both uses: called once for the remembered state, then connected for later
    // changes. The two pictures get the same setting, since they match in shape only when both
    // keep their proportions.
    const auto keepAspect = [this](bool on) {
        raytracingArea->setKeepAspectRatio(on);
        glWidget->setKeepAspectRatio(on);
    };
    keepAspect(keepAspectRatioAct->isChecked());
    connect(keepAspectRatioAct, &QAction::toggled, this, keepAspect);
    rayColoursAct = addViewOption(
        tr("&Ray display colours"),
        tr("Show rays: each ray in the explanation's colour and width for its kind, not white"),
        "rayColoursAct", settings->rayDisplayColours());
    glWidget->setRayColours(rayColoursAct->isChecked());
    connect(rayColoursAct, &QAction::toggled, glWidget, &GLWidget::setRayColours);
    // How the traced image is shown beside a reference image.
    viewMenu_->addSeparator();
    viewMenu_->addActions(compare->modeActions());

    viewMenu_->addSeparator();
    // The controls area is what this mode collapses, and the legend strip is passed along with the
    // remembered text scale. Its own strip is added at the foot of the frame's layout, below the
    // controls.
    presentation = new PresentationMode(this, controlsArea, glWidget, {legendStrip},
                                        settings->presentationTextScale());
    // In the controls' place, seen only while they are collapsed.
    if (auto* frameLayout = qobject_cast<QBoxLayout*>(centralWidget()->layout()))
        frameLayout->addWidget(presentation->strip());
    connect(presentation, &PresentationMode::raytraceRequested, raytracingArea,
            &RaytracingArea::render);
    viewMenu_->addAction(presentation->action());
    viewMenu_->addMenu(presentation->textSizeMenu());
}

void MainWindow::addPanelToViewMenu(QDockWidget* panel) {
    viewMenu_->insertAction(viewPanelsEnd, panel->toggleViewAction());
}

// Has to run after the docks are made, since restoreState() matches them by object name. An empty
// or unreadable layout makes it return false and leaves the docks as they were set up.
void MainWindow::readsettings() {
    resize(settings->windowSize());
    move(settings->windowPos());
    raytracingArea->setDialogFolder(settings->lastFolder());
    // The panels where and as large as they were left; none without a layout.
    restoreState(settings->panelLayout());
}

void MainWindow::restoreTraceSettings() {
    // Each remembered value goes through its field and button as if typed, so
    // a value out of bounds is refused as a typed one would be.
    const auto apply = [](QLineEdit* edit, std::optional<int> value, auto set) {
        // Without a remembered value the field stays empty and the view keeps its default. A
        // remembered 512 is written into the field as "512" and then set() reads it back from
        // there, which is why the text has to be set first.
        if (!value)
            return;
        edit->setText(QString::number(*value));
        set();
    };
    apply(imageSizeEdit, settings->imageSize(), [this] { setImageSize(); });
    apply(recursionDepthEdit, settings->recursionDepth(), [this] { setRecursionDepth(); });
    apply(samplesEdit, settings->samples(), [this] { setSamples(); });
    if (const std::optional<QString> label = settings->accelerator()) {
        const int index = acceleratorComboBox->findText(*label);
        // findText() gives -1 for a label that is not on offer, and the default then stays.
        // setCurrentIndex() does not emit textActivated, which is for choices made by the user, so
        // the view and the preview are told here; the view goes first because the preview is given
        // the view's accelerator.
        if (index >= 0) {
            acceleratorComboBox->setCurrentIndex(index);
            raytracingArea->setAccelerator(*label);
            glWidget->setStructureAccelerator(raytracingArea->accelerator());
        }
    }
    if (const std::optional<QString> scale = settings->costScale())
        viewControls->setCostScaleText(*scale);
    if (const std::optional<QString> name = settings->view())
        if (const std::optional<RenderView> v = renderViewNamed(name->toStdString())) {
            // Reached only for a name that renderViewNamed() knows; any other leaves the view as
            // it is. The controls and the traced view are each told, so that they agree from the
            // start.
            viewControls->setView(*v);
            raytracingArea->setRenderView(*v);
        }
}

// Reads the values back from the widgets that use them, not from the text fields, where something
// typed but not yet set may stand. It has to run while the widgets are alive, so closeEvent()
// calls it and not the destructor.
void MainWindow::writeSettings() {
    settings->setWindowGeometry(pos(), size());
    settings->setPanelLayout(saveState());
    settings->setLastFolder(raytracingArea->dialogFolder());
    // What the next trace would use, however it was set.
    settings->setImageSize(raytracingArea->currentImage().width());
    settings->setRecursionDepth(raytracingArea->depth());
    settings->setSamples(raytracingArea->samples());
    // An accelerator without an entry in the factory writes nothing, so the choice stored before
    // stays.
    if (const AcceleratorFactory::Entry* e = AcceleratorFactory::of(raytracingArea->accelerator()))
        settings->setAccelerator(QLatin1String(e->label));
    settings->setView(QLatin1String(renderViewName(raytracingArea->renderView())));
    settings->setCostScale(viewControls->costScaleText());
    settings->setTimingInStatusBar(timingInStatusBarAct->isChecked());
    settings->setKeepAspectRatio(keepAspectRatioAct->isChecked());
    settings->setRayDisplayColours(rayColoursAct->isChecked());
    settings->setPresentationTextScale(presentation->textScale());
    settings->sync();
}

// These connections are direct, and Qt calls the receivers of a signal in the order they were
// connected. Where a comment below speaks of one coming after another, moving the line changes the
// behaviour.
void MainWindow::connectAdditions() {
    connect(imageSizeEdit, &QLineEdit::returnPressed, this, &MainWindow::setImageSize);
    connect(recursionDepthEdit, &QLineEdit::returnPressed, this, &MainWindow::setRecursionDepth);
    connect(samplesEdit, &QLineEdit::returnPressed, this, &MainWindow::setSamples);
    connect(setSamplesButton, &QPushButton::clicked, this, &MainWindow::setSamples);
    connect(this, &MainWindow::updateSamplesRT, raytracingArea, &RaytracingArea::updateSamples);
    connect(reloadAct, &QAction::triggered, this, &MainWindow::reloadScene);
    connect(recent, &RecentScenes::chosen, this, &MainWindow::openSceneFile);
    connect(raytracingArea, &RaytracingArea::sceneClearedGL, glWidget, &GLWidget::clearScene);
    // After the preview has forgotten the selection, so the sliders reach nothing.
    connect(raytracingArea, &RaytracingArea::sceneClearedGL, this, &MainWindow::resetSliders);
    // The preview's own connection to this signal was made in createActions(), so it has taken the
    // new scene before the sliders return to their middle.
    connect(raytracingArea, &RaytracingArea::setGLScene, this, &MainWindow::resetSliders);
    connect(raytracingArea, &RaytracingArea::sceneFileRead, this, &MainWindow::sceneFileRead);
    connect(raytracingArea, &RaytracingArea::tracingChanged, this, &MainWindow::setTracing);
    connect(raytracingArea, &RaytracingArea::traceWarning, messagesPanel,
            &MessagesPanel::showTraceWarning);
    connect(glWidget, &GLWidget::selectionChanged, this, &MainWindow::showSelection);
    connect(viewControls, &ViewControls::viewChosen, raytracingArea,
            &RaytracingArea::setRenderView);
    connect(raytracingArea, &RaytracingArea::viewScaleChanged, viewControls,
            &ViewControls::showScale);
    connect(viewControls, &ViewControls::structureShown, glWidget, &GLWidget::setStructureShown);
    connect(viewControls, &ViewControls::structureDepthChanged, glWidget,
            &GLWidget::setStructureDepth);
    connect(glWidget, &GLWidget::structureDescribed, viewControls, &ViewControls::showStructure);
    connect(glWidget, &GLWidget::rayDisplayNote, this,
            [this](const QString& text) { statusBar()->showMessage(text, 5000); });
    // The description and the legend come from the same signal; the key is fetched from the
    // preview at that moment, since the signal's arguments are not used here.
    connect(glWidget, &GLWidget::structureDescribed, legendStrip,
            [this] { legendStrip->showStructureKey(glWidget->structureKey()); });
    // The image's legend reaches the strip through the comparison's controls
    // (createActions), which show the difference's legend in its place.
    connect(viewControls, &ViewControls::costScaleChosen, raytracingArea,
            &RaytracingArea::setCostScale);
    connect(viewControls, &ViewControls::refused, statusBar(),
            [this](const QString& why) { statusBar()->showMessage(why, 5000); });
    // After the view's own connection (createActions), so the view has taken
    // the choice when the preview asks for it.
    connect(acceleratorComboBox, &QComboBox::textActivated, glWidget,
            [this] { glWidget->setStructureAccelerator(raytracingArea->accelerator()); });
    // No choice has been made yet, so no signal would tell the preview where the structure starts.
    // These two calls bring it level with the view and the controls.
    glWidget->setStructureAccelerator(raytracingArea->accelerator());
    glWidget->setStructureDepth(ViewControls::kInitialStructureDepth);
}

void MainWindow::connectExplanations() {
    // The lecture's keys, listed after the display options.
    stepper = new ExplanationStepper(this, explanationPanel, glWidget);
    viewMenu_->addSeparator();
    viewMenu_->addActions(stepper->actions());
    auto* exporter = new ExplanationExport(raytracingArea, glWidget, this);
    connect(explanationPanel, &ExplanationPanel::exportRequested, exporter,
            &ExplanationExport::ask);
    connect(raytracingArea, &RaytracingArea::pixelExplained, this,
            [this](const PixelExplanation* e) {
                // Read before showExplanation(), which may bring the panel into view. Asked
                // afterwards, a first showing could not be told from a later one, and the width
                // the user has set would either be overwritten or the first width not given.
                const bool wasHidden = explanationPanel->isHidden();
                explanationPanel->showExplanation(
                    *e, raytracingArea->reference().colourAt(e->column, e->row));
                // A third of the window wide when it first comes into view.
                if (wasHidden)
                    resizeDocks({explanationPanel}, {width() / 3}, Qt::Horizontal);
                // The preview and the stepper are handed the view's own pointer;
                // explanationCleared, connected below for both, tells them when that explanation
                // no longer holds.
                glWidget->showExplanation(e);
                stepper->explanationShown(e);
            });
    // Clearing has to reach everything that shows a pixel: the panel, the stepper, the source
    // panel and the preview. A new display of the explanation needs a connection here as well.
    connect(raytracingArea, &RaytracingArea::explanationCleared, explanationPanel,
            &ExplanationPanel::clear);
    connect(raytracingArea, &RaytracingArea::explanationCleared, stepper,
            &ExplanationStepper::explanationCleared);
    // The scene's source follows the scene opened and the pixel explained.
    connect(raytracingArea, &RaytracingArea::sceneFileRead, sourcePanel,
            [this](const QString& path) {
                sourcePanel->showScene(path, &raytracingArea->document().places());
            });
    connect(raytracingArea, &RaytracingArea::pixelExplained, sourcePanel,
            [this](const PixelExplanation* e) { sourcePanel->showPixel(*e); });
    connect(raytracingArea, &RaytracingArea::explanationCleared, sourcePanel,
            &SceneSourcePanel::clearPixel);
    connect(messagesPanel, &MessagesPanel::placeChosen, sourcePanel, &SceneSourcePanel::showPlace);
    connect(raytracingArea, &RaytracingArea::explanationCleared, glWidget,
            &GLWidget::clearExplanation);
    connect(explanationPanel, &ExplanationPanel::rayChosen, glWidget, &GLWidget::highlightRay);
    // LiveEditing connects to surfaceMoved later, so the view learns that the scene has changed
    // before the history records the end of the move.
    connect(glWidget, &GLWidget::surfaceMoved, raytracingArea, &RaytracingArea::sceneChanged);
    connect(raytracingArea, &RaytracingArea::pixelHovered, pixelLabel, &QLabel::setText);
}

// Puts the sliders at the values createSliders() starts with, 0 for moves and 180 for rotations.
// Those that were elsewhere do emit valueChanged, so the preview must have no selection of the old
// scene left when this runs, or the surface would be moved.
void MainWindow::resetSliders() {
    for (QSlider* s : {xSlider, ySlider, zSlider})
        s->setValue(0);
    for (QSlider* s : {xRotSlider, yRotSlider, zRotSlider})
        s->setValue(180);
}

void MainWindow::setTracing(bool tracing) {
    // The controls only: disabling the views too would repaint the preview in
    // the middle of the trace, which the tracer's event pumping then waits for.
    QWidget* controls = interactionBox;
    if (tracing) {
        // Taken before the controls are disabled, because a disabled widget loses the focus and it
        // would be too late to ask.
        focusBeforeTrace = QApplication::focusWidget();
        controls->setEnabled(false);
        return;
    }
    controls->setEnabled(true);
    // The focus goes back only after the controls are enabled, since a disabled widget does not
    // take it, and only if the widget belongs to this window. Someone typing an image size can
    // thus go on in the same field after the trace.
    if (focusBeforeTrace && isAncestorOf(focusBeforeTrace))
        focusBeforeTrace->setFocus();
    focusBeforeTrace = nullptr;
}

// Indices count from 0 and a negative one means nothing is selected, which empties the label.
// Index 1 of 3 reads "surface 1 (surfaces 0 to 2)"; a single surface gets its own wording in place
// of a range from 0 to 0.
void MainWindow::showSelection(const QString& kind, int index, int count) {
    selectionLabel->setText(index < 0    ? QString()
                            : count == 1 ? tr("Selected: %1, surface 0 (the only one)").arg(kind)
                                         : tr("Selected: %1, surface %2 (surfaces 0 to %3)")
                                               .arg(kind)
                                               .arg(index)
                                               .arg(count - 1));
}

void MainWindow::openSceneFile(const QString& path) {
    raytracingArea->openScene(path);
}

// Takes the path from the view, not from the list of recent scenes, so a file dropped from that
// list after a failed read can be tried again once it is mended.
void MainWindow::reloadScene() {
    const QString path = raytracingArea->sceneFile();
    if (!path.isEmpty())
        raytracingArea->openScene(path);
}

void MainWindow::sceneFileRead(const QString& path, bool ok) {
    // As with the explanation, this is asked before the messages are shown, as showing them can
    // open the panel; a panel already open keeps its height.
    const bool panelWasHidden = messagesPanel->isHidden();
    messagesPanel->showMessages(path, raytracingArea->openMessages());
    // A few lines high when it first comes into view; the views keep the rest.
    if (panelWasHidden && !messagesPanel->isHidden())
        resizeDocks({messagesPanel}, {6 * fontMetrics().height()}, Qt::Vertical);
    // A file that cannot be read is no longer offered; reload still tries it.
    recent->noteRead(path, ok);
    reloadAct->setEnabled(true);
}

QStringList MainWindow::recentScenes() const {
    return recent->files();
}

// Gives the first local file whose name ends in .xml in any case, or an empty string. Dropping
// notes.txt, a.XML and b.xml together gives a.XML, and the third is not looked at. Only the name
// counts here; whether the content is a scene shows when it is opened.
QString MainWindow::droppedScene(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() &&
            url.toLocalFile().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return url.toLocalFile();
    return QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is turned away while a trace runs, since opening a scene would replace the one being
    // traced. Without acceptance here Qt delivers no drop to the window.
    if (!raytracingArea->isTracing() && !droppedScene(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedScene(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has been answered: the program the file came from
    // waits for the answer, and opening may show a message box.
    QTimer::singleShot(0, this, [this, path] { openSceneFile(path); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A text field claims editing keys such as Ctrl+X, its key for cut, by accepting this event,
    // and the shortcut of the render action would then not fire. Returning true keeps the event
    // from the field. The test for renderAct is needed because the filters are installed before
    // the actions are made.
    if (event->type() == QEvent::ShortcutOverride && renderAct) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (renderAct->shortcut().matches(QKeySequence(key->keyCombination())) ==
            QKeySequence::ExactMatch) {
            // Left unaccepted, the key goes to the window's shortcut.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::about() {
    QMessageBox::about(this, tr("About Application"), tr("Small self-explaining Raytracer"));
}

// Gives the number in the field, or 0 for "set nothing", which the callers test for. With a
// maximum of 1000, " +12 " gives 12; "5000" gives 0 and a message about the limit; "0", "-3" and
// "abc" give 0, with a message only if refuseAloud is set.
int MainWindow::boundedValue(const QLineEdit* edit, int maximum, const QString& what,
                             bool refuseAloud) {
    const QString text = edit->text();
    // Whole numbers as Qt's base-10 conversion reads them (blanks around, an
    // optional plus sign); anything else converts to 0 or less and is ignored.
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*\\+?[0-9]+\\s*$"));
    bool ok = false;
    const qlonglong value =
        wholeNumber.match(text).hasMatch() ? text.trimmed().toLongLong(&ok, 10) : 0;
    // The text has matched as a whole number, so a failed conversion can only mean more digits
    // than 64 bits hold. It is therefore reported as too large, not as something that is no
    // number.
    if (wholeNumber.match(text).hasMatch() && (!ok || value > maximum)) {
        statusBar()->showMessage(tr("%1 must be at most %2").arg(what).arg(maximum), 5000);
        return 0;
    }
    // The value is at most maximum here, which is an int, so the narrowing loses nothing.
    if (value > 0)
        return int(value);
    if (refuseAloud)
        statusBar()->showMessage(
            tr("%1 must be a whole number from 1 to %2").arg(what).arg(maximum), 5000);
    return 0;
}

// An empty or non-numeric field is passed over in silence here and in setRecursionDepth();
// setSamples() asks for a message instead.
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

void MainWindow::setSamples() {
    const int value =
        boundedValue(samplesEdit, RaytracingArea::kMaxSamples, tr("Samples per pixel"), true);
    if (value > 0)
        emit updateSamplesRT(value);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The tracer handles events while it works, so the window can be asked to close in the middle
    // of a trace; the trace is told to stop before anything else is done.
    if (raytracingArea->isTracing())
        raytracingArea->abortRender();
    // The place and size remembered are the window's own, not the screen's.
    presentation->setOn(false);
    // Follows the end of presentation mode, because it stores the window's position, size and
    // panel layout as they are at this moment.
    writeSettings();
    QMainWindow::closeEvent(event);
}
