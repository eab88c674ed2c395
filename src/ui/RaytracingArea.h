#pragma once

#include "io/Message.h"
#include "render/Legend.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "scene/AcceleratorType.h"
#include "ui/ReferenceView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OffThread;
class ProgressDialogReporter;
class SceneDocument;
class Shader;
class SurfaceList;
class TraceClock;

/// The ray-traced image view. Owns, for its whole life, the scene document (the
/// tracer with camera, background and lights, the scene container and the
/// material table) and the image; these are emptied and refilled, never
/// replaced, so the preview's pointers stay valid. Traces on request and shows
/// the image stretched over the widget.
class RaytracingArea : public QWidget {
    Q_OBJECT

public:
    explicit RaytracingArea(QWidget* parent = nullptr);
    ~RaytracingArea() override;

    QSize sizeHint() const override { return QSize(400, 400); }
    QSize minimumSizeHint() const override { return QSize(100, 100); }

    Raytracer* tracer() const;
    SurfaceList* scene() const;
    const std::vector<Shader*>& materials() const;
    /// The tracer, the scene container and the material table together.
    SceneDocument& document() const { return *sceneDocument; }
    const QImage& currentImage() const { return *image; }
    RenderingMode mode() const { return timingMode; }
    int depth() const { return recursionDepth; }
    /// Supersampling of the next trace: samples() x samples() rays per pixel.
    int samples() const { return samplesPerSide; }
    AcceleratorType accelerator() const { return acceleratorType; }
    /// What the next trace shows: the shaded image or a false-colour view.
    RenderView renderView() const { return view; }
    /// The cost view's fixed top; 0 when each image sets its own.
    double costScale() const { return costTop; }
    /// True from the start of render() until it returns (timing box included).
    bool isTracing() const { return tracing; }
    /// Ends a running trace after the current column, without the timing box
    /// (the window is closing); nothing while idle.
    void abortRender();
    /// The clocks a timed trace reads (the process's own unless replaced).
    void setClock(std::unique_ptr<TraceClock> clock);
    /// Absolute path of the scene file chosen last, whether it could be read or
    /// not; empty before any.
    QString sceneFile() const { return scenePath; }
    /// What the last open found: the loader's and readers' warnings and notes
    /// and the scene check's findings, by place, then the report of a file that
    /// could not be read.
    const std::vector<Message>& openMessages() const { return lastMessages; }
    /// The folder the open and save dialogs start in: that of the file chosen
    /// last in either.
    QString dialogFolder() const { return lastFolder; }
    void setDialogFolder(const QString& folder) { lastFolder = folder; }

    /// Whether a timed trace tells its times in the status bar rather than in
    /// the "Timings" box (the box unless told).
    void setTimingInStatusBar(bool on) { timingInStatusBar = on; }
    bool timesInStatusBar() const { return timingInStatusBar; }

    /// Whether the image keeps its proportions, letterboxed in the widget,
    /// rather than stretched over it (as unless told).
    void setKeepAspectRatio(bool on);
    bool keepsAspectRatio() const { return keepAspect; }
    /// Where the image is drawn: the whole widget, or its letterbox.
    QRect imageRect() const;

    /// The pixel of the image under widget position `pos` (the image is
    /// stretched over imageRect()); (-1, -1) outside it.
    QPoint pixelAt(const QPoint& pos) const;
    /// Explains pixel (column, row) of the image traced last, as the trace
    /// traced it, and hands the explanation on (pixelExplained): at once, or,
    /// when the trace's structure has to be built for it, once the program's
    /// pool has built it and traced the pixel on a copy of the scene (the
    /// window goes on meanwhile; an explanation that the scene, a trace or
    /// another click has overtaken is dropped; one is made at a time, and of
    /// the clicks meanwhile the last follows it). Refused, with a status-bar
    /// message and false, during a trace, before any trace, for a column a
    /// cancelled trace did not reach, and once the scene, the image or the
    /// settings the trace used have changed.
    bool explainPixel(int column, int row);
    /// True while an explanation is being made off the window's thread.
    bool explaining() const { return explaining_; }
    /// How an explanation through a structure is made on the pool, over a
    /// copy of the document; by default as PixelExplanation::record makes
    /// it. A test holds it with its own.
    using ExplanationWork =
        std::function<PixelExplanation(SceneDocument& copy, AcceleratorType accelerator, int column,
                                       int row, int width, int height, unsigned depth)>;
    void setExplanationWork(ExplanationWork work);
    /// The explanation shown now; null when none.
    const PixelExplanation* explanation() const { return explained.get(); }

