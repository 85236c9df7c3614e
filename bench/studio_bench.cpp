#include "window_bench.h"

#include "base/files.h"
#include "gui/kit/code_editor.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/source_document.h"
#include "gui/studio/tarvelin_studio.h"
#include "support/large_project.h"

#include <fmt/format.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

namespace {

using namespace tarvelin;

struct WrittenProject {
    explicit WrittenProject(std::size_t keys = 10'000) {
        project.keys = keys;
        project.targets = {TargetFormat::IcuV1, TargetFormat::Fluent, TargetFormat::XliffV2};
        if (!project.write(root()))
            std::abort();
    }
    Path root() const { return Path(folder.path().toStdString()); }

    QTemporaryDir folder;
    LargeProject project;
};

/// One keystroke's save of the German file of a project of as many keys as the argument, as the editor makes it.
void auto_save(benchmark::State& state) {
    const WrittenProject written(static_cast<std::size_t>(state.range(0)));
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
BENCHMARK(auto_save)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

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

/// Raises `longest_ms` to the longest gap between ticks of a 5 ms timer while it lives: the longest time the UI thread
/// was busy with something else. `over_50_ms`, if given, counts the gaps longer than 50 ms.
class StallMeter {
public:
    explicit StallMeter(double& longest_ms, int* over_50_ms = nullptr) {
        since_tick_.start();
        QObject::connect(&ticks_, &QTimer::timeout, [this, &longest_ms, over_50_ms] {
            const double gap_ms = static_cast<double>(since_tick_.nsecsElapsed()) / 1e6;
            longest_ms = std::max(longest_ms, gap_ms);
            if (over_50_ms && gap_ms > 50)
                ++*over_50_ms;
            since_tick_.restart();
        });
        ticks_.start(5);
    }

private:
    QElapsedTimer since_tick_;
    QTimer ticks_;
};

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
        const StallMeter meter(longest_ms);
        while (window->syncs().running() || window->compiles().compiles_started() == 0 ||
               window->state().workspace.projects().front().status().kind == CompileStatus::Building)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest_ms;
}
BENCHMARK(stall_during_first_sync)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Whether the window compiles its one project now.
bool compiling(const TarvelinStudio& window) {
    const CompileStatus::Kind kind = window.state().workspace.projects().front().status().kind;
    return kind == CompileStatus::Building || kind == CompileStatus::Compiling;
}

/// A window shown on `root`, with its home and store in `folder`.
std::unique_ptr<TarvelinStudio> shown_window(const QTemporaryDir& folder, const Path& root) {
    qputenv("HOME", folder.path().toUtf8());
    qputenv("TARVELIN_DATA_DIR", (folder.path() + "/data").toUtf8());
    auto window = std::make_unique<TarvelinStudio>(std::vector{root});
    window->resize(1320, 840);
    window->show();
    return window;
}

/// A window on the project of 40,000 keys in 20 languages with ten targets, written into `folder`, once its first
/// sync and compile are over.
std::unique_ptr<TarvelinStudio> large_project_window(const QTemporaryDir& folder, const Path& root,
                                                     const LargeProject& project) {
    if (!project.write(root))
        std::abort();
    auto window = shown_window(folder, root);
    while (window->syncs().running() || window->compiles().compiles_started() == 0 || compiling(*window))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return window;
}

/// The longest time the UI thread is busy while a window compiles a project of 40,000 keys in 20 languages with ten
/// targets after an edit and applies the result, which also lets the last result go. The window's first sync and
/// compile are over before the edits.
void stall_during_compile_after_edit(benchmark::State& state) {
    const QTemporaryDir folder;
    const Path root = Path(folder.path().toStdString()) / "project";
    const LargeProject project{.keys = 40'000, .targets = kTenTargets};
    auto window = large_project_window(folder, root, project);
    double longest_ms = 0;
    for (auto _ : state) {
        // A message of the German file changes on disk, as a save from the editor leaves it; the window sees the change
        // and syncs and compiles the project.
        const std::size_t started = window->compiles().compiles_started();
        const Path edited = root / project.source_path(1);
        std::string text = read_file(edited).value();
        text.insert(text.find(" =") + 2, "x");
        if (!replace_file(edited, text))
            std::abort();
        const StallMeter meter(longest_ms);
        while (window->compiles().compiles_started() == started || compiling(*window))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // What the views do with the result, and what is let go after it.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 500)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["longest_stall_ms"] = longest_ms;
    window.reset();
    QApplication::processEvents();
}
BENCHMARK(stall_during_compile_after_edit)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The longest time the UI thread is busy while other programs write two files of a project of 40,000 keys in 20
/// languages with ten targets, five times a second in all, one of them the file the editor shows, and the user types a
/// key into it every 100 ms: four seconds of it, after the window's first sync and compile.
void stall_under_outside_changes(benchmark::State& state) {
    const QTemporaryDir folder;
    const Path root = Path(folder.path().toStdString()) / "project";
    const LargeProject project{.keys = 40'000, .targets = kTenTargets};
    auto window = large_project_window(folder, root, project);
    const auto busy = [&] { return window->syncs().running() || compiling(*window); };
    const Path shown = root / project.source_path(1);
    const Path other = root / project.source_path(2);
    window->navigator().open_source(window->state().workspace.projects().front().key, shown);
    QApplication::processEvents();
    kit::CodeEditor* editor = nullptr;
    for (kit::CodeEditor* each : window->findChildren<kit::CodeEditor*>())
        editor = each->isReadOnly() ? editor : each;
    editor->setFocus();
    editor->go_to(0, 1000);
    double longest_ms = 0;
    int over_50_ms = 0;
    int written = 0;
    for (auto _ : state) {
        // The other programs write on threads of their own, as they run in processes of their own.
        std::atomic<bool> writing = true;
        std::thread writer([&] {
            for (int change = 0; writing; ++change) {
                const Path& file = change % 2 == 0 ? shown : other;
                std::string text = read_file(file).value();
                text += fmt::format("outside-{} = Von draußen {}\n", change, change);
                (void)replace_file(file, text, Durability::Cached);
                ++written;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        {
            const StallMeter meter(longest_ms, &over_50_ms);
            QElapsedTimer clock;
            clock.start();
            for (int keys = 0; clock.elapsed() < 4000;) {
                if (clock.elapsed() >= keys * 100) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                    QApplication::sendEvent(editor, &press);
                    QApplication::sendEvent(editor, &release);
                    ++keys;
                }
                // Sleeps until the next event, as the window's own loop does: the meter's timer comes every 5 ms.
                // (Given a time, `processEvents` never sleeps, and a thread that spins is the one the system lets
                // wait.)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
        writing = false;
        writer.join();
        state.PauseTiming();
        while (busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest_ms;
    state.counters["stalls_over_50_ms"] = over_50_ms;
    state.counters["outside_writes"] = written;
    window.reset();
    QApplication::processEvents();
}
BENCHMARK(stall_under_outside_changes)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The CPU time of the thread that asks, in milliseconds.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// The CPU time of the process, every thread's, in milliseconds.
double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// A one-key edit on disk of one member of a workspace of as many members as the argument, each of 200 keys in three
/// languages with ten targets: the CPU time of the process and of the UI thread from the write until the member's
/// sync and compile are over and the window is idle again. An edit costs one project, however many the workspace
/// holds.
void workspace_edit(benchmark::State& state) {
    const QTemporaryDir folder;
    const Path root = Path(folder.path().toStdString()) / "suite";
    const auto members = static_cast<std::size_t>(state.range(0));
    const LargeProject project{.keys = 200, .locales = 3, .targets = kTenTargets};
    std::string listed;
    for (std::size_t member = 0; member < members; ++member) {
        if (!project.write(root / fmt::format("app-{}", member)))
            std::abort();
        listed += fmt::format("{}'app-{}'", member == 0 ? "" : ", ", member);
    }
    if (!replace_file(root / "tarvelin.toml",
                      fmt::format("version = 1\n[workspace]\nname = \"Suite\"\nmembers = [{}]\n", listed)))
        std::abort();
    auto window = shown_window(folder, root);
    const auto busy = [&] {
        return window->syncs().running() ||
               // By the phase alone, which is what the status says of it: a status counts the problems too, which
               // for a hundred projects each time the loop wakes was the bench's own cost on the window's thread.
               std::ranges::any_of(window->state().workspace.projects(), [](const LoadedProject& each) {
                   return each.phase == LoadedProject::Phase::Building || each.phase == LoadedProject::Phase::Compiling;
               });
    };
    // Wakes the loop that waits for events, which given a time to wait spins instead, and so costs the UI thread.
    QTimer wake;
    wake.start(10);
    const auto settle = [&] {
        // The watcher's batch and the compile's delay come first; then nothing runs for a while.
        for (QElapsedTimer quiet; !quiet.isValid() || quiet.elapsed() < 400;) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (busy() || !quiet.isValid())
                quiet.start();
        }
    };
    while (window->compiles().compiles_started() < members)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
    const Path edited = root / fmt::format("app-{}", members / 2) / project.source_path(1);
    const std::string original = read_file(edited).value();
    double cpu_ms = 0;
    double ui_ms = 0;
    std::size_t edits = 0;
    for (auto _ : state) {
        std::string text = original;
        text.insert(text.find(" =") + 2, edits % 2 == 0 ? "x" : "y");
        const double cpu_before = process_cpu_ms();
        const double ui_before = thread_cpu_ms();
        const std::size_t started = window->compiles().compiles_started();
        if (!replace_file(edited, text))
            std::abort();
        while (window->compiles().compiles_started() == started)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        cpu_ms += process_cpu_ms() - cpu_before;
        ui_ms += thread_cpu_ms() - ui_before;
        ++edits;
    }
    // The 400 ms of quiet that ends each edit is in both, as the window's idle cost.
    state.counters["cpu_ms"] = cpu_ms / static_cast<double>(edits);
    state.counters["ui_thread_ms"] = ui_ms / static_cast<double>(edits);
    window.reset();
    QApplication::processEvents();
}
BENCHMARK(workspace_edit)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
