#pragma once

#include "lattiq/history/change_graph.h"
#include "lattiq/op_set/op.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lattiq {

/// An operation as a change chunk stores it: with predecessors, and owning its key, value and mark name.
struct ChangeOpRecord {
    OpId id;
    ObjId obj;
    /// The key is `map_key` if present, else `elem`.
    std::optional<std::string> map_key;
    ElemId elem;
    Action action = Action::Set;
    bool insert = false;
    bool expand = false;
    ValueType value_type = ValueType::Null;
    uint64_t value_bits = 0;
    std::string value_bytes;
    std::optional<std::string> mark_name;
    std::vector<OpId> pred;

    static ChangeOpRecord from(const OpFields& op, std::vector<OpId> pred);
    /// A delete, which an op set keeps only as the successor of what it deleted.
    static ChangeOpRecord deletion(OpId id, ObjId obj, const KeyRef& key, std::vector<OpId> pred);

    ScalarRef value() const { return {value_type, value_bits, value_bytes}; }
};

/// A change chunk as written, with its hash.
struct WrittenChange {
    Bytes bytes;
    ChangeHash hash;
    size_t num_ops = 0;
};

/// Writes the chunk of one change. Both the commit and the rebuilding of stored changes go through here, because a
/// rebuilt chunk must be the committed one byte for byte. `ops` ascend by counter from `meta.start_op`; `deps` are
/// the hashes of `meta.deps`; actor indexes refer to the sorted table `actors`.
WrittenChange write_change(const BuildChangeMetadata& meta, std::span<const ChangeHash> deps,
                           std::span<const ChangeOpRecord> ops, std::span<const ActorId> actors);

} // namespace lattiq
