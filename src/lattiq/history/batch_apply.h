#pragma once

#include "lattiq/error.h"
#include "lattiq/op_set/op_set.h"
#include "lattiq/patch_log.h"

#include <unordered_map>
#include <vector>

namespace lattiq {

/// Which operation wins the key or element being walked.
struct Top {
    enum class Kind : uint8_t {
        Nothing,
        /// A new operation, by its index in the batch.
        ChangeIndex,
        /// A stored row that stays the winner.
        Doc,
        /// A stored row that lost to a later one, which the batch overwrites: it wins again.
        Expose,
    };
    Kind kind = Kind::Nothing;
    size_t at = 0;
};

/// A change of a stored row's winner mark, made once every object has been walked.
struct Adjust {
    enum class Kind : uint8_t { Expose, Clear };
    Kind kind;
    size_t pos;
};

/// The batch's operations in sorted order, without moving them.
class SortedOps {
public:
    SortedOps(std::vector<ChangeOp>& ops, std::vector<uint32_t>& order) : ops_(ops), order_(order) {}

    ChangeOp& operator[](size_t index) { return ops_[order_[index]]; }
    const ChangeOp& operator[](size_t index) const { return ops_[order_[index]]; }
    size_t size() const { return order_.size(); }
    std::vector<uint32_t>& order() { return order_; }
    std::vector<ChangeOp>& ops() { return ops_; }

private:
    std::vector<ChangeOp>& ops_;
    std::vector<uint32_t>& order_;
};

/// Merges the operations of remote changes into an op set in one pass: they are sorted by object, key and id, and
/// each touched object is walked once beside its stored rows. Nothing is written before every object is walked,
/// and then the successors and the new rows go in at once, rows grouped by where they go.
class BatchApply {
public:
    /// `ops` were checked against the op set and carry its actor indexes. A non-null `log` receives the patches,
    /// key by key and element by element as the walks end them.
    BatchApply(OpSet& op_set, std::vector<ChangeOp> ops, PatchLog* log);
    BatchApply(const BatchApply&) = delete;
    BatchApply& operator=(const BatchApply&) = delete;

    /// Works out where everything goes without changing the op set. Fails on operations that it cannot place;
    /// checked changes have none.
    Result<> plan();
    /// Writes what `plan` decided.
    void write();

    /// The order of `ops` by object, then key (an element id and a map key compare equal), then id; stable.
    static std::vector<uint32_t> order_ops_for_doc(const std::vector<ChangeOp>& ops);

    /// The successors that the batch gives one operation, in sorted order, and the records for stored rows.
    using SuccMap = std::unordered_map<OpId, std::vector<Successor>>;

private:
    Result<> plan_map(size_t first, size_t end, Range object);
    Result<> plan_sequence(size_t first, size_t end, Range object, ObjType type);
    /// Refuses a mark whose end the walk put before its begin: the op set could not be loaded again.
    Result<> check_mark_order() const;

    OpSet& op_set_;
    std::vector<ChangeOp> ops_;
    std::vector<uint32_t> order_;
    SortedOps sorted_;
    PatchLog* log_;
    SuccMap succ_;
    /// The successors that new operations were given, where their spans point: an operation holds a span rather
    /// than a vector of its own, which would add 8 bytes to each operation of the batch. The spans hold while this
    /// list grows because moving a vector leaves its elements where they are; one flat list would move them.
    std::vector<std::vector<Successor>> kept_succ_;
    std::vector<SuccInsert> records_;
    std::vector<Adjust> adjusts_;
};

} // namespace lattiq
