#include "base/parallel.h"
#include "core/emitters/names.h"
#include "core/emitters/namespaces.h"
#include "core/emitters/writers.h"
#include "core/emitters/xliff_inline.h"
#include "core/emitters/xml_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvelin {
namespace {

using namespace std::string_view_literals;

/// Markup written straight into an entry's text, laid out as `XmlWriter` lays out a fragment: every tag that follows
/// no text on a line of its own, two spaces a level in. A locale has thousands of units, and building each of their
/// elements and attributes as strings and lists first was most of writing the file.
class Markup {
public:
    /// Where a markup leaves out a text that it shares with others, to be written there in its place.
    struct Gap {
        std::size_t at = std::string::npos;
        std::string_view text;
    };

    /// With `gap`, a shared text is left out and its place kept there, once.
    explicit Markup(std::string& out, Gap* gap = nullptr) : out_(out), gap_(gap) {}

    /// `<name` on a line of its own, `depth` levels in; its attributes follow, then `close` or `close_empty`.
    Markup& open(std::size_t depth, std::string_view name) {
        out_ += '\n';
        out_.append(2 * depth, ' ');
        return open_inline(name);
    }
    /// `<name` just after text.
    Markup& open_inline(std::string_view name) {
        out_.append("<"sv).append(name);
        return *this;
    }
    Markup& attribute(std::string_view name, std::string_view value) {
        out_.append(" "sv).append(name).append("=\""sv);
        append_xml_attribute(out_, value);
        out_ += '"';
        return *this;
    }
    /// The value `prefix` and `value`, of which only `value` needs escaping.
    Markup& attribute(std::string_view name, std::string_view prefix, std::string_view value) {
        out_.append(" "sv).append(name).append("=\""sv).append(prefix);
        append_xml_attribute(out_, value);
        out_ += '"';
        return *this;
    }
    /// The value `prefix` and the number.
    Markup& attribute(std::string_view name, std::string_view prefix, std::size_t number) {
        out_.append(" "sv).append(name).append("=\""sv).append(prefix);
        // Straight into a buffer: formatting through an inserter put the digits in one call each.
        std::array<char, std::numeric_limits<std::size_t>::digits10 + 1> digits{};
        const auto written = std::to_chars(digits.begin(), digits.end(), number);
        out_.append(digits.data(), written.ptr);
        out_ += '"';
        return *this;
    }
    /// The value `{$variable}`.
    Markup& variable_attribute(std::string_view name, std::string_view variable) {
        out_.append(" "sv).append(name).append("=\"{$"sv);
        append_xml_attribute(out_, variable);
        out_ += "}\""sv;
        return *this;
    }
    Markup& space_preserved_if(bool preserved) {
        if (preserved)
            out_ += R"( xml:space="preserve")"sv;
        return *this;
    }
    void close() { out_ += '>'; }
    void close_empty() { out_ += "/>"sv; }
    /// The closing tag on a line of its own.
    void end(std::size_t depth, std::string_view name) {
        out_ += '\n';
        out_.append(2 * depth, ' ');
        end_inline(name);
    }
    /// The closing tag just after text.
    void end_inline(std::string_view name) { out_.append("</"sv).append(name).append(">"sv); }
    void text(std::string_view text) { append_xml_text(out_, text); }
    /// Markup printed before.
    void raw(std::string_view markup) { out_ += markup; }
    /// Markup printed before that lasts as long as what is printed here: left out where a gap is kept for it.
    void shared(std::string_view markup) {
        if (gap_ && gap_->at == std::string::npos) {
            *gap_ = {out_.size(), markup};
            return;
        }
        raw(markup);
    }
    /// `<name>text</name>` on a line of its own.
    void text_element(std::size_t depth, std::string_view name, std::string_view content) {
        open(depth, name).close();
        text(content);
        end_inline(name);
    }

private:
    std::string& out_;
    Gap* gap_;
};

/// A message, or one variant of it, ready to be laid out in either version.
struct Unit {
    std::string_view id;
    /// The variant's key, for a unit of a group.
    std::optional<std::string_view> name;
    std::optional<std::string_view> note;
    const InlineUnit& content;
    /// What the unit shares with the other locales (`Layout::write_shared`) as it was printed for one, where it was.
    std::optional<std::string_view> printed_source = std::nullopt;
};

using WriteCode = void (*)(Markup& markup, const InlineUnit& content, const InlineCode& code);

/// What differs between XLIFF 1.2 and 2.x.
struct Layout {
    /// The attribute for a group's or variant's own name.
    std::string_view name_attribute;
    /// The attribute of a select's group that names the variable it chooses by, after `select_prefix`; a plural's
    /// forms tell their count themselves.
    std::string_view select_attribute;
    std::string_view select_prefix;
    /// The elements open around the units.
    std::size_t unit_depth;
    void (*start_document)(XmlWriter& xml, const TargetOutput& output, const LocaleOutput& locale);
    void (*write_note)(Markup& markup, std::size_t depth, std::string_view note);
    void (*write_unit)(Markup& markup, std::size_t depth, const Unit& unit, bool source_only);
    /// What a translated unit of `depth` shares with every locale that translates it, printed where it starts: in 1.2
    /// its opening tag and its source, in 2.x its source alone, after the notes and data that the target decides.
    void (*write_shared)(Markup& markup, std::size_t depth, const Unit& unit);
    /// Whether a message that only the translation has gets an empty source. 2.x tools take each `<source>` for the
    /// source language's text; 1.2 readers that key a unit by its source text need one.
    bool sources_only_from_source;
};

void write_segment_text(Markup& markup, std::size_t depth, std::string_view element,
                        std::optional<std::string_view> state, const InlineUnit& content, const InlineSegment& segment,
                        WriteCode write_code) {
    markup.open(depth, element);
    if (state)
        markup.attribute("state", *state);
    markup.space_preserved_if(segment.preserves_space).close();
    markup.text(content.text(segment.texts.front()));
    for (std::size_t i = 0; i < segment.codes.size(); ++i) {
        write_code(markup, content, segment.codes[i]);
        markup.text(content.text(segment.texts[i + 1]));
    }
    markup.end_inline(element);
}

/// A unit's source: what the source alone decides, its codes numbered first.
void write_source(Markup& markup, std::size_t depth, const Unit& unit, WriteCode write_code) {
    write_segment_text(markup, depth, "source", std::nullopt, unit.content, unit.content.source(), write_code);
}

void start_v1_document(XmlWriter& xml, const TargetOutput& output, const LocaleOutput& locale) {
    xml.start("xliff", {{"xmlns", "urn:oasis:names:tc:xliff:document:1.2"}, {"version", "1.2"}});
    XmlAttributes file{{"original", "messages"}, {"source-language", output.catalog().source_locale.tag()}};
    if (!locale.is_source())
        file.emplace_back("target-language", locale.tag());
    file.emplace_back("datatype", "plaintext");
    xml.start("file", file);
    xml.start("body");
}

void write_v1_note(Markup& markup, std::size_t depth, std::string_view note) {
    markup.text_element(depth, "note", note);
}

void write_v1_code(Markup& markup, const InlineUnit& content, const InlineCode& code) {
    // A variable is a placeholder named by it, as the tools that read 1.2 look its value up by the id of an `<x/>`
    // (Angular's loader refuses any other element); a function keeps its code in a `<ph>`.
    if (!code.call) {
        markup.open_inline("x").attribute("id", code.variable).variable_attribute("equiv-text", code.variable);
        markup.close_empty();
        return;
    }
    const std::string_view data = content.text(code.data);
    markup.open_inline("ph").attribute("id", "", code.id).variable_attribute("equiv-text", code.variable);
    markup.space_preserved_if(text_needs_space_preserve(data)).close();
    markup.text(data);
    markup.end_inline("ph");
}

/// The opening tag and the source, which follow each other.
void write_v1_shared(Markup& markup, std::size_t depth, const Unit& unit) {
    markup.open(depth, "trans-unit").attribute("id", unit.id);
    if (unit.name)
        markup.attribute("resname", *unit.name);
    markup.close();
    write_source(markup, depth + 1, unit, write_v1_code);
}

void write_v1_trans_unit(Markup& markup, std::size_t depth, const Unit& unit, bool source_only) {
    if (unit.printed_source)
        markup.shared(*unit.printed_source);
    else
        write_v1_shared(markup, depth, unit);
    if (const InlineSegment* target = unit.content.target())
        write_segment_text(markup, depth + 1, "target", "translated", unit.content, *target, write_v1_code);
    else if (!source_only)
        markup.open(depth + 1, "target").attribute("state", "needs-translation").close_empty();
    if (unit.note)
        write_v1_note(markup, depth + 1, *unit.note);
    markup.end(depth, "trans-unit");
}

std::string_view v2_version(TargetFormat format) {
    if (format == TargetFormat::XliffV2)
        return "2.0";
    return format == TargetFormat::XliffV21 ? "2.1" : "2.2";
}

void start_v2_document(XmlWriter& xml, const TargetOutput& output, const LocaleOutput& locale) {
    XmlAttributes root{{"xmlns", "urn:oasis:names:tc:xliff:document:2.0"},
                       {"version", v2_version(output.target().format)},
                       {"srcLang", output.catalog().source_locale.tag()}};
    if (!locale.is_source())
        root.emplace_back("trgLang", locale.tag());
    xml.start("xliff", root);
    xml.start("file", {{"id", "messages"}});
}

void write_v2_notes(Markup& markup, std::size_t depth, std::string_view note) {
    markup.open(depth, "notes").close();
    markup.open(depth + 1, "note").attribute("category", "description").close();
    markup.text(note);
    markup.end_inline("note");
    markup.end(depth, "notes");
}

void write_v2_code(Markup& markup, const InlineUnit&, const InlineCode& code) {
    markup.open_inline("ph").attribute("id", "", code.id).attribute("dataRef", "d", code.data_id);
    markup.variable_attribute("equiv", code.variable).close_empty();
}

void write_v2_unit(Markup& markup, std::size_t depth, const Unit& unit, bool source_only) {
    markup.open(depth, "unit").attribute("id", unit.id);
    if (unit.name)
        markup.attribute("name", *unit.name);
    markup.close();
    if (unit.note)
        write_v2_notes(markup, depth + 1, *unit.note);
    const InlineUnit& content = unit.content;
    if (!content.data_entries().empty()) {
        markup.open(depth + 1, "originalData").close();
        std::size_t id = 0;
        for (const TextRange data : content.data_entries()) {
            markup.open(depth + 2, "data").attribute("id", "d", ++id);
            markup.space_preserved_if(text_needs_space_preserve(content.text(data))).close();
            markup.text(content.text(data));
            markup.end_inline("data");
        }
        markup.end(depth + 1, "originalData");
    }
    markup.open(depth + 1, "segment");
    if (!source_only)
        markup.attribute("state", content.target() ? "translated" : "initial");
    markup.close();
    if (unit.printed_source)
        markup.shared(*unit.printed_source);
    else
        write_source(markup, depth + 2, unit, write_v2_code);
    if (const InlineSegment* target = content.target())
        write_segment_text(markup, depth + 2, "target", std::nullopt, content, *target, write_v2_code);
    markup.end(depth + 1, "segment");
    markup.end(depth, "unit");
}

/// The source, within the unit's segment.
void write_v2_shared(Markup& markup, std::size_t depth, const Unit& unit) {
    write_source(markup, depth + 2, unit, write_v2_code);
}

constexpr Layout kV1{"resname",     "restype",           "x-select-",     3,    start_v1_document,
                     write_v1_note, write_v1_trans_unit, write_v1_shared, false};
constexpr Layout kV2{"name",         "type",        "tarvelin:select-", 2,   start_v2_document,
                     write_v2_notes, write_v2_unit, write_v2_shared,    true};

/// The source text to show beside a translation's branch: what the source shows for the same key.
PatternView matching_source(const Pattern& source, const Branch& branch) {
    const auto split = split_at_first_select(source);
    if (!split)
        return source;
    if (branch.is_default)
        return split->with_default();
    if (!branch.is_number && is_plural(split->select))
        return split->with(category_variant(split->select, branch.key));
    for (const Branch& same : select_branches(split->select)) {
        if (!same.is_default && same.key == branch.key)
            return split->with(same.variant);
    }
    return split->with_default();
}

/// The id that a unit of `key` asks for.
void append_unit_id(std::string& out, std::string_view key) {
    if (key.empty())
        out += "unit";
    else
        append_identifier_key(out, key, "-.:_");
}

/// Where the printed entries of one thread keep their texts, one after another: a block of its own for each entry was a
/// large share of writing a locale. Only the thread that fills it writes to it, and never again where it wrote.
struct TextBlock {
    explicit TextBlock(std::size_t capacity) : bytes(new char[capacity]), capacity(capacity) {}

    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
    std::size_t used = 0;
    /// The blocks of the shared sources that its entries print in their gaps, which hold no entries themselves.
    std::vector<std::shared_ptr<const TextBlock>> kept;
};

/// Where a text of `size` bytes goes: at the end of `current`, or of a new block that becomes `current`, or for a text
/// larger than a block, of a block of its own, which the thread does not keep. The text is not yet counted as used.
TextBlock& room_for(std::size_t size, std::shared_ptr<TextBlock>& current, std::shared_ptr<TextBlock>& own) {
    constexpr std::size_t kBlockSize = 256 * 1024;
    if (size > kBlockSize)
        return *(own = std::make_shared<TextBlock>(size));
    if (!current || current->capacity - current->used < size)
        current = std::make_shared<TextBlock>(kBlockSize);
    return *current;
}

/// The markup of one entry, with the ids it asked for: whether another entry took one of them first is known only
/// once every entry is printed.
struct PrintedEntry {
    /// The markup, in the pieces before, in and after its gap.
    std::array<std::string_view, 3> markup() const {
        const std::string_view own(block->bytes.get() + begin, markup_size);
        if (!gap_text)
            return {own, {}, {}};
        return {own.substr(0, gap_at), std::string_view(gap_text, gap_size), own.substr(gap_at)};
    }
    /// Calls `visit` with each id asked for, in order.
    template <class Visit>
    void for_each_id(const Visit& visit) const {
        const std::string_view ids = this->ids();
        for (std::size_t at = 0; at < ids.size();) {
            const std::size_t end = std::min(ids.find('\n', at + 1), ids.size());
            visit(ids.substr(at + 1, end - at - 1));
            at = end;
        }
    }

