// What the image view's display work adds to a trace. Runs under a display
// (xvfb-run) with the whole main window shown:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/ViewRepaintBench
// "timed" traces the demo scene the way a timed trace does,
// without display work; "with rays, display off" is the default trace of the
// window (every pixel through the view and the preview, ray display unticked).
#include "UiTestSupport.h"
#include "render/Raytracer.h"
#include "scene/SurfaceList.h"
#include "ui/MainWindow.h"
#include "ui/RaytracingArea.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <benchmark/benchmark.h>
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
