#include "ui/LiveTraceController.h"

#include "render/SceneDocument.h"
#include "ui/RaytracingArea.h"

#include <QMetaObject>

LiveTraceController::LiveTraceController(RaytracingArea& view, QObject* parent)
    : QObject(parent), view_(view), live_([this](LiveTrace::Pass&& pass) {
          // From a thread of the pool to the window's, in the order they came.
          QMetaObject::invokeMethod(
              this, [this, p = std::move(pass)]() mutable { show(std::move(p)); },
              Qt::QueuedConnection);
      }) {
    // Once the change under way is done: the event loop runs this after it.
    restart_.setSingleShot(true);
    restart_.setInterval(0);
    connect(&restart_, &QTimer::timeout, this, &LiveTraceController::start);
}

LiveTraceController::~LiveTraceController() {
    live_.stop();
}

void LiveTraceController::setOn(bool on) {
    if (on == on_)
        return;
    on_ = on;
    view_.setLiveTrace(on);
    if (!on) {
        restart_.stop();
        live_.stop();
        shown_ = 0;
        return;
    }
    if (!view_.imageIsCurrent())
        startSoon();
}

void LiveTraceController::holdStill() {
    if (!live_.running())
        return;
    live_.stop();
    shown_ = 0;
    // What it was tracing is still to be traced.
    if (on_)
        startSoon();
}

void LiveTraceController::changed() {
    live_.stop();
    shown_ = 0;
    if (on_)
        startSoon();
}

void LiveTraceController::startSoon() {
    restart_.start();
}

void LiveTraceController::start() {
    // The window's own trace makes the image itself, and a scene that failed
    // to open has nothing to trace. An image traced whole since the change
    // (the window's trace, made while this waited) is not traced again.
    if (!on_ || view_.isTracing() || view_.imageIsCurrent())
        return;
    live_.stop();
    SceneDocument& document = view_.document();
    Raytracer& tracer = document.tracer();
    const QImage& image = view_.currentImage();
    LivePasses::Request request;
    request.width = image.width();
    request.height = image.height();
    request.depth = unsigned(view_.depth());
    request.accelerator = view_.accelerator();
    request.view = {view_.renderView(), view_.costScale(), &document.materials()};
    request.threads = tracer.threadCount();
    // As render() sets them up, here on the window's thread: the preview reads
    // the camera while the passes run.
    tracer.setSamplesPerSide(view_.samples());
    tracer.camera.fitWindow(request.width, request.height);
    view_.liveTraceStarted();
    shown_ = live_.start(tracer, document.scene(),
                         tracer.primaryRays(request.width, request.height), request);
}

void LiveTraceController::show(LiveTrace::Pass pass) {
    if (pass.run != shown_ || view_.isTracing())
        return;
    view_.showLivePass(pass.image, pass.final, pass.summary);
    emit passShown(pass.index, pass.final, pass.msSinceStart);
}
