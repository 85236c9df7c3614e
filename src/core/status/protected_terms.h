#pragma once

#include "base/ordered_map.h"

#include <string_view>

namespace tarvelin {

/// The glossary terms of a project that must never be translated.
class ProtectedTermMatcher {
public:
    /// A blank term is ignored.
    void insert(std::string_view term, bool case_sensitive);

    /// Whether the whole text, trimmed, is a term. A term inside a longer text does not count.
    bool is_exact_match(std::string_view text) const;

    bool empty() const { return sensitive_terms_.empty() && insensitive_terms_.empty(); }
    bool operator==(const ProtectedTermMatcher&) const = default;

private:
    /// In Normalization Form C.
    StringSet sensitive_terms_;
    /// Folded for matching.
    StringSet insensitive_terms_;
};

} // namespace tarvelin
