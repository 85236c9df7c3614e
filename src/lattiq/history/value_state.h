#pragma once

#include "lattiq/marks.h"
#include "lattiq/op_set/op.h"
#include "lattiq/patch_log.h"

#include <optional>
#include <string_view>
#include <variant>

namespace lattiq {

/// The winning value of one key on one side of a batch, as far as its walk has come.
struct OpValueOption {
    struct Recorded {
        hydrate::Value value;
        /// The value of a later operation, visible before and overwritten now, which `value` shows through again.
        std::optional<hydrate::Value> replaced;
        OpId id;
        bool overwritten = false;
        /// Another value, recorded earlier and not overwritten, stays visible below this one.
        bool conflict = false;
        /// A value beside this one that was visible before is overwritten by the batch.
        bool exposed = false;
    };
    std::optional<Recorded> recorded;

    /// Records a stored operation that was visible before the batch.
    void set(hydrate::Value value, OpId id, bool overwritten);
};

/// The values of the key or element that a batch's walk is at, before and after the batch, and the marks of a text;
/// when the key ends, the patch that tells the difference.
class ValueState {
public:
    ValueState(ObjMeta obj, TextEncoding encoding) : obj_(obj), encoding_(encoding) {}

    OpValueOption before;
    OpValueOption after;
    RichTextDiff marks;

    void set_key(std::string_view key) { key_ = key; }
    void set_key(ElemId elem) { key_ = elem; }
    bool has_key() const { return !std::holds_alternative<std::monostate>(key_); }

    /// Follows a new operation of the batch, which has its successors.
    void process_change_op(const ChangeOp& op);

    /// Ends a map key.
    void map_flush(PatchLog& log);
    /// Ends a list or text element that starts at `index` after the batch.
    void seq_flush(PatchLog& log, size_t index);

private:
    void take_key();

    ObjMeta obj_;
    TextEncoding encoding_;
    std::variant<std::monostate, ElemId, std::string_view> key_;
};

} // namespace lattiq
