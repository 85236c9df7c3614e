#pragma once

#include "base/chunked_vector.h"
#include "lattiq/document.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lattiq {

/// An open local transaction. Every edit goes into the op set at once, so reads see it; committing turns the
/// edits into one change, rolling back takes them out again.
class TransactionInner {
public:
    /// An active `log` is told of every edit; the caller keeps it alive while the transaction is open.
    explicit TransactionInner(TransactionArgs args, PatchLog* log = nullptr) : args_(std::move(args)), log_(log) {}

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
    /// The same for a list with whole values: objects among them are created with all they hold.
    Result<> splice(Lattiq& doc, const ExId& obj, size_t index, int64_t deleted,
                    std::span<const hydrate::Value> values);

    /// The object as this transaction sees it.
    Result<ObjMeta> exid_to_obj(const Lattiq& doc, const ExId& id) const;
    const Clock* scope() const { return args_.scope ? &*args_.scope : nullptr; }
    size_t pending_ops() const { return op_count_; }
    const TransactionArgs& args() const { return args_; }

    /// The hash of the new change; nothing, and no change, if the transaction made no operation. `bytes`, when
    /// given, receives the change's chunk.
    std::optional<ChangeHash> commit(Lattiq& doc, const CommitOptions& options, Bytes* bytes = nullptr) &&;
    /// Returns the number of operations undone.
    size_t rollback(Lattiq& doc) &&;

private:
    /// The id of the operation `ahead` places after the last one made.
    Result<OpId> next_id(size_t ahead = 0) const;
    /// An operation on an existing key or element: nothing when it would change nothing.
    Result<std::optional<OpId>> local_op(Lattiq& doc, ObjMeta obj, const Prop& prop, OpType type);
    Result<OpId> do_insert(Lattiq& doc, ObjMeta obj, size_t index, OpType type);
    /// Turns a negative delete count into a positive one before the index.
    static Result<> delete_before(size_t& index, int64_t& deleted);
    Result<> delete_units(Lattiq& doc, ObjMeta obj, size_t index, size_t units);
    /// One element per character of `text`, after `after`, numbered from the next op id on.
    Result<std::vector<TxOp>> text_elements(const Lattiq& doc, ObjMeta obj, InsertPlace place, std::string_view text,
                                            size_t& width, size_t ahead = 0) const;
    /// Fills the objects that a splice of values created, breadth first, with operations that go at the end of
    /// the op set.
    using NewObject = std::pair<ObjMeta, const hydrate::Value*>;
    Result<> fill_objects(Lattiq& doc, std::vector<NewObject> queue);
    /// Tells the log what an operation on an existing key or element did. `patch` is, for a text element, its
    /// former value, and for an increment of a key with several values, the counter's new total.
    void log_op(const Lattiq& doc, const TxOp& op, const hydrate::Value* patch);
    /// Tells the log of a new element.
    void log_insert(const Lattiq& doc, const TxOp& op, const SharedMarks& marks);
    PatchLog* active_log() const { return log_ != nullptr && log_->is_active() ? log_ : nullptr; }

    /// Characters inserted one after another into one sequence, each after the one before. A sync that fills a
    /// document types every text so, one operation a character, and a `TxOp` of each would take some 150 bytes a
    /// character; a run keeps only the characters.
    struct CharRun {
        OpId first;
        ObjMeta obj;
        /// The row of the first character; the others follow it.
        size_t pos = 0;
        /// What the first character goes after.
        ElemId after;
        /// Where the characters lie in `run_text_`, one code point each.
        size_t text_start = 0;
        size_t text_len = 0;
        size_t count = 0;
    };
    /// Keeps an operation that has been applied. Operations come in the order of their ids.
    void keep(TxOp op);
    /// Calls `whole` with each operation kept whole and `character` with each character of a run, as the
    /// character's id, row, the element it goes after and its text, in the order of ids, or its reverse.
    template <class Whole, class Character>
    void for_each_op(bool reverse, Whole whole, Character character) const;

    TransactionArgs args_;
    PatchLog* log_;
    /// The operations that are not in runs.
    tarvelin::ChunkedVector<TxOp> ops_;
    std::vector<CharRun> runs_;
    std::string run_text_;
    size_t op_count_ = 0;
};

/// Commits `tx` and tells `log` how the transaction ended: the actor table it left and, for an isolated
/// transaction, the heads it produced.
std::optional<ChangeHash> commit_transaction(TransactionInner tx, Lattiq& doc, PatchLog& log,
                                             const CommitOptions& options = {});

/// A transaction with a patch log of its own, which its holder commits or rolls back. Dropped while still open,
/// it rolls back.
class Transaction {
public:
    Transaction(Lattiq& doc, PatchLog log);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    struct Committed {
        std::optional<ChangeHash> hash;
        PatchLog log;
    };
    Committed commit() &&;
    size_t rollback() &&;

    Lattiq& document() { return doc_; }
    /// The open transaction, for edits on `document()`.
    TransactionInner& inner();
    const PatchLog& log() const { return log_; }

private:
    Lattiq& doc_;
    PatchLog log_;
    std::optional<TransactionInner> inner_;
};

} // namespace lattiq
