#include "window_bench.h"

#include "gui/views/code_editor/syntax_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace tarvelin;

constexpr int kLines = 20'000;

/// One key typed in the middle of a long file, with its highlighting and repaint.
void keystroke(benchmark::State& state, TarvelinLanguage language, std::string_view line_format) {
    std::string text;
    for (int line = 0; line < kLines; ++line)
        text += fmt::format(fmt::runtime(line_format), line);
    kit::CodeEditor editor(nullptr, {});
    editor.set_highlighter(highlighter_for(language));
    editor.set_value(text);
    editor.resize(1000, 700);
    editor.show();
    editor.go_to(kLines / 2, 20);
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

BENCHMARK_CAPTURE(keystroke, fluent, TarvelinLanguage::Fluent, "key-{} = Welcome back, {{ $name }}, to your cart\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke, mf2, TarvelinLanguage::Mf2, "key-{} = Welcome back, {{$name :string}}, to your cart\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keystroke, json, TarvelinLanguage::Json, "\"key-{}\": \"Welcome back, {{name}}, to your cart\",\n")
    ->Unit(benchmark::kMillisecond);

} // namespace