    /// Each id asked for after a line feed.
    std::string_view ids() const { return {block->bytes.get() + begin + markup_size, ids_size}; }
    /// Whether it asks for the ids that `other` asks for. Entries that print one shared source in their gaps ask for
    /// its id alone, and are told so without reading their ids, which lie scattered over megabytes of blocks.
    bool asks_as(const PrintedEntry& other) const {
        return (gap_text && gap_size && gap_text == other.gap_text) || ids() == other.ids();
    }

    /// Holds the markup but for its gap, then each id after a line feed, which no id holds.
    std::shared_ptr<const TextBlock> block;
    std::size_t begin = 0;
    std::size_t markup_size = 0;
    std::size_t ids_size = 0;
    /// The shared source printed in the gap, which the block keeps, and where the gap is in the markup; none where the
    /// markup has no gap. Each locale's print had a copy of it, a third of the blocks' bytes.
    const char* gap_text = nullptr;
    std::uint32_t gap_size = 0;
    std::uint32_t gap_at = 0;
};

/// The sources of a target's translated units, collected and printed once for every locale that translates them: each
/// locale's document collected and printed every source again, a fifth of writing it. A unit's source is decided by
/// the source alone, its codes numbered first. Only what a select does not split is kept; whichever locale meets a
/// source first keeps it, and one that meets it while another is keeping it collects its own. The unit's id, the same
/// in every locale, is kept with it, and printed with the source where the layout opens the unit just before it.
class SharedSources {
public:
    struct Source {
        InlineUnit unit;
        /// Kept in the thread's block of shared sources, which each entry that prints it keeps.
        std::shared_ptr<const TextBlock> markup_block;
        std::string_view markup;
        std::string id;
    };

