/*
 * Turns the operation columns of a change into one OpBuilder per row, in row order.
 * ChangeOpsColumns::locate maps a column layout to byte ranges, and ChangeOpsIter sets decoders on
 * the slices they cut from the data. try_next then moves the decoders forward together and fills
 * the shared op_ field by field, while the action column decides where the rows end. An error can
 * leave some decoders a row ahead of others, so reading must not go on after one.
 */
#include "lattiq/columnar/change_ops.h"

#include "colbin/error.h"
#include "lattiq/storage/input.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace lattiq {
namespace {

/// A column as errors name it, `key:counter` for one within another.
struct ColumnPath {
    // Implicit, so that callers can pass a braced pair such as {"obj", "actor"}, which prints as
    // "obj:actor".
    ColumnPath(std::string_view outer, std::string_view inner = {}) : outer(outer), inner(inner) {}

    std::string_view outer;
    std::string_view inner;

    std::string to_string() const { return fmt::format("{}{}{}", outer, inner.empty() ? "" : ":", inner); }
};

tl::unexpected<ParseError> unexpected_null(ColumnPath path) {
    return malformed("unexpected null in column " + path.to_string());
}

tl::unexpected<ParseError> invalid_value(ColumnPath path, std::string_view reason) {
    return malformed(fmt::format("invalid value in column {}: {}", path.to_string(), reason));
}

// Adds the column's name to an error but hands it back instead of returning from the caller, which
// lets try_next hold an action error until its turn.
template <class T>
Parsed<T> in_column(ColumnPath path, Parsed<T> result) {
    if (!result)
        return invalid_value(path, result.error().message);
    return result;
}

/// `TRY_ASSIGN(target, in_column(path, expression))` without copying the row about: this runs for every cell.
#define COLUMN_ASSIGN(target, path, ...) COLUMN_ASSIGN_AS(TARVELIN_PASTE(cell_, __COUNTER__), target, path, __VA_ARGS__)
// Returns from the enclosing function on an error. The path argument comes with its own
// parentheses, so ("obj", "actor") becomes a ColumnPath constructor call. The pasted counter gives
// each cell its own name, which allows several uses in one scope.
#define COLUMN_ASSIGN_AS(cell, target, path, ...)                                                                      \
    auto cell = (__VA_ARGS__);                                                                                         \
    if (!cell) [[unlikely]]                                                                                            \
        return invalid_value(ColumnPath path, cell.error().message);                                                   \
    target = *std::move(cell)

/// The id in a row of the `actor` and `counter` columns within `column`.
template <class Number>
Parsed<OpId> id_in(std::string_view column, std::optional<uint64_t> actor, std::optional<Number> counter) {
    // Half an id is an error that names the missing half, the actor first if both are missing.
    if (!actor || !counter)
        return unexpected_null({column, actor ? "counter" : "actor"});
    // Number may be signed or unsigned, hence the std comparison helpers: a plain comparison with
    // mixed signs would convert -1 to a huge value.
    if (std::cmp_less(*counter, 0))
        return invalid_value({column, "counter"}, "negative value for counter");
    if (!std::in_range<uint32_t>(*counter))
        return invalid_value({column, "counter"}, "counter too large");
    if (!std::in_range<ActorIdx>(*actor))
        return invalid_value({column, "actor"}, "actor index too large");
    return OpId{static_cast<uint32_t>(*counter), static_cast<ActorIdx>(*actor)};
}

// Reads a payload that must be exactly one LEB128 number. A signed result is kept as its 64-bit
// two's complement pattern, so -1 is stored with all bits set.
template <class Number>
Parsed<ScalarRef> whole_number(ValueType type, ByteView payload, Parsed<Number> (Input::*read)()) {
    Input input(payload);
    TRY_ASSIGN(const Number number, (input.*read)());
    if (!input.empty())
        return malformed("extra bytes");
    return ScalarRef{type, static_cast<uint64_t>(number)};
}

/// Stricter than a document's reader: a number must fill its payload.
Parsed<ScalarRef> decode_value(ValueMeta meta, columnar::RawDecoder& raw) {
    const ValueType type = meta.type();
    // These types carry their whole value in the type itself, so nothing is taken from the raw
    // column, whatever length the metadata gives.
    if (type <= ValueType::True)
        return ScalarRef{type};
    TRY_ASSIGN(const ByteView payload, raw.read_bytes(meta.length()));
    if (type == ValueType::Uint)
        return whole_number(type, payload, &Input::leb128_u64);
    if (type == ValueType::Int || type == ValueType::Counter || type == ValueType::Timestamp)
        return whole_number(type, payload, &Input::leb128_i64);
    if (type == ValueType::F64 && payload.size() != sizeof(double))
        return malformed(fmt::format("float should have length 8, had {}", payload.size()));
    return ScalarRef::read(type, payload);
}

// Records the predecessor group and returns false if its shape is wrong. A group must hold an
// actor column followed by a delta counter column; one with no members is accepted and leaves both
// of those ranges empty.
bool locate_pred(const LogicalColumn& group, ChangeOpsColumns& columns) {
    columns.pred_count = group.range;
    const auto& members = group.members;
    if (members.size() != 2)
        return members.empty();
    columns.pred_actor = members[0].range;
    columns.pred_ctr = members[1].range;
    const ColumnType actor_type = members[0].spec.type();
    return (actor_type == ColumnType::Actor || actor_type == ColumnType::Integer) &&
           members[1].spec.type() == ColumnType::DeltaInteger;
}

// Pairs a column's spec with the ChangeOpsColumns field that takes its range, so locate can fill
// plain columns by lookup. Value and predecessor columns need more than one range and are handled
// apart.
struct SingleColumn {
    ColumnSpec spec;
    Range ChangeOpsColumns::*range;
};

constexpr std::array<SingleColumn, 9> kSingleColumns = {{
    {op_column::kObjActor, &ChangeOpsColumns::obj_actor},
    {op_column::kObjCtr, &ChangeOpsColumns::obj_ctr},
    {op_column::kKeyActor, &ChangeOpsColumns::key_actor},
    {op_column::kKeyCtr, &ChangeOpsColumns::key_ctr},
    {op_column::kKeyStr, &ChangeOpsColumns::key_str},
    {op_column::kInsert, &ChangeOpsColumns::insert},
    {op_column::kAction, &ChangeOpsColumns::action},
    {op_column::kExpand, &ChangeOpsColumns::expand},
    {op_column::kMarkName, &ChangeOpsColumns::mark_name},
}};

} // namespace

