#include "core/status/protected_terms.h"

#include "base/text.h"
#include "base/unicode.h"

#include <algorithm>

namespace tarvelin {

void ProtectedTermMatcher::insert(std::string_view term, bool case_sensitive) {
    term = trim(term);
    if (term.empty())
        return;
    // However their characters are composed: an é typed as e and an accent is the same term.
    if (case_sensitive)
        sensitive_terms_.insert(to_nfc(term));
    else
        insensitive_terms_.insert(fold_for_matching(term));
}

bool ProtectedTermMatcher::is_exact_match(std::string_view text) const {
    text = trim(text);
    const bool ascii = std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; });
    return (!sensitive_terms_.empty() &&
            (ascii ? sensitive_terms_.contains(text) : sensitive_terms_.contains(to_nfc(text)))) ||
           (!insensitive_terms_.empty() && insensitive_terms_.contains(fold_for_matching(text)));
}

} // namespace tarvelin
