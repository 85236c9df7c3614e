#include "core/emitters/target_output.h"

#include "base/clock.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/emitters/literal_syntax.h"
#include "core/emitters/plural_forms.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tarvelin {
namespace {

using Diagnostics = std::vector<CompilerDiagnostic>;

constexpr std::size_t kUnnumbered = std::numeric_limits<std::size_t>::max();

/// What the look for unescapable syntax makes of an entry: nothing but its warnings.
struct SyntaxChecked {};

/// Identifies an entry across locales. Its key does not: with "_" as separator, `a_b` may be a message or `a.b`.
struct EntryId {
    explicit EntryId(const FlattenedEntry& entry) : message(entry.message->id), attribute(entry.attribute) {}
    bool operator==(const EntryId&) const = default;

    std::string_view message;
    std::string_view attribute;
};

struct EntryIdHash {
    std::size_t operator()(const EntryId& id) const {
        const std::hash<std::string_view> hash;
        return hash(id.message) * 31 + hash(id.attribute);
    }
};

Diagnostics warn_standalone_terms(const LocaleResource& resource, const TargetConfig& target) {
    Diagnostics warnings;
    for (const auto& [id, term] : resource.terms) {
        std::string text = fmt::format("standalone Fluent term '-{}' is not natively supported by {}; term "
                                       "references are statically inlined",
                                       id, display_label(target.format));
        warnings.push_back(CompilerDiagnostic::warning(WarningCode::UnsupportedTermDefinition, std::move(text))
                               .with_target(target.id, target.format)
                               .with_locale(resource.locale.tag())
                               .with_message_id("-" + id)
                               .with_span(term.span));
    }
    return warnings;
}

/// The listing of the locale at `index` by the build before `only`, made with `separator`; null where there is none.
const LocaleListing* listing_before(const LocaleSelection& only, std::size_t index, std::string_view separator) {
    const TargetCompileResult* before = only.before;
    if (!before || index >= before->listings.size() || !before->listings[index])
        return nullptr;
    const LocaleListing& listing = *before->listings[index];
    return listing.separator == separator ? &listing : nullptr;
}

/// Whether `entry` lists the entry of `message` that `pattern` and `attribute` make, as it is now. Only the addresses
/// are compared, since the entry may point into a copy gone since.
bool lists_as_now(const FlattenedEntry& entry, const MessageEntry& message, const Pattern& pattern,
                  std::string_view attribute) {
    return entry.message == &message && entry.original == &pattern && entry.attribute.data() == attribute.data() &&
           entry.attribute.size() == attribute.size();
}

/// The runs of `kPrintRun` items that `count` items make.
std::size_t runs_of(std::size_t count) {
    return (count + kPrintRun - 1) / kPrintRun;
}

/// The messages of the `run`th run of `kPrintRun`, whose entries a listing made by `list_and_resolve` holds in its
/// `run`th run.
template <class Messages>
auto messages_of_run(const Messages& messages, std::size_t run) {
    return std::span(messages).subspan(run * kPrintRun, std::min(kPrintRun, messages.size() - run * kPrintRun));
}

/// Whether `listed` lists the entries of `messages` as they are now, in order; with `own_text_only`, also none that
/// takes text from another entry, which may have been edited.
template <class Messages>
bool run_lists_as_now(const Messages& messages, const ListedEntries::Run& listed, bool own_text_only) {
    auto at = listed.begin();
    for (const auto& [id, message] : messages) {
        const bool same = visit_message_entries(
            id, message,
            [&](const std::string&, const MessageEntry& entry, const Pattern& pattern, std::string_view attribute) {
                if (at == listed.end() || (own_text_only && at->refers_to_others) ||
                    !lists_as_now(*at, entry, pattern, attribute))
                    return false;
                ++at;
                return true;
            });
        if (!same)
            return false;
    }
    return at == listed.end();
}

/// The source's listing of the build before `only`, when the source stayed since and the listing lists `resource`, the
/// source, as it is now with `separator`: the same messages and patterns where they were, in order. A build after an
/// edit keeps the source, and with it where its messages lie; a copy of it, or the source parsed again, has them
/// elsewhere. Its runs are compared side by side: one entry after another, a source of 300,000 entries took a share of
/// every target's frame.
std::shared_ptr<const LocaleListing> listing_kept(const LocaleSelection& only, std::size_t source,
                                                  const LocaleResource& resource, std::string_view separator) {
    const std::vector<std::size_t>* edits = edits_of(only.edits, source);
    const LocaleListing* listing = listing_before(only, source, separator);
    const auto& messages = resource.messages.values_container();
    const std::size_t runs = runs_of(messages.size());
    if (!edits || !edits->empty() || !listing || listing->entries.run_count() != runs)
        return nullptr;
    std::vector<char> same(runs);
    parallel_for(runs, [&](std::size_t run) {
        same[run] = run_lists_as_now(messages_of_run(messages, run), listing->entries.run(run), false) ? 1 : 0;
    });
    return std::ranges::find(same, 0) == same.end() ? only.before->listings[source] : nullptr;
}

/// The messages that a locale has, but in a text that does not parse: each is one error already, and not missing.
std::unordered_set<std::string_view> broken_messages(const ProjectCatalog& catalog, const LocaleResource& resource) {
    std::unordered_set<std::string_view> broken;
    for (const CompilerDiagnostic& diagnostic : catalog.diagnostics) {
        if (diagnostic.severity == Severity::Error && diagnostic.message_id &&
            diagnostic.locale == resource.locale.tag())
            broken.insert(*diagnostic.message_id);
    }
    return broken;
}

/// Whether each message of `resource` has an entry in `entries`, its listing, which lists a message's entries side by
/// side.
bool lists_every_message(const LocaleResource& resource, const ListedEntries& entries) {
    // Counted run by run side by side, each run's first entry against the last one of the runs before.
    std::vector<std::size_t> messages(entries.run_count());
    parallel_for(messages.size(), [&](std::size_t run) {
        const MessageEntry* last = nullptr;
        for (std::size_t before = run; before > 0 && !last; --before) {
            if (!entries.run(before - 1).empty())
                last = entries.run(before - 1).back().message;
        }
        for (const FlattenedEntry& entry : entries.run(run)) {
            if (entry.message != last) {
                ++messages[run];
                last = entry.message;
            }
        }
    });
    return std::accumulate(messages.begin(), messages.end(), std::size_t{0}) == resource.messages.size();
}

/// Whether some entry has no number yet, looked for run by run side by side.
bool has_unnumbered(const ListedEntries& entries) {
    std::vector<char> found(entries.run_count());
    parallel_for(found.size(), [&](std::size_t run) {
        found[run] = std::ranges::any_of(entries.run(run),
                                         [](const FlattenedEntry& entry) { return entry.key_index == kUnnumbered; });
    });
    return std::ranges::find(found, 1) != found.end();
}

Diagnostics warn_missing_locale_messages(const ProjectCatalog& catalog, const LocaleResource& source,
                                         const LocaleResource& resource, const TargetConfig& target) {
    Diagnostics warnings;
    const std::unordered_set<std::string_view> broken = broken_messages(catalog, resource);
    // Mostly in the source's order: each id is first compared with the one after the last found.
    auto next = resource.messages.begin();
    for (const auto& [id, message] : source.messages) {
        if (next != resource.messages.end() && next->first == id) {
            ++next;
            continue;
        }
        if (const auto found = resource.messages.find(id); found != resource.messages.end()) {
            next = std::next(found);
            continue;
        }
        if (broken.contains(id))
            continue;
        std::string text = fmt::format("message '{}' exists in source locale '{}' but is missing in '{}'", id,
                                       source.locale.tag(), resource.locale.tag());
        warnings.push_back(CompilerDiagnostic::warning(WarningCode::MissingLocaleMessage, std::move(text))
                               .with_target(target.id, target.format)
                               .with_locale(resource.locale.tag())
                               .with_message_id(id));
    }
    return warnings;
}

} // namespace

