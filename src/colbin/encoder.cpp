/*
 * Turns absolute values into deltas for the inner encoder and notes whether all of them equal the
 * first, which lets a save write nothing.
 */
#include "colbin/encoder.h"

#include <fmt/core.h>

namespace colbin {

void DeltaEncoder::append(Value value, uint64_t count) {
    if (count == 0)
        return;
    if (!first_)
        first_ = value;
    all_equal_ = all_equal_ && value == *first_;
    if (!value)
        return deltas_.append(std::nullopt, count);
    // Three sevens after a 5 become the deltas 2, 0, 0. A null before them leaves `last_` at 5.
    deltas_.append(wrapping_sub(*value, std::exchange(last_, *value)));
    deltas_.append(0, count - 1);
}

Range DeltaEncoder::save_to_unless(Bytes& out, Value default_value) {
    // With nothing appended the default stands in for the first value, so nothing is written.
    if (all_equal_ && first_.value_or(default_value) == default_value)
        return {out.size(), out.size()};
    return save_to(out);
}

int64_t DeltaEncoder::to_i64(uint64_t value) {
    if (!std::in_range<int64_t>(value))
        fatal(fmt::format("DeltaColumn<usize> values must fit in i64 (wire deltas are i64): {}", value));
    return static_cast<int64_t>(value);
}

} // namespace colbin