    SharedSources(std::size_t count, const Layout& layout)
        : count_(count), runs_((count + kRun - 1) / kRun), layout_(layout) {}
    ~SharedSources() {
        for (std::atomic<Run*>& run : runs_)
            delete run.load(std::memory_order_acquire);
    }
    SharedSources(const SharedSources&) = delete;
    SharedSources& operator=(const SharedSources&) = delete;

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    /// The source of key `index`, collected under `muted` unless kept already; null when another thread keeps it, and
    /// for `kNone`.
    const Source* find_or_keep(std::size_t index, std::string_view key, PatternView source, const EntryContext& muted) {
        if (index >= count_)
            return nullptr;
        Slot& slot = slot_of(index);
        int state = slot.state.load(std::memory_order_acquire);
        if (state == kKept)
            return slot.source.get();
        if (state != kEmpty || !slot.state.compare_exchange_strong(state, kKeeping, std::memory_order_acquire))
            return nullptr;
        slot.source = std::make_unique<Source>();
        Source& kept = *slot.source;
        append_unit_id(kept.id, key);
        kept.unit.start(source, muted);
        // Printed where it is kept for good, in blocks that hold no entries: a block of entries keeps the blocks of
        // the sources its entries print, and never the other way round.
        thread_local std::string printed;
        thread_local std::shared_ptr<TextBlock> sources_block;
        printed.clear();
        Markup markup(printed);
        const Unit unit{kept.id, std::nullopt, std::nullopt, kept.unit};
        layout_.write_shared(markup, layout_.unit_depth, unit);
        std::shared_ptr<TextBlock> own;
        TextBlock& block = room_for(printed.size(), sources_block, own);
        char* const at = block.bytes.get() + block.used;
        std::memcpy(at, printed.data(), printed.size());
        block.used += printed.size();
        kept.markup_block = own ? own : sources_block;
        kept.markup = std::string_view(at, printed.size());
        slot.state.store(kKept, std::memory_order_release);
        return slot.source.get();
    }

private:
    static constexpr int kEmpty = 0;
    static constexpr int kKeeping = 1;
    static constexpr int kKept = 2;
    /// A build after an edit prints a few units: a slot costs little until its source is kept, and a run of them
    /// nothing until one of its sources is asked for, as a locale of 300,000 keys took 5 MB of slots at each edit.
    struct Slot {
        std::atomic<int> state = kEmpty;
        std::unique_ptr<Source> source;
    };
    static constexpr std::size_t kRun = 1024;
    struct Run {
        std::array<Slot, kRun> slots;
    };