LocaleTexts texts_kept_from(const TargetCompileResult* before, LocaleMask& only) {
    LocaleTexts texts(only.size());
    const bool usable = before && before->locale_texts.size() == only.size() &&
                        std::ranges::all_of(before->locale_texts, [](const auto& kept) { return kept != nullptr; });
    if (!usable) {
        only.clear();
        return {};
    }
    for (std::size_t i = 0; i < only.size(); ++i) {
        if (!only[i])
            texts[i] = before->locale_texts[i];
    }
    return texts;
}

bool hashes_distinct(std::size_t count,
                     const std::function<void(std::size_t index, std::vector<std::size_t>& hashes)>& hash_of) {
    return sorted_hashes(count, hash_of).distinct;
}

SortedHashes sorted_hashes(std::size_t count,
                           const std::function<void(std::size_t index, std::vector<std::size_t>& hashes)>& hash_of) {
    // A small locale has few shares: on one core, as at the launch, 64 shares of each of 20 locales of 10,000 entries
    // cost more than sorting them.
    constexpr std::size_t kSharesAtMost = 64;
    constexpr std::size_t kHashesAShareAtLeast = 4096;
    const std::size_t shares = std::clamp<std::size_t>(count / kHashesAShareAtLeast, 1, kSharesAtMost);
    // Each run's hashes are laid out share by share as they are taken, so that a share gathers its own from each run
    // rather than looking through every hash: at 300,000 keys that look was the largest step of an edit's build.
    struct Run {
        std::vector<std::size_t> hashes;
        std::vector<std::size_t> starts; // where each share's hashes start, and their end
    };
    std::vector<Run> runs(runs_of(count));
    parallel_for(runs.size(), [&](std::size_t number) {
        std::vector<std::size_t> taken;
        for (std::size_t i = number * kPrintRun; i < std::min(count, (number + 1) * kPrintRun); ++i)
            hash_of(i, taken);
        Run& run = runs[number];
        run.starts.assign(shares + 1, 0);
        for (const std::size_t hash : taken)
            ++run.starts[hash % shares + 1];
        std::partial_sum(run.starts.begin(), run.starts.end(), run.starts.begin());
        std::vector<std::size_t> next(run.starts.begin(), run.starts.end() - 1);
        run.hashes.resize(taken.size());
        for (const std::size_t hash : taken)
            run.hashes[next[hash % shares]++] = hash;
    });
    SortedHashes sorted{std::vector<std::vector<std::size_t>>(shares)};
    std::vector<char> distinct(shares);
    parallel_for(shares, [&](std::size_t share) {
        std::vector<std::size_t>& own = sorted.shares[share];
        std::size_t size = 0;
        for (const Run& run : runs)
            size += run.starts[share + 1] - run.starts[share];
        own.reserve(size);
        for (const Run& run : runs)
            own.insert(own.end(), run.hashes.begin() + static_cast<std::ptrdiff_t>(run.starts[share]),
                       run.hashes.begin() + static_cast<std::ptrdiff_t>(run.starts[share + 1]));
        std::ranges::sort(own);
        distinct[share] = std::ranges::adjacent_find(own) == own.end() ? 1 : 0;
    });
    sorted.distinct = std::ranges::find(distinct, 0) == distinct.end();
    return sorted;
}

