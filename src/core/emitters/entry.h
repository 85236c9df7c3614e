#pragma once

#include "base/index_iterator.h"
#include "core/config/config.h"
#include "core/model/ir.h"

#include <fmt/core.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One message value or attribute as a writer sees it. It points into the locale it was made from.
struct FlattenedEntry {
    /// The pattern as the target can hold it, with references inlined.
    const Pattern& pattern() const { return resolved ? *resolved : *original; }

    /// The message id; for an attribute the id, the writer's separator and the attribute's name.
    const std::string& key() const { return named_key ? *named_key : message->id; }

    /// The key where it is not the message's id: an attribute's, or that of an entry named apart from any message.
    /// A message's value has none, which spares a copy of every id in every listing.
    std::unique_ptr<const std::string> named_key{};
    /// Supplies the comment and the source position, for attributes too.
    const MessageEntry* message = nullptr;
    /// Empty for the message's value.
    std::string_view attribute{};
    const Pattern* original = nullptr;
    /// Held only where resolving changed the pattern, which few patterns need: apart, it keeps every entry of a
    /// listing small.
    std::unique_ptr<const Pattern> resolved{};
    /// Set by `TargetOutput`: the number of this message or attribute, the same in every locale.
    std::size_t key_index = 0;
    /// Set by `TargetOutput`: the source locale's entry for the same message or attribute, if it has one.
    const FlattenedEntry* source = nullptr;
    /// Set once resolved: whether the pattern takes text from other messages or terms of its locale.
    bool refers_to_others = false;
    /// Set by its listing: its place there.
    std::uint32_t position = 0;
};

/// A locale's entries as a frame listed them, in runs that the listings of later builds share where their entries
/// stayed: an edit's build copied each target's listing of the edited locale whole, some 22 MB a target for a locale of
/// 300,000 keys, while the build before still held it.
class ListedEntries {
public:
    using Run = std::vector<FlattenedEntry>;

    using const_iterator = ListIterator<ListedEntries, FlattenedEntry>;
    using value_type = FlattenedEntry;
    using iterator = const_iterator;

    ListedEntries() = default;
    /// The entries as one run.
    explicit ListedEntries(Run entries);
    /// The runs in order. Each entry is given its place; a run shared with another listing where its entries had
    /// other places is copied first.
    explicit ListedEntries(std::vector<std::shared_ptr<Run>> runs);

    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return size() == 0; }
    const FlattenedEntry& operator[](std::size_t index) const {
        const std::size_t run = run_of(index);
        return (*runs_[run])[index - begin_of(run)];
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    /// Whether `entry` is one of these, in its place.
    bool holds(const FlattenedEntry& entry) const {
        return entry.position < size() && &(*this)[entry.position] == &entry;
    }

    std::size_t run_count() const { return runs_.size(); }
    /// The place of the run's first entry.
    std::size_t begin_of(std::size_t run) const { return run == 0 ? 0 : ends_[run - 1]; }
    const Run& run(std::size_t index) const { return *runs_[index]; }
    /// The run, for another listing to share: neither changes it but through `changed`, which copies it first.
    std::shared_ptr<Run> shared_run(std::size_t index) const { return runs_[index]; }

    /// The entry at `index`, to change: its run is copied first when another listing shares it.
    FlattenedEntry& changed(std::size_t index);

private:
    std::size_t run_of(std::size_t index) const;
    /// Gives the run's entries their places, copying it first if it is shared and they had others.
    void place(std::size_t run);

    std::vector<std::shared_ptr<Run>> runs_;
    std::vector<std::size_t> ends_;
    /// The size of each run but the last, where they are all alike, as in a listing of one entry a message; else 0.
    std::size_t alike_ = 0;
};

/// Calls `visit(id, message, pattern, attribute)` for each entry of one message, its value (whose attribute is empty)
/// before its attributes, until one returns false. Whether none did.
template <class Visit>
bool visit_message_entries(const std::string& id, const MessageEntry& message, const Visit& visit) {
    if (message.value && !visit(id, message, *message.value, std::string_view()))
        return false;
    for (const auto& [name, pattern] : message.attributes) {
        if (!visit(id, message, pattern, std::string_view(name)))
            return false;
    }
    return true;
}

/// The same for each entry of `resource`, in source order.
template <class Visit>
bool visit_locale_entries(const LocaleResource& resource, const Visit& visit) {
    for (const auto& [id, message] : resource.messages) {
        if (!visit_message_entries(id, message, visit))
            return false;
    }
    return true;
}

/// An entry that `visit_message_entries` visits, with its pattern as parsed.
FlattenedEntry make_entry(const std::string& id, const MessageEntry& message, const Pattern& pattern,
                          std::string_view attribute, std::string_view separator);

/// A copy of a listed entry, its resolved pattern with it.
FlattenedEntry copy_entry(const FlattenedEntry& entry);

/// The entries of `visit_locale_entries`, with their patterns as parsed.
std::vector<FlattenedEntry> list_locale_entries(const LocaleResource& resource, std::string_view separator);

/// Resolves a listed entry of `resource` for its target, with the warnings of that: an entry's resolving depends on
/// that entry alone.
void resolve_entry(FlattenedEntry& entry, const LocaleResource& resource, const TargetConfig& target,
                   std::vector<CompilerDiagnostic>& diagnostics);

/// The entries listed, each resolved.
std::vector<FlattenedEntry> resolve_locale_entries(const LocaleResource& resource, const TargetConfig& target,
                                                   std::string_view separator,
                                                   std::vector<CompilerDiagnostic>& diagnostics);

/// The entry being written, with the target and locale it is written for. It stamps the warnings raised about it.
class EntryContext {
public:
    /// Without `diagnostics`, warnings are dropped.
    EntryContext(const FlattenedEntry& entry, const TargetConfig& target, const LocaleResource& resource,
                 std::vector<CompilerDiagnostic>* diagnostics)
        : entry_(&entry), target_(&target), resource_(&resource), diagnostics_(diagnostics) {}

    const FlattenedEntry& entry() const { return *entry_; }
    const std::string& key() const { return entry_->key(); }
    /// The key the app asks for the entry by in the target's files: the one the target's `keys` maps it to, as an
    /// import keeps a key that the project had to name otherwise, else its own.
    const std::string& file_key() const { return target_->file_key(key()); }
    const Pattern& pattern() const { return entry_->pattern(); }
    const TargetConfig& target() const { return *target_; }
    /// The locale the entry is written for, whose plural rules its plurals follow.
    const LanguageId& locale() const { return resource_->locale; }

    /// The translator comment as written, if the target includes comments.
    std::optional<std::string_view> comment() const;
    /// The same, trimmed; empty when there is nothing to write.
    std::string_view trimmed_comment() const;

    /// The same entry with its warnings dropped, for text whose losses are reported elsewhere or not at all.
    EntryContext muted() const { return {*entry_, *target_, *resource_, nullptr}; }
    /// The same entry with its warnings added to `diagnostics` instead, unless they are dropped.
    EntryContext warning_into(std::vector<CompilerDiagnostic>* diagnostics) const {
        return {*entry_, *target_, *resource_, diagnostics_ ? diagnostics : nullptr};
    }

    /// The function of `call` as the entry's source file writes it, for a warning to name: "NUMBER()" in Fluent, with
    /// `fluent_arguments` between the parentheses, and ":number" in MessageFormat 2.
    std::string written_function(const FunctionCall& call, std::string_view fluent_arguments = {}) const;

    /// Raises a warning. In `text`, "{key}" is the entry's key, "{label}" the format's name, "{syntax}" the name of
    /// the source's syntax and "{0}", "{1}" and so on are the arguments.
    template <typename... Args>
    void warn(WarningCode code, std::string_view text, const Args&... args) const {
        warn_at(entry_->message->span, code, text, args...);
    }

    /// Like `warn`, without the source position.
    template <typename... Args>
    void warn_unplaced(WarningCode code, std::string_view text, const Args&... args) const {
        warn_at(SpanInfo{}, code, text, args...);
    }

private:
    template <typename... Args>
    void warn_at(const SpanInfo& span, WarningCode code, std::string_view text, const Args&... args) const {
        if (!diagnostics_)
            return;
        const std::string_view label = display_label(target_->format);
        report(span, code,
               fmt::format(fmt::runtime(text), args..., fmt::arg("key", key()), fmt::arg("label", label),
                           fmt::arg("syntax", format_info(resource_->format).label)));
    }
    void report(const SpanInfo& span, WarningCode code, std::string message) const;

    const FlattenedEntry* entry_;
    const TargetConfig* target_;
    const LocaleResource* resource_;
    std::vector<CompilerDiagnostic>* diagnostics_;
};

/// Entries as contexts, each made when it is asked for, by value: from a listing with the target, locale and warnings
/// they share, or from contexts made one by one. Every target's frame held a context of 32 bytes beside each entry of
/// the locales it listed, as much as a large locale's file again in each build after an edit.
class EntryContexts {
public:
    class iterator;

    EntryContexts() = default;
    EntryContexts(const ListedEntries& entries, const TargetConfig& target, const LocaleResource& resource,
                  std::vector<CompilerDiagnostic>* diagnostics)
        : entries_(&entries),
          size_(entries.size()),
          target_(&target),
          resource_(&resource),
          diagnostics_(diagnostics) {}
    explicit EntryContexts(std::span<const EntryContext> made) : made_(made.data()), size_(made.size()) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    EntryContext operator[](std::size_t index) const {
        return made_ ? made_[index] : EntryContext((*entries_)[index], *target_, *resource_, diagnostics_);
    }
    EntryContext front() const { return (*this)[0]; }
    iterator begin() const;
    iterator end() const;

    /// The place among these of `entry`, one of them.
    std::size_t index_of(const EntryContext& entry) const {
        return made_ ? static_cast<std::size_t>(&entry - made_) : entry.entry().position;
    }

private:
    const ListedEntries* entries_ = nullptr;
    const EntryContext* made_ = nullptr;
    std::size_t size_ = 0;
    const TargetConfig* target_ = nullptr;
    const LocaleResource* resource_ = nullptr;
    std::vector<CompilerDiagnostic>* diagnostics_ = nullptr;
};

/// It holds what it walks, so that it outlives the `EntryContexts` it came from.
class EntryContexts::iterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = EntryContext;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(EntryContexts of, difference_type index) : of_(of), index_(index) {}

    EntryContext operator*() const { return of_[static_cast<std::size_t>(index_)]; }
    EntryContext operator[](difference_type n) const { return of_[static_cast<std::size_t>(index_ + n)]; }
    iterator& operator++() { return ++index_, *this; }
    iterator operator++(int) { return {of_, index_++}; }
    iterator& operator--() { return --index_, *this; }
    iterator operator--(int) { return {of_, index_--}; }
    iterator& operator+=(difference_type n) { return index_ += n, *this; }
    iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend iterator operator+(iterator at, difference_type n) { return at += n; }
    friend iterator operator+(difference_type n, iterator at) { return at += n; }
    friend iterator operator-(iterator at, difference_type n) { return at -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) { return a.index_ - b.index_; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.index_ <=> b.index_; }

private:
    EntryContexts of_;
    difference_type index_ = 0;
};

inline EntryContexts::iterator EntryContexts::begin() const {
    return {*this, 0};
}
inline EntryContexts::iterator EntryContexts::end() const {
    return {*this, static_cast<std::ptrdiff_t>(size_)};
}

/// Whether two entries of a locale, listed with `separator`, may have one key. Each message has an id of its own and
/// each attribute a name of its own within its message, so only a message whose id holds the separator can meet
/// another's attribute, as "a.b" meets "a" with an attribute "b".
bool keys_may_repeat(const EntryContexts& entries, std::string_view separator);

/// Reports that a match of several selectors is written as its fallback variant.
void warn_multi_selector(const EntryContext& context);

/// Reports the entry's comment, if it has one to write, as lost in a JSON file: `container` says what kind.
void warn_comment_omitted(const EntryContext& context, std::string_view container = "JSON map");

/// Reports that two entries are written under one `name`, so that only the text of `kept` is in the output.
void warn_key_collision(const EntryContext& context, std::string_view kept, std::string_view dropped,
                        std::string_view name);

} // namespace tarvelin
