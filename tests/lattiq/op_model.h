#pragma once

#include "lattiq/op_writer.h"

#include <map>
#include <random>
#include <vector>

namespace lattiq::test {

/// A visible value and the operation that holds it.
using HeldValue = std::pair<Value, OpId>;

/// One key or element at some point in time.
struct Slot {
    std::string key;
    /// The winner last.
    std::vector<HeldValue> values;
    MarkSet marks;
};

/// Random edits by three actors, many of them concurrent, written both to an op set and to a plain list of operations
/// from which the expected answers are worked out naively.
class RandomHistory {
public:
    /// Starts with a text and a list at the root.
    explicit RandomHistory(unsigned seed);

    void add_edits(int count);

    /// The keys or elements that have a value at `time`, in order.
    std::vector<Slot> slots(ObjMeta obj, uint32_t time) const;
    /// The ids of all operations but deletes, in the order their rows must have.
    std::vector<OpId> row_order() const;
    /// A point in time between two edits.
    uint32_t random_time() { return times_[pick(times_.size())]; }

    OpWriter writer;
    std::vector<ObjMeta> objects = {ObjMeta{}};

private:
    /// The operations on one key or element, as positions in the writer's log.
    struct Register {
        std::string key;
        ElemId elem;
        std::vector<size_t> ops;
    };

    size_t pick(size_t choices) { return random_() % choices; }
    OpType random_value(ObjType container);
    void add_edit();
    void edit_slot(ObjMeta obj, const Prop& prop, const std::vector<HeldValue>& values);
    void place(const TxOp& op);
    std::vector<HeldValue> visible_values(const Register& target, uint32_t time) const;

    std::mt19937 random_;
    std::vector<uint32_t> times_ = {0};
    std::map<ObjId, std::vector<Register>> registers_;
};

/// What a value shows as an element of a text.
std::string shown_as_text(const Value& value);

} // namespace lattiq::test