std::string generated_header(std::int64_t at) {
    return fmt::format("generated by tarvelin on {}, auto-generated - DO NOT EDIT", format_rfc3339_utc(at));
}

bool is_generated_output(std::string_view text) {
    return contains(text.substr(0, 512), "generated by tarvelin on ");
}

void LocaleWarnings::add_shared(EntryPrints::RunWarnings run) {
    if (!raised.empty())
        held.add_piece(std::exchange(raised, {}));
    held.add_shared(std::move(run));
}

void LocaleWarnings::move_into(SharedPieces<CompilerDiagnostic>& list) {
    list.add_range(held, 0, held.size());
    list.add_piece(std::exchange(raised, {}));
    held.clear();
}

std::vector<EntryPrints::RunWarnings> join_run_warnings(std::vector<EntryPrints::RunWarnings> taken,
                                                        std::vector<std::vector<CompilerDiagnostic>> raised, bool keep,
                                                        LocaleWarnings& warnings) {
    // Grown once: a locale of thousands of warnings otherwise moved them, each some hundreds of bytes, into room grown
    // step by step, fresh from the system at every step.
    std::size_t moved = warnings.raised.size();
    for (std::size_t run = 0; run < taken.size(); ++run)
        moved += taken[run] || (keep && !raised[run].empty()) ? 0 : raised[run].size();
    warnings.raised.reserve(moved);
    for (std::size_t run = 0; run < taken.size(); ++run) {
        std::vector<CompilerDiagnostic>& now = raised[run];
        if (!taken[run] && keep && !now.empty())
            taken[run] = std::make_shared<std::vector<CompilerDiagnostic>>(std::move(now));
        if (taken[run])
            warnings.add_shared(taken[run]);
        else
            std::ranges::move(now, std::back_inserter(warnings.raised));
    }
    if (!keep)
        taken.clear();
    return taken;
}

void LocaleOutput::warn(WarningCode code, std::string message) {
    diagnostics_.raised.push_back(CompilerDiagnostic::warning(code, std::move(message))
                                      .with_target(target_->id, target_->format)
                                      .with_locale(tag()));
}

std::string LocaleOutput::underscored_tag() const {
    std::string text = tag();
    std::ranges::replace(text, '-', '_');
    return text;
}

void LocaleOutput::visit_in_runs(std::size_t count,
                                 const std::function<void(std::size_t index, const Run& run)>& visit) {
    VisitedWarnings warnings = visit_unless_kept(count, nullptr, {}, visit, nullptr, nullptr);
    for (std::vector<CompilerDiagnostic>& run : warnings.raised)
        std::ranges::move(run, std::back_inserter(diagnostics_.raised));
}

