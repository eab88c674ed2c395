#include "ui/RaytracingArea.h"

#include "accel/AcceleratorFactory.h"
#include "io/AtomicFile.h"
#include "io/MessageLog.h"
#include "io/SceneCheck.h"
#include "io/SceneLoader.h"
#include "io/SceneWriter.h"
#include "render/PixelExplanation.h"
#include "render/RayBranching.h"
#include "render/SceneDocument.h"
#include "render/SceneSnapshot.h"
#include "render/ViewLegend.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "ui/Letterbox.h"
#include "ui/OffThread.h"
#include "ui/PaintNow.h"
#include "ui/ProgressDialogReporter.h"
#include "ui/TraceClock.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

RaytracingArea::RaytracingArea(QWidget* parent)
    : QWidget(parent), sceneDocument(std::make_unique<SceneDocument>()),
      clock(std::make_unique<TraceClock>()), offThread(std::make_unique<OffThread>(this)),
      explanationWork([](SceneDocument& d, AcceleratorType accelerator, int column, int row,
                         int width, int height, unsigned depth) {
          return PixelExplanation::record(d.tracer(), d.scene(), d.materials(), accelerator, column,
                                          row, width, height, depth);
      }) {
    PinholeCamera& camera = sceneDocument->tracer().camera;
    camera.position = Vec3(0.0, 0.0, 1.0);
    camera.lookAt = Vec3(0.0, 0.0, 0.0);
    camera.up = Vec3(0.0, 1.0, 0.0);
    camera.focalLength = 2.0;
    camera.window[0] = -1.0;
    camera.window[1] = -1.0;
    camera.window[2] = 1.0;
    camera.window[3] = 1.0;
    camera.MakeONB();

    image = std::make_unique<QImage>(imageWidth, imageHeight, QImage::Format_RGB32);
    fillWhite();
    // The scene's source beside the picture finds its elements by these.
    sceneDocument->places().record(true);

    connect(&sceneDocument->tracer(), &Raytracer::renderImageAndRays, this,
            &RaytracingArea::renderImage, Qt::DirectConnection);
    // The status bar follows the pixel under the mouse without a button held.
    setMouseTracking(true);
    connect(referenceView.get(), &ReferenceView::changed, this, [this] {
        update();
        reportHover();
    });
}

RaytracingArea::~RaytracingArea() = default;

Raytracer* RaytracingArea::tracer() const {
    return &sceneDocument->tracer();
}

SurfaceList* RaytracingArea::scene() const {
    return &sceneDocument->scene();
}

const std::vector<Shader*>& RaytracingArea::materials() const {
    return sceneDocument->materials();
}

void RaytracingArea::fillWhite() {
    image->fill(qRgba(255, 255, 255, 255));
    // What said what the image's colours stand for goes with them.
    emit viewScaleChanged(QString());
    emit legendChanged(Legend());
    referenceView->follow(*image);
}

void RaytracingArea::forgetTrace() {
    traced = Traced();
    // An explanation on its way is of what is forgotten now.
    ++explainRequest;
    explaining_ = false;
    explainNext.reset();
    if (explained) {
        // The receivers let go of it while it is still there.
        emit explanationCleared();
        explained.reset();
        update();
    }
}

void RaytracingArea::sceneChanged() {
    forgetTrace();
}

QString RaytracingArea::outOfDateText() {
    return tr("The image is out of date: trace again (Ctrl+X)");
}

void RaytracingArea::markOutOfDate(bool outOfDate) {
    stale = outOfDate;
    auto* mainWindow = qobject_cast<QMainWindow*>(window());
    if (!mainWindow)
        return;
    QStatusBar* bar = mainWindow->statusBar();
    if (outOfDate && !live)
        bar->showMessage(outOfDateText());
    else if (!outOfDate && bar->currentMessage() == outOfDateText())
        bar->clearMessage();
}

void RaytracingArea::setLiveTrace(bool on) {
    live = on;
    if (!on && stale && !imageIsCurrent())
        markOutOfDate(true);
}

