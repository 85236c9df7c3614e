/*
 * Times a change of the glossary filter over a large glossary, once on the view's state alone and
 * once through a real input field, so the difference shows what the window and its painting add.
 * Both build the same store on disk first, outside the timing, and hand the view a function that
 * opens it. The filter texts alternate, so each round changes the filter.
 */
#include "window_bench.h"

#include "base/files.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "gui/kit/overlay.h"
#include "gui/views/glossary/glossary_view.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace tarvelin {
namespace {

constexpr int kTerms = 10'000;

/// A store in a new folder with one terminology glossary of 10,000 terms, each with two translations.
struct GlossaryFixture {
    GlossaryFixture() {
        root = temp_output_path(std::filesystem::temp_directory_path() / "glossary_bench");
        std::filesystem::create_directories(root);
        Result<TranslationStore> store = open();
        std::vector<GlossaryTermUpsert> terms;
        for (int index = 0; index < kTerms; ++index) {
            GlossaryTermUpsert term{.term = fmt::format("checkout-term-{}", index), .definition = "A step of paying"};
            term.translations.emplace("de", fmt::format("Kassenbegriff {}", index));
            term.translations.emplace("fr", fmt::format("Terme de caisse {}", index));
            terms.push_back(std::move(term));
        }
        // The id is kept only once the terms are stored too; if any step fails it stays empty.
        if (store)
            if (Result<GlossaryRecord> created = create_glossary(
                    *store, {.name = "Large", .kind = GlossaryKind::Terminology, .source_locale = "en"}))
                if (upsert_glossary_terms(*store, created->id, terms))
                    glossary_id = created->id;
    }
    ~GlossaryFixture() { std::filesystem::remove_all(root); }

    // Each call opens the same database file again; the constructor's own store is closed when the
    // constructor ends.
    Result<TranslationStore> open() const { return TranslationStore::open_at(root / "tarvelin.db"); }
    // The function holds a pointer to this fixture, so the fixture must stay in place and outlive
    // every view given it. Both benchmarks declare it first, so it is destroyed last, and its
    // folder is removed after the view is gone.
    StoreOpener opener() const {
        return [this] { return open(); };
    }

    Path root;
    std::string glossary_id;
};

/// One letter typed into the filter without a window: the store lists and filters the terms again.
void filter_terms(benchmark::State& state) {
    const GlossaryFixture fixture;
    GlossaryViewState view(fixture.opener());
    view.load(std::nullopt, std::nullopt, {}, fixture.glossary_id);
    // Of the 10,000 terms, 1,111 contain the first text (numbers 1, 10 to 19, 100 to 199 and 1000
    // to 1999) and 111 the second, so the rounds alternate between a longer and a shorter list.
    const std::string filters[] = {"term-1", "term-12"};
    std::size_t round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(view.set_filter(filters[++round % 2]));
    if (view.terms().empty())
        state.SkipWithError("no terms listed");
}
BENCHMARK(filter_terms)->Unit(benchmark::kMillisecond);

/// The same keystroke in a window, painted.
void filter_keystroke(benchmark::State& state) {
    const GlossaryFixture fixture;
    kit::OverlayHost window;
    auto* view = new GlossaryView(nullptr, fixture.opener());
    window.set_content(view);
    window.resize(900, 580);
    window.show();
    view->load_glossary(std::nullopt, std::nullopt, {}, fixture.glossary_id);
    // The first showing and the loaded list are dealt with here, so that the timed keystrokes do
    // not pay for them.
    QApplication::processEvents();
    kit::flush_views();
    QLineEdit* input = nullptr;
    // The field is found by its identity, so this id must stay the same as the one the view gives
    // it.
    for (auto* candidate : view->findChildren<QLineEdit*>())
        if (kit::identity_of(candidate).id == "glossary.filter")
            input = candidate;
    type_by_turns(state, *input, "term-1", "term-12");
}
BENCHMARK(filter_keystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvelin
