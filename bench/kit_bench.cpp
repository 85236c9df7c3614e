#include "window_bench.h"

#include "gui/kit/kit.h"
#include "gui/kit/overlay.h"
#include "gui/kit/virtual_list.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace tarvelin::kit;

/// As heavy as a message of the overview: a key, a preview and a chip for each of twenty languages.
Element message_row(int index) {
    Element chips = flow().gap(5);
    for (int language = 0; language < 20; ++language)
        chips.add(status_chip("l" + std::to_string(language), Role::Success).on_click([] {}));
    return column({text("checkout-key-" + std::to_string(index)).mono().xs().semibold(),
                   text("Six words make up this message").xs().muted(), chips})
        .gap(4)
        .pad(10, 7)
        .border(Role::Border, Bottom);
}

/// One notch of the wheel in the middle of a list, repaint included.
void scroll_list(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    OverlayHost window;
    auto* list = new VirtualList(nullptr, {}, message_row, 72);
    window.set_content(list);
    window.resize(1000, 800);
    window.show();
    list->reset(rows);
    list->reveal(rows / 2);
    QApplication::processEvents();
    const int start = list->offset();
    int step = 0;
    for (auto _ : state) {
        list->scroll_to(start + 72 * (++step % 400));
        QApplication::processEvents();
    }
}
BENCHMARK(scroll_list)->Arg(1'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

/// Building, laying out and repainting a form of forty cards.
void refresh_form(benchmark::State& state) {
    OverlayHost window;
    auto* view = new View(nullptr, [] {
        Elements cards;
        for (int index = 0; index < 40; ++index)
            cards.push_back(
                card({row({text("Target").semibold().grow(), tag("JSON"), icon_button(Icon::Trash, "Remove")}),
                      switch_row("Strict", "Treat every warning as an error.", toggle(true, {}))}));
        return page(cards);
    });
    window.set_content(view);
    window.resize(1000, 800);
    window.show();
    for (auto _ : state) {
        view->refresh();
        QApplication::processEvents();
    }
}
BENCHMARK(refresh_form)->Unit(benchmark::kMillisecond);

/// Building, laying out and painting one word of `range(0)` characters, as a paragraph (a streaming answer of the
/// chat) or as Markdown (a finished one), in a panel of the chat's width.
void show_one_word(benchmark::State& state, bool as_markdown) {
    const std::string word(static_cast<std::size_t>(state.range(0)), 'x');
    OverlayHost window;
    auto* view = new View(nullptr, {});
    window.set_content(view);
    window.resize(340, 800);
    window.show();
    int round = 0;
    for (auto _ : state) {
        // Another text each round, so that nothing is reused from the last one.
        const std::string text = std::to_string(++round) + word;
        view->set_content(column({as_markdown ? markdown(text) : paragraph(text)}));
        view->heightForWidth(340);
        view->repaint();
    }
}
BENCHMARK_CAPTURE(show_one_word, paragraph, false)
    ->ArgName("chars")
    ->Arg(20'000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(show_one_word, markdown, true)->ArgName("chars")->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace
