#pragma once

#include "lattiq/op_set/obj_index.h"
#include "lattiq/op_set/op.h"

#include <string_view>
#include <unordered_set>

namespace lattiq {

/// Checks the rows of a loaded op set, fed in row order, for the order that reads, inserts and saves assume: objects
/// ascend; a map's rows ascend by key, then id; a list's rows are its elements in order, each the insert that made it
/// followed by the later operations on it, and every insert goes after an element made before it.
class RowCheck {
public:
    Parsed<> check(const OpFields& op);

private:
    Parsed<> check_map_row(const OpFields& op);
    Parsed<> check_sequence_row(const OpFields& op);

    ObjIndex objects_;
    std::optional<ObjId> obj_;
    std::optional<ObjType> type_;
    std::optional<std::string_view> map_key_;
    /// The element whose operations the rows are at, and the last id of its group.
    ElemId elem_;
    OpId last_;
    std::unordered_set<OpId> elements_;
};

} // namespace lattiq
