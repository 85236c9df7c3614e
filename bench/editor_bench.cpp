#include "window_bench.h"

#include "gui/views/code_editor/syntax_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace tarvelin;

constexpr int kLines = 20'000;

std::string lines_of(int count, std::string_view line_format) {
    std::string text;
    for (int line = 0; line < count; ++line)
        text += fmt::format(fmt::runtime(line_format), line);
    return text;
}

/// Types a letter and takes it back by turns in the middle of the editor's text, with its highlighting and repaint.
void type_by_turns(benchmark::State& state, kit::CodeEditor& editor, TarvelinLanguage language, std::string_view text,
                   int lines) {
    editor.set_highlighter(highlighter_for(language));
    editor.set_value(text);
    editor.resize(1000, 700);
    editor.show();
    editor.go_to(lines / 2, 20);
    QApplication::processEvents();

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    bool typed = false;
    for (auto _ : state) {
        QApplication::sendEvent(&editor, typed ? &backspace : &letter);
        QApplication::processEvents();
        typed = !typed;
    }
}

/// One key typed in the middle of a long file, with its highlighting and repaint.
void keystroke(benchmark::State& state, TarvelinLanguage language, std::string_view line_format) {
    kit::CodeEditor editor(nullptr, {});
    type_by_turns(state, editor, language, lines_of(kLines, line_format), kLines);
}

/// The same, with the text the window saves taken after each key, in files of as many lines as the argument.
void keystroke_and_text(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const kit::CodeEditor* typed_into = nullptr;
    kit::CodeEditor editor(nullptr, {.on_edit = [&] { benchmark::DoNotOptimize(typed_into->value().size()); }});
    typed_into = &editor;
    type_by_turns(state, editor, TarvelinLanguage::Mf2,
                  lines_of(lines, "key-{} = Welcome back, {{$name :string}}, to your cart\n"), lines);
}

BENCHMARK_CAPTURE(keystroke, fluent, TarvelinLanguage::Fluent, "key-{} = Welcome back, {{ $name }}, to your cart\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke, mf2, TarvelinLanguage::Mf2, "key-{} = Welcome back, {{$name :string}}, to your cart\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke, json, TarvelinLanguage::Json, "\"key-{}\": \"Welcome back, {{name}}, to your cart\",\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keystroke_and_text)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

} // namespace
