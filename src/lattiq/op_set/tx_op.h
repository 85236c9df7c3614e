#pragma once

#include "lattiq/op_set/op.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lattiq {

/// A row's entries in the `visible`, `top` and `text` indexes.
struct RowState {
    bool visible = false;
    /// The row is the winner of its key.
    bool top = false;
    /// Its width in a text; present on winners only.
    std::optional<uint32_t> width;

    bool operator==(const RowState&) const = default;
};

/// A successor that a local operation recorded, and the state its row had before.
struct SuccUndo {
    SuccInsert insert;
    RowState previous;
};

/// What `OpSet::overwrite` records of the operations that an operation replaced, for its change and for undoing it.
struct Overwritten {
    std::vector<OpId> pred;
    std::vector<SuccUndo> undo;
    /// The key's rows before the operation, when undoing it must choose their winner anew.
    std::optional<Range> reset_range;
};

/// An operation of a local transaction. Unlike the other forms it owns its key and value. A transaction keeps each
/// of its operations until it ends, and a new document's fill makes hundreds of thousands of them, nearly all on new
/// keys and elements and none a mark: what only a mark or an overwrite has is held apart.
struct TxOp {
    OpId id;
    ObjMeta obj;
    Action action = Action::Set;
    bool is_insert = false;
    bool expand = false;
    /// It changes nothing a reader sees, so patch logs are not told.
    bool noop = false;
    /// The row it is spliced at. A delete never becomes a row.
    size_t pos = 0;
    /// The index it acts at in a list or text.
    size_t index = 0;
    /// The key is `map_key` if present, else `elem`.
    std::optional<std::string> map_key;
    ElemId elem;
    ScalarValue value;
    /// A mark's name, for the operation that begins the mark.
    std::unique_ptr<const std::string> mark_name;
    /// Filled by `OpSet::overwrite` when the operation replaced others.
    std::unique_ptr<Overwritten> overwritten;

    /// An operation on a map key, for `OpSet::overwrite`.
    static TxOp map(OpId id, ObjMeta obj, std::string_view key, OpType type);
    /// An operation on an existing element, for `OpSet::overwrite`.
    static TxOp element(OpId id, ObjMeta obj, size_t index, ElemId elem, OpType type);
    /// A new element after `after`, for `OpSet::splice` at row `pos`.
    static TxOp insert(OpId id, ObjMeta obj, size_t pos, size_t index, ElemId after, OpType type);

    /// A view that is valid while this operation is neither changed nor moved.
    OpFields fields() const;

    Prop prop() const { return map_key ? Prop(*map_key) : Prop(index); }
    std::span<const OpId> pred() const {
        return overwritten ? std::span<const OpId>(overwritten->pred) : std::span<const OpId>();
    }
};

} // namespace lattiq