void LocaleOutput::list_and_resolve(std::string_view separator, const LocaleListing* before,
                                    const std::vector<std::size_t>* edits, bool kept) {
    const auto& messages = resource_->messages.values_container();
    const std::size_t runs = runs_of(messages.size());
    if (!edits || !before || before->entries.run_count() != runs || before->run_warnings.size() != runs)
        before = nullptr;
    const auto messages_of = [&](std::size_t run) { return messages_of_run(messages, run); };
    // A run is taken where none of its messages was edited, each of its entries lists the same message and pattern as
    // before, and none takes text from another entry, which may have been edited.
    const auto stayed = [&](std::size_t run) {
        const auto first = std::ranges::lower_bound(*edits, run * kPrintRun);
        if (first != edits->end() && *first < run * kPrintRun + messages_of(run).size())
            return false;
        return run_lists_as_now(messages_of(run), before->entries.run(run), true);
    };

    // Each run's entries are listed and resolved side by side, or shared with the listing before where they stayed.
    std::vector<std::shared_ptr<ListedEntries::Run>> listed(runs);
    run_warnings_.assign(runs, {});
    parallel_for(runs, [&](std::size_t run) {
        if (before && stayed(run)) {
            listed[run] = before->entries.shared_run(run);
            run_warnings_[run] = before->run_warnings[run];
            return;
        }
        auto& entries = *(listed[run] = std::make_shared<ListedEntries::Run>());
        entries.reserve(messages_of(run).size());
        for (const auto& [id, message] : messages_of(run)) {
            visit_message_entries(id, message,
                                  [&](const std::string& key, const MessageEntry& entry, const Pattern& pattern,
                                      std::string_view attribute) {
                                      entries.push_back(make_entry(key, entry, pattern, attribute, separator));
                                      entries.back().key_index = kUnnumbered;
                                      return true;
                                  });
        }
        for (FlattenedEntry& entry : entries)
            resolve_entry(entry, *resource_, *target_, run_warnings_[run]);
    });
    entries_ = ListedEntries(std::move(listed));
    // A listing that the result keeps holds its warnings too; a whole build's moves them to the locale's.
    for (std::vector<CompilerDiagnostic>& run : run_warnings_) {
        if (kept)
            diagnostics_.raised.insert(diagnostics_.raised.end(), run.begin(), run.end());
        else
            std::ranges::move(run, std::back_inserter(diagnostics_.raised));
    }
    if (!kept)
        run_warnings_.clear();
}

const EntryPrints::Printed* LocaleOutput::printed_before(const std::type_info& type, std::size_t count) const {
    if (!printed_before_ || printed_.size() >= printed_before_->size())
        return nullptr;
    const EntryPrints::Printed& before = (*printed_before_)[printed_.size()];
    return *before.type == type && before.count == count ? &before : nullptr;
}

LocaleOutput::VisitedWarnings
LocaleOutput::visit_unless_kept(std::size_t count, const EntryPrints::Printed* before,
                                const std::function<bool(std::size_t index)>& edited,
                                const std::function<void(std::size_t index, const Run& run)>& visit,
                                std::vector<bool>* taken, const std::vector<char>* edited_runs) {
    const std::size_t runs = runs_of(count);
    if (edited_runs && edited_runs->size() != runs)
        edited_runs = nullptr;
    VisitedWarnings warnings{.raised = std::vector<std::vector<CompilerDiagnostic>>(runs),
                             .taken = std::vector<EntryPrints::RunWarnings>(runs)};
    const bool kept = before && before->warnings.size() == runs;
    std::vector<char> took(runs);
    parallel_for(runs, [&](std::size_t run) {
        const std::size_t begin = run * kPrintRun;
        const std::size_t end = std::min(count, begin + kPrintRun);
        took[run] = kept;
        if (edited_runs)
            took[run] = took[run] && !(*edited_runs)[run];
        else {
            for (std::size_t i = begin; took[run] && i < end; ++i)
                took[run] = !edited(i);
        }
        if (took[run]) {
            warnings.taken[run] = before->warnings[run];
            return;
        }
        const Run into(*this, &warnings.raised[run]);
        for (std::size_t i = begin; i < end; ++i)
            visit(i, into);
    });
    if (taken)
        taken->assign(took.begin(), took.end());
    return warnings;
}

