#pragma once

#include "lattiq/columnar/decoders.h"
#include "lattiq/op_set/op.h"
#include "lattiq/storage/column_layout.h"

#include <span>

namespace lattiq {

/// Where the operation columns of a change lie in its column data. An absent column is an empty range.
struct ChangeOpsColumns {
    Range obj_actor, obj_ctr;
    Range key_actor, key_ctr, key_str;
    Range insert, action;
    Range value_meta, value;
    Range pred_count, pred_actor, pred_ctr;
    Range expand, mark_name;

    /// Finds the columns in a checked layout and ignores those it does not know.
    static Parsed<ChangeOpsColumns> locate(std::span<const LogicalColumn> layout);
};

/// Decodes the operations of a change one by one. Actor indexes are the change's own: 0 is its actor, `i` its other
/// actor `i - 1`. They are not checked against that list.
class ChangeOpsIter {
public:
    ChangeOpsIter(const ChangeOpsColumns& columns, ByteView data, uint32_t start_op);

    /// The next operation, valid until the next call and borrowing from `data`; null after the last.
    /// The iterator must not be used after an error.
    Parsed<const OpBuilder*> try_next();

    /// The same for a change that has been verified.
    const OpBuilder* next();

private:
    using UnsignedDecoder = columnar::RleDecoder<uint64_t>;
    using TextDecoder = columnar::RleDecoder<std::string_view>;

    Parsed<> read_obj();
    Parsed<> read_key();
    Parsed<> read_insert();
    Parsed<> read_value();
    Parsed<> read_pred();
    Parsed<> read_mark();
    Parsed<> set_action(uint64_t code);

    UnsignedDecoder obj_actor_, obj_ctr_, key_actor_, action_, value_meta_, pred_count_, pred_actor_;
    columnar::DeltaDecoder key_ctr_, pred_ctr_;
    TextDecoder key_str_, mark_name_;
    columnar::BooleanDecoder insert_, expand_;
    columnar::RawDecoder value_;
    uint32_t next_counter_;
    OpBuilder op_;
};

} // namespace lattiq
