#pragma once

#include "colbin/encoder.h"
#include "lattiq/op_set/columns.h"
#include "lattiq/op_set/obj_index.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lattiq {

/// Checks that every mark end follows its begin in the same object, and keeps the first complaint.
class MarkOrderValidator {
public:
    /// Takes every row, in row order.
    void process_op(const OpFields& op);

    const std::optional<std::string>& error() const { return error_; }

private:
    std::optional<std::string> error_;
    std::unordered_map<OpId, ObjId> seen_begins_;
};

/// What `OpSet::set_indexes` installs.
struct BuiltIndexes {
    Indexes columns;
    ObjIndex objects;
};

/// Derives the indexes of a loaded op set from one pass over its rows. It holds only a bit for each row of the
/// current key, and more only for its counters, whose increments may yet come; all earlier rows are already runs.
class IndexBuilder {
public:
    explicit IndexBuilder(TextEncoding encoding) : encoding_(encoding) {}

    /// Takes every row, in row order, and with it the row's successors.
    void process_op(const Op& op);

    BuiltIndexes finish();

    const std::optional<std::string>& mark_order_error() const { return validator_.error(); }

private:
    /// A row that may still turn visible, or the last visible one.
    struct Row {
        /// The successors not known to be increments.
        uint32_t overwrites;
        uint32_t width;
    };

    /// A successor entry of a counter, waiting to learn whether it is an increment.
    struct CounterSuccessor {
        size_t row;
        size_t entry;
    };

    void resolve_increment(OpId id, int64_t amount);
    void close_key_group();

    TextEncoding encoding_;
    MarkOrderValidator validator_;
    BuiltIndexes built_;

    ObjId group_obj_;
    KeyRef group_key_;
    /// Whether each row of the key is visible so far.
    std::vector<bool> visible_rows_;
    /// By row: the counters that have successors.
    std::unordered_map<size_t, Row> counters_;
    std::optional<std::pair<size_t, uint32_t>> last_visible_;
    /// The successor entries of the key, and the amounts of those known to be increments, by entry.
    size_t successors_ = 0;
    std::unordered_map<size_t, int64_t> increments_;
    std::unordered_multimap<OpId, CounterSuccessor> counter_succ_;

    colbin::Encoder<std::optional<uint32_t>> text_;
    colbin::Encoder<bool> top_;
    colbin::Encoder<bool> visible_;
    colbin::Encoder<std::optional<int64_t>> inc_;
    colbin::Encoder<std::optional<MarkIdx>> marks_;
};

} // namespace lattiq
