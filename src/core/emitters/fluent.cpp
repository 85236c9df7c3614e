#include "core/emitters/fluent.h"

#include "base/clock.h"
#include "base/parallel.h"
#include "core/emitters/comments.h"
#include "core/emitters/fluent_printer.h"
#include "core/emitters/names.h"
#include "core/emitters/writers.h"

#include <tsl/ordered_map.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <span>
#include <unordered_set>

namespace tarvelin {
namespace {

constexpr std::size_t kValueIndent = 4;
constexpr std::size_t kAttributeIndent = 8;

/// A message or term to write. It points into the locale and the ids.
struct FluentEntry {
    /// "-" for a term.
    std::string_view sigil;
    std::string_view id;
    const std::string* comment = nullptr;
    const Pattern* value = nullptr;
    std::vector<std::pair<std::string_view, const Pattern*>> attributes{};
};

template <typename Entry>
void fill_entry(FluentEntry& entry, const Entry& definition, const Pattern* value) {
    entry.value = value;
    if (definition.comment)
        entry.comment = &*definition.comment;
    for (const auto& [name, pattern] : definition.attributes)
        entry.attributes.emplace_back(name, &pattern);
}

const Pattern* value_of(const MessageEntry& message) {
    return message.value ? &*message.value : nullptr;
}

/// The id of the message that `prefix.name` becomes an attribute of; empty for any other key.
std::string_view group_of(const MessageEntry& message) {
    const std::string_view id = message.id;
    const std::size_t dot = id.find('.');
    const bool groups = dot != std::string_view::npos && message.value && message.attributes.empty() &&
                        is_valid_fluent_ident(id.substr(0, dot)) && is_valid_fluent_ident(id.substr(dot + 1));
    return groups ? id.substr(0, dot) : std::string_view();
}

/// An id with its hash, which is computed where the ids are found side by side.
struct HashedId {
    std::string_view text;
    std::size_t hash = 0;

    bool operator==(const HashedId& other) const { return text == other.text; }
};

struct HashedIdHash {
    std::size_t operator()(const HashedId& id) const { return id.hash; }
};

/// The position of each entry by its id. Open addressing over the hashes found already: a node for each message, as
/// `std::unordered_map` makes, cost three times as much in this pass, the one that must go in order.
using EntryPositions =
    tsl::ordered_map<HashedId, std::size_t, HashedIdHash, std::equal_to<>,
                     std::allocator<std::pair<HashedId, std::size_t>>, std::vector<std::pair<HashedId, std::size_t>>>;

/// Which entry each of a locale's messages goes to, and each entry's messages in order, with the warnings of the keys
/// that grouping renamed. It depends on the locale's keys, whether each message has a value, and the ids given them
/// alone, which a build after an edit keeps: the next such build takes it as it is, rather than group every message
/// again, some 47 MB for a locale of 300,000 keys.
struct FluentGrouping {
    /// By message.
    std::vector<std::uint32_t> entry_of;
    /// The `e`th entry's messages end at `entry_ends[e]` in `members`, which lists them entry by entry.
    std::vector<std::uint32_t> entry_ends;
    std::vector<std::uint32_t> members;
    /// Null where it renamed none.
    EntryPrints::RunWarnings renamed;

    std::size_t entry_count() const { return entry_ends.size(); }
    std::span<const std::uint32_t> members_of(std::size_t entry) const {
        const std::size_t begin = entry == 0 ? 0 : entry_ends[entry - 1];
        return std::span(members).subspan(begin, entry_ends[entry] - begin);
    }
};

/// What the writer printed of a locale's messages, a piece a run of entries, and how it grouped them. A build after an
/// edit takes the pieces of the runs whose messages it did not touch: printing every message again was most of this
/// writer's part of that build.
struct PrintedRuns {
    std::vector<std::shared_ptr<const std::string>> pieces;
    std::shared_ptr<const FluentGrouping> grouping;
};

class FileWriter {
public:
    FileWriter(std::string_view header, const LocaleResource& resource, const TargetConfig& target,
               const FluentIds* foreign_ids, LocaleWarnings& diagnostics, bool for_reading, std::size_t entries_a_run)
        : header_(header),
          resource_(resource),
          target_(target),
          foreign_ids_(foreign_ids),
          diagnostics_(diagnostics),
          for_reading_(for_reading),
          entries_a_run_(std::max<std::size_t>(entries_a_run, 1)) {}

    /// Takes the runs of messages that `before`, this locale's printing by the build before, printed, where none of
    /// `edits`, the messages changed since, lies in them.
    void take_from(const EntryPrints::Printed* before, const std::vector<std::size_t>* edits) {
        before_ = before;
        edits_ = edits;
    }