    /// The slot of key `index`, its run made by the first thread that asks for it.
    Slot& slot_of(std::size_t index) {
        std::atomic<Run*>& run = runs_[index / kRun];
        Run* made = run.load(std::memory_order_acquire);
        if (!made) {
            auto own = std::make_unique<Run>();
            if (run.compare_exchange_strong(made, own.get(), std::memory_order_acq_rel))
                made = own.release();
        }
        return made->slots[index % kRun];
    }

    std::size_t count_;
    std::vector<std::atomic<Run*>> runs_;
    const Layout& layout_;
};

/// What printing an entry works in, kept on each thread from one entry to the next.
struct PrintingScratch {
    /// The block that the entries printed next go to.
    std::shared_ptr<TextBlock> block;
    std::string markup;
    /// The ids asked for, as `PrintedEntry` holds them.
    std::string ids;
    std::string note;
    std::string name;
    InlineUnit unit;
};

PrintingScratch& printing_scratch() {
    thread_local PrintingScratch scratch;
    return scratch;
}

class EntryPrinter {
public:
    /// With `given_ids`, the entry's ids are those instead of the ones it asks for.
    EntryPrinter(const LocaleOutput& locale, const Layout& layout, const LocaleOutput::Run& run, SharedSources& sources,
                 const std::vector<std::string>* given_ids = nullptr)
        : locale_(locale),
          layout_(layout),
          run_(run),
          sources_(sources),
          given_ids_(given_ids),
          scratch_(printing_scratch()),
          markup_(scratch_.markup, &gap_) {
        scratch_.markup.clear();
        scratch_.ids.clear();
    }

