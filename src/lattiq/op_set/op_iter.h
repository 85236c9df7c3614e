#pragma once

#include "lattiq/op_set/columns.h"
#include "lattiq/op_set/op.h"

#include <vector>

// All of these only move forward, and none may be used after an edit of its op set. `next()` gives null at the end,
// and otherwise an operation that is overwritten by the following call.

namespace lattiq {

/// Reads the values of a range of rows.
class ValueIter {
public:
    ValueIter(const Columns& cols, Range rows);

    /// There must be a row left.
    Parsed<ScalarRef> try_next();
    void skip(size_t rows);

private:
    colbin::PrefixIter<ValueMeta> meta_;
    colbin::RawColumnIter payloads_;
};

/// Decodes every row of a range. Counters come with their stored start value.
class OpIter {
public:
    /// The range is clamped to the rows there are.
    OpIter(const Columns& cols, Range rows);

    /// The position of the next row.
    size_t pos() const { return id_actor_.pos(); }

    /// For the one pass that checks freshly loaded rows. The iterator must not be used after an error.
    Parsed<Op*> try_next();
    /// For rows that are known to be sound.
    Op* next();

    /// Passes over rows without decoding them.
    void skip(size_t rows);

private:
    Parsed<> read_key();
    void read_successors();

    colbin::Iter<StoredActor> id_actor_;
    colbin::DeltaIter<uint32_t> id_ctr_;
    colbin::Iter<std::optional<StoredActor>> obj_actor_;
    colbin::Iter<std::optional<uint32_t>> obj_ctr_;
    colbin::Iter<std::optional<StoredActor>> key_actor_;
    colbin::DeltaIter<std::optional<uint32_t>> key_ctr_;
    colbin::Iter<std::optional<std::string_view>> key_str_;
    colbin::Iter<bool, colbin::PrefixWeightFn<bool>> insert_;
    colbin::Iter<Action> action_;
    ValueIter values_;
    colbin::Iter<std::optional<std::string_view>> mark_name_;
    colbin::Iter<bool> expand_;
    colbin::PrefixIter<uint32_t> succ_count_;
    colbin::Iter<StoredActor> succ_actor_;
    colbin::DeltaIter<uint32_t> succ_ctr_;
    colbin::Iter<std::optional<int64_t>> inc_;
    Op op_;
};

/// Decodes the rows at the given ascending positions.
class SelectedOps {
public:
    SelectedOps(const Columns& cols, std::vector<size_t> positions);

    const Op* next();

private:
    OpIter rows_;
    std::vector<size_t> positions_;
    size_t taken_ = 0;
};

/// The operations of a range that are visible at a clock, counters with their value at that clock.
/// For the current state it jumps over the other rows by the `visible` index.
class VisibleOps {
public:
    VisibleOps(const Columns& cols, Range rows, const Clock* clock);

    const Op* next();

private:
    Op* next_at_clock();
    Op* next_by_index();

    OpIter rows_;
    const Clock* clock_;
    colbin::Iter<bool> visible_;
    size_t left_in_run_ = 0;
};

/// The winner of each key or element of one object, that is its last visible operation, with `conflict` set.
class TopOps {
public:
    TopOps(const Columns& cols, Range rows, const Clock* clock);
    TopOps(const TopOps&) = delete;

    const Op* next();

private:
    VisibleOps visible_;
    const Op* ahead_;
    Op top_;
};

} // namespace lattiq