    /// Keeps this printing in `printed`, for the next build.
    void keep_into(EntryPrints::Printed* printed) { kept_ = printed; }

    /// The file, printed where it goes.
    CompiledFile write(std::filesystem::path path) const {
        std::vector<std::string> pieces{head()};
        print_in_runs(list_terms(), pieces);
        // Grouping warns of the keys it renames, after the terms' warnings and before the messages'.
        const std::shared_ptr<const FluentGrouping> grouping = group_messages();
        const std::vector<std::shared_ptr<const std::string>> messages = print_messages(grouping);
        return printed_file(std::move(path), std::move(pieces), messages);
    }

private:
    std::string head() const {
        std::string head = "### " + std::string(header_) + "\n\n";
        if (target_.include_comments) {
            for (const std::string& comment : resource_.resource_comments) {
                append_line_comment(head, "###", comment, CommentLines::Verbatim);
                head += '\n';
            }
        }
        return head;
    }

    std::vector<FluentEntry> list_terms() const {
        std::vector<FluentEntry> entries;
        entries.reserve(resource_.terms.size());
        for (const auto& [id, term] : resource_.terms)
            fill_entry(entries.emplace_back(FluentEntry{.sigil = "-", .id = id}), term, &term.value);
        return entries;
    }

    /// The printing of the build before that this one repeats where no edit touched it; null where there is none.
    const PrintedRuns* printed_before() const {
        return before_ && edits_ && before_->type == &typeid(PrintedRuns)
                   ? static_cast<const PrintedRuns*>(before_->items.get())
                   : nullptr;
    }

    /// The grouping of the build before, which an edit's build keeps, or else the messages grouped anew.
    std::shared_ptr<const FluentGrouping> group_messages() const {
        const PrintedRuns* before = printed_before();
        std::shared_ptr<const FluentGrouping> grouping =
            before && before->grouping && before->grouping->entry_of.size() == resource_.messages.size()
                ? before->grouping
                : (foreign_ids_ ? group_messages_for_fluent() : list_messages());
        if (grouping->renamed && kept_)
            diagnostics_.add_shared(grouping->renamed);
        else if (grouping->renamed)
            diagnostics_.raised.insert(diagnostics_.raised.end(), grouping->renamed->begin(), grouping->renamed->end());
        return grouping;
    }

    /// Each message an entry of its own.
    std::shared_ptr<const FluentGrouping> list_messages() const {
        auto grouping = std::make_shared<FluentGrouping>();
        grouping->entry_of.resize(resource_.messages.size());
        std::iota(grouping->entry_of.begin(), grouping->entry_of.end(), std::uint32_t{0});
        grouping->members = grouping->entry_of;
        grouping->entry_ends.resize(resource_.messages.size());
        std::iota(grouping->entry_ends.begin(), grouping->entry_ends.end(), std::uint32_t{1});
        return grouping;
    }

    /// Each message becomes an entry of its own unless its key is `group.name`, when it is an attribute of the entry
    /// `group`. Where each message goes, and the warnings of keys renamed, are found side by side; only gathering the
    /// messages of an entry is a pass in order.
    std::shared_ptr<const FluentGrouping> group_messages_for_fluent() const {
        const auto& messages = resource_.messages.values_container();
        std::vector<HashedId> placements(messages.size());
        std::vector<CompilerDiagnostic> renamed;
        in_runs(
            messages.size(),
            [&](std::size_t i, std::size_t, std::vector<CompilerDiagnostic>& warnings) {
                const std::string_view id = entry_id(messages[i].first, messages[i].second, &warnings);
                placements[i] = {id, std::hash<std::string_view>()(id)};
            },
            renamed);

        auto grouping = std::make_shared<FluentGrouping>();
        if (!renamed.empty())
            grouping->renamed = std::make_shared<std::vector<CompilerDiagnostic>>(std::move(renamed));
        grouping->entry_of.reserve(messages.size());
        std::vector<std::uint32_t> counts;
        {
            EntryPositions positions;
            positions.reserve(messages.size());
            for (const HashedId& id : placements) {
                const auto [position, is_new] = positions.try_emplace(id, counts.size());
                if (is_new)
                    counts.push_back(0);
                ++counts[position->second];
                grouping->entry_of.push_back(static_cast<std::uint32_t>(position->second));
            }
        }
        placements = {};
        // Each entry's messages in their order, entry by entry.
        grouping->entry_ends.resize(counts.size());
        std::inclusive_scan(counts.begin(), counts.end(), grouping->entry_ends.begin());
        std::exclusive_scan(counts.begin(), counts.end(), counts.begin(), std::uint32_t{0});
        grouping->members.resize(messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i)
            grouping->members[counts[grouping->entry_of[i]]++] = static_cast<std::uint32_t>(i);
        return grouping;
    }

