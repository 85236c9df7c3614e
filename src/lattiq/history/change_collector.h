#pragma once

#include "lattiq/history/change_writer.h"
#include "lattiq/op_set/index_builder.h"
#include "lattiq/op_set/op_set.h"

#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace lattiq {

/// A change written again from the operations of an op set.
struct RebuiltChange : WrittenChange {
    std::optional<Author> author;
};

/// Rebuilds change chunks from an op set and the metadata of a history. An op set keeps each operation's successors
/// rather than its predecessors and no deletes at all, so one pass over the rows, object by object and key by key,
/// turns successors back into predecessors and recreates the deletes.
class ChangeCollector {
public:
    /// One builder per entry, in the entries' order.
    explicit ChangeCollector(std::vector<BuildChangeMetadata> changes);

    /// Feeds every row of `ops`, which is being loaded, to the collector and to `indexes`.
    Parsed<> process_ops(const OpSet& ops, IndexBuilder& indexes);

    /// Rebuilds every change of a loaded history, in order, checking that each actor's changes follow one another.
    /// A dependency names an earlier change.
    Parsed<std::vector<RebuiltChange>> collect(std::span<const ActorId> actors);

    /// Takes one operation of a bundle, which carries its predecessors and its deletes.
    void add_op(const OpBuilder& op);
    /// Rebuilds the changes of a bundle. A dependency below the number of changes names one of them, which must
    /// come earlier; the others name `external`, from the number of changes on.
    Parsed<std::vector<RebuiltChange>> unbundle(std::span<const ActorId> actors, std::span<const ChangeHash> external);

    /// Rebuilds the changes at `nodes` of a document's own history from its op set.
    static std::vector<RebuiltChange> from_build_meta(const OpSet& ops, const ChangeGraph& graph,
                                                      std::span<const NodeIdx> nodes);

private:
    /// Text that the collector keeps: a place in `text_`.
    struct TextRange {
        uint32_t start = 0;
        uint32_t len = 0;
    };

    /// An operation waiting for its change, compact because a document may hold millions: its actor is its
    /// builder's, and the fields that only some operations use share their room.
    struct Collected {
        /// The bits of a number, or where the bytes of a text or binary value are kept.
        uint64_t value = 0;
        ObjId obj;
        /// The element, or where the map key is kept.
        TextRange key;
        TextRange mark_name;
        uint32_t counter = 0;
        uint32_t pred_start = 0;
        uint32_t pred_len = 0;
        ValueType value_type = ValueType::Null;
        Action action = Action::Set;
        uint8_t flags = 0;
    };

    struct Builder {
        ActorIdx actor;
        uint64_t start_op;
        uint64_t max_op;
        size_t meta;
        std::vector<Collected> ops;
    };

    /// The fields that stored and newly built ops share; the map key is kept by the caller.
    template <class Source>
    Collected collect(const Source& op, std::optional<TextRange> map_key);
    void feed(const Op& op);
    void flush_deletes();
    void add(OpId id, const Collected& op);
    TextRange keep(std::string_view text);
    std::string_view text(TextRange range) const { return std::string_view(text_).substr(range.start, range.len); }
    /// Kept once for a run of operations that name the same mark.
    TextRange keep_mark_name(std::string_view name);
    ChangeOpView view(const Collected& op, ActorIdx actor) const;
    Parsed<RebuiltChange> build(size_t meta, std::span<const ChangeHash> deps, std::span<const ActorId> actors);

    std::vector<BuildChangeMetadata> metas_;
    /// By actor and start op.
    std::vector<Builder> builders_;
    std::vector<size_t> builder_of_meta_;

    struct LastKey {
        ObjId obj;
        std::optional<TextRange> map_key;
        ElemId elem;
    };
    std::optional<LastKey> last_key_;
    std::unordered_map<OpId, std::vector<OpId>> predecessors_;
    /// An operation that no change made was met.
    bool uncovered_ = false;
    std::string text_;
    std::optional<TextRange> last_mark_name_;
    std::vector<OpId> preds_;
    /// The rows of the op set being loaded that no change has reserved room for.
    size_t reservable_ = 0;
};

} // namespace lattiq
