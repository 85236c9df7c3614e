#include "core/status/protected_terms.h"

#include "base/text.h"
#include "base/unicode.h"

namespace tarvelin {

void ProtectedTermMatcher::insert(std::string_view term, bool case_sensitive) {
    term = trim(term);
    if (term.empty())
        return;
    if (case_sensitive)
        sensitive_terms_.emplace(term);
    else
        insensitive_terms_.insert(to_lower(term));
}

bool ProtectedTermMatcher::is_exact_match(std::string_view text) const {
    text = trim(text);
    return sensitive_terms_.contains(text) ||
           (!insensitive_terms_.empty() && insensitive_terms_.contains(to_lower(text)));
}

} // namespace tarvelin
