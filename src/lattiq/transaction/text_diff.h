#pragma once

#include "lattiq/transaction/transaction.h"

#include <functional>
#include <string_view>

namespace lattiq {

/// One step of a diff: at `index`, in units of the text's encoding as the steps before left it, delete `deleted`
/// units or insert `inserted`.
using TextSplice = std::function<Result<>(size_t index, size_t deleted, std::string_view inserted)>;

/// The steps that turn `current` into `text` by the fewest grapheme insertions and deletions, in the order
/// `update_text` makes them, so that whoever replays them makes its operations.
Result<> diff_text(std::string_view current, std::string_view text, TextEncoding encoding, const TextSplice& splice);

/// Turns the text object `obj` into `text` by the fewest grapheme insertions and deletions, so that untouched
/// characters keep their elements and concurrent edits elsewhere in the text merge.
Result<> update_text(Lattiq& doc, TransactionInner& tx, const ExId& obj, std::string_view text);

} // namespace lattiq
