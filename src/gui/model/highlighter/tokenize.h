#pragma once

#include "gui/model/highlighter/language.h"

#include <cstddef>
#include <string>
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

/// The spans of a text that is edited a little at a time, always those `tokenize` gives for the whole text. An edit
/// scans again only from the last step of the grammar that read nothing of the edit, up to where the scan meets its
/// earlier course again.
class LiveTokens {
public:
    explicit LiveTokens(TarvelinLanguage language) : language_(language) {}

    void reset(std::string text);
    /// The bytes, in the new text, outside which every span stayed as it was (moved with the text after the edit).
    struct Rescanned {
        std::size_t start;
        std::size_t end;
    };
    /// Replaces `removed` bytes at `at` by `inserted`.
    Rescanned replace(std::size_t at, std::size_t removed, std::string_view inserted);

    const std::string& text() const { return text_; }
    const std::vector<HighlightSpan>& spans() const { return spans_; }

private:
    /// Where a step of the scan begins, the first of its line, and how far the steps up to the next one read.
    struct Checkpoint {
        std::size_t position;
        std::size_t reach;
    };
    class Recorder;

    TarvelinLanguage language_;
    std::string text_;
    std::vector<HighlightSpan> spans_;
    std::vector<Checkpoint> checkpoints_;
};

} // namespace tarvelin
