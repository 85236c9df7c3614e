/*
 * Picks the grammar of a language and runs it, either once over a text or repeatedly over a text
 * that is being edited. `LiveTokens` keeps text, spans and checkpoints in step with each other:
 * `reset` scans everything, while `replace` starts at a checkpoint the edit cannot have affected,
 * stops where the new scan meets the old one, and splices the result in. `Recorder` links the two
 * sides, as it hears of each step and can end the scan.
 */
#include "gui/model/highlighter/tokenize.h"

#include "gui/model/highlighter/grammars.h"

#include <algorithm>
#include <optional>
#include <span>

namespace tarvelin {
namespace {

using namespace highlighter;

template <void (*ScanLine)(Scanner&)>
void each_line(Scanner& text) {
    // The loop asks `done`, not `step`, so a recorder hears nothing of these scans and they leave
    // no checkpoints.
    while (!text.done()) {
        Scanner line = text.next_line();
        ScanLine(line);
    }
}

// `line_local` says that each line is scanned on its own, so an edit in one line cannot change the
// tokens of another.
struct Grammar {
    void (*scan)(Scanner&);
    bool line_local;
};

/// In the order of `TarvelinLanguage`.
constexpr Grammar kGrammars[] = {
    {each_line<scan_fluent_line>, true},
    {each_line<scan_mf2_line>, true},
    {each_line<scan_toml_line>, true},
    {scan_json, false},
    {scan_xml, false},
    {scan_apple_strings, false},
    {each_line<scan_po_line>, true},
    {[](Scanner& text) { scan_delimited(text, ','); }, false},
    {[](Scanner& text) { scan_delimited(text, '\t'); }, false},
    {each_line<scan_rust_line>, true},
    {each_line<scan_properties_line>, true},
    {each_line<scan_yaml_line>, true},
    {scan_php, false},
    {[](Scanner&) {}, true},
};

const Grammar& grammar_of(TarvelinLanguage language) {
    // The enum value is the index, so a new language needs its entry at the same place in the
    // table.
    return kGrammars[static_cast<std::size_t>(language)];
}

} // namespace

std::string_view highlight_name(Highlight highlight) {
    // Indexed by the enum value, so the names have to follow the order of `Highlight`.
    constexpr std::string_view kNames[] = {
        "keyword",  "comment",   "comment.doc", "string", "string.escape", "number",   "boolean",  "constant",
        "property", "attribute", "tag",         "type",   "function",      "operator", "variable", "variable.special"};
    return kNames[static_cast<std::size_t>(highlight)];
}

std::vector<HighlightSpan> tokenize(TarvelinLanguage language, std::string_view text) {
    std::vector<HighlightSpan> spans;
    Scanner scanner(text, spans);
    grammar_of(language).scan(scanner);
    return spans;
}

bool is_line_local(TarvelinLanguage language) {
    return grammar_of(language).line_local;
}

/// Files the steps of a scan as checkpoints, one a line, and stops the scan where it meets the old one again.
class LiveTokens::Recorder : public StepRecorder {
public:
    Recorder(std::string_view text, std::vector<Checkpoint>& checkpoints) : text_(text), checkpoints_(checkpoints) {}

    /// Stops at the first step at or after `from` that begins where `old` had a checkpoint, less `shift`.
    void stop_where(std::size_t from, std::span<const Checkpoint> old, std::ptrdiff_t shift) {
        stop_from_ = from;
        old_ = old;
        shift_ = shift;
    }
    /// The index in `old` where the scan stopped, or none when it ran to the end.
    std::optional<std::size_t> met() const { return met_; }

    bool step(std::size_t position, std::size_t reach) override {
        // The reach belongs to the step before this one, hence to the last checkpoint's line,
        // which keeps the largest. This comes before the stop below, so that the final step counts
        // too.
        if (!checkpoints_.empty() && started_)
            checkpoints_.back().reach = std::max(checkpoints_.back().reach, reach);
        started_ = true;
        if (position >= stop_from_) {
            // Turns a new position into the old one: with 1 byte removed and 3 inserted the shift
            // is 2, and 20 was 18. Positions only grow, so `next_old_` need not go back.
            const auto wanted = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(position) - shift_);
            while (next_old_ < old_.size() && old_[next_old_].position < wanted)
                ++next_old_;
            if (next_old_ < old_.size() && old_[next_old_].position == wanted) {
                met_ = next_old_;
                return false;
            }
        }
        // Only the first step that begins past the last checkpoint's line gets a checkpoint. In
        // `ab\ncd` the line ends at 2: a step at 2 adds none, one at 3 does. Lines that begin
        // inside a longer token have none.
        if (checkpoints_.empty() || position > line_end_) {
            checkpoints_.push_back({position, 0});
            line_end_ = std::min(text_.find('\n', position), text_.size());
        }
        return true;
    }

private:
    std::string_view text_;
    std::vector<Checkpoint>& checkpoints_;
    std::size_t stop_from_ = kNone;
    std::span<const Checkpoint> old_;
    std::ptrdiff_t shift_ = 0;
    std::size_t next_old_ = 0;
    std::optional<std::size_t> met_;
    std::size_t line_end_ = 0;
    bool started_ = false;
};

