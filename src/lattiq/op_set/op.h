#pragma once

#include "lattiq/clock.h"
#include "lattiq/hydrate.h"
#include "lattiq/ids.h"
#include "lattiq/op_set/action.h"
#include "lattiq/op_set/nullable_text.h"
#include "lattiq/op_set/scalar_ref.h"
#include "lattiq/text_encoding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lattiq {

/// The key of an operation: a borrowed map key, or else a sequence element.
struct KeyRef {
    NullableText map_key;
    ElemId elem;

    static KeyRef map(std::string_view key) { return {key, {}}; }
    static KeyRef seq(ElemId elem) { return {std::nullopt, elem}; }

    bool is_map() const { return map_key.has_value(); }

    bool operator==(const KeyRef&) const = default;
};

/// What every form of an operation has. Key, value and mark name borrow from wherever the operation was read.
struct OpFields {
    OpId id;
    ObjId obj;
    /// For an insert, the element it goes after.
    KeyRef key;
    ScalarRef value;
    /// Present on the begin of a mark, absent on its end.
    NullableText mark_name;
    Action action = Action::Set;
    bool insert = false;
    bool expand = false;

    bool is_mark() const { return action == Action::Mark; }
    bool is_delete() const { return action == Action::Delete; }

    /// The key whose value this operation competes for: for an insert, the element it creates.
    KeyRef target() const { return insert ? KeyRef::seq({id}) : key; }

    /// The amount of a well-formed increment.
    std::optional<int64_t> increment() const {
        return action == Action::Increment && value.is_integer() ? std::optional(value.as_int()) : std::nullopt;
    }

    /// Refuses an increment whose value is not an integer.
    Parsed<> check_increment() const {
        if (action == Action::Increment && !value.is_integer())
            return malformed("non numeric argument for inc op");
        return {};
    }

    /// What the operation shows in a text: its string, nothing for a mark, U+FFFC for anything else.
    std::string_view as_text() const { return text_of(action, value); }
    static std::string_view text_of(Action action, const ScalarRef& value) {
        if (action == Action::Set && value.type == ValueType::Str)
            return value.bytes;
        return action == Action::Mark ? std::string_view() : kObjectReplacement;
    }

    /// The room the operation takes as an element of a list or a text.
    size_t width(ObjType sequence, TextEncoding encoding) const {
        return sequence == ObjType::Text ? lattiq::width(encoding, as_text()) : 1;
    }

    /// The value a read returns. Deletes and increments have none.
    Value to_value() const;
    /// The same as a patch carries it.
    hydrate::Value hydrate_value(TextEncoding encoding) const;
    /// The name and value of a mark's begin.
    MarkData mark_data() const;
};

/// An operation that overwrote, deleted or incremented another.
struct Successor {
    OpId id;
    /// Present only when it increments a counter, which leaves the counter visible.
    std::optional<int64_t> increment;

    bool operator==(const Successor&) const = default;
};

/// Whether `op` holds a value at `clock`: it has happened, and nothing but increments has followed it.
bool is_visible(const OpFields& op, std::span<const Successor> successors, const Clock* clock);

/// The sum of the increments among `successors` that have happened at `clock`.
int64_t increments_at(std::span<const Successor> successors, const Clock* clock);

/// One successor to be recorded on a stored operation.
struct SuccInsert {
    Successor successor;
    /// The row of the stored operation.
    size_t pos = 0;
    /// Where the entry goes in the successor columns, to keep the row's successors sorted.
    size_t succ_pos = 0;
};

/// One row of an op set. It borrows from the columns, so it must not be read after the next edit.
struct Op : OpFields {
    size_t pos = 0;
    /// Ascending by id.
    std::vector<Successor> succ;
    /// Where `succ` begins in the successor columns.
    size_t succ_pos = 0;
    /// Set by `TopOps` when the key has other visible values.
    bool conflict = false;

    bool visible_at(const Clock* clock) const { return is_visible(*this, succ, clock); }

    /// Adds the increments up to `clock` to a counter's stored start value.
    void fix_counter(const Clock* clock);

    /// The record that makes `successor` follow this operation. An increment of a non-counter overwrites it.
    SuccInsert add_succ(OpId successor, std::optional<int64_t> increment) const;
};

/// An operation as a change carries it.
struct OpBuilder : OpFields {
    /// The operations it overwrites, deletes or increments.
    std::vector<OpId> pred;
};

/// An operation of a remote change on its way into an op set. It borrows from the change.
struct ChangeOp : OpBuilder {
    /// Its successors within the batch, ascending by id, which the batch holds.
    std::span<const Successor> succ = {};
    /// For `pos` before the walk has placed the operation.
    static constexpr size_t kUnplaced = SIZE_MAX;
    /// The existing row it goes before, and its rank among the operations of its object that go there. Narrow,
    /// since a large change holds hundreds of thousands of these.
    size_t pos = kUnplaced;
    uint32_t subsort = 0;
    /// It loses against another visible value of its key.
    bool conflict = false;

    bool placed() const { return pos != kUnplaced; }

    bool visible() const { return is_visible(*this, succ, nullptr); }

    /// As `hydrate_value`, a counter with the increments of `succ` added.
    hydrate::Value hydrate_value_and_fix_counters(TextEncoding encoding) const;
};

} // namespace lattiq
