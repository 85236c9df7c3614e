/*
 * Judges each row against a small state left by the rows before it, so one instance must be fed a
 * single op set from its first row on, and not be used after an error. `check` resets that state
 * at a new object and picks the map or the sequence rules; an insert in a sequence first cuts the
 * path with `follow`, then extends it.
 */
#include "lattiq/op_set/row_check.h"

namespace lattiq {

Parsed<> RowCheck::check(const OpFields& op) {
    if (!obj_ || op.obj != *obj_) {
        if (obj_ && op.obj < *obj_)
            return malformed("rows out of object order");
        obj_ = op.obj;
        type_ = op.obj.is_root() ? ObjType::Map : objects_.type_of(op.obj);
        map_key_.reset();
        path_.clear();
        elem_ = {};
    }
    // Done for rows of maps and sequences alike, since the type of a later object is looked up
    // here.
    objects_.enter(op);
    // Tables are not entered, and neither are objects that no row made; both keep their rows in key order.
    const bool sequence = type_ == ObjType::List || type_ == ObjType::Text;
    return sequence ? check_sequence_row(op) : check_map_row(op);
}

Parsed<> RowCheck::check_map_row(const OpFields& op) {
    if (op.insert || !op.key.is_map())
        return malformed("an element key in a map");
    if (map_key_ && *op.key.map_key == *map_key_) {
        if (op.id <= last_)
            return malformed("rows out of id order");
    } else if (map_key_ && *op.key.map_key < *map_key_) {
        return malformed("rows out of key order");
    }
    // Just a view is kept, so the key's text must outlive the check of the next row.
    map_key_ = op.key.map_key;
    last_ = op.id;
    return {};
}

Parsed<> RowCheck::follow(ElemId elem) {
    if (elem.is_head()) {
        path_.clear();
        return {};
    }
    const auto holds = [&](const Chain& chain) {
        return chain.first.actor == elem.id.actor && chain.first.counter <= elem.id.counter &&
               elem.id.counter - chain.first.counter < chain.length;
    };
    while (!path_.empty() && !holds(path_.back()))
        path_.pop_back();
    if (path_.empty())
        return malformed("an insert after an element not made before it");
    // What follows `elem` in its chain is no longer an ancestor of the next insert. With ids 5 to
    // 8 in the chain, an insert after 6 cuts the length from 4 to 2.
    path_.back().length = elem.id.counter - path_.back().first.counter + 1;
    return {};
}

Parsed<> RowCheck::check_sequence_row(const OpFields& op) {
    if (op.key.is_map())
        return malformed("a map key in a list");
    if (op.insert) {
        TRY(follow(op.key.elem));
        Chain* const last = path_.empty() ? nullptr : &path_.back();
        // The path now ends at the element named, so the new id joins its chain if it is the next
        // in number: 8 extends 5 to 7, as 8 - 5 equals the length 3.
        if (last != nullptr && last->first.actor == op.id.actor && last->first.counter < op.id.counter &&
            op.id.counter - last->first.counter == last->length)
            ++last->length;
        else
            path_.push_back({op.id, 1});
        elem_ = ElemId{op.id};
    } else if (op.key.elem.is_head() || op.key.elem != elem_ || op.id <= last_) {
        return malformed("an operation away from its element");
    }
    last_ = op.id;
    return {};
}

} // namespace lattiq