    /// The translation, where there is one, decides between one unit and a group of variants. `index` is the source's
    /// among the target's keys, or `SharedSources::kNone` for an entry that only the locale has.
    PrintedEntry print(std::size_t index, const FlattenedEntry& source, const FlattenedEntry* translation) && {
        const EntryContext shaping = run_.context_for(translation ? *translation : source);
        const EntryContext commented = shaping.comment() ? shaping : run_.context_for(source);
        std::optional<std::string_view> note;
        if (const auto comment = commented.comment())
            note = xml_safe_view(*comment, commented, scratch_.note);

        const std::size_t depth = layout_.unit_depth;
        const auto split = split_at_first_select(shaping.pattern());
        const bool sourceless = translation && index == SharedSources::kNone && layout_.sources_only_from_source;
        if (sourceless)
            shaping.warn(WarningCode::MissingLocaleMessage,
                         "message '{key}' is not in the source locale; its {label} unit has an empty source");
        static const Pattern kNoSource{};
        if (!split) {
            if (translation) {
                if (const SharedSources::Source* shared =
                        sources_.find_or_keep(index, shaping.file_key(), source.pattern(), shaping.muted())) {
                    const std::string_view id = ask_id(shared->id);
                    InlineUnit& content = scratch_.unit;
                    content.start_as(shared->unit);
                    content.add_target(shaping.pattern(), shaping);
                    // What is kept holds the id asked for, which an entry printed again with ids given lacks.
                    const auto printed = given_ids_ ? std::nullopt : std::optional(shared->markup);
                    layout_.write_unit(markup_, depth, {id, std::nullopt, note, content, printed}, locale_.is_source());
                    return finish(shared->markup_block);
                }
            }
            write_unit(depth, nmtoken(shaping.file_key()), std::nullopt, note, shaping, shaping.pattern(),
                       translation ? std::optional<PatternView>(sourceless ? kNoSource : source.pattern())
                                   : std::nullopt);
            return finish();
        }

        markup_.open(depth, "group").attribute("id", nmtoken(shaping.file_key()));
        markup_.attribute(layout_.name_attribute, shaping.file_key());
        if (const auto selector = split->select.selector.primary_var_name(); selector && !is_plural(split->select))
            markup_.attribute(layout_.select_attribute, layout_.select_prefix, *selector);
        markup_.close();
        if (note)
            layout_.write_note(markup_, depth + 1, *note);
        for (const Branch& branch : entry_branches(split->select, shaping.locale())) {
            const std::string_view name = xml_safe_view(branch.key, shaping, scratch_.name);
            write_unit(depth + 1, nmtoken(shaping.file_key() + "." + std::string(name)), name, std::nullopt,
                       branch.repeated ? shaping.muted() : shaping, split->with(branch.variant),
                       translation ? std::optional(sourceless ? PatternView(kNoSource)
                                                              : matching_source(source.pattern(), branch))
                                   : std::nullopt);
        }
        markup_.end(depth, "group");
        return finish();
    }

private:
    /// With `translates`, `pattern` is the unit's target and that its source, whose losses the source locale's own
    /// document reports. Without, `pattern` is the source.
    void write_unit(std::size_t depth, std::string_view id, std::optional<std::string_view> name,
                    std::optional<std::string_view> note, const EntryContext& context, PatternView pattern,
                    std::optional<PatternView> translates) {
        InlineUnit& content = scratch_.unit;
        content.start(translates.value_or(pattern), translates ? context.muted() : context);
        if (translates)
            content.add_target(pattern, context);
        layout_.write_unit(markup_, depth, {id, name, note, content}, locale_.is_source());
    }