    /// Live Trace is on: changes trace the image again by themselves, so the
    /// image is not reported out of date after one; switched off before its
    /// trace was done, the image is reported so.
    void setLiveTrace(bool on);
    /// Whether the image shows the scene and the settings as they are: traced
    /// whole (by a trace or a live trace's last pass) since the last change.
    bool imageIsCurrent() const;
    /// A live trace has begun: the image will change under its passes.
    void liveTraceStarted();
    /// Shows a pass of a live trace, the image's size and format; after the
    /// last (`final`, the image a trace gives) its pixels can be explained as
    /// a trace's, and `summary` says what a view's colours stand for. Ignored
    /// while a trace runs, and when its size is no longer the image's.
    void showLivePass(const QImage& pass, bool final, const ViewSummary& summary);
    /// Writes the scene as it stands to `path` (asks with the "Save Scene As"
    /// dialog when null), which then is the scene's file; a file that cannot
    /// be written is said so and nothing changes. False when nothing was
    /// written.
    bool saveScene(const QString& path = QString());
    /// Whether the status bar is to say the image is out of date: the scene
    /// was edited since the trace, and Live Trace is off.
    bool saysOutOfDate() const { return stale && !live; }
    /// "The image is out of date: trace again (Ctrl+X)".
    static QString outOfDateText();
    /// The reference image the traced image is compared with, and how the
    /// view shows the two; holds none unless given one.
    ReferenceView& reference() const { return *referenceView; }

    /// Largest image side and recursion depth the view accepts: a 16384-pixel
    /// square image already takes 1 GiB.
    static constexpr int kMaxImageSize = 16384;
    static constexpr int kMaxRecursionDepth = 1000;
    /// Most samples per pixel side: 256 rays per pixel.
    static constexpr int kMaxSamples = PixelSampler::kMaxPerSide;

public slots:
    void openScene(const QString& path = QString());
    void saveImage(const QString& path = QString());
    void render();
    void renderImage(RayArray* glRays);
    void updateImageSize(int size);
    void updateRecursionDepth(int depth);
    /// Sets the samples per pixel side of the next traces, 1 to kMaxSamples;
    /// other values change nothing.
    void updateSamples(int samples);
    void setDisplayMode(int mode);
    void setAccelerator(const QString& text);
    void setRenderView(RenderView next);
    /// The cost at the top of the cost view's scale, whatever the structure;
    /// 0 fits the scale to each image.
    void setCostScale(double top);
    /// A surface was moved or turned: the image no longer shows the scene, so
    /// its pixels are not explained until the next trace.
    void sceneChanged();
    /// The scene was edited (a move, an editor's value, an undo): as
    /// sceneChanged, and without Live Trace the status bar says the image is
    /// out of date, as a click on it does.
    void sceneEdited();

signals:
    /// Something here is about to read or change the scene (a trace, an open,
    /// an explanation): what else reads it must stop first.
    void sceneAboutToChange();
    /// The image's size, the depth, the samples, the accelerator or the view
    /// (the cost view's scale included) of the next trace has changed.
    void traceSettingsChanged();
    /// The scene was written to `path`, now its file; `warnings` says what
    /// the file could not hold as the scene stands.
    void sceneSaved(const QString& path, const QStringList& warnings);
    void setGLScene(Raytracer* raytracer, SurfaceList* scene);
    /// Hands one pixel's rays to exactly one receiver, which takes ownership.
    void renderRaysGL(RayArray* glRays);
    void resetGL();
    void startRaytracingGL(QImage* textureImage);
    /// The scene has been emptied (an open has begun): the preview shows no
    /// surface of it any more.
    void sceneClearedGL();
    /// A scene file has been read (`ok`) or has failed to read, after the views
    /// have shown the outcome.
    void sceneFileRead(const QString& path, bool ok);
    /// A trace begins (true) or has ended (false; before its timing box).
    void tracingChanged(bool tracing);
    /// Before each trace: what it is worth knowing before it runs (that its
    /// rays may double at every level), empty when nothing.
    void traceWarning(const QString& text);
    /// After each trace: what the colours of the image stand for (the range of
    /// its scale), empty for the shaded image and once the image is gone.
    void viewScaleChanged(const QString& legend);
    /// The same as a legend with its colour bar or swatches (as rtrender's
    /// --legend draws it); empty for the shaded image and once the image is gone.
    void legendChanged(const Legend& legend);
    /// A pixel has been explained; `explanation` stays valid until
    /// explanationCleared or the next pixelExplained.
    void pixelExplained(const PixelExplanation* explanation);
    /// The explanation shown is gone (a trace, an open, a new image size).
    void explanationCleared();
    /// The pixel under the mouse and its colour, in words; empty when the
    /// mouse is not over the image.
    void pixelHovered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// A left click explains the pixel under the mouse.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /// Says again what is under the mouse, which a new image has changed.
    void reportHover();
    /// Names image pixel `p` and its colour in the status bar; nothing outside.
    void hoverAt(const QPoint& p);
    /// Shows `text` in the window's status bar, if the view sits in a main window.
    void showStatus(const QString& text);
    /// While a trace runs, refuses a request with a status-bar message.
    bool refuseWhileTracing();
    void fillWhite();
    /// The box of a timed trace: the elapsed time in the words of the box,
    /// then the processor time summed over the threads that traced.
    void showTimings(qint64 wallUsec, qint64 processorUsec, unsigned int threads);
    /// Puts the image on screen before returning and schedules the next frame.
    void presentNow();
    /// A frame during a trace follows the previous one by at least this many
    /// times its cost, so display work stays below a sixteenth of the trace.
    static constexpr double kFrameCostShare = 16.0;
    void emptyScene();
    /// The image no longer shows what the last trace traced; any explanation
    /// shown goes.
    void forgetTrace();