void LocaleOutput::hold_printed(const std::type_info& type, std::shared_ptr<const void> items, std::size_t count,
                                VisitedWarnings warnings) {
    printed_.push_back({.type = &type,
                        .items = std::move(items),
                        .count = count,
                        .warnings = join_run_warnings(std::move(warnings.taken), std::move(warnings.raised),
                                                      keeps_printed_, diagnostics_)});
}

void LocaleOutput::number(std::size_t index, std::size_t key, const FlattenedEntry* source) {
    const FlattenedEntry& entry = entries_[index];
    if (entry.key_index == key && entry.source == source)
        return;
    FlattenedEntry& numbered = entries_.changed(index);
    numbered.key_index = key;
    numbered.source = source;
}

bool LocaleOutput::edited(const FlattenedEntry& entry) const {
    if (edited_.empty() || entry.refers_to_others || !entries_.holds(entry))
        return true;
    return edited_[entry.position];
}

bool LocaleOutput::edited(const EntryPair& pair) const {
    // A build that takes prints from the one before keeps the source locale as it was.
    return pair.translation ? edited(*pair.translation) : edited_.empty();
}

void LocaleOutput::add_file(std::filesystem::path path, std::string contents) {
    files_.push_back({std::move(path), std::move(contents)});
}

void LocaleOutput::add_file(std::filesystem::path path, TextPrinter print, std::size_t size) {
    files_.push_back({.path = std::move(path), .print = std::move(print), .print_size = size});
}

TargetOutput::TargetOutput(const ProjectCatalog& catalog, const TargetConfig& target, std::string_view separator,
                           Locales which)
    : TargetOutput(catalog, target, separator, which, LocaleSelection()) {}

TargetOutput::TargetOutput(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleMask& only,
                           std::string_view separator)
    : TargetOutput(catalog, target, separator, Locales::All, LocaleSelection{only}) {}

TargetOutput::TargetOutput(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only,
                           std::string_view separator)
    : TargetOutput(catalog, target, separator, Locales::All, only) {}

TargetOutput::TargetOutput(const ProjectCatalog& catalog, const TargetConfig& target, std::string_view separator,
                           Locales which, const LocaleSelection& only)
    : catalog_(catalog),
      target_(target),
      separator_(separator),
      header_(generated_header(catalog)),
      only_(only.written),
      listed_(only.listed) {
    const LocaleResource* source = catalog.source_resource();
    // Contexts point into the locales, so the list must never grow into new storage.
    locales_.reserve(catalog.locales.size());
    for (const LocaleResource& resource : catalog.locales) {
        if (which == Locales::SourceOnly && &resource != source) {
            all_locales_ = false;
            continue;
        }
        LocaleOutput& locale = locales_.emplace_back();
        locale.resource_ = &resource;
        locale.target_ = &target;
        locale.index_ = locales_.size() - 1;
        locale.is_source_ = &resource == source;
        if (locale.is_source_)
            source_ = &locale;
    }

    // The terms of every locale the catalog has, in its order, whichever locales are written.
    term_warnings_.resize(catalog.locales.size());
    missing_warnings_.resize(locales_.size());
    for (std::size_t i = 0; i < catalog.locales.size(); ++i) {
        if (which == Locales::SourceOnly || only_.empty() || only_[i])
            term_warnings_[i] = warn_standalone_terms(catalog.locales[i], target);
    }
    // A locale left unparsed has no entries to list: this frame then gives no split, and its build takes every locale
    // parsed.
    lists_unparsed_ = std::ranges::any_of(
        locales_, [&](const LocaleOutput& locale) { return lists(locale) && locale.resource_->unparsed; });
    // Every locale's entries are listed, for the keys that name them all, but for those known to bring no keys of
    // their own; only the source's and those written are resolved, and only those written warned about.
    for_every_locale([&](LocaleOutput& locale) {
        if (!lists(locale))
            return;
        // Where the source is not written, it may be as the build before listed and resolved it.
        if (locale.is_source_ && !writes(locale) && all_locales_) {
            if (auto kept = listing_kept(only, locale.index_, *locale.resource_, separator)) {
                locale.taken_ = std::move(kept);
                return;
            }
        }
        // An edit's build resolves the edited locale and the source alone; of the edited locale, mostly only the
        // messages edited.
        if (writes(locale) || locale.is_source_) {
            const bool from_before = all_locales_ && !only_.empty();
            locale.list_and_resolve(separator, from_before ? listing_before(only, locale.index_, separator) : nullptr,
                                    from_before ? edits_of(only.edits, locale.index_) : nullptr,
                                    from_before && writes(locale));
        } else {
            std::vector<FlattenedEntry> entries = list_locale_entries(*locale.resource_, separator);
            for (FlattenedEntry& entry : entries)
                entry.key_index = kUnnumbered;
            locale.entries_ = ListedEntries(std::move(entries));
        }
    });
    number_keys(only);
    // A locale whose entries are the source's, one for one, has every message of the source that has an entry.
    if (source) {
        const bool source_lists_all = lists_every_message(*source, source_->listed());
        for_every_locale([&](LocaleOutput& locale) {
            if (!locale.is_source_ && writes(locale) && !(source_lists_all && locale.in_source_order_))
                missing_warnings_[locale.index_] =
                    warn_missing_locale_messages(catalog, *source, *locale.resource_, target);
        });
    }
    take_prints_from(only);
    // Once an entry, since its writer may render a text several times. The warnings are all that this printing
    // gives, so a build after an edit takes those of the runs it keeps from the build before, as it takes prints.
    for_each_locale([](LocaleOutput& locale) {
        locale.print_entries([](const EntryContext& entry) {
            warn_unescapable_syntax(entry);
            return SyntaxChecked{};
        });
    });
}