    /// The id of the entry that a message goes to: its group's where it is `group.name`, else its key's own. Warns into
    /// `warnings`, where given, of a key renamed.
    std::string_view entry_id(const std::string& key, const MessageEntry& message,
                              std::vector<CompilerDiagnostic>* warnings) const {
        const std::string_view group = group_of(message);
        return group.empty() ? std::string_view(id_of(key, warnings)) : group;
    }

    /// The entry at `index` of `grouping`, which points into the locale and the ids.
    FluentEntry entry_at(const FluentGrouping& grouping, std::size_t index) const {
        const auto& messages = resource_.messages.values_container();
        FluentEntry entry;
        for (const std::uint32_t i : grouping.members_of(index)) {
            const auto& [key, message] = messages[i];
            if (!foreign_ids_) {
                entry.id = key;
                fill_entry(entry, message, value_of(message));
                continue;
            }
            const std::string_view id = entry_id(key, message, nullptr);
            if (entry.id.empty())
                entry.id = id;
            if (group_of(message).empty()) {
                fill_entry(entry, message, value_of(message));
                continue;
            }
            entry.attributes.emplace_back(std::string_view(key).substr(id.size() + 1), value_of(message));
            if (!entry.comment && message.comment)
                entry.comment = &*message.comment;
        }
        return entry;
    }

    const std::string& id_of(const std::string& key, std::vector<CompilerDiagnostic>* warnings) const {
        const std::string* id = foreign_ids_->find(key);
        if (!id)
            return key;
        if (!warnings)
            return *id;
        if (const std::string wanted = to_fluent_ident(key); wanted != *id) {
            context_for({.named_key = std::make_unique<const std::string>(*id), .message = &unplaced_}, warnings)
                .warn(WarningCode::DuplicateRustIdentifier, "{0}", describe_rename(key, "Fluent id", wanted, *id));
        }
        return *id;
    }

    /// Adds the entries' text to `pieces`, a piece for each run of entries.
    void print_in_runs(const std::vector<FluentEntry>& entries, std::vector<std::string>& pieces) const {
        const std::size_t first = pieces.size();
        pieces.resize(first + runs_of(entries.size()));
        in_runs(entries.size(), [&](std::size_t i, std::size_t run, std::vector<CompilerDiagnostic>& warnings) {
            write_entry(pieces[first + run], entries[i], warnings);
        });
    }

    /// The messages' entries as `grouping` gathers them, printed a piece a run, as `print_in_runs` prints them; a run
    /// that the build before printed of as many entries is taken from there unless an edit touched one of its entries.
    std::vector<std::shared_ptr<const std::string>>
    print_messages(const std::shared_ptr<const FluentGrouping>& grouping) const {
        const std::size_t count = grouping->entry_count();
        const std::vector<std::uint32_t>& entry_of = grouping->entry_of;
        const std::size_t runs = runs_of(count);
        const PrintedRuns* before =
            before_ && before_->count == count && before_->warnings.size() == runs ? printed_before() : nullptr;
        std::vector<char> touched(runs, before == nullptr);
        for (std::size_t at = 0; before && at < edits_->size(); ++at) {
            const std::size_t message = (*edits_)[at];
            if (message >= entry_of.size()) {
                std::ranges::fill(touched, true);
                break;
            }
            touched[entry_of[message] / entries_a_run_] = true;
        }
        std::vector<std::shared_ptr<const std::string>> pieces(runs);
        std::vector<EntryPrints::RunWarnings> taken(runs);
        std::vector<std::vector<CompilerDiagnostic>> raised(runs);
        parallel_for(runs, [&](std::size_t run) {
            if (!touched[run]) {
                pieces[run] = before->pieces[run];
                taken[run] = before_->warnings[run];
                return;
            }
            std::string piece;
            const std::size_t begin = run * entries_a_run_;
            for (std::size_t i = begin; i < std::min(count, begin + entries_a_run_); ++i)
                write_entry(piece, entry_at(*grouping, i), raised[run]);
            pieces[run] = std::make_shared<const std::string>(std::move(piece));
        });
        std::vector<EntryPrints::RunWarnings> warnings =
            join_run_warnings(std::move(taken), std::move(raised), kept_ != nullptr, diagnostics_);
        if (kept_)
            *kept_ = {.type = &typeid(PrintedRuns),
                      .items = std::make_shared<const PrintedRuns>(PrintedRuns{pieces, grouping}),
                      .count = count,
                      .warnings = std::move(warnings)};
        return pieces;
    }

