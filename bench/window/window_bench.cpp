/*
 * Times how long a window takes to follow edits of a text field, and holds the main() that runs
 * the benchmarks.
 */
#include "window_bench.h"

#include "gui/kit/theme.h"

#include <QApplication>

namespace tarvelin {

void type_by_turns(benchmark::State& state, QLineEdit& input, const QString& first, const QString& second) {
    bool use_second = false;
    for (auto _ : state) {
        use_second = !use_second;
        input.setText(use_second ? second : first);
        // setText() does not emit textEdited, which Qt keeps for the user's own edits, so it is
        // emitted by hand.
        emit input.textEdited(input.text());
        QApplication::processEvents();
    }
}

} // namespace tarvelin

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    tarvelin::kit::install();
    benchmark::RunSpecifiedBenchmarks();
}
