#pragma once

#include "lattiq/op_set/obj_index.h"
#include "lattiq/op_set/op.h"

#include <string_view>
#include <vector>

namespace lattiq {

/// Checks the rows of a loaded op set, fed in row order, for the order that reads, inserts and saves assume: objects
/// ascend; a map's rows ascend by key, then id; a list's rows are its elements in order, each the insert that made it
/// followed by the later operations on it, and every insert comes after the element it names, with only elements
/// inserted after that one, directly or in turn, between them.
class RowCheck {
public:
    Parsed<> check(const OpFields& op);

private:
    Parsed<> check_map_row(const OpFields& op);
    Parsed<> check_sequence_row(const OpFields& op);
    /// Cuts the path back to `elem`, which the next insert follows.
    Parsed<> follow(ElemId elem);

    ObjIndex objects_;
    std::optional<ObjId> obj_;
    std::optional<ObjType> type_;
    std::optional<std::string_view> map_key_;
    /// Ids `first` to `first + length - 1` of one actor, each inserted after the one before.
    struct Chain {
        OpId first;
        uint32_t length;
    };

    /// The element whose operations the rows are at, and the last id of its group.
    ElemId elem_;
    OpId last_;
    /// The element of the last insert and the elements it was inserted after, in turn, back to the head. An insert
    /// may only follow one of them, so a list of a million typed characters keeps a few chains rather than a set of
    /// a million ids.
    std::vector<Chain> path_;
};

} // namespace lattiq
