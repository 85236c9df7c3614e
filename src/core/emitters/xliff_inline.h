#pragma once

#include "core/emitters/selects.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// Where a piece of text lies in the texts of an `InlineUnit`.
struct TextRange {
    std::size_t begin = 0;
    std::size_t size = 0;
};

/// A placeholder as an XLIFF `ph` code.
struct InlineCode {
    /// Null for a bare variable. The uses of one placeholder are those of one variable, bare or with one function.
    const FunctionCall* call = nullptr;
    std::string_view variable;
    /// The placeholder as the source syntax shows it.
    TextRange data{};
    /// Set once the unit's segments are collected; both count from 1.
    std::size_t id = 0;
    std::size_t data_id = 0;
};

/// The content of a `source` or `target` element: texts with one code between every two.
struct InlineSegment {
    std::vector<TextRange> texts;
    std::vector<InlineCode> codes;
    /// Whether a reader that normalizes white space would change the text, each code taken for one letter.
    bool preserves_space = false;
};

/// The source and, for a translation, the target of one unit, their texts without what XML cannot hold but not
/// escaped, their codes numbered so that the n-th use of a placeholder has the same id in source and target. It keeps
/// its buffers from one unit to the next, since a locale has thousands.
class InlineUnit {
public:
    /// Collects the source, whose warnings `context` reports.
    void start(PatternView source, const EntryContext& context);
    /// Takes the source that `started` collected, as `start` would collect it again.
    void start_as(const InlineUnit& started);
    /// Collects the target, after the source.
    void add_target(PatternView target, const EntryContext& context);

    const InlineSegment& source() const { return segments_[0]; }
    /// Null when the unit has no target.
    const InlineSegment* target() const { return has_target_ ? &segments_[1] : nullptr; }
    std::string_view text(TextRange range) const { return std::string_view(texts_).substr(range.begin, range.size); }
    /// The distinct original data, in the order of their ids.
    std::span<const TextRange> data_entries() const { return data_entries_; }

private:
    void collect(InlineSegment& segment, PatternView pattern, const EntryContext& context);
    /// Numbers the codes of both segments.
    void number_codes();
    /// `number_codes` where each segment has at most one.
    void number_single_codes();

    std::string texts_;
    InlineSegment segments_[2];
    bool has_target_ = false;
    std::vector<TextRange> data_entries_;
    /// Buffers of the collecting and numbering.
    std::string outline_;
    std::string kept_;
    std::string call_;
    std::vector<std::size_t> order_;
};

} // namespace tarvelin