    const std::unique_ptr<SceneDocument> sceneDocument;
    std::unique_ptr<QImage> image;
    RenderingMode timingMode = RENDER_WITH_RAYS;
    int recursionDepth = 10;
    int samplesPerSide = 1;
    int imageWidth = 25;
    int imageHeight = 25;
    AcceleratorType acceleratorType = NO_ACCELERATION;
    RenderView view = RenderView::Shaded;
    bool timingInStatusBar = false;
    bool keepAspect = false;
    double costTop = 0.0;

    bool tracing = false;
    ProgressDialogReporter* progress = nullptr; ///< the running trace's, not owned
    QElapsedTimer traceClock;                   ///< started with each trace
    qint64 refreshNs = 0;                       ///< the screen's refresh interval
    qint64 nextFrameNs = 0;    ///< on traceClock, when the view may next reach the screen
    qint64 frameCostNs = 0;    ///< what the view's last frame during a trace cost
    bool paintedSince = false; ///< paintEvent ran since this was last cleared
    std::unique_ptr<TraceClock> clock;
    QString scenePath;
    QString lastFolder;
    std::vector<Message> lastMessages;

    /// What the last trace was, for as long as the image shows it: its pixels
    /// are explained with the same size, depth and structure.
    struct Traced {
        bool valid = false;
        int columns = 0; ///< traced from the left; fewer than the width when cancelled
        unsigned int depth = 0;
        AcceleratorType accelerator = NO_ACCELERATION;
        RenderView view = RenderView::Shaded; ///< what the image shows of the trace
        int samples = 1;
        double costTop = 0.0; ///< the cost view's scale (0: the image's own)
    };
    Traced traced;
    std::unique_ptr<PixelExplanation> explained;
    /// Shows `explanation` and hands it on.
    void showExplanation(PixelExplanation explanation);
    std::unique_ptr<OffThread> offThread;
    /// Counts the explanations asked for and what overtakes them: one made
    /// elsewhere is shown only if nothing came after it.
    unsigned explainRequest = 0;
    bool explaining_ = false;
    ExplanationWork explanationWork;
    /// One explanation at a time on the pool, each with its copy of the scene
    /// and its structure: a click meanwhile waits, the last one only, and
    /// follows once the one running is done.
    bool explainRunning = false;
    std::optional<QPoint> explainNext;
    bool live = false;
    /// The scene was edited since the image was traced.
    bool stale = false;
    /// Shows the out-of-date text until the next trace, or takes it away.
    void markOutOfDate(bool outOfDate);
    const std::unique_ptr<ReferenceView> referenceView = std::make_unique<ReferenceView>();
};
