/*
 * Turns a locale's messages into a flat list of entries, resolves each pattern for a target, and
 * raises the warnings about them. Entries point into the locale's messages and own just their
 * joined key and resolved pattern, so the locale has to outlive them. Listings keep entries in
 * shared runs that are copied before a change, and each entry's `position` has to match its place
 * in the listing. Warnings go through `EntryContext::report`, which drops repeats by looking back
 * over the latest ones.
 */
#include "core/emitters/entry.h"

#include "core/emitters/selects.h"

#include "base/parallel.h"
#include "base/text.h"
#include "core/model/resolver.h"

#include <algorithm>
#include <iterator>

namespace tarvelin {
namespace {

// Entries hold `unique_ptr` members, so a vector of them has no usable copy constructor and each
// is cloned through `copy_entry`.
std::vector<FlattenedEntry> copied(const std::vector<FlattenedEntry>& entries) {
    std::vector<FlattenedEntry> copy;
    copy.reserve(entries.size());
    std::ranges::transform(entries, std::back_inserter(copy), copy_entry);
    return copy;
}

} // namespace

// Id "a", separator "_" and attribute "b" give the key "a_b". A message's value gets no key of its
// own, and `key()` falls back to the message's id. `attribute` is kept as a view, so its text has
// to outlive the entry.
FlattenedEntry make_entry(const std::string& id, const MessageEntry& message, const Pattern& pattern,
                          std::string_view attribute, std::string_view separator) {
    if (attribute.empty())
        return {.message = &message, .original = &pattern};
    return {.named_key = std::make_unique<const std::string>(fmt::format("{}{}{}", id, separator, attribute)),
            .message = &message,
            .attribute = attribute,
            .original = &pattern};
}

// The key and the resolved pattern are cloned, while the message, original pattern and source
// entry stay shared pointers to the same objects.
FlattenedEntry copy_entry(const FlattenedEntry& entry) {
    return {.named_key = entry.named_key ? std::make_unique<const std::string>(*entry.named_key) : nullptr,
            .message = entry.message,
            .attribute = entry.attribute,
            .original = entry.original,
            .resolved = entry.resolved ? std::make_unique<const Pattern>(*entry.resolved) : nullptr,
            .key_index = entry.key_index,
            .source = entry.source,
            .refers_to_others = entry.refers_to_others,
            .position = entry.position};
}

ListedEntries::ListedEntries(Run entries) {
    if (entries.empty())
        return;
    runs_.push_back(std::make_shared<Run>(std::move(entries)));
    ends_.push_back(runs_.back()->size());
    alike_ = ends_.back();
    place(0);
}

// Runs of 4, 4 and 2 entries give ends of 4, 8 and 10 and an `alike_` of 4, so index 9 is found by
// division: run 2, offset 9 - 8 = 1.
ListedEntries::ListedEntries(std::vector<std::shared_ptr<Run>> runs) : runs_(std::move(runs)) {
    ends_.reserve(runs_.size());
    // `size()` reads the last end pushed so far, which makes each new end a running total.
    for (const std::shared_ptr<Run>& run : runs_)
        ends_.push_back(size() + run->size());
    alike_ = runs_.empty() ? 0 : runs_.front()->size();
    for (std::size_t run = 1; run < runs_.size() && alike_ != 0; ++run) {
        const std::size_t count = runs_[run]->size();
        // Inner runs must match the first exactly, but the last may be shorter. It may not be
        // longer: with runs of 4, 4 and 5, index 12 would divide to run 3, which does not exist.
        if (run + 1 < runs_.size() ? count != alike_ : count > alike_)
            alike_ = 0;
    }
    // Needs `ends_` complete, since `place` reads where its run begins; each call then replaces or
    // renumbers its own run.
    parallel_for(runs_.size(), [&](std::size_t run) { place(run); });
}

std::size_t ListedEntries::run_of(std::size_t index) const {
    if (alike_ != 0)
        return index / alike_;
    // The first end above `index` marks its run. With ends 3, 3 and 5, index 3 gives run 2,
    // passing over the empty run 1. `index` has to be below `size()`.
    return static_cast<std::size_t>(std::ranges::upper_bound(ends_, index) - ends_.begin());
}

void ListedEntries::place(std::size_t run) {
    const std::size_t begin = begin_of(run);
    std::shared_ptr<Run>& entries = runs_[run];
    if (entries->empty())
        return;
    // A run another listing shares keeps the places it had there, which are these where it was shared unmoved.
    if (entries.use_count() > 1) {
        // Places within a run are consecutive, so the first entry's speaks for them all.
        if (entries->front().position == begin)
            return;
        entries = std::make_shared<Run>(copied(*entries));
    }
    for (std::size_t i = 0; i < entries->size(); ++i)
        (*entries)[i].position = static_cast<std::uint32_t>(begin + i);
}

// After a copy the entry lives at a new address, and pointers taken earlier still lead to the
// other listing's run. The copy keeps its places, so nothing is renumbered.
FlattenedEntry& ListedEntries::changed(std::size_t index) {
    const std::size_t run = run_of(index);
    std::shared_ptr<Run>& entries = runs_[run];
    if (entries.use_count() > 1)
        entries = std::make_shared<Run>(copied(*entries));
    return (*entries)[index - begin_of(run)];
}

std::vector<FlattenedEntry> list_locale_entries(const LocaleResource& resource, std::string_view separator) {
    std::vector<FlattenedEntry> entries;
    // Room for one entry a message; attributes can make the vector grow beyond it.
    entries.reserve(resource.messages.size());
    visit_locale_entries(resource, [&](const std::string& id, const MessageEntry& message, const Pattern& pattern,
                                       std::string_view attribute) {
        entries.push_back(make_entry(id, message, pattern, attribute, separator));
        return true;
    });
    return entries;
}

// Looks at message ids, not at the joined keys, in which an attribute's separator would always be
// found. An empty separator is found in every id, so any entry at all then gives true.
bool keys_may_repeat(const EntryContexts& entries, std::string_view separator) {
    return std::ranges::any_of(entries, [&](const EntryContext& entry) {
        return entry.entry().message->id.find(separator) != std::string::npos;
    });
}

void resolve_entry(FlattenedEntry& entry, const LocaleResource& resource, const TargetConfig& target,
                   std::vector<CompilerDiagnostic>& diagnostics) {
    if (!entry.attribute.empty()) {
        const FlattenedEntry owner{.message = entry.message};
        EntryContext(owner, target, resource, &diagnostics)
            .warn(WarningCode::FlattenedAttribute,
                  "Fluent attribute '{key}.{0}' is not natively supported by {label}; flattened as '{1}'",
                  entry.attribute, entry.key());
    }
    const ResolveContext context{resource,    target.id,           target.format, resource.locale.tag(),
                                 entry.key(), entry.message->span, diagnostics};
    // When nothing needs resolving, `resolved` stays null and `pattern()` goes on giving the
    // original. References are looked for in the original, because the resolved pattern has them
    // inlined.
    if (needs_resolution(*entry.original, context)) {
        entry.resolved = std::make_unique<const Pattern>(resolve_pattern_for_target(*entry.original, context));
        entry.refers_to_others = refers_to_entries(*entry.original);
    }
    // Only these write a match of several selectors as one; the rest see selects within selects.
    if (target.format != TargetFormat::Mf2 && target.format != TargetFormat::I18next) {
        // Starts from `pattern()`, so it nests the resolved form if there is one, and has to
        // follow the step above. The result replaces that form; without a result the entry stays
        // as it was.
        if (std::optional<Pattern> nested = nest_matches(entry.pattern()))
            entry.resolved = std::make_unique<const Pattern>(std::move(*nested));
    }
}

std::vector<FlattenedEntry> resolve_locale_entries(const LocaleResource& resource, const TargetConfig& target,
                                                   std::string_view separator,
                                                   std::vector<CompilerDiagnostic>& diagnostics) {
    std::vector<FlattenedEntry> entries = list_locale_entries(resource, separator);
    // Going entry by entry keeps each one's warnings together, which the look back in `report`
    // counts on.
    for (FlattenedEntry& entry : entries)
        resolve_entry(entry, resource, target, diagnostics);
    return entries;
}

std::optional<std::string_view> EntryContext::comment() const {
    // With comments turned off, a message's comment reads as absent, so it is neither written nor
    // reported as lost.
    if (!target_->include_comments)
        return std::nullopt;
    return entry_->message->comment;
}

std::string_view EntryContext::trimmed_comment() const {
    return trim(comment().value_or(""));
}

// Relies on `warn_at` having returned already when `diagnostics_` is null, as it is used here
// unchecked.
void EntryContext::report(const SpanInfo& span, WarningCode code, std::string message) const {
    // A warning is told once for an entry and place: each variant of a plural, and each unit a writer makes of one,
    // raised the same again, some ten thousand times in a large project. An entry's warnings follow one another, and
    // the last few are enough to look through, lest a message with many warnings of its own cost their square.
    constexpr std::size_t kLookedBack = 32;
    // With 40 warnings the search covers indexes 39 down to 8. With 32 or fewer it starts from the
    // beginning, as stepping back further would leave the vector.
    const auto from = diagnostics_->size() > kLookedBack ? diagnostics_->end() - kLookedBack : diagnostics_->begin();
    const std::string& key = this->key();
    for (auto earlier = diagnostics_->end(); earlier != from;) {
        --earlier;
        // Compared as text: a key made a `KeptName` to compare is looked up among every name kept.
        if (!earlier->message_id || *earlier->message_id != key || earlier->locale != locale().tag() ||
            earlier->target_id != target_->id)
            break;
        // The position counts too: the same text at another line or column is a warning of its
        // own.
        if (earlier->code == code && earlier->line == span.line && earlier->column == span.column &&
            earlier->message == message && earlier->file == span.file)
            return;
    }
    // Filled in its place: made step by step, the warning was moved whole at each step, and a large locale raises
    // thousands of them.
    CompilerDiagnostic& warning = diagnostics_->emplace_back(CompilerDiagnostic::warning(code, std::move(message)));
    warning.target_id = target_->id;
    warning.target_format = target_->format;
    warning.locale = locale().tag();
    warning.message_id = key;
    warning.file = span.file;
    warning.line = span.line;
    warning.column = span.column;
}

std::string EntryContext::written_function(const FunctionCall& call, std::string_view fluent_arguments) const {
    // MessageFormat 2 sources ignore `fluent_arguments`; any other format gets the name with
    // parentheses, as in "NUMBER()".
    if (resource_->format == SourceFormat::Mf2)
        return written_mf2_function(call);
    return fmt::format("{}({})", call.name, fluent_arguments);
}

void warn_multi_selector(const EntryContext& context) {
    context.warn(WarningCode::UnsupportedMultiSelector,
                 "multi-selector '.match' expression in '{key}' is not supported natively by {label}; using fallback "
                 "variant");
}

void warn_comment_omitted(const EntryContext& context, std::string_view container) {
    // Silent when the target leaves comments out, since `comment()` is then empty.
    if (context.comment())
        context.warn(WarningCode::UnsupportedComment, "translator comment on '{key}' is omitted in {label} {0}",
                     container);
}

// Both keys are passed in the text, because the context stamps the warning with its own entry's
// key alone.
void warn_key_collision(const EntryContext& context, std::string_view kept, std::string_view dropped,
                        std::string_view name) {
    context.warn(WarningCode::FlattenedAttribute,
                 "keys '{0}' and '{1}' are both written as '{2}' in {label}; keeping the text of '{0}'", kept, dropped,
                 name);
}

} // namespace tarvelin