void TargetOutput::take_prints_from(const LocaleSelection& only) {
    const std::size_t count = catalog_.locales.size();
    const bool kept = only.prints && only.edits && only.prints->locales.size() == count &&
                      only.edits->size() == count && all_locales_ && source_ && (*only.edits)[source_->index_] &&
                      (*only.edits)[source_->index_]->empty();
    for (LocaleOutput& locale : locales_) {
        if (!writes(locale) || only_.empty())
            continue;
        locale.keeps_printed_ = true;
        const std::optional<std::vector<std::size_t>>* edits = kept ? &(*only.edits)[locale.index_] : nullptr;
        if (!edits || !*edits || only.prints->locales[locale.index_].empty())
            continue;
        locale.printed_before_ = &only.prints->locales[locale.index_];
        locale.mark_edited(**edits);
    }
}

void LocaleOutput::mark_edited(const std::vector<std::size_t>& edits) {
    const auto& messages = resource_->messages.values_container();
    std::unordered_set<const MessageEntry*> changed;
    // Where the entries are listed in runs of messages, as `list_and_resolve` lists them, only the runs of the
    // messages edited are looked through.
    std::vector<std::size_t> runs;
    const bool by_runs = entries_.run_count() == runs_of(messages.size());
    for (const std::size_t index : edits) {
        if (index >= messages.size())
            continue;
        changed.insert(&messages[index].second);
        if (by_runs && (runs.empty() || runs.back() != index / kPrintRun))
            runs.push_back(index / kPrintRun);
    }
    if (!by_runs) {
        runs.resize(entries_.run_count());
        std::iota(runs.begin(), runs.end(), std::size_t{0});
    }
    edited_.assign(entries_.size(), false);
    for (const std::size_t run : runs) {
        const std::size_t begin = entries_.begin_of(run);
        for (std::size_t i = 0; i < entries_.run(run).size(); ++i)
            edited_[begin + i] = changed.contains(entries_.run(run)[i].message);
    }
    // By run of `kPrintRun` entries, whether any may differ from the build before: a printing of one item an entry
    // then takes the others' runs without asking of each entry.
    edited_runs_.assign(runs_of(entries_.size()), 0);
    parallel_for(edited_runs_.size(), [&](std::size_t run) {
        for (std::size_t i = run * kPrintRun;
             i < std::min(entries_.size(), (run + 1) * kPrintRun) && !edited_runs_[run]; ++i)
            edited_runs_[run] = edited(entries_[i]) ? 1 : 0;
    });
}

