/*
 * Builds and checks slabs of booleans stored as alternating run lengths. The values themselves are
 * not stored: a run's parity gives its value, so `segments` must count an empty leading run too.
 * `append` grows the last run by rewriting it, for which `tail` keeps its encoded size.
 */
#include "colbin/bool_encoding.h"

namespace colbin {
namespace {

/// Runs alternate from false, so the number of runs before one tells its value.
bool value_of_run(uint64_t index) {
    return index % 2 == 1;
}

void push_run(Slab& slab, uint64_t count) {
    const size_t before = slab.bytes.size();
    write_unsigned(slab.bytes, count);
    slab.tail.run_bytes = slab.bytes.size() - before;
    ++slab.segments;
}

uint64_t pop_run(Slab& slab) {
    const size_t start = slab.bytes.size() - slab.tail.run_bytes;
    const uint8_t* at = slab.bytes.data() + start;
    const auto count = take_number<uint64_t>(at);
    slab.bytes.resize(start);
    --slab.segments;
    return count;
}

} // namespace

PackResult<ValueRun<bool>> BoolLoadIter::try_next_run() {
    const auto count = read_unsigned(rest_);
    // A later empty run would split one value's run in two; refusing it also keeps the call below
    // to one level.
    if (!count || (count->value == 0 && runs_ > 0))
        return tl::unexpected(PackError::bad_format());
    rest_ = rest_.subspan(count->len);
    const bool value = value_of_run(runs_++);
    if (count->value == 0)
        return try_next_run();
    return ValueRun<bool>{count->value, value};
}

BoolEncoding::Reader BoolEncoding::read(const Slab& slab) {
    const bool starts_empty = slab.len > 0 && slab.bytes.front() == 0;
    return {BoolDecoder(slab.bytes), slab.len, slab.segments - (starts_empty ? 1 : 0), slab.tail};
}

void BoolEncoding::append(Slab& slab, bool value, uint64_t count) {
    slab.len += count;
    // Three trues on an empty slab give lengths 0, 3; two more pop the 3 and push 5.
    if (value != value_of_run(slab.segments)) {
        if (slab.segments == 0)
            push_run(slab, 0);
        else
            count += pop_run(slab);
    }
    push_run(slab, count);
}

void BoolEncoding::copy_prefix(Slab& slab, Reader& reader, uint64_t n) {
    const uint8_t* const begin = reader.decoder.rest().data();
    const uint8_t* end = begin;
    auto run = reader.take(n);
    // Stops before the run that reaches `n`: `take` may have cut it, so its old bytes may not fit.
    while (slab.len + run.count < n) {
        slab.len += run.count;
        // A leading true run brings its empty false run along in the copied bytes, hence two.
        slab.segments += slab.segments == 0 && run.value ? 2 : 1;
        end = reader.decoder.rest().data();
        run = reader.take(n - slab.len);
    }
    // The last run differs from the one before it, so appending it needs no tail and sets a new one.
    slab.bytes.assign(begin, end);
    append(slab, run.value, run.count);
}

// Leaves `len` and `segments` untouched.
void BoolEncoding::copy_rest(Slab& slab, const Reader& reader) {
    append_bytes(slab.bytes, reader.decoder.rest());
    slab.tail = reader.tail;
}

} // namespace colbin
