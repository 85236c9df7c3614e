#pragma once

#include "base/ordered_map.h"
#include "core/emitters/selects.h"

#include <string>
#include <vector>

namespace tarvelin {

/// A placeholder as an XLIFF `ph` code.
struct InlineCode {
    /// Pairs a code of the target with the same code of the source.
    std::string key;
    /// The placeholder as the source syntax shows it.
    std::string data;
    /// The short text that a translator sees in its place.
    std::string equiv;
    /// Set by `UnitCodeTable`; both count from 1.
    std::size_t id = 0;
    std::size_t data_id = 0;
};

/// The content of a `source` or `target` element: texts with one code between every two.
struct InlineContent {
    /// The text with every code as one letter, to judge its white space by.
    std::string outline() const;

    std::vector<std::string> texts{1};
    std::vector<InlineCode> codes{};
};

InlineContent collect_inline_chunks(PatternView pattern, const EntryContext& context);

/// Numbers the codes of one unit, so that the n-th use of a placeholder has the same id in source and target.
class UnitCodeTable {
public:
    void bind_chunks(InlineContent& content);

    /// The distinct original data, in the order of their ids.
    const OrderedSet<std::string>& data_entries() const { return data_entries_; }

private:
    OrderedSet<std::string> data_entries_;
    StringMap<std::vector<std::size_t>> ids_by_key_;
    std::size_t last_id_ = 0;
};

} // namespace tarvelin