void TargetOutput::number_keys(const LocaleSelection& only) {
    using Numbers = std::unordered_map<EntryId, std::size_t, EntryIdHash>;
    // Made only when some locale's entries leave the source's order, which few edits do: hashing 40,000 ids for
    // every target cost more than all the rest of its numbering.
    Numbers numbers;
    std::once_flag made;
    const auto make_numbers = [&] {
        const EntryContexts known = keys();
        numbers.reserve(known.size());
        for (std::size_t i = 0; i < known.size(); ++i)
            numbers.try_emplace(EntryId(known[i].entry()), i);
    };

    if (source_) {
        // A locale's messages are unique, so each of the source's entries is a key of its own, in its place, as they
        // are in a listing taken from the build before.
        for (std::size_t i = 0; i < source_->entries_.size(); ++i) {
            FlattenedEntry& entry = source_->entries_.changed(i);
            entry.key_index = i;
            entry.source = &entry;
        }
        source_->adds_keys_ = !source_->listed().empty();
        source_->in_source_order_ = true;
        // The build before had the keys of every locale that this one has; its numbering is this one's.
        const std::vector<bool>* in_order_before =
            only.before && only.before->split && all_locales_ &&
                    only.before->split->in_source_order.size() == catalog_.locales.size()
                ? &only.before->split->in_source_order
                : nullptr;
        // Nearly every entry translates a source entry, mostly in the source's order: each is first compared with
        // the entry after the last one found, and looked up only when that is another.
        for_every_locale([&](LocaleOutput& locale) {
            if (&locale == source_)
                return;
            const ListedEntries& sources = source_->listed();
            const std::size_t count = locale.entries_.size();
            if (in_order_before && (*in_order_before)[locale.index_] && count == sources.size()) {
                // Run by run side by side: each run is changed by its own task alone.
                parallel_for(locale.entries_.run_count(), [&](std::size_t run) {
                    const std::size_t begin = locale.entries_.begin_of(run);
                    for (std::size_t i = begin; i < begin + locale.entries_.run(run).size(); ++i)
                        locale.number(i, i, &sources[i]);
                });
                locale.in_source_order_ = true;
                return;
            }
            bool in_order = count == sources.size();
            std::size_t next = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const FlattenedEntry& entry = locale.entries_[i];
                std::size_t found = kUnnumbered;
                if (next < sources.size() && EntryId(sources[next]) == EntryId(entry)) {
                    found = next;
                } else {
                    std::call_once(made, make_numbers);
                    if (const auto known = numbers.find(EntryId(entry)); known != numbers.end())
                        found = known->second;
                }
                in_order = in_order && found == i;
                locale.number(i, found, found == kUnnumbered ? nullptr : &sources[found]);
                if (found != kUnnumbered)
                    next = found + 1;
            }
            locale.in_source_order_ = in_order;
        });
    } else {
        for_every_locale([](LocaleOutput& locale) {
            for (std::size_t i = 0; i < locale.entries_.size(); ++i)
                locale.number(i, kUnnumbered, nullptr);
        });
    }

    for (LocaleOutput& locale : locales_) {
        if (!has_unnumbered(locale.entries_))
            continue;
        for (std::size_t i = 0; i < locale.entries_.size(); ++i) {
            if (locale.entries_[i].key_index != kUnnumbered)
                continue;
            FlattenedEntry& entry = locale.entries_.changed(i);
            std::call_once(made, make_numbers);
            const auto [known, is_new] = numbers.try_emplace(EntryId(entry), keys().size());
            entry.key_index = known->second;
            if (is_new) {
                if (keys_.empty() && source_)
                    keys_.assign(source_->entries().begin(), source_->entries().end());
                keys_.push_back(locale.context_for(entry));
                locale.adds_keys_ = true;
            }
        }
    }
}

EntryPairs TargetOutput::pair_with_source(const LocaleOutput& locale) const {
    if (source_ && locale.in_source_order_ && locale.entries_.size() == source_->listed().size())
        return {source_->listed(), locale.entries_};
    std::vector<EntryPair> pairs;
    if (source_) {
        pairs.reserve(source_->listed().size());
        for (const FlattenedEntry& entry : source_->listed())
            pairs.push_back({&entry, nullptr});
    }
    for (const FlattenedEntry& entry : locale.entries_) {
        if (entry.source)
            pairs[entry.key_index].translation = &entry;
        else
            pairs.push_back({nullptr, &entry});
    }
    return EntryPairs(std::move(pairs));
}

void TargetOutput::for_each_locale(const std::function<void(LocaleOutput&)>& write) {
    parallel_for(locales_.size(), [&](std::size_t index) {
        LocaleOutput& locale = locales_[index];
        if (!writes(locale))
            return;
        warn_if_plurals_unruled(locale);
        write(locale);
        // Once its files are made, a locale's printings are let go, unless the next build takes them.
        if (!locale.keeps_printed_)
            locale.printed_.clear();
    });
}

void TargetOutput::warn_if_plurals_unruled(LocaleOutput& locale) const {
    if (std::exchange(locale.plurals_told_, true))
        return;
    const auto warning = unruled_plurals_warning(locale.locale(), target_.format, format_info(target_.format).label);
    if (!warning)
        return;
    const auto counts = [](const EntryContext& entry) {
        return std::ranges::any_of(entry.pattern().elements, [](const PatternElement& element) {
            const auto* select = element.get_if<Select>();
            const auto* match = element.get_if<Match>();
            return select ? is_plural(*select) : match && counting_selector(*match);
        });
    };
    if (std::ranges::any_of(locale.entries(), counts))
        locale.warn(WarningCode::UnservedLocale, *warning);
}

