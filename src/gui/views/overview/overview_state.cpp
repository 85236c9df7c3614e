/*
 * Turns the compile status of one project, or of the members of a workspace, into the rows an
 * overview shows. A sync call stores the data and sums it up, then indexes the messages, then
 * resets or prunes the filters, and builds the rows last, since each step reads what the earlier
 * ones left. A change of query, filter or language only rebuilds the rows. In a workspace,
 * messages, extra keys and duplicates are numbered across all members, and tables in `workspace_`
 * lead from such a number back to its member.
 */
#include "gui/views/overview/overview_state.h"

#include "base/text.h"

#include <algorithm>
#include <map>

namespace tarvelin {
namespace {

// What a message's languages say together, for the tests without a language filter.
enum FactBit : std::uint16_t {
    // This bit and the next describe the message itself and are set whichever languages are looked
    // at.
    kSourceDuplicate = 1 << 0,
    kProtectedTerm = 1 << 1,
    kAnyMissing = 1 << 2,
    kAnyUntranslated = 1 << 3,
    kAnyProtected = 1 << 4,
    kAnyDuplicate = 1 << 5,
    // Needs at least one language, and each one translated and free of duplicates.
    kAllTranslated = 1 << 6,
    // Serves the issue count of `index_messages_of`; the filter tests do not read it.
    kHasIssues = 1 << 7,
};

/// Whether the field holds the query, which `normalize_query` folded. Fields are not folded beforehand, which cost a
/// window the allocation of two texts a message at each compile of a large project.
bool field_matches(std::string_view field, std::string_view query) {
    // The order of the arguments matters: only the query has been folded, the field comes as it
    // is.
    return contains_lowered(field, query);
}

/// The test of the table for one target language that the language filter names.
bool passes_in_language(const LocaleItemStatus* status, bool protected_term, SummaryFilter filter) {
    using enum SummaryFilter;
    // Without a status in this language a message passes only All, or Protected through its own
    // term. It does not count as missing, which is a state that a status has to carry.
    if (status == nullptr)
        return filter == All || (filter == Protected && protected_term);
    // A duplicate outweighs the state: a translated text with duplicate spans passes Issues and
    // Duplicates but not Translated.
    const bool duplicated = !status->duplicate_spans.empty();
    switch (filter) {
    case All: return true;
    case Issues:
        return status->state == LocaleItemState::Untranslated || status->state == LocaleItemState::Missing ||
               duplicated;
    case Missing: return status->state == LocaleItemState::Missing;
    case Untranslated: return status->state == LocaleItemState::Untranslated;
    case Protected: return protected_term || status->state == LocaleItemState::Protected;
    case Duplicates: return duplicated;
    // Extra keys are not messages and have rows of their own, so no message passes this filter.
    case Extra: return false;
    case Translated: return status->state == LocaleItemState::Translated && !duplicated;
    }
    // Reached only by a value that is none of the enumerators, as each case above returns.
    return false;
}

/// The test of the table over a set of languages, given as what they say together.
bool passes_with_bits(std::uint16_t bits, SummaryFilter filter) {
    using enum SummaryFilter;
    // A duplicate in the source counts as an issue here and rules out Translated, whereas
    // `passes_in_language` sees only the duplicates of the language it is given.
    const bool source_duplicate = (bits & kSourceDuplicate) != 0;
    switch (filter) {
    case All: return true;
    // One language with a problem is enough here, while Translated needs all of them. A message
    // missing in German and translated in French passes Issues and Missing, but not Translated.
    case Issues: return source_duplicate || (bits & (kAnyMissing | kAnyUntranslated | kAnyDuplicate)) != 0;
    case Missing: return (bits & kAnyMissing) != 0;
    case Untranslated: return (bits & kAnyUntranslated) != 0;
    case Protected: return (bits & (kProtectedTerm | kAnyProtected)) != 0;
    case Duplicates: return source_duplicate || (bits & kAnyDuplicate) != 0;
    case Extra: return false;
    case Translated: return !source_duplicate && (bits & kAllTranslated) != 0;
    }
    return false;
}

// The two overloads let `bits_of` run the same loop over statuses held by value and over the
// pointers that `only_locale` gives.
const LocaleItemStatus* status_of(const LocaleItemStatus& status) {
    return &status;
}
const LocaleItemStatus* status_of(const LocaleItemStatus* status) {
    return status;
}

/// What `statuses`, all or one of the message's languages, say together; each is a LocaleItemStatus or a pointer
/// to one.
template <typename Statuses>
std::uint16_t bits_of(const MessageStatusEntry& entry, const Statuses& statuses) {
    std::uint16_t bits = 0;
    if (!entry.source_duplicate_spans.empty())
        bits |= kSourceDuplicate;
    if (entry.has_protected_term)
        bits |= kProtectedTerm;
    bool all_translated = true;
    // Tells an empty set apart: without it, a message with no languages would count as translated
    // in all of them.
    bool any = false;
    for (const auto& held : statuses) {
        const LocaleItemStatus* status = status_of(held);
        any = true;
        const bool duplicated = !status->duplicate_spans.empty();
        if (status->state == LocaleItemState::Missing)
            bits |= kAnyMissing;
        if (status->state == LocaleItemState::Untranslated)
            bits |= kAnyUntranslated;
        if (status->state == LocaleItemState::Protected)
            bits |= kAnyProtected;
        if (duplicated)
            bits |= kAnyDuplicate;
        all_translated = all_translated && status->state == LocaleItemState::Translated && !duplicated;
    }
    if (any && all_translated)
        bits |= kAllTranslated;
    // Comes from the whole entry, even when `statuses` holds just one of its languages.
    if (entry.has_issues())
        bits |= kHasIssues;
    return bits;
}

// Holds one pointer into `entry`, so it must not outlive it. A language the entry does not know
// gives an empty list, and the bits then tell only of the message itself.
std::vector<const LocaleItemStatus*> only_locale(const MessageStatusEntry& entry, std::string_view tag) {
    if (const LocaleItemStatus* status = entry.find_locale(tag))
        return {status};
    return {};
}

// Sums up the members by rank: compiling, errors, warnings, building, needing setup, up to date.
// Members with two and three errors give five errors; if a third is compiling, the result is just
// compiling.
CompileStatus combine(const std::vector<WorkspaceProjectSlice>& members) {
    if (members.empty())
        return {CompileStatus::NoProject};
    std::size_t errors = 0;
    std::size_t warnings = 0;
    const auto any = [&](CompileStatus::Kind kind) {
        return std::ranges::any_of(members, [&](const auto& member) { return member.compile_status.kind == kind; });
    };
    for (const WorkspaceProjectSlice& member : members) {
        if (member.compile_status.kind == CompileStatus::Errors)
            errors += member.compile_status.count;
        if (member.compile_status.kind == CompileStatus::Warnings)
            warnings += member.compile_status.count;
    }
    if (any(CompileStatus::Compiling))
        return {CompileStatus::Compiling};
    // Warnings of other members are not mentioned once there is an error.
    if (errors > 0)
        return {CompileStatus::Errors, errors};
    if (warnings > 0)
        return {CompileStatus::Warnings, warnings};
    // Ranks below errors and warnings, unlike compiling, so known problems stay in view during a
    // build.
    if (any(CompileStatus::Building))
        return {CompileStatus::Building};
    if (any(CompileStatus::NeedsSetup))
        return {CompileStatus::NeedsSetup};
    return {CompileStatus::UpToDate};
}

/// The counts alone: the key lists are never shown.
LocaleStatusSummary counts_of(const LocaleStatusSummary& from) {
    return {.locale = from.locale, .counts = from.counts, .is_source = from.is_source};
}

} // namespace

std::string normalize_query(std::string_view query) {
    // Trimmed as well as folded, so a query of nothing but blanks filters nothing.
    return ascii_lower(trim(query));
}

// The same test as `OverviewState::passes`, for an entry at hand: it works out the bits at each
// call where the other reads stored ones. The query must already have gone through
// `normalize_query`.
bool item_matches_filters(const MessageStatusEntry& entry, std::string_view source_locale, SummaryFilter filter,
                          const std::optional<std::string>& language_filter, std::string_view query) {
    if (!field_matches(entry.key, query) && !field_matches(entry.source_preview, query))
        return false;
    // The source language goes the other way, through the bits, because duplicates in the source
    // text have to count for it.
    if (language_filter && *language_filter != source_locale)
        return passes_in_language(entry.find_locale(*language_filter), entry.has_protected_term, filter);
    return passes_with_bits(
        language_filter ? bits_of(entry, only_locale(entry, *language_filter)) : bits_of(entry, entry.locales), filter);
}

std::optional<std::string> format_span_for(const Path& root, const SpanInfo& span) {
    if (!span.file)
        return std::nullopt;
    const Path file(*span.file);
    const std::optional<Path> below = path_below(file, root);
    std::string location = below && !below->empty() ? display_path(*below) : display_path(file);
    if (span.line)
        location += ":" + std::to_string(*span.line);
    return location;
}

std::optional<Path> resolve_span_path(const Path& root, const SpanInfo& span) {
    if (!span.file)
        return std::nullopt;
    const Path file(*span.file);
    // An absolute path is returned without a look at the disk.
    if (file.is_absolute())
        return file;
    Path joined = root / file;
    // A relative path belongs to the root first. The path as given, which the system resolves
    // against the working directory, wins only if it names a file and the joined one does not. If
    // neither does, the joined path is returned, so a result need not exist.
    if (!is_file(joined) && is_file(file))
        return file;
    return joined;
}

void OverviewState::sync_project(std::string name, Path root, SourceFormat source_format, std::string source_locale,
                                 CompileStatus compile_status, SharedStatus status, bool reset,
                                 std::optional<std::string> failure, SharedIndex index) {
    name_ = std::move(name);
    root_ = std::move(root);
    source_format_ = source_format;
    source_locale_ = std::move(source_locale);
    compile_status_ = compile_status;
    status_ = std::move(status);
    // Has to go before anything is looked up: `message`, `extra` and `duplicate` take an index as
    // one into a workspace as long as this is set.
    workspace_.reset();
    loaded_ = status_ != nullptr;
    // A failure only stands for a status that will not come: a pending compile may still bring one.
    const bool settled =
        compile_status.kind != CompileStatus::Building && compile_status.kind != CompileStatus::Compiling;
    // A failure that comes along with a status is dropped, as the status can be shown.
    failure_ = !loaded_ && settled ? std::move(failure) : std::nullopt;

    totals_ = {};
    locales_.clear();
    target_locale_count_ = 0;
    extras_listed_ = duplicates_listed_ = 0;
    if (status_) {
        totals_ += status_->counts;
        // Limits the loops over messages, while `messages` from the counts is the total shown and
        // the base of the coverage.
        totals_.messages_listed = status_->messages.size();
        extras_listed_ = status_->extra_keys.size();
        duplicates_listed_ = status_->duplicates.size();
        target_locale_count_ = status_->target_locales.size();
        for (const LocaleStatusSummary& locale : status_->locales)
            locales_.push_back(counts_of(locale));
    }
    // Needs the totals, the locales and `loaded_` from above, and fills the facts that the rows
    // are chosen by.
    index_messages(index);
    reset_or_prune_filters(reset);
    rebuild_rows(reset);
}

void OverviewState::sync_workspace(std::string name, Path root, std::vector<WorkspaceProjectSlice> members,
                                   bool reset) {
    name_ = std::move(name);
    root_ = std::move(root);
    // A workspace has no format or source language of its own; each group below keeps those of its
    // member.
    source_format_ = SourceFormat::Mf2;
    source_locale_.clear();
    compile_status_ = combine(members);
    status_.reset();
    failure_.reset();
    totals_ = {};
    locales_.clear();
    extras_listed_ = duplicates_listed_ = 0;

    // Members none of which has a status yet leave the workspace unloaded. One status is enough to
    // show it, and a workspace without members counts as loaded and empty.
    const bool none_ready = !members.empty() && std::ranges::none_of(members, [](const WorkspaceProjectSlice& member) {
        return member.status != nullptr;
    });
    if (none_ready) {
        workspace_.reset();
        loaded_ = false;
        target_locale_count_ = 0;
    } else {
        WorkspaceAggregation aggregation{.project_count = members.size()};
        std::vector<std::string> targets;
        std::map<std::string, LocaleStatusSummary> by_tag;
        std::size_t denominator = 0;
        for (WorkspaceProjectSlice& member : members) {
            // The position this member's group will take when it is pushed at the end of the loop;
            // the tables below store it once for each row.
            const std::size_t group = aggregation.groups.size();
            // The ranges begin where the members before this one ended. With three messages, no
            // status and two messages, the ranges are [0,3), [3,3) and [3,5) and the table reads
            // 0,0,0,2,2, so message 4 is the third member's number 1.
            WorkspaceProjectGroup entry{.name = std::move(member.name),
                                        .root = std::move(member.root),
                                        .source_locale = std::move(member.source_locale),
                                        .project = std::move(member.project),
                                        .source_format = member.source_format,
                                        .messages_begin = totals_.messages_listed,
                                        .messages_end = totals_.messages_listed,
                                        .extras_begin = extras_listed_,
                                        .duplicates_begin = duplicates_listed_,
                                        .status = member.status};
            // The entry above took a copy of the pointer, so it is still set here. A member
            // without a status keeps its group, with empty ranges.
            if (const ProjectStatusSummary* status = member.status.get()) {
                for (const std::string& tag : status->target_locales)
                    if (std::ranges::find(targets, tag) == targets.end())
                        targets.push_back(tag);
                for (const LocaleStatusSummary& locale : status->locales) {
                    // The first member with this language creates its summary, and later ones add
                    // their counts. The language stays a source only if it is one in each member
                    // that lists it: source in one and target in another makes it a target.
                    const auto [merged, added] = by_tag.try_emplace(locale.locale, counts_of(locale));
                    if (!added) {
                        merged->second.is_source = merged->second.is_source && locale.is_source;
                        merged->second.counts += locale.counts;
                    }
                }
                aggregation.message_groups.insert(aggregation.message_groups.end(), status->messages.size(), group);
                aggregation.extra_groups.insert(aggregation.extra_groups.end(), status->extra_keys.size(), group);
                aggregation.duplicate_groups.insert(aggregation.duplicate_groups.end(), status->duplicates.size(),
                                                    group);
                totals_.messages_listed += status->messages.size();
                extras_listed_ += status->extra_keys.size();
                duplicates_listed_ += status->duplicates.size();
                entry.messages_end = totals_.messages_listed;
                totals_ += status->counts;
                // Summed for each member, because target languages differ: ten messages in two
                // languages and five in one make 25 texts, not 15 times two.
                denominator += status->counts.messages * status->target_locales.size();
            }
            aggregation.groups.push_back(std::move(entry));
        }
        // The map hands the languages out sorted by tag, whatever the order of the members.
        for (auto& [tag, locale] : by_tag)
            locales_.push_back(std::move(locale));
        target_locale_count_ = targets.size();
        // With nothing to translate the completion stays unset instead of becoming zero, which
        // also avoids a division by zero.
        if (denominator > 0)
            aggregation.overall_completion =
                std::min<std::size_t>((totals_.translated + totals_.protected_terms) * 100 / denominator, 100);
        workspace_ = std::move(aggregation);
        loaded_ = true;
    }
    // No ready index is passed on, so those of the members are worked out anew.
    index_messages({});
    reset_or_prune_filters(reset);
    rebuild_rows(reset);
}

// `index` must be below `messages_listed`; it is not checked. In a workspace the table names the
// group, and the group's begin turns the number into a position within that member's own list.
const MessageStatusEntry& OverviewState::message(std::size_t index) const {
    if (!workspace_)
        return status_->messages[index];
    const WorkspaceProjectGroup& group = workspace_->groups[workspace_->message_groups[index]];
    return group.status->messages[index - group.messages_begin];
}

// Works like `message`, with the table and the begin that belong to extra keys; the numberings are
// separate and must not be mixed.
const ExtraKeyEntry& OverviewState::extra(std::size_t index) const {
    if (!workspace_)
        return status_->extra_keys[index];
    const WorkspaceProjectGroup& group = workspace_->groups[workspace_->extra_groups[index]];
    return group.status->extra_keys[index - group.extras_begin];
}

const DuplicateKeyOccurrence& OverviewState::duplicate(std::size_t index) const {
    if (!workspace_)
        return status_->duplicates[index];
    const WorkspaceProjectGroup& group = workspace_->groups[workspace_->duplicate_groups[index]];
    return group.status->duplicates[index - group.duplicates_begin];
}

// Without a workspace, or with a group that does not exist, the owner is the root of the whole
// view and has no name. The pointers lead into this object, so they are good only until the next
// sync.
RowOwner OverviewState::owner_of(std::optional<std::size_t> group) const {
    if (!workspace_ || !group || *group >= workspace_->groups.size())
        return {std::nullopt, &root_, nullptr};
    const WorkspaceProjectGroup& member = workspace_->groups[*group];
    return {member.project, &member.root, &member.name};
}

// Unlike `message`, takes an index past the end, which then belongs to no group.
RowOwner OverviewState::owner_of_message(std::size_t index) const {
    return owner_of(workspace_ && index < workspace_->message_groups.size()
                        ? std::optional(workspace_->message_groups[index])
                        : std::nullopt);
}

RowOwner OverviewState::owner_of_extra(std::size_t index) const {
    return owner_of(workspace_ && index < workspace_->extra_groups.size()
                        ? std::optional(workspace_->extra_groups[index])
                        : std::nullopt);
}

RowOwner OverviewState::owner_of_duplicate(std::size_t index) const {
    return owner_of(workspace_ && index < workspace_->duplicate_groups.size()
                        ? std::optional(workspace_->duplicate_groups[index])
                        : std::nullopt);
}

std::optional<std::size_t> OverviewState::coverage() const {
    // Already worked out by `sync_workspace`, where members may have different target languages.
    if (workspace_)
        return workspace_->overall_completion;
    // Each message counts once for each target language, and the share is rounded down. For 40
    // messages in three languages, 100 translated and five protected texts are 105 of 120, or 87
    // percent.
    const std::size_t denominator = target_locale_count_ * totals_.messages;
    if (denominator == 0)
        return std::nullopt;
    return std::min<std::size_t>((totals_.translated + totals_.protected_terms) * 100 / denominator, 100);
}

// Tells whether the rows were rebuilt. The text is compared as typed, so an added blank still
// rebuilds them although the normalized query is the same.
bool OverviewState::set_query(std::string query) {
    if (query == query_)
        return false;
    query_ = std::move(query);
    rebuild_rows(false);
    return true;
}

bool OverviewState::click_tile(SummaryFilter filter) {
    // A click on the tile already chosen goes back to All.
    return select_filter(filter == filter_ ? SummaryFilter::All : filter);
}

bool OverviewState::select_filter(SummaryFilter filter) {
    filter_ = filter;
    rebuild_rows(false);
    return true;
}

bool OverviewState::toggle_language(std::string_view locale) {
    // Naming the chosen language again clears the filter. With no filter set the comparison is
    // false, so the language is taken.
    if (language_filter_ == locale)
        language_filter_.reset();
    else
        language_filter_ = std::string(locale);
    rebuild_rows(false);
    return true;
}

bool OverviewState::clear_language() {
    language_filter_.reset();
    rebuild_rows(false);
    return true;
}

// Runs after `locales_` has been filled, as it checks the chosen language against it. Without a
// reset the query and the summary filter survive; a language that is no longer listed is dropped,
// since its button would be gone while it still hid rows.
void OverviewState::reset_or_prune_filters(bool reset) {
    if (reset) {
        filter_ = SummaryFilter::All;
        language_filter_.reset();
        query_.clear();
    } else if (language_filter_ &&
               std::ranges::find(locales_, *language_filter_, &LocaleStatusSummary::locale) == locales_.end()) {
        language_filter_.reset();
    }
}

// Depends on nothing but the status, so it can run ahead of `sync_project`, which takes the
// result. The bits stand in the order of the messages.
SharedIndex index_messages_of(const ProjectStatusSummary& status) {
    auto index = std::make_shared<MessageIndex>();
    index->bits.reserve(status.messages.size());
    for (const MessageStatusEntry& entry : status.messages) {
        const std::uint16_t bits = bits_of(entry, entry.locales);
        if ((bits & kHasIssues) != 0)
            ++index->issues;
        index->bits.push_back(bits);
    }
    return index;
}

// Fills `facts_` so that its positions match the numbers `message` takes: the parts are joined in
// the order of the groups, and a group without a status adds nothing to either.
void OverviewState::index_messages(const SharedIndex& index) {
    facts_.clear();
    facts_.reserve(totals_.messages_listed);
    issue_count_ = 0;
    const auto add = [this](const MessageIndex& part) {
        facts_.insert(facts_.end(), part.bits.begin(), part.bits.end());
        issue_count_ += part.issues;
    };
    if (workspace_) {
        for (const WorkspaceProjectGroup& group : workspace_->groups)
            if (group.status)
                add(*index_messages_of(*group.status));
    } else if (status_) {
        // A ready index is used only if it has one entry for each message, else a new one is made.
        // The size is all that is compared, so the caller has to pass the index of this very
        // status.
        add(index && index->bits.size() == status_->messages.size() ? *index : *index_messages_of(*status_));
    }
    // Extra keys are issues too, but belong to no message, so the parts have not counted them.
    if (loaded_)
        issue_count_ += totals_.extra;
    // Holds positions in `locales_`. The source language is listed only when it has duplicates to
    // show.
    visible_locales_.clear();
    for (std::size_t index = 0; index < locales_.size(); ++index)
        if (!locales_[index].is_source || locales_[index].counts.duplicates > 0)
            visible_locales_.push_back(index);
}

// `source_locale` is a parameter because each member of a workspace has its own. The query must be
// normalized.
bool OverviewState::passes(std::size_t index, std::string_view source_locale, std::string_view query) const {
    const MessageStatusEntry& entry = message(index);
    if (!field_matches(entry.key, query) && !field_matches(entry.source_preview, query))
        return false;
    // The usual case costs no walk over the languages, because their combined bits were stored at
    // the sync.
    if (!language_filter_)
        return passes_with_bits(facts_[index], filter_);
    if (*language_filter_ != source_locale)
        return passes_in_language(entry.find_locale(*language_filter_), entry.has_protected_term, filter_);
    return passes_with_bits(bits_of(entry, only_locale(entry, *language_filter_)), filter_);
}

void OverviewState::rebuild_rows(bool reset) {
    using Kind = SummaryRow::Kind;
    // Read before the rows are cleared, so that the old length remains known next to the new rows.
    previous_row_count_ = rows_.size();
    // A loaded view has at least the four fixed rows added below, so a shorter list means that
    // nothing was loaded before, and counts as a reset.
    rows_reset_ = reset || previous_row_count_ < 4;
    rows_.clear();
    // With nothing loaded the list stays empty, without even the fixed rows.
    if (!loaded_)
        return;

    const std::string query = normalize_query(query_);
    rows_.insert(rows_.end(),
                 {{.kind = Kind::Header}, {.kind = Kind::Stats}, {.kind = Kind::Locales}, {.kind = Kind::SearchBar}});
    const auto in_language = [&](std::string_view locale) { return !language_filter_ || *language_filter_ == locale; };
    // Adds a heading and its rows, or nothing at all when none were selected. The heading's
    // `index` carries the number of rows, not a position. Three selected rows give a heading with
    // 3, then one row marked first and one marked last; a single row is marked both.
    const auto push_block = [&](Kind heading, Kind kind, const std::vector<std::size_t>& selected) {
        if (selected.empty())
            return;
        rows_.push_back({.kind = heading, .index = selected.size()});
        for (std::size_t position = 0; position < selected.size(); ++position)
            rows_.push_back({.kind = kind,
                             .index = selected[position],
                             .first = position == 0,
                             .last = position + 1 == selected.size()});
    };

    using enum SummaryFilter;
    std::vector<std::size_t> selected;
    // Duplicates are listed as issues too, and both the language and the query have to match.
    if (filter_ == All || filter_ == Issues || filter_ == Duplicates)
        for (std::size_t index = 0; index < duplicates_listed_; ++index) {
            const DuplicateKeyOccurrence& occurrence = duplicate(index);
            if (in_language(occurrence.locale) &&
                (field_matches(occurrence.key, query) || field_matches(occurrence.locale, query)))
                selected.push_back(index);
        }
    push_block(Kind::DuplicatesHeading, Kind::Duplicate, selected);
    // The list is shared by the blocks, so it is emptied before each use.
    selected.clear();
    if (filter_ == All || filter_ == Issues || filter_ == Extra)
        for (std::size_t index = 0; index < extras_listed_; ++index) {
            const ExtraKeyEntry& entry = extra(index);
            if (in_language(entry.locale) && (field_matches(entry.key, query) || field_matches(entry.preview, query) ||
                                              field_matches(entry.locale, query)))
                selected.push_back(index);
        }
    push_block(Kind::ExtraHeading, Kind::Extra, selected);
    // No message passes this filter, so the section of messages is left out rather than shown as
    // empty.
    if (filter_ == Extra)
        return;

    // The heading comes in any case. `no_messages` tells a project without messages from one whose
    // messages the filters hide.
    const auto push_empty_or = [&](std::size_t shown, const auto& push_items) {
        rows_.push_back({.kind = Kind::ItemsHeading, .shown = shown, .total = totals_.messages});
        if (totals_.messages_listed == 0)
            rows_.push_back({.kind = Kind::Empty, .no_messages = true});
        else if (shown == 0)
            rows_.push_back({.kind = Kind::Empty});
        else
            push_items();
    };
    const auto push_items = [&](const std::vector<std::size_t>& items, bool grouped) {
        for (std::size_t position = 0; position < items.size(); ++position) {
            // `group_end` is set only for rows under a group header, and only on the last one of
            // each group.
            const bool last = position + 1 == items.size();
            rows_.push_back({.kind = Kind::Item,
                             .index = items[position],
                             .first = position == 0,
                             .last = last,
                             .group_end = grouped && last});
        }
    };

    if (!workspace_) {
        selected.clear();
        for (std::size_t index = 0; index < totals_.messages_listed; ++index)
            if (passes(index, source_locale_, query))
                selected.push_back(index);
        push_empty_or(selected.size(), [&] { push_items(selected, false); });
        return;
    }

    // One list for each group, empty ones included, so that a position here is also the index of
    // the group.
    std::vector<std::vector<std::size_t>> by_group;
    std::size_t shown = 0;
    for (const WorkspaceProjectGroup& group : workspace_->groups) {
        // A query found in the member's name selects the member as a whole: its messages are then
        // tested without the text, while the filter and the language still apply.
        const std::string_view effective =
            !query.empty() && field_matches(group.name, query) ? std::string_view() : std::string_view(query);
        std::vector<std::size_t>& items = by_group.emplace_back();
        // The second bound keeps `passes` from reading beyond the stored bits.
        for (std::size_t index = group.messages_begin; index < group.messages_end && index < facts_.size(); ++index)
            if (passes(index, group.source_locale, effective))
                items.push_back(index);
        shown += items.size();
    }
    push_empty_or(shown, [&] {
        bool first = true;
        for (std::size_t group = 0; group < by_group.size(); ++group) {
            // A member with nothing to show gets no header. With 0, 2 and 1 matches, headers
            // appear for groups 1 and 2, and the one for group 1 is marked first.
            if (by_group[group].empty())
                continue;
            const WorkspaceProjectGroup& member = workspace_->groups[group];
            // `shown` counts the messages that passed and `total` all that the member lists, so
            // the header can set one against the other.
            rows_.push_back({.kind = Kind::GroupHeader,
                             .index = group,
                             .shown = by_group[group].size(),
                             .total = member.messages_end - member.messages_begin,
                             .first = std::exchange(first, false)});
            push_items(by_group[group], true);
        }
    });
}

} // namespace tarvelin
