#pragma once

// What the benchmarks that show windows share. Their main() comes with it: an offscreen display unless one is
// named, and the kit's look installed.

#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace tarvelin {

/// Types `first` and `second` into the field by turns, each as an edit, waiting every time until the window has
/// caught up.
void type_by_turns(benchmark::State& state, QLineEdit& input, const QString& first, const QString& second);

} // namespace tarvelin