void LiveTokens::reset(std::string text) {
    text_ = std::move(text);
    spans_.clear();
    checkpoints_.clear();
    // The recorder and the scanner hold views of `text_`, so it must have its new value before
    // they are made.
    Recorder recorder(text_, checkpoints_);
    Scanner scanner(text_, spans_, 0, &recorder);
    grammar_of(language_).scan(scanner);
}

LiveTokens::Rescanned LiveTokens::replace(std::size_t at, std::size_t removed, std::string_view inserted) {
    at = std::min(at, text_.size());
    removed = std::min(removed, text_.size() - at);
    // An edit that changes nothing leaves the spans alone and reports an empty range.
    if (text_.compare(at, removed, inserted) == 0)
        return {at, at};
    text_.replace(at, removed, inserted);

    // The last checkpoint before which no step read any of the edit; the scan is the same up to there.
    std::size_t kept = 0;
    std::size_t reach = 0;
    // The reach tested is that of the earlier checkpoints only, as the steps from the kept one on
    // are redone. With positions 0, 8, 18, reaches 10, 20, 30 and an edit at 15, the second is
    // kept, since 10 <= 15, and the third begins too late.
    for (std::size_t i = 0; i < checkpoints_.size() && checkpoints_[i].position <= at && reach <= at; ++i) {
        kept = i;
        reach = std::max(reach, checkpoints_[i].reach);
    }
    // Line by line grammars record no checkpoints, so each of their edits ends up here and scans
    // the whole text.
    if (checkpoints_.empty() || checkpoints_[kept].position > at) {
        reset(std::move(text_));
        return {0, text_.size()};
    }
    const std::size_t start = checkpoints_[kept].position;

    // Past the edit, and a byte more since a step may look back one, the scan follows its old course once it meets
    // one of the old checkpoints.
    const auto shift = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed);
    // The new results are gathered apart, because the recorder reads the old checkpoints during
    // the scan.
    std::vector<HighlightSpan> spans;
    std::vector<Checkpoint> checkpoints;
    Recorder recorder(text_, checkpoints);
    recorder.stop_where(at + inserted.size() + 1, checkpoints_, shift);
    Scanner scanner(text_, spans, start, &recorder);
    grammar_of(language_).scan(scanner);
    // If the scans did not meet, `met` is the old count, and everything from the kept checkpoint
    // on is replaced.
    const std::size_t met = recorder.met().value_or(checkpoints_.size());
    const std::size_t old_end = met < checkpoints_.size() ? checkpoints_[met].position : kNone;

    const auto moved = [shift](std::size_t position) {
        // `kReachesEnd` is a marker, not an offset, and must stay as it is.
        return position == kReachesEnd ? position
                                       : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(position) + shift);
    };
    // The old spans that start from `start` up to `old_end` give way to the new ones. Spans are
    // ordered and begin within a step, so a binary search finds both bounds.
    const auto first_old = std::ranges::lower_bound(spans_, start, {}, &HighlightSpan::start);
    const auto last_old =
        old_end == kNone ? spans_.end() : std::ranges::lower_bound(spans_, old_end, {}, &HighlightSpan::start);
    for (auto span = last_old; span != spans_.end(); ++span)
        *span = {moved(span->start), moved(span->end), span->highlight};
    // Kept as an index, because the erase makes the iterator invalid.
    const auto first_index = first_old - spans_.begin();
    spans_.erase(first_old, last_old);
    spans_.insert(spans_.begin() + first_index, spans.begin(), spans.end());

    // `met` is an index into the old list, so the tail is moved before anything is erased or
    // inserted.
    for (std::size_t i = met; i < checkpoints_.size(); ++i)
        checkpoints_[i] = {moved(checkpoints_[i].position), moved(checkpoints_[i].reach)};
    checkpoints_.erase(checkpoints_.begin() + static_cast<std::ptrdiff_t>(kept),
                       checkpoints_.begin() + static_cast<std::ptrdiff_t>(met));
    checkpoints_.insert(checkpoints_.begin() + static_cast<std::ptrdiff_t>(kept), checkpoints.begin(),
                        checkpoints.end());
    // The range is given in offsets of the new text, hence the shifted end.
    return {start, old_end == kNone ? text_.size() : moved(old_end)};
}

} // namespace tarvelin
