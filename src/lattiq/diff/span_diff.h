#pragma once

#include "lattiq/diff/diff_tag.h"
#include "lattiq/marks.h"

#include <optional>
#include <string>
#include <vector>

namespace lattiq {

/// A stretch of a text that was kept, inserted or deleted as a whole, with one change of marks.
struct SpanDiff {
    DiffTag tag = DiffTag::Both;
    /// Where it stands afterwards, or would.
    size_t index = 0;
    std::string text;
    size_t width = 0;
    /// For inserted text, its marks. Deleted text has none.
    MarkDiff marks;
    /// Set when the span is one embedded object.
    std::optional<ObjMeta> block;
};

/// The text `obj` in both states, span by span.
std::vector<SpanDiff> diff_spans(const OpSet& ops, ObjId obj, ClockRange clocks);

} // namespace lattiq
