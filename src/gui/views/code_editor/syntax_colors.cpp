/*
 * Connects the tokenizers of the languages to the code editor by turning highlight values into
 * named spans. A line-local language gets only a tokenizing function, which the editor may run
 * line by line. Any other language also gets a factory for a live object that keeps the tokens of
 * a whole text and updates them edit by edit.
 */
#include "gui/views/code_editor/syntax_colors.h"

#include "gui/model/highlighter/tokenize.h"

#include <algorithm>
#include <memory>

namespace tarvelin {

namespace {

class LiveColors final : public kit::LiveHighlight {
public:
    explicit LiveColors(TarvelinLanguage language) : tokens_(language) {}

    void reset(std::string text) override { tokens_.reset(std::move(text)); }
    std::pair<std::size_t, std::size_t> replace(std::size_t at, std::size_t removed,
                                                std::string_view inserted) override {
        const LiveTokens::Rescanned rescanned = tokens_.replace(at, removed, inserted);
        return {rescanned.start, rescanned.end};
    }
    // The binary search needs spans ordered by their end; it skips those ending at or before
    // `start`. Results count from `start`, and only the front is clipped: for 10 to 20, spans 5–12
    // and 18–25 become 0–2 and 8–15.
    std::vector<kit::SyntaxSpan> spans_in(std::size_t start, std::size_t end) const override {
        std::vector<kit::SyntaxSpan> spans;
        const std::vector<HighlightSpan>& all = tokens_.spans();
        for (auto span = std::ranges::upper_bound(all, start, {}, &HighlightSpan::end);
             span != all.end() && span->start < end; ++span)
            spans.push_back({std::max(span->start, start) - start, span->end - start, highlight_name(span->highlight)});
        return spans;
    }

private:
    LiveTokens tokens_;
};

} // namespace

kit::Highlighter highlighter_for(TarvelinLanguage language) {
    const auto named_spans = [language](std::string_view text) {
        std::vector<kit::SyntaxSpan> spans;
        for (const HighlightSpan& span : tokenize(language, text)) {
            spans.push_back({span.start, span.end, highlight_name(span.highlight)});
        }
        return spans;
    };
    if (is_line_local(language))
        return {.tokenize = named_spans, .line_based = true};
    // Each call makes a new object, so editors sharing a highlighter do not share token state.
    return {.tokenize = named_spans, .line_based = false, .live = [language] {
                return std::make_unique<LiveColors>(language);
            }};
}

} // namespace tarvelin
