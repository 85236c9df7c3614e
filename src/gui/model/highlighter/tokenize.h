#pragma once

#include "gui/model/highlighter/language.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarvelin {

/// What a stretch of text is, as far as its colour goes.
enum class Highlight {
    Keyword,
    Comment,
    CommentDoc,
    String,
    StringEscape,
    Number,
    Boolean,
    Constant,
    Property,
    Attribute,
    Tag,
    Type,
    Function,
    Operator,
    Variable,
    VariableSpecial,
};

/// The name by which themes give it a style, such as "comment.doc".
std::string_view highlight_name(Highlight highlight);

/// A non-empty range of UTF-8 bytes, `end` excluded, that starts and ends on character boundaries.
struct HighlightSpan {
    std::size_t start;
    std::size_t end;
    Highlight highlight;
};

/// The spans of a text, in order and disjoint. Any text is accepted; malformed input yields fewer spans.
std::vector<HighlightSpan> tokenize(TarvelinLanguage language, std::string_view text);

/// Whether a line is coloured the same whatever surrounds it, so that an editor may tokenize lines singly.
bool is_line_local(TarvelinLanguage language);

} // namespace tarvelin