    std::size_t runs_of(std::size_t count) const { return count == 0 ? 0 : (count - 1) / entries_a_run_ + 1; }

    /// `visit(i, run, warnings)` of each of `count` items, in runs side by side, since an edit's build writes one
    /// locale alone; the runs' warnings then join the file's in order. A visit depends on its item alone, so the
    /// result is what one pass in order gives.
    template <class Visit>
    void in_runs(std::size_t count, const Visit& visit) const {
        in_runs(count, visit, diagnostics_.raised);
    }

    /// The same, the warnings joining `into`.
    template <class Visit>
    void in_runs(std::size_t count, const Visit& visit, std::vector<CompilerDiagnostic>& into) const {
        std::vector<std::vector<CompilerDiagnostic>> warnings(runs_of(count));
        parallel_for(warnings.size(), [&](std::size_t run) {
            const std::size_t begin = run * entries_a_run_;
            const std::size_t end = begin + std::min(count - begin, entries_a_run_);
            for (std::size_t i = begin; i < end; ++i)
                visit(i, run, warnings[run]);
        });
        for (std::vector<CompilerDiagnostic>& run : warnings)
            std::ranges::move(run, std::back_inserter(into));
    }

    /// The file of `pieces`, then `more`, which it shares with the printing kept for the next build.
    static CompiledFile printed_file(std::filesystem::path path, std::vector<std::string> pieces,
                                     std::vector<std::shared_ptr<const std::string>> more) {
        std::size_t size = 0;
        for (const std::string& piece : pieces)
            size += piece.size();
        for (const std::shared_ptr<const std::string>& piece : more)
            size += piece->size();
        auto held = std::make_shared<const std::pair<std::vector<std::string>, decltype(more)>>(std::move(pieces),
                                                                                                std::move(more));
        TextPrinter print = [held](const TextSink& sink) {
            std::ranges::for_each(held->first, sink);
            for (const std::shared_ptr<const std::string>& piece : held->second)
                sink(*piece);
        };
        return {.path = std::move(path), .print = std::move(print), .print_size = size};
    }

    void write_entry(std::string& out, const FluentEntry& entry, std::vector<CompilerDiagnostic>& warnings) const {
        if (entry.comment && target_.include_comments)
            append_line_comment(out, "#", *entry.comment, CommentLines::Verbatim);
        FlattenedEntry named{.named_key =
                                 std::make_unique<const std::string>(std::string(entry.sigil).append(entry.id)),
                             .message = &unplaced_};
        out.append(named.key()).append(" =");
        if (entry.value || entry.attributes.empty())
            write_pattern(out, named, entry.value ? *entry.value : empty_, kValueIndent, warnings);
        for (const auto& [name, pattern] : entry.attributes) {
            out.append("\n    .").append(name).append(" =");
            write_pattern(out, named, *pattern, kAttributeIndent, warnings);
        }
        out += "\n\n";
    }

    /// Writes `pattern` as one of `named`, the entry that its warnings name.
    void write_pattern(std::string& out, FlattenedEntry& named, const Pattern& pattern, std::size_t indent,
                       std::vector<CompilerDiagnostic>& warnings) const {
        const FluentOrigin origin{foreign_ids_ != nullptr, resource_.format == SourceFormat::Fluent,
                                  foreign_ids_ != nullptr && for_reading_};
        named.original = &pattern;
        out += serialize_pattern(context_for(named, &warnings), origin, indent);
    }

    EntryContext context_for(const FlattenedEntry& entry, std::vector<CompilerDiagnostic>* warnings) const {
        return {entry, target_, resource_, warnings};
    }

