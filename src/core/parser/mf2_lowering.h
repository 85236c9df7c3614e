#pragma once

#include "core/model/pattern.h"
#include "syntax/mf2/message.h"
#include "syntax/mf2/parser.h"

#include <optional>

namespace tarvelin {

/// The message as a pattern of the model, every declaration inlined where its variable is used. None when inlining
/// would nest too deeply or grow out of all proportion to `source_size`, the length of the message's source.
std::optional<Pattern> lower_mf2_message(mf2::Message message, std::size_t source_size);

/// Puts into `into` what parsing and lowering the source of `select` would give, without building its syntax tree;
/// false, leaving `into` as it was, where `lower_mf2_message` would give none.
bool lower_mf2_select(const mf2::PlainSelect& select, std::size_t source_size, Pattern& into);

} // namespace tarvelin
