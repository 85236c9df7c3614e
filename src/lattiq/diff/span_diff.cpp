/*
 * Merges the text of both states into spans. Each op first updates the marks of the states it is
 * in and is then appended, so it is seen with the marks in force at its own place.
 */
#include "lattiq/diff/span_diff.h"

namespace lattiq {
namespace {

MarkDiff marks_seen_by(DiffTag tag, const RichTextDiff& marks) {
    switch (tag) {
    case DiffTag::Both: return marks.current();
    case DiffTag::After: return {nullptr, marks.after.current()};
    case DiffTag::Before: break;
    }
    return {};
}

/// A span ends where its own marks, or those of the place, become different.
bool continues(const SpanDiff& span, const SpanDiff& piece, const MarkDiff& marks_here) {
    // The marks of deleted pieces are always empty, so for them it is `marks_here` that can end a
    // span.
    return !span.block && !piece.block && span.tag == piece.tag && span.marks == piece.marks &&
           span.marks == marks_here;
}

void append(std::vector<SpanDiff>& spans, SpanDiff piece, const MarkDiff& marks_here) {
    if (spans.empty()) {
        spans.push_back(std::move(piece));
        return;
    }
    SpanDiff& last = spans.back();
    if (continues(last, piece, marks_here)) {
        last.text += piece.text;
        last.width += piece.width;
        return;
    }
    // Deleted text takes no room afterwards: after a span of width 3 at index 4, the next one
    // starts at 4 if that span was deleted, otherwise at 7.
    piece.index = last.index + (last.tag != DiffTag::Before ? last.width : 0);
    spans.push_back(std::move(piece));
}

} // namespace

std::vector<SpanDiff> diff_spans(const OpSet& ops, ObjId obj, ClockRange clocks) {
    std::vector<SpanDiff> spans;
    RichTextDiff marks;
    for_each_tagged<TopOps>(ops, obj, clocks, [&](DiffTag tag, const Op& op) {
        if (tag != DiffTag::After)
            marks.before.process(op);
        if (tag != DiffTag::Before)
            marks.after.process(op);
        const size_t width = op.width(ObjType::Text, ops.text_encoding());
        const auto made = made_type(op.action);
        const auto block = made ? std::optional(ObjMeta{ObjId{op.id}, *made}) : std::nullopt;
        // An op without width has done its work on the marks above and adds no span.
        if (width > 0)
            append(spans, {tag, 0, std::string(op.as_text()), width, marks_seen_by(tag, marks), block},
                   marks.current());
    });
    return spans;
}

} // namespace lattiq