    /// With `gap_block`, the block of the shared source that the markup's gap was left for.
    PrintedEntry finish(const std::shared_ptr<const TextBlock>& gap_block = nullptr) {
        std::string& markup = scratch_.markup;
        const std::string& ids = scratch_.ids;
        constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
        const bool has_gap = gap_.at != std::string::npos;
        // A gap that its numbers cannot hold is filled, as is a gap with no block to keep.
        if (has_gap && (!gap_block || gap_.at > kMost || gap_.text.size() > kMost)) {
            markup.insert(gap_.at, gap_.text);
            gap_ = {};
        }
        const std::size_t size = markup.size() + ids.size();
        std::shared_ptr<TextBlock> own;
        TextBlock& block = room_for(size, scratch_.block, own);
        char* const at = block.bytes.get() + block.used;
        std::memcpy(at, markup.data(), markup.size());
        std::memcpy(at + markup.size(), ids.data(), ids.size());
        PrintedEntry printed{own ? own : scratch_.block, block.used, markup.size(), ids.size()};
        block.used += size;
        if (gap_.at != std::string::npos) {
            printed.gap_text = gap_.text.data();
            printed.gap_size = static_cast<std::uint32_t>(gap_.text.size());
            printed.gap_at = static_cast<std::uint32_t>(gap_.at);
            // The entries of a locale print the sources in the keys' order, so most share the block kept last.
            if (block.kept.empty() || block.kept.back() != gap_block)
                block.kept.push_back(gap_block);
        }
        // A message of megabytes leaves no buffer of its size behind on the thread.
        if (scratch_.markup.capacity() > kKeptScratch)
            std::string().swap(scratch_.markup);
        return printed;
    }