Parsed<ChangeOpsColumns> ChangeOpsColumns::locate(std::span<const LogicalColumn> layout) {
    ChangeOpsColumns columns;
    for (size_t index = 0; index < layout.size(); ++index) {
        const LogicalColumn& column = layout[index];
        const auto* single = std::ranges::find(kSingleColumns, column.spec, &SingleColumn::spec);
        if (single != kSingleColumns.end()) {
            columns.*single->range = column.range;
        } else if (column.spec == op_column::kValueMeta) {
            columns.value_meta = column.range;
            columns.value = column.values;
        } else if (column.spec != op_column::kPredCount) {
            // Unknown columns are skipped, not refused; their data is never decoded.
            spdlog::warn("unknown column: typ {}, id {}", to_string(column.spec.type()), column.spec.id());
        } else if (!locate_pred(column, columns)) {
            return malformed(fmt::format("mismatching column at {}.", index));
        }
    }
    // An object id needs both halves. If one column is empty the other is dropped too, so every
    // row reads two nulls and gets the default object instead of failing in id_in.
    if (columns.obj_actor.empty() || columns.obj_ctr.empty())
        columns.obj_actor = columns.obj_ctr = {};
    return columns;
}

// Every range must lie within data, as slice requires. A column that was not located has an empty
// range and so an empty decoder.
ChangeOpsIter::ChangeOpsIter(const ChangeOpsColumns& columns, ByteView data, uint32_t start_op)
    : obj_actor_(slice(data, columns.obj_actor)),
      obj_ctr_(slice(data, columns.obj_ctr)),
      key_actor_(slice(data, columns.key_actor)),
      action_(slice(data, columns.action)),
      value_meta_(slice(data, columns.value_meta)),
      pred_count_(slice(data, columns.pred_count)),
      pred_actor_(slice(data, columns.pred_actor)),
      key_ctr_(slice(data, columns.key_ctr)),
      pred_ctr_(slice(data, columns.pred_ctr)),
      key_str_(slice(data, columns.key_str)),
      mark_name_(slice(data, columns.mark_name)),
      insert_(slice(data, columns.insert)),
      expand_(slice(data, columns.expand)),
      value_(slice(data, columns.value)),
      next_counter_(start_op) {}

// Returns null after the last row. The pointer refers to op_, which the next call overwrites, so a
// caller that keeps an operation must copy it.
Parsed<const OpBuilder*> ChangeOpsIter::try_next() {
    // The action column says whether there is a row at all, but its errors are reported in column order.
    const auto action = in_column({"action"}, action_.next());
    if (action_.ended())
        return nullptr;
    TRY(read_obj());
    TRY(read_key());
    TRY(read_insert());
    if (!action)
        return tl::unexpected(action.error());
    if (!*action)
        return unexpected_null({"action"});
    TRY(read_value());
    TRY(read_pred());
    TRY(read_mark());
    TRY(set_action(**action));
    // Ids are not stored but counted up: with a start_op of 5 the rows get 5, 6 and 7. Actor index
    // 0 is the change's own actor.
    op_.id = {next_counter_++, 0};
    return &op_;
}

