#pragma once

#include "lattiq/transaction/transaction.h"

#include <string_view>

namespace lattiq {

/// Turns the text object `obj` into `text` by the fewest grapheme insertions and deletions, so that untouched
/// characters keep their elements and concurrent edits elsewhere in the text merge.
Result<> update_text(Lattiq& doc, TransactionInner& tx, const ExId& obj, std::string_view text);

} // namespace lattiq
