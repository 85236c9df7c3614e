#pragma once

#include "lattiq/document.h"

#include <optional>
#include <string_view>
#include <vector>

namespace lattiq {

/// An open local transaction. Every edit goes into the op set at once, so reads see it; committing turns the
/// edits into one change, rolling back takes them out again.
class Transaction {
public:
    /// An active `log` is told of every edit; the caller keeps it alive while the transaction is open.
    explicit Transaction(TransactionArgs args, PatchLog* log = nullptr) : args_(std::move(args)), log_(log) {}

    Result<> put(Lattiq& doc, const ExId& obj, const Prop& prop, ScalarValue value);
    Result<ExId> put_object(Lattiq& doc, const ExId& obj, const Prop& prop, ObjType type);
    Result<> insert(Lattiq& doc, const ExId& obj, size_t index, ScalarValue value);
    Result<ExId> insert_object(Lattiq& doc, const ExId& obj, size_t index, ObjType type);
    /// Deletes a map key, which need not exist, or a list element.
    Result<> remove(Lattiq& doc, const ExId& obj, const Prop& prop);
    Result<> increment(Lattiq& doc, const ExId& obj, const Prop& prop, int64_t amount);
    /// Deletes `deleted` units at `index` of a text or list, a negative count those before it, then inserts
    /// `text` there, one element per character.
    Result<> splice_text(Lattiq& doc, const ExId& obj, size_t index, int64_t deleted, std::string_view text);

    /// The object as this transaction sees it.
    Result<ObjMeta> exid_to_obj(const Lattiq& doc, const ExId& id) const;
    const Clock* scope() const { return args_.scope ? &*args_.scope : nullptr; }
    size_t pending_ops() const { return ops_.size(); }

    /// The hash of the new change; nothing, and no change, if the transaction made no operation.
    std::optional<ChangeHash> commit(Lattiq& doc, const CommitOptions& options) &&;
    /// Returns the number of operations undone.
    size_t rollback(Lattiq& doc) &&;

private:
    Result<OpId> next_id() const;
    /// An operation on an existing key or element: nothing when it would change nothing.
    Result<std::optional<OpId>> local_op(Lattiq& doc, ObjMeta obj, const Prop& prop, OpType type);
    Result<OpId> do_insert(Lattiq& doc, ObjMeta obj, size_t index, OpType type);
    Result<> delete_units(Lattiq& doc, ObjMeta obj, size_t index, size_t units);
    /// Tells the log what an operation on an existing key or element did; `old` is the element's former value.
    void log_op(const Lattiq& doc, const TxOp& op, const hydrate::Value* old);
    PatchLog* active_log() const { return log_ != nullptr && log_->is_active() ? log_ : nullptr; }

    TransactionArgs args_;
    PatchLog* log_;
    std::vector<TxOp> ops_;
};

} // namespace lattiq
