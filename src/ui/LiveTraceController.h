#pragma once

#include "render/LiveTrace.h"

#include <QObject>
#include <QTimer>
#include <cstdint>

class RaytracingArea;

/// Live Trace in the window: with it on, every change of the scene or of the
/// trace's settings traces the image again by itself, behind the window
/// (LiveTrace on the program's pool), its passes from coarse to fine shown in
/// the image view as each completes; the last is the very image a trace
/// gives, and its pixels can be explained. No progress dialog, timing box,
/// ray display or overview: the preview stays as it is.
///
/// Whatever is about to touch the scene first calls holdStill(), which stops
/// a running pass and waits for it (a pixel, or the rest of a structure being
/// built); the trace starts again from the event loop once the change is
/// done, so there is never more than one trace, and none while the window
/// traces itself (render()).
class LiveTraceController : public QObject {
    Q_OBJECT

public:
    explicit LiveTraceController(RaytracingArea& view, QObject* parent = nullptr);
    ~LiveTraceController() override;

    bool isOn() const { return on_; }
    /// Whether a pass is under way.
    bool isTracing() const { return live_.running(); }
    /// Whether a pass is under way or about to start.
    bool isWorking() const { return live_.running() || restart_.isActive(); }

public slots:
    /// Live Trace on (the image is traced now, unless it is up to date) or off
    /// (a running pass stops; the image keeps the last pass shown).
    void setOn(bool on);
    /// The scene is about to be touched: stops a running pass and waits for
    /// it; it is traced again afterwards.
    void holdStill();
    /// The scene or the trace's settings have changed: the passes shown so far
    /// are of another scene, and with Live Trace on the image is traced again.
    void changed();

signals:
    /// A pass has been shown: its place (0 the coarsest), whether it was the
    /// last, and the time from the start of its trace.
    void passShown(int index, bool final, double msSinceStart);

private:
    /// Starts the passes for the scene and settings as they are now.
    void start();
    void show(LiveTrace::Pass pass);
    void startSoon();

    RaytracingArea& view_;
    LiveTrace live_;
    bool on_ = false;
    /// The run whose passes may still be shown (0: none; a change, a stop or
    /// a new run drops the passes of the run before it still on their way).
    std::uint64_t shown_ = 0;
    QTimer restart_;
};
