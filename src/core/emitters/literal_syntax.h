#pragma once

#include "core/emitters/entry.h"

#include <string>
#include <string_view>

namespace tarvelin {

/// Protects literal text from being read as the format's placeholder syntax.
using LiteralEscaper = std::string (*)(std::string_view text);

// Literal text of a message reaches every consumer as the text it is, never as the consumer's own syntax. The rules
// of the formats that render a flat text live here, one row a format, and `render_flat_pattern` asks them. The
// message-format notations keep their escaping in their printers (`escape_icu_v1_literal`, `escape_mf2_literal`,
// the Fluent printer), and the printf formats in `PrintfArguments::percent_escaper`, since each writer of those
// families shares one printer.

/// How the entry's consumer must receive literal text; null where it reads none of it as syntax, or has no escape.
LiteralEscaper literal_escaper(const EntryContext& context);

/// Raises one warning for the entry when its literal text holds syntax that its format's consumer interprets and
/// cannot be told not to, naming what the consumer will do with it. The text is written as it is.
void warn_unescapable_syntax(const EntryContext& context);

} // namespace tarvelin
