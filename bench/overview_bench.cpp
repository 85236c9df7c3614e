/*
 * Measures the overview of a project of 10,000 messages in 20 target languages at three points: a
 * new status shown in a window, a change of the search text, and a change of filter on
 * OverviewState alone. large_status makes the data from a seed, so it is the same in each run. The
 * two benchmarks with a window build an Overview first, which shows the view and processes its
 * events before the timing starts.
 */
#include "window_bench.h"

#include "gui/kit/overlay.h"
#include "gui/views/overview/project_summary_view.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace tarvelin;

constexpr std::size_t kKeys = 10'000;
constexpr std::size_t kLocales = 20;

/// The status of the large project: most keys translated, a few missing, copied or defined twice.
SharedStatus large_status(std::size_t seed) {
    auto status = std::make_shared<ProjectStatusSummary>();
    status->source_locale = "en";
    status->locales.push_back({.locale = "en", .is_source = true});
    for (std::size_t locale = 0; locale < kLocales; ++locale) {
        status->target_locales.push_back(fmt::format("l{}", locale));
        status->locales.push_back({.locale = status->target_locales.back(), .counts = {.messages = kKeys}});
    }
    for (std::size_t key = 0; key < kKeys; ++key) {
        MessageStatusEntry entry{.span = {.file = "/p/locales/en/ui.mf2", .line = key + 1},
                                 .key = fmt::format("checkout-step-{}", key),
                                 .source_preview = "Review the items in your cart before paying"};
        for (std::size_t locale = 0; locale < kLocales; ++locale) {
            // Key 3 in locale 1 with seed 0 gives 93 + 7 = 100, so roll 0 and Missing. As 31 and
            // 100 share no factor, 100 keys in a row meet each roll once: a locale gets 200
            // missing and 300 untranslated messages of 10,000 whatever the seed, which only moves
            // them to other keys.
            const std::size_t roll = (key * 31 + locale * 7 + seed) % 100;
            const LocaleItemState state = roll < 2   ? LocaleItemState::Missing
                                          : roll < 5 ? LocaleItemState::Untranslated
                                                     : LocaleItemState::Translated;
            entry.locales.push_back({.locale = status->target_locales[locale], .state = state});
        }
        status->messages.push_back(std::move(entry));
    }
    status->counts.messages = kKeys;
    return status;
}

struct Overview {
    Overview() {
        // Both members are initialised before this body runs, although they are declared below it,
        // so the view exists here.
        window.set_content(view);
        window.resize(900, 580);
        window.show();
        view->sync_project("Large", "/p", SourceFormat::Mf2, "en", {}, large_status(0), true);
        QApplication::processEvents();
    }

    kit::OverlayHost window;
    ProjectSummaryView* view = new ProjectSummaryView;
};

/// A recompile hands the overview a new status, which it lists and paints.
void show_new_summary(benchmark::State& state) {
    Overview overview;
    // Built ahead of the timing and handed over in turn, so no round repeats the status of the one
    // before, nor the first round that of seed 0.
    const SharedStatus statuses[] = {large_status(1), large_status(2)};
    std::size_t round = 0;
    for (auto _ : state) {
        overview.view->sync_project("Large", "/p", SourceFormat::Mf2, "en", {}, statuses[++round % 2], false);
        QApplication::processEvents();
    }
}
BENCHMARK(show_new_summary)->Unit(benchmark::kMillisecond);

/// One letter typed into the search field, which filters the 10,000 messages again.
void search_keystroke(benchmark::State& state) {
    Overview overview;
    kit::flush_views();
    // Found by type alone, and findChild gives null if there is no such child, so the view must
    // hold its search field by now.
    auto* input = overview.view->findChild<QLineEdit*>();
    // The texts differ by one letter: 1,111 keys contain step-1 and 111 contain step-12.
    type_by_turns(state, *input, "step-1", "step-12");
}
BENCHMARK(search_keystroke)->Unit(benchmark::kMillisecond);

/// Filters without a window, to tell the list's share from the painting.
void rebuild_rows(benchmark::State& state) {
    OverviewState overview;
    overview.sync_project("Large", "/p", SourceFormat::Mf2, "en", {}, large_status(0), true);
    const SummaryFilter filters[] = {SummaryFilter::Missing, SummaryFilter::Translated, SummaryFilter::Issues};
    std::size_t round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(overview.select_filter(filters[++round % 3]));
}
BENCHMARK(rebuild_rows)->Unit(benchmark::kMillisecond);

} // namespace
