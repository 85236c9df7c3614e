/*
 * Builds the operations of a local transaction and lends them out as column fields. `decompose`
 * spreads the requested type over the flat `TxOp`, the factories add the place where it acts, and
 * `fields` gives a view of the result.
 */
#include "lattiq/op_set/tx_op.h"

#include "base/overloaded.h"

namespace lattiq {
namespace {

TxOp decompose(OpId id, ObjMeta obj, OpType type) {
    TxOp result;
    result.id = id;
    result.obj = obj;
    // The handlers take mutable references so that they can move values and names out of `type`,
    // which is this function's own copy.
    const auto fill = tarvelin::Overloaded{
        [&](op::Make& make) { result.action = make_action(make.type); },
        [&](op::Delete&) { result.action = Action::Delete; },
        [&](op::Increment& increment) {
            result.action = Action::Increment;
            result.value = increment.amount;
        },
        [&](op::Put& put) {
            result.action = Action::Set;
            result.value = std::move(put.value);
        },
        [&](op::MarkBegin& begin) {
            result.action = Action::Mark;
            result.expand = begin.expand;
            result.mark_name = std::make_unique<const std::string>(std::move(begin.data.name));
            result.value = std::move(begin.data.value);
        },
        [&](op::MarkEnd& end) {
            // No name is set, so `fields` gives a null one, which tells the end of a mark from its
            // beginning.
            result.action = Action::Mark;
            result.expand = end.expand;
        },
    };
    std::visit(fill, type);
    return result;
}

} // namespace

TxOp TxOp::map(OpId id, ObjMeta obj, std::string_view key, OpType type) {
    TxOp result = decompose(id, obj, std::move(type));
    result.map_key = key;
    return result;
}

TxOp TxOp::element(OpId id, ObjMeta obj, size_t index, ElemId elem, OpType type) {
    TxOp result = decompose(id, obj, std::move(type));
    result.index = index;
    result.elem = elem;
    return result;
}

TxOp TxOp::insert(OpId id, ObjMeta obj, size_t pos, size_t index, ElemId after, OpType type) {
    // For an insert, `elem` holds the element it goes after, not the new element, whose id is
    // `id`.
    TxOp result = element(id, obj, index, after, std::move(type));
    result.pos = pos;
    result.is_insert = true;
    return result;
}

OpFields TxOp::fields() const {
    const auto borrowed = [](const std::string* text) {
        // Absent and empty differ: an empty map key is still lent as a present text.
        return text ? NullableText(std::string_view(*text)) : NullableText();
    };
    return {id,
            obj.id,
            {borrowed(map_key ? &*map_key : nullptr), elem},
            ScalarRef::of(value),
            borrowed(mark_name.get()),
            action,
            is_insert,
            expand};
}

} // namespace lattiq