void RaytracingArea::sceneEdited() {
    forgetTrace();
    markOutOfDate(true);
}

bool RaytracingArea::imageIsCurrent() const {
    return traced.valid && traced.columns == image->width() &&
           traced.depth == unsigned(recursionDepth) && traced.accelerator == acceleratorType &&
           traced.view == view && traced.samples == samplesPerSide &&
           (view != RenderView::Cost || traced.costTop == costTop);
}

void RaytracingArea::liveTraceStarted() {
    forgetTrace();
}

void RaytracingArea::showLivePass(const QImage& pass, bool final, const ViewSummary& summary) {
    if (tracing || pass.size() != image->size() || pass.format() != image->format())
        return;
    *image = pass;
    update();
    if (!final)
        return;
    traced = {true,
              image->width(),
              static_cast<unsigned int>(recursionDepth),
              acceleratorType,
              view,
              samplesPerSide,
              costTop};
    markOutOfDate(false);
    referenceView->follow(*image);
    emit viewScaleChanged(QString::fromStdString(FalseColour::describe(summary)));
    emit legendChanged(ViewLegend::of(summary, sceneDocument->scene()));
}

bool RaytracingArea::saveScene(const QString& path) {
    if (refuseWhileTracing())
        return false;
    QString file = path;
    if (file.isNull())
        file = QFileDialog::getSaveFileName(this, tr("Save Scene As"), lastFolder,
                                            QStringLiteral("Scene Files (*.xml)"));
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    lastFolder = info.absolutePath();
    std::vector<std::string> warnings;
    const std::string why =
        SceneWriter::save(*sceneDocument, QFile::encodeName(file).toStdString(), &warnings);
    if (!why.empty()) {
        QMessageBox box(QMessageBox::Warning, tr("Save Scene As"),
                        tr("The scene file could not be saved."), QMessageBox::Cancel, this);
        box.setInformativeText(QString::fromLocal8Bit(why));
        box.exec();
        return false;
    }
    scenePath = info.absoluteFilePath();
    QStringList said;
    for (const std::string& w : warnings)
        said << QString::fromStdString(w);
    emit sceneSaved(scenePath, said);
    return true;
}

void RaytracingArea::emptyScene() {
    forgetTrace();
    sceneDocument->clear();
}

void RaytracingArea::showStatus(const QString& text) {
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window()))
        mainWindow->statusBar()->showMessage(text, 5000);
}

bool RaytracingArea::refuseWhileTracing() {
    if (!tracing)
        return false;
    showStatus(tr("Ray tracing in progress: request ignored"));
    return true;
}

void RaytracingArea::abortRender() {
    if (progress)
        progress->abort();
}

void RaytracingArea::setClock(std::unique_ptr<TraceClock> c) {
    clock = std::move(c);
}