void TargetOutput::for_every_locale(const std::function<void(LocaleOutput&)>& work) {
    parallel_for(locales_.size(), [&](std::size_t index) { work(locales_[index]); });
}

void TargetOutput::add_file(std::filesystem::path path, std::string contents) {
    files_.push_back({std::move(path), std::move(contents)});
}

void TargetOutput::add_file(std::filesystem::path path, TextPrinter print, std::size_t size,
                            std::vector<HashedPart> parts) {
    files_.push_back(
        {.path = std::move(path), .print = std::move(print), .print_size = size, .parts = std::move(parts)});
}

void TargetOutput::add_file(CompiledFile file) {
    files_.push_back(std::move(file));
}

TargetCompileResult TargetOutput::finish() {
    TargetCompileResult result{target_.id, target_.format, std::move(files_)};
    // The source is resolved for this target whether written or not, and the locales that an edit's build wrote are
    // resolved: the next build may take their entries. The frame reads them from the result from here on.
    if (all_locales_) {
        result.listings.resize(locales_.size());
        for (LocaleOutput& locale : locales_) {
            if (locale.taken_) {
                result.listings[locale.index_] = locale.taken_;
            } else if (locale.is_source_ || locale.keeps_printed_) {
                LocaleListing listing{.separator = separator_, .entries = std::move(locale.entries_)};
                if (locale.keeps_printed_)
                    listing.run_warnings = std::move(locale.run_warnings_);
                locale.taken_ = std::make_shared<const LocaleListing>(std::move(listing));
                result.listings[locale.index_] = locale.taken_;
            }
        }
    }
    LocaleSplit split{.file_ends = {result.files.size()}};
    for (LocaleOutput& locale : locales_) {
        if (!writes(locale))
            locale.diagnostics_ = {};
        std::ranges::move(locale.files_, std::back_inserter(result.files));
        split.file_ends.push_back(result.files.size());
        split.adds_keys.push_back(locale.adds_keys_);
        split.in_source_order.push_back(locale.in_source_order_);
    }

    // A piece for each locale's warnings of each kind, which a build after an edit shares for the locales it keeps.
    const auto add = [&](Diagnostics& list) {
        result.diagnostics.add_piece(std::move(list));
        split.diagnostic_ends.push_back(result.diagnostics.size());
    };
    std::ranges::for_each(term_warnings_, add);
    std::ranges::for_each(missing_warnings_, add);
    for (LocaleOutput& locale : locales_) {
        locale.diagnostics_.move_into(result.diagnostics);
        split.diagnostic_ends.push_back(result.diagnostics.size());
    }
    if (all_locales_ && !lists_unparsed_)
        result.split = std::move(split);
    if (std::ranges::any_of(locales_, [](const LocaleOutput& locale) { return locale.keeps_printed_; })) {
        EntryPrints prints{.locales = std::vector<std::vector<EntryPrints::Printed>>(catalog_.locales.size())};
        for (LocaleOutput& locale : locales_) {
            if (locale.keeps_printed_)
                prints.locales[locale.index_] = std::move(locale.printed_);
        }
        result.entry_prints = std::make_shared<const EntryPrints>(std::move(prints));
    }
    return result;
}

TargetCompileResult TargetOutput::write_locales(const std::function<void(LocaleOutput&)>& write) {
    for_each_locale(write);
    return finish();
}

std::string file_named_after_source(const TargetConfig& target, const LocaleOutput& locale, const LanguageId& source,
                                    std::string_view bundle) {
    if (locale.is_source() && bundle.empty())
        return target.output.filename().string();
    const OutputShape& shape = format_info(target.format).output;
    const char separator = shape.locale_separator;
    const bool underscored = shape.underscored_tags;
    const auto spelt = [&](const LanguageId& id) { return underscored ? replace_all(id.tag(), "-", "_") : id.tag(); };
    std::string base = target.output.stem().string();
    const std::string own = separator + spelt(source);
    const bool tagged = base.ends_with(own);
    if (tagged)
        base.resize(base.size() - own.size());
    if (!bundle.empty())
        base = bundle;
    // The source's file of a bundle has the tag where the output's has it.
    const std::string tag = locale.is_source() ? (tagged ? own : "") : separator + spelt(locale.locale());
    return base + tag + target.output.extension().string();
}

std::string locale_file_name(const TargetConfig& target, const LocaleOutput& locale, const LanguageId& source,
                             std::string own) {
    if (!output_names_file(target.format, target.output))
        return own;
    return file_named_after_source(target, locale, source);
}

} // namespace tarvelin
