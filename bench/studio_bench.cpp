#include "window_bench.h"

#include "gui/studio/compile_scheduler.h"
#include "gui/studio/source_document.h"
#include "gui/studio/tarvelin_studio.h"
#include "support/large_project.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace tarvelin;

struct WrittenProject {
    WrittenProject() {
        project.targets = {TargetFormat::IcuV1, TargetFormat::Fluent, TargetFormat::XliffV2};
        if (!project.write(root()))
            std::abort();
    }
    Path root() const { return Path(folder.path().toStdString()); }

    QTemporaryDir folder;
    LargeProject project;
};

/// One keystroke's save of the large project's German file, as the editor makes it.
void auto_save(benchmark::State& state) {
    const WrittenProject written;
    SourceDocument document;
    const EditorFile& loaded = document.load(written.root() / written.project.source_path(1));
    const std::string original = loaded.text;
    std::string edited = original;
    edited.insert(edited.size() / 2, "a");
    bool typed = false;
    for (auto _ : state) {
        if (!document.save(typed ? original : edited))
            state.SkipWithError("save failed");
        typed = !typed;
    }
}
BENCHMARK(auto_save)->Unit(benchmark::kMillisecond);

/// From a request to the outputs on disk and the result applied in the window.
void compile_after_edit(benchmark::State& state) {
    const WrittenProject written;
    StudioState studio{GuiSettings{}};
    NoProjectHolds holds;
    CompileScheduler compiles(studio, holds);
    bool applied = false;
    QObject::connect(&compiles, &CompileScheduler::compile_applied, [&](const ProjectKey&, bool) { applied = true; });
    const ProjectKey key = studio.workspace.open_project(written.root()).value();
    for (auto _ : state) {
        applied = false;
        compiles.schedule_compile(key, std::chrono::milliseconds(0));
        while (!applied)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(compile_after_edit)->Unit(benchmark::kMillisecond)->Iterations(3);

/// From nothing to a painted first window on the large project.
void first_window(benchmark::State& state) {
    const WrittenProject written;
    qputenv("HOME", written.folder.path().toUtf8());
    qputenv("TARVELIN_DATA_DIR", (written.folder.path() + "/data").toUtf8());
    for (auto _ : state) {
        auto window = std::make_unique<TarvelinStudio>(std::vector{written.root()});
        window->resize(1320, 840);
        window->show();
        QApplication::processEvents();
        window->grab();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(first_window)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The longest time the UI thread is busy while a new window first compiles the large project and mirrors it into
/// an empty store.
void stall_during_first_sync(benchmark::State& state) {
    const WrittenProject written;
    qputenv("HOME", written.folder.path().toUtf8());
    double longest_ms = 0;
    int run = 0;
    for (auto _ : state) {
        qputenv("TARVELIN_DATA_DIR", (written.folder.path() + "/data" + QString::number(run++)).toUtf8());
        auto window = std::make_unique<TarvelinStudio>(std::vector{written.root()});
        window->resize(1320, 840);
        window->show();
        QApplication::processEvents();
        QElapsedTimer since_tick;
        since_tick.start();
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest_ms = std::max(longest_ms, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
            since_tick.restart();
        });
        ticks.start(5);
        while (window->syncs().running() || window->compiles().compiles_started() == 0 ||
               window->state().workspace.projects().front().status.kind == CompileStatus::Building)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest_ms;
}
BENCHMARK(stall_during_first_sync)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
