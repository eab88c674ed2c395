// What the image view's display work adds to a trace. Runs under a display
// (xvfb-run) with the whole main window shown:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/ViewRepaintBench
// "timed" traces the demo scene the way a timed trace does,
// without display work; "with rays, display off" is the default trace of the
// window (every pixel through the view and the preview, ray display unticked);
// "preview frame" puts one frame of the preview on screen (what every slider
// step costs), for the demo scene and for a dense checkerboard beside a plane;
// "slider step with structure" moves a mesh of 1M triangles one step with the
// kd-tree's structure shown and reports the longest the window went without
// processing its events until the new structure was drawn: built on the
// window's thread (0, as when the scene cannot be copied) or on the pool (1);
// 2, the structure not shown, is what the step itself costs (the mesh moved
// and drawn).
#include "BumpySphere.h"
#include "UiTestSupport.h"
#include "geometry/NumericConstants.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"
#include "ui/GLWidget.h"
#include "ui/MainWindow.h"
#include "ui/PaintNow.h"
#include "ui/RaytracingArea.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {
MainWindow* window = nullptr;

// Second argument: worker threads, 0 for every hardware thread (the default).
void prepare(const benchmark::State& state) {
    const int side = int(state.range(0));
    RaytracingArea* view = window->view();
    if (view->currentImage().width() != side)
        view->updateImageSize(side);
    view->tracer()->setThreadCount(unsigned(state.range(1)));
}

void BM_Timed(benchmark::State& state) {
    const int side = int(state.range(0));
    prepare(state);
    RaytracingArea* view = window->view();
    QImage image(side, side, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        view->tracer()->render(view->scene(), 10, &image, RENDER_TIMED, NO_ACCELERATION);
    }
}

void BM_RecordingOnly(benchmark::State& state) {
    const int side = int(state.range(0));
    prepare(state);
    RaytracingArea* view = window->view();
    view->setDisplayMode(2);
    QImage image(side, side, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        view->tracer()->render(view->scene(), 10, &image, RENDER_WITH_RAYS, NO_ACCELERATION);
    }
    view->setDisplayMode(0);
}

// Argument: 0 the demo scene, 1 a checkerboard of 8 x 8 squares a block and a
// tilted plane, lit by two point lights.
void BM_PreviewFrame(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString dense = dir.filePath(QStringLiteral("dense.xml"));
    if (!QFile::exists(dense)) {
        QFile f(dense);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(R"(<scene>
<camera pos="0 3 8" dir="0 0 0" up="0 1 0" focallength="1.6" window="-1 -1 1 1"/>
<materials>
<material id="0" type="phong" ambient="0.1 0.1 0.1" specular="0.2 0.2 0.2" refractive="0 0 0"
 refractiveIndex="1" diffuse="0.8 0.8 0.8" shininess="20"/>
<material id="1" type="phong" ambient="0.02 0.02 0.02" specular="0.2 0.2 0.2" refractive="0 0 0"
 refractiveIndex="1" diffuse="0.1 0.1 0.2" shininess="20"/>
<background color="0.3 0.4 0.7"/></materials>
<geometry>
<surface type="checkerboard"><checkerboard pos="0 0 0" pos1="0 0 1" pos2="1 0 0"
 materialId1="0" materialId2="1" xRaster="8" yRaster="8"/></surface>
<surface type="plane"><plane pos="0 0 -6" normal="0 0.3 1" materialId="1"/></surface>
</geometry>
<lights><light type="pointLight" position="2 5 3" color="6 6 6"/>
<light type="pointLight" position="-3 2 1" color="3 2 2"/></lights>
</scene>
)");
    }
    window->view()->openScene(state.range(0) == 0 ? QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml")
                                                  : dense);
    for (auto _ : state)
        paintNow(window->preview());
    window->view()->openScene(QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml"));
}

void BM_SliderStepWithStructure(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    QFile f(empty);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(R"(<scene><camera pos="0 0 5" dir="0 0 0" up="0 1 0" focallength="1.6"
 window="-1 -1 1 1"/><materials><background color="0.3 0.4 0.7"/></materials>
<geometry/><lights><light type="pointLight" position="2 5 3" color="6 6 6"/></lights></scene>)");
    f.close();
    RaytracingArea* view = window->view();
    GLWidget* preview = window->preview();
    view->openScene(empty);
    view->scene()->addSurface(bumpySphere(512, 1024), "meshfile");
    emit view->setGLScene(view->tracer(), view->scene());
    preview->selectNextObject();
    preview->setDocument(state.range(0) == 0 ? nullptr : &view->document());
    preview->setStructureAccelerator(KD_TREE);
    QSignalSpy described(preview, &GLWidget::structureDescribed);
    const bool shown = state.range(0) != 2;
    preview->setStructureShown(shown);
    while (preview->buildingStructure())
        described.wait(10000);
    auto* slider = window->findChild<QSlider*>(QStringLiteral("xSlider"));
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticks.start(5);
    int step = 0;
    for (auto _ : state) {
        described.clear();
        clock.start();
        last = longest = 0;
        slider->setValue(++step % 2);
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
        while (shown && (described.isEmpty() || preview->buildingStructure()))
            described.wait(20000);
        // Long enough for whatever the step left for the event loop.
        if (!shown)
            QTest::qWait(500);
        state.SetIterationTime(double(longest) / 1000.0);
    }
    preview->setStructureShown(false);
    preview->setDocument(&view->document());
    view->openScene(QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml"));
}

void BM_WithRaysDisplayOff(benchmark::State& state) {
    prepare(state);
    for (auto _ : state)
        window->view()->render();
}
} // namespace

// The fastest of the repetitions is the figure least disturbed by other work
// on the machine.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_Timed)
    ->Args({128, 1})
    ->Args({512, 1})
    ->Args({512, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_RecordingOnly)
    ->Args({128, 1})
    ->Args({512, 1})
    ->Args({512, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_WithRaysDisplayOff)
    ->Args({128, 1})
    ->Args({512, 1})
    ->Args({512, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK(BM_PreviewFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK(BM_SliderStepWithStructure)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv) {
    prepareUiTestEnvironment();
    QApplication app(argc, argv);
    MainWindow w;
    window = &w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    // The loader resolves mesh names against the working directory.
    QDir::setCurrent(QStringLiteral(RT_SOURCE_DIR "/scenes"));
    w.view()->openScene(QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