void RaytracingArea::openScene(const QString& path) {
    if (refuseWhileTracing())
        return;
    emit sceneAboutToChange();
    markOutOfDate(false);
    // The scene is emptied before the dialog, so a cancelled dialog leaves it
    // empty; neither view may go on showing what is gone.
    emptyScene();
    lastMessages.clear();
    fillWhite();
    paintNow(this);
    emit sceneClearedGL();
    QString file = path;
    if (file.isNull())
        file = QFileDialog::getOpenFileName(this, tr("Open Scene"), lastFolder,
                                            QStringLiteral("Scene Files (*.xml)"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    scenePath = info.absoluteFilePath();
    lastFolder = info.absolutePath();
    // The file system's own encoding, so names outside Latin-1 open too.
    const QByteArray name = QFile::encodeName(file);
    // Loaded as the loader loads it, the console showing what it says as ever;
    // the check adds what does not come out as written, for the window.
    const SceneCheck::Result checked = SceneCheck::checkFile(name.constData(), *sceneDocument);
    const SceneLoadStatus& status = checked.status;
    lastMessages = checked.findings;
    if (!status.ok) {
        MessageLog report(&MessageSink::console());
        sendReport(status, &report);
        lastMessages.insert(lastMessages.end(), report.messages().begin(), report.messages().end());
        // Carry on with an empty scene rather than half of one.
        emptyScene();
        QMessageBox::warning(this, tr("Open Scene"), QString::fromStdString(status.report));
        emit sceneFileRead(scenePath, false);
        return;
    }
    // The preview frames the window the trace will use, from the first frame.
    sceneDocument->tracer().camera.fitWindow(imageWidth, imageHeight);
    emit setGLScene(tracer(), scene());
    emit sceneFileRead(scenePath, true);
}

void RaytracingArea::saveImage(const QString& path) {
    if (refuseWhileTracing())
        return;
    QString file = path;
    if (file.isNull())
        file = QFileDialog::getSaveFileName(this, tr("Save Image"), lastFolder,
                                            QStringLiteral("Image Files (*.png)"));
    if (file.isEmpty())
        return;
    lastFolder = QFileInfo(file).absolutePath();
    // Encoded in memory, then written whole: a full disk or a failed write
    // leaves a file already there as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    QString why;
    if (!writer.write(*image))
        why = writer.errorString();
    else
        why = QString::fromLocal8Bit(
            AtomicFile::save(QFile::encodeName(file).toStdString(),
                             std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    if (why.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Save Image"),
                    tr("The image file could not be saved."), QMessageBox::Cancel, this);
    box.setInformativeText(why);
    box.exec();
}

void RaytracingArea::render() {
    if (refuseWhileTracing())
        return;
    emit sceneAboutToChange();
    markOutOfDate(false);
    tracing = true;
    forgetTrace();
    fillWhite();
    emit tracingChanged(true);
    // On screen before the trace starts, so that this frame (the whitened image,
    // the window's controls at rest) is no part of it.
    paintNow(this);
    const RenderingMode mode = timingMode;
    qint64 wallStart = 0, processorStart = 0;
    if (mode == RENDER_TIMED) {
        wallStart = clock->wallUsec();
        processorStart = clock->processorUsec();
    } else if (view == RenderView::Shaded) {
        // A false-colour view records no rays, so the preview has nothing to
        // show in the overview and keeps the camera's view.
        emit startRaytracingGL(image.get());
    }

    ProgressDialogReporter reporter(window());
    progress = &reporter;
    const QScreen* s = screen();
    refreshNs = qint64(1e9 / (s && s->refreshRate() > 0.0 ? s->refreshRate() : 60.0));
    traceClock.start();
    // The first frame waits as the last frame of the previous trace says.
    nextFrameNs = std::max(refreshNs, qint64(kFrameCostShare * double(frameCostNs)));
    Raytracer& raytracer = sceneDocument->tracer();
    raytracer.setSamplesPerSide(samplesPerSide);
    // The preview draws one path per pixel: that of the pixel's first sample.
    if (mode == RENDER_WITH_RAYS && samplesPerSide > 1)
        showStatus(
            tr("The rays shown are each pixel's first sample of %1 x %1").arg(samplesPerSide));
    raytracer.setView({view, costTop, &sceneDocument->materials()});
    // Said, not asked: the trace starts anyway and can be cancelled.
    const QString branching = QString::fromStdString(
        RayBranching::warning(sceneDocument->materials(), unsigned(recursionDepth)));
    if (!branching.isEmpty())
        showStatus(branching);
    emit traceWarning(branching);
    raytracer.render(&sceneDocument->scene(), static_cast<unsigned int>(recursionDepth),
                     image.get(), mode, acceleratorType, &reporter);
    progress = nullptr;
    referenceView->follow(*image);
    emit viewScaleChanged(
        QString::fromStdString(FalseColour::describe(raytracer.lastViewSummary())));
    emit legendChanged(ViewLegend::of(raytracer.lastViewSummary(), sceneDocument->scene()));
    // The columns handed on are complete: a cancelled trace explains those.
    traced = {true,
              raytracer.lastStats().columns,
              static_cast<unsigned int>(recursionDepth),
              acceleratorType,
              view,
              samplesPerSide,
              costTop};
    const qint64 wallUsed = mode == RENDER_TIMED ? clock->wallUsec() - wallStart : 0;
    const qint64 processorUsed = mode == RENDER_TIMED ? clock->processorUsec() - processorStart : 0;

    // The preview's frame for the camera view also shows the finished image
    // when it is marked first; the view paints itself only if no frame came.
    update();
    paintedSince = false;
    emit resetGL();
    if (!paintedSince)
        presentNow();
    // The box comes over the finished image; a trace ended by closing the window
    // shows none over a window that is gone. Columns are the unit of work, so a
    // narrow image keeps some of the tracer's threads idle.
    emit tracingChanged(false);
    reportHover();
    if (mode == RENDER_TIMED && !reporter.aborted())
        showTimings(wallUsed, processorUsed,
                    std::min(raytracer.threadCount(), unsigned(std::max(image->width(), 1))));
    tracing = false;
}

void RaytracingArea::showTimings(qint64 wallUsec, qint64 processorUsec, unsigned int threads) {
    const qint64 wall = wallUsec / 1000, processor = processorUsec / 1000;
    const QString second =
        threads == 1 ? tr("Processor time: %1 msec on 1 thread").arg(processor)
                     : tr("Processor time: %1 msec on %2 threads").arg(processor).arg(threads);
    if (timingInStatusBar) {
        // Until the next message: the times are read after the trace, at leisure.
        if (auto* mainWindow = qobject_cast<QMainWindow*>(window()))
            mainWindow->statusBar()->showMessage(tr("Time for Raytracing: %1 msec").arg(wall) +
                                                 QStringLiteral("; ") + second);
        return;
    }
    QMessageBox::about(this, tr("Timings"),
                       tr("Time for Raytracing: %1 msec").arg(wall) + QLatin1Char('\n') + second);
}

void RaytracingArea::renderImage(RayArray* glRays) {
    std::unique_ptr<RayArray> rays(glRays);
    if (timingMode == RENDER_TIMED)
        return;
    const qint64 before = traceClock.nsecsElapsed();
    if (isSignalConnected(QMetaMethod::fromSignal(&RaytracingArea::renderRaysGL)))
        emit renderRaysGL(rays.release());
    const qint64 after = traceClock.nsecsElapsed();
    // A preview that shows the rays has just put a frame on screen and paused:
    // the view keeps pace with it pixel by pixel. Otherwise the eye sees at most
    // one frame per screen refresh, and a frame can cost more than tracing a
    // column (the whole window is composed again), so the next frame waits both
    // a refresh interval and several times what the last one cost: the display
    // takes a bounded share of the trace.
    if (after - before >= refreshNs || after >= nextFrameNs)
        presentNow();
}

void RaytracingArea::presentNow() {
    const qint64 start = traceClock.nsecsElapsed();
    paintNow(this);
    const qint64 end = traceClock.nsecsElapsed();
    frameCostNs = end - start;
    nextFrameNs = end + std::max(refreshNs, qint64(kFrameCostShare * double(frameCostNs)));
}

void RaytracingArea::updateImageSize(int size) {
    if (refuseWhileTracing() || size <= 0)
        return;
    auto next = std::make_unique<QImage>(size, size, QImage::Format_RGB32);
    if (next->isNull()) {
        showStatus(tr("Not enough memory for an image of %1 x %1 pixels").arg(size));
        return;
    }
    forgetTrace();
    image = std::move(next);
    imageWidth = size;
    imageHeight = size;
    fillWhite();
    paintNow(this);
    reportHover();
    emit traceSettingsChanged();
}

void RaytracingArea::updateRecursionDepth(int depth) {
    const bool change = depth != recursionDepth;
    recursionDepth = depth;
    if (change)
        emit traceSettingsChanged();
}

void RaytracingArea::updateSamples(int samples) {
    if (samples >= 1 && samples <= kMaxSamples && samples != samplesPerSide) {
        samplesPerSide = samples;
        emit traceSettingsChanged();
    }
}

void RaytracingArea::setDisplayMode(int mode) {
    if (mode == 0)
        timingMode = RENDER_WITH_RAYS;
    else if (mode == 2)
        timingMode = RENDER_TIMED;
}

void RaytracingArea::setAccelerator(const QString& text) {
    // Compared exactly, case included; other texts change nothing.
    if (const AcceleratorFactory::Entry* e = AcceleratorFactory::labelled(text.toStdString());
        e && e->type != acceleratorType) {
        acceleratorType = e->type;
        emit traceSettingsChanged();
    }
}

void RaytracingArea::setRenderView(RenderView next) {
    const bool change = next != view;
    view = next;
    if (change)
        emit traceSettingsChanged();
}

void RaytracingArea::setCostScale(double top) {
    const double next = top > 0.0 && std::isfinite(top) ? top : 0.0;
    const bool change = next != costTop;
    costTop = next;
    // Only the cost view's colours follow the scale.
    if (change && view == RenderView::Cost)
        emit traceSettingsChanged();
}

void RaytracingArea::setKeepAspectRatio(bool on) {
    keepAspect = on;
    update();
    reportHover();
}

QRect RaytracingArea::imageRect() const {
    return keepAspect ? Letterbox::fit(image->width(), image->height(), rect()) : rect();
}

void RaytracingArea::paintEvent(QPaintEvent*) {
    paintedSince = true;
    QPainter painter(this);
    const QRect area = imageRect();
    if (area != rect()) {
        // The bars: the window's own background, so the image stands alone.
        const QRegion bars = QRegion(rect()).subtracted(area);
        for (const QRect& r : bars)
            painter.fillRect(r, palette().window());
    }
    // The painter's default transformation: no smoothing, each pixel a block.
    if (referenceView->hasReference())
        referenceView->paint(painter, area, *image);
    else
        painter.drawImage(area, *image, QRect(0, 0, image->width(), image->height()));
    if (explained) {
        // The explained pixel's block, framed in black and white so that the
        // frame shows on any colour.
        const int w = image->width(), h = image->height();
        const int aw = area.width(), ah = area.height();
        const QRect block =
            QRect(QPoint(explained->column * aw / w, explained->row * ah / h),
                  QPoint((explained->column + 1) * aw / w - 1, (explained->row + 1) * ah / h - 1))
                .translated(area.topLeft());
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(block.adjusted(-2, -2, 2, 2));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(block.adjusted(-2, -2, 2, 2));
    }
}

QPoint RaytracingArea::pixelAt(const QPoint& pos) const {
    const QRect area = imageRect();
    if (!area.contains(pos))
        return QPoint(-1, -1);
    const QPoint in = pos - area.topLeft();
    return QPoint(in.x() * image->width() / std::max(area.width(), 1),
                  in.y() * image->height() / std::max(area.height(), 1));
}

bool RaytracingArea::explainPixel(int column, int row) {
    if (refuseWhileTracing())
        return false;
    if (!traced.valid) {
        if (!stale)
            showStatus(tr("Trace the image to explain its pixels"));
        else if (live)
            showStatus(tr("The live trace has not finished the image yet"));
        else
            showStatus(outOfDateText());
        return false;
    }
    if (column < 0 || row < 0 || column >= image->width() || row >= image->height())
        return false;
    if (column >= traced.columns) {
        showStatus(tr("Column %1 was not traced: the trace was cancelled before it").arg(column));
        return false;
    }
    // The camera window is the one the trace fitted to this image, and the
    // pixel goes through the same tracer and structure, so the explanation is
    // of the very pixel on screen.
    const int width = image->width(), height = image->height();
    const unsigned depth = traced.depth;
    const AcceleratorType accelerator = traced.accelerator;
    const unsigned request = ++explainRequest;
    explaining_ = false;
    // A structure to build may take seconds: built on the pool, over a copy
    // of the scene as it was traced.
    const AcceleratorFactory::Entry* entry = AcceleratorFactory::of(accelerator);
    const bool withStructure = entry && entry->build;
    const auto sayBuilding = [&] {
        explaining_ = true;
        showStatus(tr("Building the %1 to explain pixel %2,%3")
                       .arg(QLatin1String(entry->label))
                       .arg(column)
                       .arg(row));
    };
    if (withStructure && explainRunning) {
        explainNext = QPoint(column, row);
        sayBuilding();
        return true;
    }
    // A live pass may be writing the scene's box and structure as it starts:
    // it stops before the scene is copied, or recorded through here.
    emit sceneAboutToChange();
    std::shared_ptr<SceneSnapshot> copy(withStructure ? SceneSnapshot::of(*sceneDocument)
                                                      : nullptr);
    if (copy) {
        const auto work = [copy = std::move(copy), make = explanationWork, accelerator, column, row,
                           width, height, depth]() mutable {
            PixelExplanation e =
                make(copy->document(), accelerator, column, row, width, height, depth);
            copy.reset();
            return e;
        };
        const auto done = [this, request](PixelExplanation& e) {
            explainRunning = false;
            if (request == explainRequest) {
                explaining_ = false;
                showExplanation(std::move(e));
            } else if (explainNext) {
                const QPoint next = *explainNext;
                explainNext.reset();
                explainPixel(next.x(), next.y());
            }
        };
        if (offThread->run<PixelExplanation>(work, done)) {
            explainRunning = true;
            sayBuilding();
            return true;
        }
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    PixelExplanation e = PixelExplanation::record(sceneDocument->tracer(), sceneDocument->scene(),
                                                  sceneDocument->materials(), accelerator, column,
                                                  row, width, height, depth);
    QGuiApplication::restoreOverrideCursor();
    showExplanation(std::move(e));
    return true;
}

void RaytracingArea::setExplanationWork(ExplanationWork work) {
    explanationWork = std::move(work);
}

void RaytracingArea::showExplanation(PixelExplanation explanation) {
    explained = std::make_unique<PixelExplanation>(std::move(explanation));
    update();
    emit pixelExplained(explained.get());
    // The tree is the one behind the false colour too; only the 8-bit value
    // is another image's.
    if (traced.view != RenderView::Shaded)
        showStatus(tr("The image shows the %1 view; the explanation's 8-bit value is the shaded "
                      "image's")
                       .arg(QLatin1String(renderViewName(traced.view))));
}

void RaytracingArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press on the swipe's divider takes it along; anywhere else explains.
    if (referenceView->startDrag(event->position().toPoint(), imageRect()))
        return;
    const QPoint p = pixelAt(event->position().toPoint());
    if (p.x() >= 0)
        explainPixel(p.x(), p.y());
}

void RaytracingArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (referenceView->dragTo(at, imageRect()) || referenceView->onDivider(at, imageRect()))
        setCursor(Qt::SplitHCursor);
    else if (testAttribute(Qt::WA_SetCursor))
        unsetCursor();
    const QPoint p = pixelAt(at);
    hoverAt(p);
}

void RaytracingArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && referenceView->endDrag())
        return;
    QWidget::mouseReleaseEvent(event);
}

void RaytracingArea::reportHover() {
    if (isVisible())
        hoverAt(pixelAt(mapFromGlobal(QCursor::pos())));
}

void RaytracingArea::hoverAt(const QPoint& p) {
    if (p.x() < 0) {
        emit pixelHovered(QString());
        return;
    }
    const QRgb c = image->pixel(p);
    if (const std::optional<QRgb> r = referenceView->colourAt(p.x(), p.y())) {
        emit pixelHovered(tr("Pixel %1,%2: traced %3 %4 %5, reference %6 %7 %8")
                              .arg(p.x())
                              .arg(p.y())
                              .arg(qRed(c))
                              .arg(qGreen(c))
                              .arg(qBlue(c))
                              .arg(qRed(*r))
                              .arg(qGreen(*r))
                              .arg(qBlue(*r)));
        return;
    }
    emit pixelHovered(tr("Pixel %1,%2: %3 %4 %5")
                          .arg(p.x())
                          .arg(p.y())
                          .arg(qRed(c))
                          .arg(qGreen(c))
                          .arg(qBlue(c)));
}

void RaytracingArea::leaveEvent(QEvent*) {
    emit pixelHovered(QString());
}