    /// The id the entry asks for, made of `text`, or the one given in its place; valid until the next.
    std::string_view nmtoken(std::string_view text) {
        std::string& ids = scratch_.ids;
        ids += '\n';
        const std::size_t begin = ids.size();
        append_unit_id(ids, text);
        return asked(begin);
    }
    /// The same of an id made already.
    std::string_view ask_id(std::string_view id) {
        std::string& ids = scratch_.ids;
        ids += '\n';
        const std::size_t begin = ids.size();
        ids += id;
        return asked(begin);
    }
    /// The id asked for from `begin` of the ids, or the one given in its place.
    std::string_view asked(std::size_t begin) {
        ++asked_;
        return given_ids_ ? std::string_view((*given_ids_)[asked_ - 1]) : std::string_view(scratch_.ids).substr(begin);
    }

    static constexpr std::size_t kKeptScratch = 64 * 1024;

    const LocaleOutput& locale_;
    const Layout& layout_;
    const LocaleOutput::Run& run_;
    SharedSources& sources_;
    const std::vector<std::string>* given_ids_;
    PrintingScratch& scratch_;
    Markup::Gap gap_;
    Markup markup_;
    std::size_t asked_ = 0;
};

/// Whether no two ids that a locale's entries ask for are the same, told by their hashes and so sometimes not when they
/// are. The locales of a target ask for nearly the same ids, most of them made of the keys alone: the first translating
/// locale found distinct is kept, and another is told by the entries whose ids differ from its entry for entry, rather
/// than by sorting every hash of each locale again.
class DistinctIds {
public:
    /// Whether the ids that `printed` asks for are distinct. Only a translating locale is kept for the others: the
    /// source locale's entries print no shared sources to tell theirs by.
    bool asked_in(const PrintedItems<PrintedEntry>& printed, bool translates) {
        if (const std::shared_ptr<const Kept> kept = this->kept())
            return distinct_beside(*kept, printed);
        auto made = std::make_shared<const Kept>(
            printed, sorted_hashes(printed.size(), [&](std::size_t index, std::vector<std::size_t>& hashes) {
                add_hashes(printed[index], hashes);
            }));
        if (!made->hashes.distinct || !translates)
            return made->hashes.distinct;
        // Locales written side by side may each find none kept; the first to be done is kept.
        const std::lock_guard lock(mutex_);
        if (!kept_)
            kept_ = std::move(made);
        return true;
    }

private:
    struct Kept {
        Kept(PrintedItems<PrintedEntry> printed, SortedHashes hashes)
            : printed(std::move(printed)), hashes(std::move(hashes)) {}

        PrintedItems<PrintedEntry> printed;
        SortedHashes hashes;
    };

    static void add_hashes(const PrintedEntry& entry, std::vector<std::size_t>& hashes) {
        entry.for_each_id([&](std::string_view id) { hashes.push_back(std::hash<std::string_view>()(id)); });
    }

    /// The kept ids are distinct: those of `printed` are so when the ids of its entries that differ from the kept ones
    /// are distinct and none of them is among the kept ids but for those that the differing kept entries ask for.
    static bool distinct_beside(const Kept& kept, const PrintedItems<PrintedEntry>& printed) {
        std::vector<std::size_t> own;
        std::vector<std::size_t> left;
        const std::size_t both = std::min(printed.size(), kept.printed.size());
        for (std::size_t i = 0; i < both; ++i) {
            if (printed[i].asks_as(kept.printed[i]))
                continue;
            add_hashes(printed[i], own);
            add_hashes(kept.printed[i], left);
        }
        for (std::size_t i = both; i < printed.size(); ++i)
            add_hashes(printed[i], own);
        for (std::size_t i = both; i < kept.printed.size(); ++i)
            add_hashes(kept.printed[i], left);
        std::ranges::sort(own);
        if (std::ranges::adjacent_find(own) != own.end())
            return false;
        std::ranges::sort(left);
        return std::ranges::none_of(own, [&](std::size_t hash) {
            return kept.hashes.contains(hash) && !std::ranges::binary_search(left, hash);
        });
    }

    std::shared_ptr<const Kept> kept() {
        const std::lock_guard lock(mutex_);
        return kept_;
    }