// For operations already known to decode: an error here ends the program instead of reaching the
// caller.
const OpBuilder* ChangeOpsIter::next() {
    const auto op = try_next();
    if (!op)
        colbin::fatal(op.error().message);
    return *op;
}

Parsed<> ChangeOpsIter::read_obj() {
    COLUMN_ASSIGN(const auto actor, ("obj", "actor"), obj_actor_.next());
    COLUMN_ASSIGN(const auto counter, ("obj", "counter"), obj_ctr_.next());
    op_.obj = {};
    // A counter of 0 means the default object even if an actor is given. A null actor with any
    // other counter goes on to id_in and fails there.
    if (counter == 0U || (!actor && !counter))
        return {};
    TRY_ASSIGN(op_.obj.id, id_in("obj", actor, counter));
    return {};
}

Parsed<> ChangeOpsIter::read_key() {
    COLUMN_ASSIGN(const auto actor, ("key", "actor"), key_actor_.next());
    COLUMN_ASSIGN(const auto counter, ("key", "counter"), key_ctr_.next());
    COLUMN_ASSIGN(const auto text, ("key", "string"), key_str_.next());
    // Also resets the element, which would otherwise keep the id of the previous row.
    op_.key = {text, {}};
    // As (actor, counter, string): (null, null, "a") is a map key, (null, 0, null) the head of a
    // sequence, (1, 7, null) the element with that id, and (1, 7, "a") is refused.
    if (!actor && !counter)
        return text ? Parsed<>() : unexpected_null({"key"});
    if (!actor && counter == 0 && !text)
        return {};
    if (actor && counter && text)
        return invalid_value({"key", "key"}, "too many values");
    // With no actor, the counter here is either not 0 or comes with a string. id_in turns both
    // into an error for the null actor.
    if (!actor)
        spdlog::error("unexpected null actor");
    TRY_ASSIGN(op_.key.elem.id, id_in("key", actor, counter));
    return {};
}

Parsed<> ChangeOpsIter::read_insert() {
    COLUMN_ASSIGN(const auto insert, ("insert"), insert_.next());
    if (!insert)
        return unexpected_null({"insert"});
    op_.insert = *insert;
    return {};
}

Parsed<> ChangeOpsIter::read_value() {
    COLUMN_ASSIGN(const auto meta, ("value", "meta"), value_meta_.next());
    // A column that has run out is reported as "value", a null within it as "value:meta".
    if (!meta)
        return unexpected_null({"value", value_meta_.ended() ? "" : "meta"});
    // Takes as many bytes from value_ as the metadata says, so one row read wrongly would shift
    // the values of all later rows.
    COLUMN_ASSIGN(op_.value, ("value", "value"), decode_value({*meta}, value_));
    return {};
}

Parsed<> ChangeOpsIter::read_pred() {
    COLUMN_ASSIGN(const auto count, ("pred", "num"), pred_count_.next());
    if (!count)
        return unexpected_null({"pred", pred_count_.ended() ? "" : "num"});
    // The vector is reused from row to row. The ids of all rows lie end to end in two columns, and
    // count alone says how many belong to this one.
    op_.pred.clear();
    while (op_.pred.size() < *count) {
        COLUMN_ASSIGN(const auto actor, ("pred", "actor"), pred_actor_.next());
        COLUMN_ASSIGN(const auto counter, ("pred", "counter"), pred_ctr_.next());
        TRY_ASSIGN(const OpId id, id_in("pred", actor, counter));
        op_.pred.push_back(id);
    }
    return {};
}

Parsed<> ChangeOpsIter::read_mark() {
    COLUMN_ASSIGN(const auto expand, ("expand"), expand_.next());
    // Both mark columns may be null: expand then reads as false and the name stays unset.
    op_.expand = expand.value_or(false);
    COLUMN_ASSIGN(op_.mark_name, ("mark_name"), mark_name_.next());
    return {};
}

Parsed<> ChangeOpsIter::set_action(uint64_t code) {
    const auto action = action_from_code(code);
    if (!action)
        return malformed(fmt::format("unrecognized action index {}", code));
    op_.action = *action;
    // The check sees only op_, so set_action must run after the other readers have replaced the
    // previous row's fields.
    return op_.check_increment();
}

} // namespace lattiq
