/*
 * Renders column types and specifications as text.
 */
#include "lattiq/storage/column_spec.h"

#include <fmt/core.h>

#include <array>

namespace lattiq {

std::string_view to_string(ColumnType type) {
    // Indexed by enumerator, so the order must match `ColumnType`. `ColumnSpec::type()` keeps
    // three bits, and 0 to 7 fit the eight names.
    static constexpr std::array<std::string_view, 8> kNames = {"Group",   "Actor",  "Integer",       "DeltaInteger",
                                                               "Boolean", "String", "ValueMetadata", "Value"};
    return kNames[static_cast<size_t>(type)];
}

std::string debug_string(ColumnSpec spec) {
    return fmt::format("ColumnSpec(id: {}, type: {}, deflate: {})", spec.id(), to_string(spec.type()),
                       spec.is_deflated());
}

} // namespace lattiq
