/*
 * Answers reads of an op set: which operations stand on a key or index, where an id sits, and an
 * object's keys, text and length. A read first narrows the columns to the rows of an object, key
 * or element, then looks only inside that range. Positions and lengths come by two routes: without
 * a clock from prefix sums over the index columns, with one by walking the winners at that clock
 * and adding up their widths. Both routes must count the same units, so a change to one needs its
 * match in the other.
 */
#include "lattiq/op_set/op_set.h"

#include <algorithm>

namespace lattiq {
namespace {

/// Calls `read` with the index column whose prefix counts the units of a sequence of `type`.
template <class Read>
auto with_unit_index(const Indexes& index, ObjType type, Read read) {
    // A text element can be several units wide, so a text needs its column of widths; elsewhere a
    // winner counts as one and the `top` flags are enough.
    return type == ObjType::Text ? read(index.text) : read(index.top);
}

/// The units that a winner adds to the length of its object at a clock.
size_t units_of(const Op& top, ObjType type, TextEncoding encoding) {
    // A mark takes up a row but no unit; giving it a width would shift the index of what follows.
    return top.is_mark() ? 0 : top.width(type, encoding);
}

/// The current text, read from just the columns that it needs.
std::string current_text(const Columns& cols, Range rows) {
    auto actions = cols.action.iter_range(rows);
    ValueIter values(cols, rows);
    std::string text;
    for (auto tops = cols.index.top.items().iter_range(rows); const auto run = tops.next_run();) {
        // Three cursors walk the same rows in step. Rows that did not win still have an action and
        // a value, so both other cursors must pass over exactly as many rows, or later text would
        // be read from the wrong ones. For runs of 3 winners, 2 others and 1 winner they read 3,
        // skip 2 and read 1.
        if (!run->value) {
            actions.skip(run->count);
            values.skip(run->count);
            continue;
        }
        for (size_t i = 0; i < run->count; ++i)
            text += OpFields::text_of(*actions.next(), values.try_next().value());
    }
    return text;
}

} // namespace

ResolvedAction OpsFound::resolve_action(const OpType& action) {
    if (ops.empty())
        return std::holds_alternative<op::Delete>(action) ? ResolvedAction::Nothing : ResolvedAction::AsRequested;
    const auto* put = std::get_if<op::Put>(&action);
    if (put == nullptr || ops.back().action != Action::Set || ops.back().value.to_owned() != put->value)
        return ResolvedAction::AsRequested;
    if (ops.size() == 1)
        return ResolvedAction::Nothing;
    // The last operation already holds the wanted value, so it is taken off and `ops` keeps just
    // those that conflict with it: with 1 and 2 found, a put of 2 leaves 1. This changes the list,
    // so a second call with the same action can answer differently.
    ops.pop_back();
    return ResolvedAction::DeleteConflicts;
}

OpsFound OpSet::seek_ops_by_map_key(ObjId obj, std::string_view key, const Clock* clock) const {
    return found_in(key_range(object_range(obj), key), clock);
}

OpsFound OpSet::seek_ops_by_index(ObjMeta obj, size_t index, const Clock* clock) const {
    const Range object = object_range(obj.id);
    const auto top = locate(object, obj.type, index, clock);
    // Past the end, the result has no operations, keeps the index asked for and has an empty range
    // at the object's end.
    if (!top)
        return {{}, index, {object.end, object.end}};
    OpsFound found = found_in(list_register_at_pos(top->pos, object), clock);
    // This is the element's first unit, not necessarily the unit asked for: an element two units
    // wide that starts at 3 reports 3 when asked for 4.
    found.index = top->index;
    if (obj.type == ObjType::Text)
        std::erase_if(found.ops, [](const Op& op) { return op.is_mark(); });
    return found;
}

std::optional<FoundOpId> OpSet::seek_list_opid(ObjMeta obj, OpId id, const Clock* clock) const {
    const Range object = object_range(obj.id);
    const auto pos = get_op_id_pos(id);
    // The id may exist but belong to another object, which counts as not found.
    if (!pos || *pos < object.start || *pos >= object.end)
        return std::nullopt;

    FoundOpId found{*iter_range({*pos, *pos + 1}).next()};
    // Counting stops at the element's insert, not at `pos`, because the element's own winner may
    // lie in a row before `pos` and would be counted too.
    found.index = units_in({object.start, list_register_at_pos(*pos, object).start}, obj.type, clock);
    found.visible = clock != nullptr ? found.op.visible_at(clock) : *cols_.index.top.get(*pos);
    return found;
}

std::vector<std::string> OpSet::keys(ObjId obj, const Clock* clock) const {
    std::vector<std::string> keys;
    for (auto tops = top_ops(obj, clock); const Op* top = tops.next();) {
        const KeyRef key = top->target();
        if (key.is_map())
            keys.emplace_back(*key.map_key);
        else
            keys.push_back(key.elem.is_head() ? "_head" : to_string(id_to_exid(key.elem.id)));
    }
    return keys;
}

std::string OpSet::text(ObjId obj, const Clock* clock) const {
    if (clock == nullptr)
        return current_text(cols_, object_range(obj));
    std::string text;
    for (auto tops = top_ops(obj, clock); const Op* top = tops.next();)
        text += top->as_text();
    return text;
}

size_t OpSet::seq_length(ObjId obj, const Clock* clock) const {
    return units_in(object_range(obj), obj_info_.type_of(obj).value_or(ObjType::Map), clock);
}

/// The winner of the element that covers unit `index`.
std::optional<OpSet::Located> OpSet::locate(Range object, ObjType type, size_t index, const Clock* clock) const {
    if (clock == nullptr) {
        return with_unit_index(cols_.index, type, [&](const auto& units) {
            const auto reached = units.iter_range(object).advance_prefix(index);
            return reached ? std::optional(Located{reached->pos, reached->advanced}) : std::nullopt;
        });
    }
    size_t start = 0;
    for (TopOps tops(cols_, object, clock); const Op* top = tops.next();) {
        const size_t end = start + units_of(*top, type, text_encoding_);
        // The strict comparison passes over winners of no width. With widths 1, 0 and 2, index 1
        // is not below the first two ends, both 1, and lands on the third winner, which starts at
        // 1.
        if (index < end)
            return Located{top->pos, start};
        start = end;
    }
    return std::nullopt;
}

/// The length of the whole keys or elements in `rows`.
size_t OpSet::units_in(Range rows, ObjType type, const Clock* clock) const {
    if (clock == nullptr) {
        return with_unit_index(cols_.index, type, [&](const auto& units) {
            return units.get_prefix(rows.end) - units.get_prefix(rows.start);
        });
    }
    size_t units = 0;
    for (TopOps tops(cols_, rows, clock); const Op* top = tops.next();)
        units += units_of(*top, type, text_encoding_);
    return units;
}

/// The rows of the element that row `pos` belongs to: its insert and the operations on it.
Range OpSet::list_register_at_pos(size_t pos, Range object) const {
    // Inserts up to and including `pos` give the element's ordinal, and the lookups give the
    // position just past its insert and past the next one. For an object of rows 10 to 14 with
    // inserts at 10 and 13, row 11 gives 10 up to 13, and row 14 gives 13 up to 15. The `min`
    // stops the last element at the object's end, and the `max` comes before the subtraction so
    // that 0 cannot wrap.
    const uint64_t element = cols_.insert.get_prefix(pos + 1);
    const uint64_t after_insert = cols_.insert.get_index_for_prefix(element);
    const uint64_t after_next_insert = cols_.insert.get_index_for_prefix(element + 1);
    return {std::max(after_insert, object.start + 1) - 1, std::min(after_next_insert - 1, object.end)};
}

OpsFound OpSet::found_in(Range rows, const Clock* clock) const {
    OpsFound found{{}, 0, rows};
    if (rows.empty())
        return found;
    // Row order is kept; `resolve_action` relies on it when it looks at the last operation.
    for (auto visible = visible_ops(rows, clock); const Op* op = visible.next();)
        found.ops.push_back(*op);
    return found;
}

} // namespace lattiq
