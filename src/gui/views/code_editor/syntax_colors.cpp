#include "gui/views/code_editor/syntax_colors.h"

#include "gui/model/highlighter/tokenize.h"

namespace tarvelin {

kit::Highlighter highlighter_for(TarvelinLanguage language) {
    const auto named_spans = [language](std::string_view text) {
        std::vector<kit::SyntaxSpan> spans;
        for (const HighlightSpan& span : tokenize(language, text)) {
            spans.push_back({span.start, span.end, highlight_name(span.highlight)});
        }
        return spans;
    };
    return {.tokenize = named_spans, .line_based = is_line_local(language)};
}

} // namespace tarvelin