    std::mutex mutex_;
    std::shared_ptr<const Kept> kept_;
};

/// Adds the locale's document, printed where it goes. Its entries are printed side by side, each with the ids it asks
/// for; the few whose ids another entry took first are printed again with ids made distinct in the entries' order.
void write_document(const TargetOutput& output, LocaleOutput& locale, const Layout& layout, SharedSources& sources,
                    DistinctIds& distinct_ids) {
    const EntryPairs pairs = output.pair_with_source(locale);
    const auto print = [&](std::size_t i, const LocaleOutput::Run& run, const std::vector<std::string>* ids) {
        return EntryPrinter(locale, layout, run, sources, ids)
            .print(pairs[i].source ? i : SharedSources::kNone, pairs[i].entry(),
                   locale.is_source() ? nullptr : pairs[i].translation);
    };
    const PrintedItems<PrintedEntry>& asked = locale.print_unless_kept(
        pairs.size(), [&](std::size_t i, const LocaleOutput::Run& run) { return print(i, run, nullptr); },
        [&](std::size_t i) { return locale.edited(pairs[i]); });

    const TargetConfig& target = output.target();
    const LanguageId& source = output.catalog().source_locale;
    // Angular and Symfony find "messages.fr.xlf" by the name of the source's file. Symfony loads each domain by its
    // own file ("validators.fr.xlf"): each source file is a domain, and one named after its locale is the output's.
    // An app that keeps each locale's domains in its folder finds them as "fr/validators.xlf", "fr/messages.xlf".
    const bool named = output_names_file(target.format, target.output);
    std::vector<std::string> domain_of;
    if (target.namespaces) {
        domain_of.reserve(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            domain_of.push_back(source_file_name(pairs[i].entry(), source, locale.locale(), named ? "" : "messages"));
    }

    // Ids are nearly always distinct as asked for, each domain's within its own file. Only when they are not are they
    // made so, in the entries' order, and the entries whose ids changed printed again.
    const bool asked_distinct =
        domain_of.empty()
            ? distinct_ids.asked_in(asked, !locale.is_source())
            : hashes_distinct(asked.size(), [&](std::size_t index, std::vector<std::size_t>& hashes) {
                  const std::size_t domain = std::hash<std::string_view>()(domain_of[index]);
                  asked[index].for_each_id([&](std::string_view id) {
                      hashes.push_back(std::hash<std::string_view>()(id) ^ (domain * 0x9E3779B97F4A7C15ULL));
                  });
              });
    std::optional<PrintedItems<PrintedEntry>> distinct;
    if (!asked_distinct) {
        PrintedItems<PrintedEntry>& printed = distinct.emplace(asked);
        std::map<std::string_view, UsedIdentifiers> used_ids;
        const LocaleOutput::Run reprinting = locale.without_warnings();
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            ids.clear();
            bool renamed = false;
            UsedIdentifiers& used = used_ids[domain_of.empty() ? std::string_view() : domain_of[i]];
            printed[i].for_each_id([&](std::string_view wanted) {
                ids.push_back(used.deduplicate_identifier(std::string(wanted)));
                renamed = renamed || ids.back() != wanted;
            });
            if (renamed)
                printed.changed(i) = print(i, reprinting, &ids);
        }
    }

    XmlWriter xml = start_xml_file(output);
    layout.start_document(xml, output, locale);
    std::string head = xml.take_written();
    const PrintedItems<PrintedEntry>& printed = distinct ? *distinct : asked;
    const auto markup = [](const PrintedEntry& entry) { return entry.markup(); };
    if (domain_of.empty()) {
        const std::string name = named ? file_named_after_source(target, locale, source) : locale.tag() + ".xlf";
        locale.add_file(name, std::move(head), printed, std::move(xml).finish(), markup);
        return;
    }
    OrderedMap<std::string, std::vector<PrintedEntry>> domains;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        domains[domain_of[i]].push_back(printed[i]);
    const std::string tail = std::move(xml).finish();
    for (const auto& [domain, entries] : domains)
        locale.add_file(named ? file_named_after_source(target, locale, source, domain)
                              : fmt::format("{}/{}.xlf", locale.tag(), domain),
                        head, entries, tail, markup);
}

} // namespace

TargetCompileResult emit_xliff(const ProjectCatalog& catalog, const TargetConfig& target, const LocaleSelection& only) {
    const Layout& layout = target.format == TargetFormat::XliffV1 ? kV1 : kV2;
    TargetOutput output(catalog, target, only);
    // Let go elsewhere once written: the sources of 100,000 keys took the last 45 ms of the target that the first edit
    // of a locale waits for longest, on one thread.
    auto sources = std::make_shared<SharedSources>(output.keys().size(), layout);
    DistinctIds distinct_ids;
    TargetCompileResult result = output.write_locales(
        [&](LocaleOutput& locale) { write_document(output, locale, layout, *sources, distinct_ids); });
    let_go_later(std::move(sources));
    return result;
}

} // namespace tarvelin
