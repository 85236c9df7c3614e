/*
 * Works out what an operation shows: whether it is visible at a clock, and which value a read or a
 * patch gets. A counter is stored with its start value, and the increments among its successors
 * are summed on demand. A successor without an increment amount hides the operation once the clock
 * covers it.
 */
#include "lattiq/op_set/op.h"

#include "colbin/error.h"
#include "colbin/wrapping.h"

#include <algorithm>

namespace lattiq {
namespace {

void add_increments(ScalarRef& value, std::span<const Successor> successors, const Clock* clock) {
    // Unsigned addition wraps, so a negative sum works too: a counter of 10 with increments of -3
    // becomes 7.
    if (value.is_counter())
        value.bits += static_cast<uint64_t>(increments_at(successors, clock));
}

} // namespace

Value OpFields::to_value() const {
    if (const auto type = made_type(action))
        return *type;
    if (is_mark())
        return ScalarValue(mark_name ? "markBegin" : "markEnd");
    // Increments and deletes end here, so callers must rule them out first.
    if (action != Action::Set)
        colbin::fatal("cant convert op into a value");
    return value.to_owned();
}

hydrate::Value OpFields::hydrate_value(TextEncoding encoding) const {
    if (is_mark() && mark_name)
        return {value.to_owned()};
    return hydrate::Value::from(to_value(), encoding);
}

MarkData OpFields::mark_data() const {
    return {std::string(mark_name.value_or("")), value.to_owned()};
}

bool is_visible(const OpFields& op, std::span<const Successor> successors, const Clock* clock) {
    if (op.action == Action::Increment || op.is_delete() || !covered(clock, op.id))
        return false;
    return std::ranges::none_of(successors,
                                [&](const Successor& next) { return !next.increment && covered(clock, next.id); });
}

int64_t increments_at(std::span<const Successor> successors, const Clock* clock) {
    int64_t sum = 0;
    for (const Successor& next : successors) {
        if (next.increment && covered(clock, next.id))
            sum = colbin::wrapping_add(sum, *next.increment);
    }
    return sum;
}

void Op::fix_counter(const Clock* clock) {
    // Changes `value` in place, so a second call would add the increments again.
    add_increments(value, succ, clock);
}

SuccInsert Op::add_succ(OpId successor, std::optional<int64_t> increment) const {
    // With successors 3, 5 and 9 starting at entry 40, a new 7 gets rank 2 and goes to entry 42,
    // before the 9.
    const auto later = std::ranges::find_if(succ, [&](const Successor& next) { return next.id > successor; });
    const auto rank = static_cast<size_t>(later - succ.begin());
    return {{successor, value.is_counter() ? increment : std::nullopt}, pos, succ_pos + rank};
}

hydrate::Value ChangeOp::hydrate_value_and_fix_counters(TextEncoding encoding) const {
    // Only a copy is changed, so the operation keeps its start value.
    OpFields current = *this;
    add_increments(current.value, succ, nullptr);
    return current.hydrate_value(encoding);
}

} // namespace lattiq
