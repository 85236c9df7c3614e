#include "lattiq/op_set/op_set.h"

#include <algorithm>

namespace lattiq {
namespace {

/// Finds the place of a new element by reading the rows of a sequence in order.
///
/// A local operation has the greatest id in its document, so it goes straight after the element before its index and
/// ahead of any deleted ones. Only mark boundaries move it on: a begin that expands, or an end that does not.
class InsertQuery {
public:
    /// Reading starts at a row where the sequence has reached `index` and `marks` are open.
    InsertQuery(ObjType type, TextEncoding encoding, const Clock* clock, size_t index, MarkStateMachine marks)
        : type_(type), encoding_(encoding), clock_(clock), index_(index), marks_(std::move(marks)) {}

    /// Reads up to the end of the element that takes the sequence to `target`. Returns whether there is one.
    bool advance_to(size_t target, OpIter& rows) {
        place_.pos = rows.pos();
        for (ahead_ = rows.next(); ahead_ != nullptr; ahead_ = rows.next()) {
            if (ahead_->insert)
                index_ += std::exchange(element_width_, 0);
            if (index_ >= target)
                return true;
            pass(*ahead_);
        }
        index_ += element_width_;
        return index_ >= target;
    }

    /// Reads on to the next visible element and moves the place across the marks that invite it.
    void cross_marks(OpIter& rows) {
        std::vector<Boundary> crossed;
        std::vector<Op> marks;
        for (const Op* op = ahead_; op != nullptr; op = rows.next()) {
            const bool visible = op->visible_at(clock_);
            if (!op->is_mark() && visible)
                break;
            if (op->is_mark())
                consider(*op, crossed);
            if (visible)
                marks.push_back(*op);
        }
        if (!crossed.empty())
            place_ = crossed.back();
        for (const Op& mark : marks) {
            if (mark.pos < place_.pos)
                marks_.process(mark);
        }
    }

    InsertPlace result() const { return {place_.pos, index_, place_.after, marks_.in_force()}; }

private:
    /// A place where the new element could go.
    struct Boundary {
        ElemId after;
        size_t pos = 0;
    };

    void pass(const Op& op) {
        place_.pos = op.pos + 1;
        if (!op.visible_at(clock_))
            return;
        marks_.process(op);
        if (!op.is_mark()) {
            place_.after = op.target().elem;
            element_width_ = op.width(type_, encoding_);
        }
    }

    static void consider(const Op& mark, std::vector<Boundary>& crossed) {
        const bool is_begin = mark.mark_name.has_value();
        const auto own_begin = std::ranges::find(crossed, ElemId{mark.id.previous()}, &Boundary::after);
        if (!is_begin && own_begin != crossed.end())
            crossed.erase(own_begin, crossed.end()); // A mark around nothing takes no text in.
        else if (is_begin == mark.expand)
            crossed.push_back({mark.target().elem, mark.pos + 1});
    }

    ObjType type_;
    TextEncoding encoding_;
    const Clock* clock_;
    size_t index_;
    MarkStateMachine marks_;
    Boundary place_;
    size_t element_width_ = 0;
    /// The first row after the place.
    const Op* ahead_ = nullptr;
};

} // namespace

Result<InsertPlace> OpSet::query_insert_at(ObjMeta obj, size_t index, const Clock* clock) const {
    const Range object = object_range(obj.id);
    if (index == 0 && object.empty())
        return InsertPlace{object.start};

    const bool has_marks = !cols_.index.mark.cache.empty();
    Located start{object.start, 0};
    MarkStateMachine open_marks;
    // The indexes of the current state lead straight to the element before the place.
    if (const auto before = clock == nullptr && index > 0 ? locate(object, obj.type, index - 1, clock) : std::nullopt) {
        start = *before;
        if (has_marks)
            open_marks = cols_.index.mark.rich_text_at(start.pos);
    }

    OpIter rows = iter_range({start.pos, object.end});
    InsertQuery query(obj.type, text_encoding_, clock, start.index, std::move(open_marks));
    if (!query.advance_to(index, rows))
        return fail(ErrorKind::InvalidIndex, index);
    if (has_marks)
        query.cross_marks(rows);
    return query.result();
}

} // namespace lattiq