    std::string_view header_;
    const LocaleResource& resource_;
    const TargetConfig& target_;
    const FluentIds* foreign_ids_;
    LocaleWarnings& diagnostics_;
    bool for_reading_;
    std::size_t entries_a_run_;
    const EntryPrints::Printed* before_ = nullptr;
    const std::vector<std::size_t>* edits_ = nullptr;
    EntryPrints::Printed* kept_ = nullptr;
    /// One entry may gather messages from several places, so its warnings name none.
    const MessageEntry unplaced_{};
    const Pattern empty_{};
};

FluentIds assign_ids(const ProjectCatalog& catalog) {
    std::vector<const LocaleResource*> resources;
    for (const LocaleResource& resource : catalog.locales)
        resources.insert(resource.locale == catalog.source_locale ? resources.begin() : resources.end(), &resource);
    return FluentIds(resources);
}

} // namespace

FluentIds::FluentIds(std::span<const LocaleResource* const> resources) {
    std::vector<const std::string*> unfit;
    std::unordered_set<std::string_view> kept;
    for (const LocaleResource* resource : resources) {
        for (const auto& [key, message] : resource->messages) {
            if (const std::string_view group = group_of(message); !group.empty())
                kept.insert(group);
            else if (is_valid_fluent_ident(key))
                kept.insert(key);
            else if (ids_.try_emplace(key).second)
                unfit.push_back(&key);
        }
    }

    // Keys that are ids already keep them, wherever they stand.
    UsedIdentifiers used;
    for (const std::string_view id : kept)
        used.deduplicate_identifier(std::string(id));
    for (const std::string* key : unfit)
        ids_[*key] = used.deduplicate_identifier(to_fluent_ident(*key));
}

const std::string* FluentIds::find(const std::string& key) const {
    const auto found = ids_.find(key);
    return found == ids_.end() ? nullptr : &found->second;
}

const std::string& FluentIds::project_key(const MessageEntry& message) const {
    if (!group_of(message).empty())
        return message.id;
    const std::string* id = find(message.id);
    return id ? *id : message.id;
}

std::string serialize_locale_ftl(const LocaleResource& resource, const TargetConfig& target,
                                 const FluentIds* foreign_ids, std::vector<CompilerDiagnostic>& diagnostics,
                                 bool for_reading, std::size_t entries_a_run) {
    // Nothing is kept for a next build, so every warning is among those raised.
    LocaleWarnings warnings;
    CompiledFile file =
        FileWriter(generated_header(now_seconds()), resource, target, foreign_ids, warnings, for_reading, entries_a_run)
            .write({});
    std::ranges::move(warnings.raised, std::back_inserter(diagnostics));
    file.print_whole();
    return std::move(file.contents);
}

TargetCompileResult emit_fluent(const ProjectCatalog& catalog, const TargetConfig& target,
                                const LocaleSelection& only) {
    const bool foreign_source = catalog.source_format != SourceFormat::Fluent;
    // The ids depend on the keys of every locale, and on which of them are attributes, so a build in which every
    // locale kept its keys takes those of the build before.
    std::shared_ptr<const FluentIds> ids;
    const bool ids_kept = only.before && only.before->fluent_ids;
    if (foreign_source)
        ids = ids_kept ? only.before->fluent_ids : std::make_shared<const FluentIds>(assign_ids(catalog));
    // Ids given without the keys of a locale left unparsed would be wrong: its build then takes every locale parsed.
    const bool complete =
        !foreign_source || ids_kept || std::ranges::none_of(catalog.locales, &LocaleResource::unparsed);
    if (!complete)
        return TargetCompileResult{target.id, target.format};

    const std::size_t count = catalog.locales.size();
    const std::string header = generated_header(catalog);
    std::vector<std::optional<CompiledFile>> files(count);
    std::vector<LocaleWarnings> warnings(count);
    // A build after an edit keeps what it prints of the locales it writes, and takes what the build before printed of
    // them where their messages stayed and their entries kept their ids.
    const bool keeps = !only.written.empty();
    const bool takes = keeps && (!foreign_source || ids_kept) && only.prints && only.edits &&
                       only.prints->locales.size() == count && only.edits->size() == count;
    std::vector<std::vector<EntryPrints::Printed>> printed(keeps ? count : 0);
    parallel_for(count, [&](std::size_t i) {
        if (!only.written.empty() && !only.written[i])
            return;
        const LocaleResource& resource = catalog.locales[i];
        FileWriter writer(header, resource, target, ids.get(), warnings[i], true, kPrintRun);
        if (const std::vector<std::size_t>* edits = takes ? edits_of(only.edits, i) : nullptr;
            edits && only.prints->locales[i].size() == 1)
            writer.take_from(&only.prints->locales[i].front(), edits);
        if (keeps)
            writer.keep_into(&printed[i].emplace_back());
        files[i] = writer.write(resource.locale.tag() + ".ftl");
    });
    TargetCompileResult result{target.id, target.format};
    result.fluent_ids = std::move(ids);
    if (keeps)
        result.entry_prints = std::make_shared<const EntryPrints>(EntryPrints{.locales = std::move(printed)});
    result.split = LocaleSplit{.file_ends = {0}};
    for (std::optional<CompiledFile>& file : files) {
        if (file)
            result.files.push_back(std::move(*file));
        result.split->file_ends.push_back(result.files.size());
    }
    for (LocaleWarnings& list : warnings) {
        list.move_into(result.diagnostics);
        result.split->diagnostic_ends.push_back(result.diagnostics.size());
    }
    return result;
}

} // namespace tarvelin
