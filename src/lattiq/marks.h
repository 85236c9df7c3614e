#pragma once

#include "lattiq/ids.h"
#include "lattiq/value.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lattiq {

struct OpFields;

/// The marks at one place of a text, by name. A null value says that the mark is removed there.
using MarkSet = std::map<std::string, ScalarValue>;

/// A set that never changes once handed out. Null stands for the empty set.
using SharedMarks = std::shared_ptr<const MarkSet>;

/// Follows the mark begins and ends of a text in order. Of the open begins of one name, the greatest id decides.
class MarkStateMachine {
public:
    /// Each of these three returns whether `current()` changed.
    bool mark_begin(OpId id, MarkData data);
    bool mark_end(OpId end_id);
    /// Ignores every operation that is not a mark.
    bool process(const OpFields& op);

    /// The deciding value of every name that has an open begin, nulls included.
    const SharedMarks& current() const { return current_; }

    /// The marks that text inserted here takes: `current()` without its nulls.
    SharedMarks in_force() const;

private:
    using Begins = std::map<OpId, MarkData>;

    bool decides_value(Begins::const_iterator begin) const;
    void rebuild_current();

    Begins open_;
    SharedMarks current_;
};

/// The marks of one place in two states of a document.
struct MarkDiff {
    SharedMarks before;
    SharedMarks after;

    /// The names whose value differs, with the new value; null for a mark that is gone.
    MarkSet changes() const;

    /// `changes()` as a patch carries them.
    SharedMarks exported() const;

    /// Diffs are equal when they make the same changes.
    bool operator==(const MarkDiff& other) const;
};

/// Follows the marks of two states of a text side by side.
struct RichTextDiff {
    MarkStateMachine before;
    MarkStateMachine after;

    MarkDiff current() const { return {before.current(), after.current()}; }
};

/// One value of a mark over a stretch of text.
struct MarkAccItem {
    size_t index = 0;
    size_t len = 0;
    ScalarValue value;

    bool operator==(const MarkAccItem&) const = default;
};

/// The marks of one patch event, per name, with touching stretches of equal value joined.
struct MarkAccumulator {
    std::map<std::string, std::vector<MarkAccItem>> marks;

    void add(size_t index, size_t len, const MarkSet& set);
};

} // namespace lattiq
