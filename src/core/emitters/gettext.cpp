#include "base/ordered_map.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/comments.h"
#include "core/emitters/flat.h"
#include "core/emitters/plural_forms.h"
#include "core/emitters/writers.h"

#include <algorithm>
#include <optional>

namespace tarvelin {
namespace {

constexpr std::size_t kLineWidth = 78;

struct PoMessage {
    std::string comment;
    /// None for an entry without `msgctxt`, which gettext tells from an empty one.
    std::optional<std::string> context;
    std::string id;
    std::optional<std::string> id_plural;
    std::vector<std::string> strings;
    /// Marked `#, c-format`, so that msgfmt checks that its translations take the arguments its `msgid` takes.
    bool c_format = false;
};

std::string escape_po(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {
        {'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
    return escape_chars(text, kEscapes);
}

/// The escaped lines of a long value: one at least for each line feed, and further cuts after blanks.
std::vector<std::string> wrap_po_value(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        std::string line;
        for (std::string_view piece = text.substr(0, end); !piece.empty();) {
            const std::string word = escape_po(piece.substr(0, std::min(piece.find(' '), piece.size() - 1) + 1));
            piece.remove_prefix(std::min(piece.find(' '), piece.size() - 1) + 1);
            if (!line.empty() && char_count(line) + char_count(word) >= kLineWidth)
                lines.push_back(std::exchange(line, {}));
            line += word;
        }
        lines.push_back(std::move(line));
        text.remove_prefix(end);
    }
    return lines;
}

void write_field(std::string& out, std::string_view name, std::string_view value) {
    const std::string escaped = escape_po(value);
    if (std::ranges::count(value, '\n') <= 1 && name.size() + char_count(escaped) <= kLineWidth) {
        out += fmt::format("{} \"{}\"\n", name, escaped);
        return;
    }
    out += fmt::format("{} \"\"\n", name);
    for (const std::string& line : wrap_po_value(value))
        out += "\"" + line + "\"\n";
}

/// A message as a catalog holds it, after the blank line before it, with what tells it from the others.
struct PrintedMessage {
    std::string identity;
    std::string text;
};

PrintedMessage print_message(const PoMessage& message) {
    std::string out = "\n";
    append_line_comment(out, "#.", message.comment, CommentLines::Verbatim);
    if (message.c_format)
        out += "#, c-format\n";
    if (message.context)
        write_field(out, "msgctxt", *message.context);
    write_field(out, "msgid", message.id);
    if (!message.id_plural) {
        write_field(out, "msgstr", message.strings.front());
    } else {
        write_field(out, "msgid_plural", *message.id_plural);
        for (std::size_t i = 0; i < message.strings.size(); ++i)
            write_field(out, fmt::format("msgstr[{}]", i), message.strings[i]);
    }
    return {(message.context ? '\x01' + *message.context : std::string()) + '\x04' + message.id, std::move(out)};
}

/// A catalog's text: the header entry with its metadata, then the messages. Of messages with one identity, the last
/// stands in the place of the first.
/// What a catalog's file begins with: the header comment and the metadata's entry.
std::string catalog_head(const std::string& header, std::string_view metadata) {
    std::string out = "# " + header + "\n";
    write_field(out, "msgid", "");
    write_field(out, "msgstr", metadata);
    return out;
}

/// The messages in the order written: one whose identity comes again is written once, where it first came, with the
/// text of the last.
std::vector<std::size_t> catalog_order(const PrintedItems<PrintedMessage>& messages) {
    OrderedMap<std::string_view, std::size_t> kept;
    kept.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        kept.insert_or_assign(messages[i].identity, i);
    std::vector<std::size_t> order;
    order.reserve(kept.size());
    for (const auto& [_, index] : kept)
        order.push_back(index);
    return order;
}

const std::string& text_of(const PrintedMessage& message) {
    return message.text;
}

std::string write_catalog(const std::string& header, std::string_view metadata,
                          const PrintedItems<PrintedMessage>& messages) {
    std::string out = catalog_head(header, metadata);
    const std::vector<std::size_t> order = catalog_order(messages);
    std::size_t size = out.size() + 1;
    for (const std::size_t index : order)
        size += messages[index].text.size();
    out.reserve(size);
    for (const std::size_t index : order)
        out += messages[index].text;
    return out + '\n';
}

std::string metadata(std::string_view language, std::string_view plural_forms) {
    std::string text = "Project-Id-Version: tarvelin 1.0\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                       "Content-Transfer-Encoding: 8bit\n";
    if (!language.empty())
        text += fmt::format("Language: {}\n", language);
    return text + fmt::format("Plural-Forms: {}\n", plural_forms);
}

std::string render_po(PatternView pattern, const EntryContext& entry) {
    return render_named_pattern(pattern, entry);
}

/// msgfmt refuses a translation that begins or ends with a line feed unless its msgid does, and the other way round.
void agree_on_line_feeds(std::string& text, std::string_view id) {
    if (text.empty())
        return;
    const auto leading = text.find_first_not_of('\n');
    if (id.starts_with('\n') && leading == 0)
        text.insert(0, "\n");
    else if (!id.starts_with('\n') && leading != 0)
        text.erase(0, leading);
    if (text.empty())
        return;
    if (id.ends_with('\n') && !text.ends_with('\n'))
        text += '\n';
    else if (!id.ends_with('\n'))
        text.erase(text.find_last_not_of('\n') + 1);
}

/// The `msgctxt` and `msgid` that the program asks for an entry by, where the target maps its key, as an imported
/// catalogue had them; none for an entry written under its key and the source's text.
struct FileKey {
    std::optional<std::string_view> context;
    std::string_view id;
    std::optional<std::string_view> id_plural;
};

std::optional<FileKey> file_key_of(const EntryContext& entry) {
    const auto& keys = entry.target().keys;
    const auto found = keys.find(entry.key());
    if (found == keys.end())
        return std::nullopt;
    std::string_view file_key = found->second;
    FileKey key;
    if (const std::size_t separator = file_key.find('\x04'); separator != std::string_view::npos) {
        key.context = file_key.substr(0, separator);
        file_key.remove_prefix(separator + 1);
    }
    const std::size_t plural = file_key.find('\0');
    key.id = file_key.substr(0, plural);
    if (plural != std::string_view::npos)
        key.id_plural = file_key.substr(plural + 1);
    return key;
}

void take_file_key(PoMessage& message, const EntryContext& entry) {
    if (const auto file_key = file_key_of(entry)) {
        message.context = file_key->context ? std::optional<std::string>(*file_key->context) : std::nullopt;
        message.id = file_key->id;
        if (message.id_plural && file_key->id_plural)
            message.id_plural = *file_key->id_plural;
    }
}

std::string doubled_percent_signs(std::string_view text) {
    return replace_all(text, "%", "%%");
}

/// How an imported catalogue spells an entry's placeholders, so that its translations are written with them again:
/// each variable as its `msgid` writes it ("%lu", "%2$s", "%(name)s"), found by lining the source's text up with that
/// `msgid`, and whether the `msgid` is a format, whose own percent signs are doubled.
class PrintfSpelling {
public:
    /// Lines up one more of the source's texts with the `msgid` or `msgid_plural` that spells it.
    void line_up(PatternView source, const EntryContext& context, std::string_view msgid) {
        struct Item {
            std::string text;
            std::optional<std::string> variable;
        };
        std::vector<Item> items;
        walk_flat_pattern(
            source, context.muted(),
            [&](std::string_view text) {
                if (items.empty() || items.back().variable)
                    items.push_back({});
                items.back().text += text;
            },
            [&](const Placeholder& placeholder) {
                items.push_back({.variable = std::string(placeholder.variable.value_or(""))});
            });
        std::size_t at = 0;
        // Whether `msgid` goes on at `from` with the first character of the item after `index`.
        const auto continues = [&](std::size_t index, std::size_t from) {
            if (index + 1 == items.size())
                return from == msgid.size();
            const Item& next = items[index + 1];
            if (next.variable || next.text.front() == '%')
                return msgid.substr(from).starts_with('%');
            return msgid.substr(from).starts_with(next.text.front());
        };
        for (std::size_t i = 0; i < items.size() && lined_up_; ++i) {
            if (!items[i].variable) {
                for (const char c : items[i].text) {
                    if (c == '%' && msgid.substr(at).starts_with("%%")) {
                        at += 2;
                        doubles_percent_ = true;
                    } else if (at < msgid.size() && msgid[at] == c) {
                        plain_percent_ |= c == '%';
                        ++at;
                    } else {
                        lined_up_ = false;
                        break;
                    }
                }
                continue;
            }
            // A conversion is short; the shortest that the rest of the text follows is the one.
            std::size_t length = 2;
            while (length <= 32 && at + length <= msgid.size() && !continues(i, at + length))
                ++length;
            if (!msgid.substr(at).starts_with('%') || length > 32 || at + length > msgid.size()) {
                lined_up_ = false;
                break;
            }
            spellings_.try_emplace(*items[i].variable, msgid.substr(at, length));
            has_placeholders_ = true;
            at += length;
        }
        lined_up_ = lined_up_ && at == msgid.size();
    }

    bool lined_up() const { return lined_up_; }

    /// Whether the `msgid` reads as a C format, as xgettext marks one: placeholders, and no percent sign that would
    /// not be a conversion; a Python one names its arguments.
    bool is_c_format() const {
        return has_placeholders_ && !plain_percent_ &&
               std::ranges::none_of(spellings_, [](const auto& entry) { return entry.second.starts_with("%("); });
    }

    /// The text with each variable spelt as the `msgid` spells it: in the `msgid`'s order as it is, else numbered.
    std::string render(PatternView pattern, const EntryContext& context) const {
        std::size_t index = 0;
        const auto spell = [&](const Placeholder& placeholder) -> std::string {
            ++index;
            const std::string* spelling = find_value(spellings_, placeholder.variable.value_or(""));
            if (!spelling)
                return "%s";
            if (contains(*spelling, '$') || spelling->starts_with("%("))
                return *spelling;
            const auto digits = strip_prefix(placeholder.variable.value_or(""), "arg");
            const auto number = digits ? parse_number<std::size_t>(*digits) : std::nullopt;
            if (!number || *number == index)
                return *spelling;
            return fmt::format("%{}${}", *number, spelling->substr(1));
        };
        // A format doubles its own percent signs; "%Y-%m-%d", whose "%m" stays, is read by another formatter.
        const bool formatted = doubles_percent_ || (has_placeholders_ && !plain_percent_);
        return render_flat_pattern(pattern, context, spell, formatted ? doubled_percent_signs : nullptr);
    }

private:
    StringMap<std::string> spellings_;
    bool has_placeholders_ = false;
    bool doubles_percent_ = false;
    bool plain_percent_ = false;
    bool lined_up_ = true;
};

class PoEntries {
public:
    explicit PoEntries(LocaleOutput& locale) : locale_(locale) {}

    /// The msgid of a message without forms: the source's text, else the key.
    std::string source_flat_or_key(const FlattenedEntry* source, const std::string& key) {
        return source ? render_po(source->pattern(), locale_.context_for(*source).muted()) : key;
    }

    /// The msgid and msgid_plural: the source's "one" and "other" texts.
    std::pair<std::string, std::string> extract_source_plural(const FlattenedEntry* source, const std::string& key) {
        if (!source)
            return {key, key + "_plural"};
        const EntryContext context = locale_.context_for(*source).muted();
        const auto split = split_at_first_select(source->pattern());
        if (!split) {
            std::string text = render_po(source->pattern(), context);
            return {text, text};
        }
        // The English forms of a count, which a program's source passes as msgid and msgid_plural.
        const SelectVariant* one = category_variant(split->select, "one");
        const SelectVariant* other = category_variant(split->select, "other");
        if (!one || !other)
            return {key, key};
        return {render_po(split->with(one), context), render_po(split->with(other), context)};
    }

    PoMessage translated(const EntryContext& entry, PluralSlots slots) {
        PoMessage message{.comment = std::string(entry.comment().value_or("")), .context = entry.key()};
        const FlattenedEntry* source = entry.entry().source;
        // Entries are printed side by side: what one learns of its spelling stays its own.
        const std::optional<PrintfSpelling> spelling = spelling_of(entry, source);
        message.c_format = spelling && spelling->is_c_format();
        const auto split = split_at_first_select(entry.pattern());
        if (split && is_plural(split->select)) {
            std::tie(message.id, message.id_plural) = extract_source_plural(source, entry.key());
            message.strings = plural_strings(*split, entry, slots, spelling);
        } else {
            std::string text =
                render(reduce_first_select(entry, "non-plural selector in '{key}' is unsupported in gettext .po; using "
                                                  "default variant"),
                       entry, spelling);
            // A language without plurals still answers the plural lookup that the source's code makes.
            if (source && split_at_plural(source->pattern())) {
                std::tie(message.id, message.id_plural) = extract_source_plural(source, entry.key());
                message.strings.assign(slots.size(), text);
            } else {
                message.id = source_flat_or_key(source, entry.key());
                message.strings.push_back(std::move(text));
            }
        }
        take_file_key(message, entry);
        if (message.id_plural)
            agree_on_line_feeds(*message.id_plural, message.id);
        for (std::string& text : message.strings)
            agree_on_line_feeds(text, message.id);
        return message;
    }

private:
    /// The spelling of an imported entry's placeholders, from its source's text and the `msgid` it maps to; none for
    /// another entry, or where the two do not line up.
    std::optional<PrintfSpelling> spelling_of(const EntryContext& entry, const FlattenedEntry* source) {
        const auto file_key = file_key_of(entry);
        if (!file_key)
            return std::nullopt;
        const FlattenedEntry& own = source ? *source : entry.entry();
        const EntryContext context = locale_.context_for(own).muted();
        PrintfSpelling spelling;
        // A plural's `msgid` is its singular, and its `msgid_plural` the form of other counts.
        const auto split = split_at_first_select(own.pattern());
        const SelectVariant* one = split && is_plural(split->select) ? category_variant(split->select, "one") : nullptr;
        const SelectVariant* other = one ? category_variant(split->select, "other") : nullptr;
        if (!one || !other || !file_key->id_plural) {
            spelling.line_up(own.pattern(), context, file_key->id);
        } else {
            spelling.line_up(split->with(one), context, file_key->id);
            spelling.line_up(split->with(other), context, *file_key->id_plural);
        }
        return spelling.lined_up() ? std::optional(std::move(spelling)) : std::nullopt;
    }

    static std::string render(PatternView pattern, const EntryContext& entry,
                              const std::optional<PrintfSpelling>& spelling) {
        return spelling ? spelling->render(pattern, entry) : render_po(pattern, entry);
    }

    /// One string for each of the language's forms, in its order; a form the message lacks shows the "other" branch.
    std::vector<std::string> plural_strings(const SplitPattern& plural, const EntryContext& entry, PluralSlots slots,
                                            const std::optional<PrintfSpelling>& spelling) {
        const std::vector<const SelectVariant*> variants = fill_plural_slots(plural.select, slots);
        category_branches(plural.select, entry,
                          "exact numeric variant '[{0}]' in '{key}' cannot be represented in gettext .po plural slots");
        warn_dropped_variants(plural.select, variants, entry);
        std::vector<std::string> strings;
        for (auto variant = variants.begin(); variant != variants.end(); ++variant) {
            const bool again = std::find(variants.begin(), variant, *variant) != variant;
            strings.push_back(render(plural.with(*variant), again ? entry.muted() : entry, spelling));
        }
        if (std::ranges::any_of(strings, &std::string::empty)) {
            entry.warn(WarningCode::LiteralSyntax,
                       "an empty plural form in '{key}' makes msgfmt leave the whole message out of {label}: every "
                       "count shows the source text");
        }
        return strings;
    }

    LocaleOutput& locale_;
};

std::string template_file_name(const TargetConfig& target) {
    const std::string name = target.output.filename().string();
    return name.size() >= 4 && name.ends_with(".pot") ? name : "messages.pot";
}

} // namespace

TargetCompileResult emit_gettext_po(const ProjectCatalog& catalog, const TargetConfig& target,
                                    const LocaleSelection& only) {
    TargetOutput output(catalog, target, only);
    return output.write_locales([&](LocaleOutput& locale) {
        const PluralForms& forms = plural_forms(locale.locale());
        PoEntries entries(locale);
        const PrintedItems<PrintedMessage>& messages = locale.print_entries(
            [&](const EntryContext& entry) { return print_message(entries.translated(entry, forms.gettext_slots)); });
        const std::string plurals =
            fmt::format("nplurals={}; plural={};", forms.gettext_slots.size(), forms.gettext_formula);
        // gettext names a language with an underscore, as `sl_SI`, and looks its catalogue up by that name.
        const std::string name = locale.underscored_tag();
        const std::string data = metadata(name, plurals);
        // Where every message's identity is its own, as nearly always, the messages are written as printed; where
        // their hashes do not show it, they are ordered as a catalog holds them.
        const bool distinct =
            hashes_distinct(messages.size(), [&](std::size_t index, std::vector<std::size_t>& hashes) {
                hashes.push_back(std::hash<std::string_view>()(messages[index].identity));
            });
        if (distinct || catalog_order(messages).size() == messages.size())
            locale.add_file(name + ".po", catalog_head(output.header(), data), messages, "\n", text_of);
        else
            locale.add_file(name + ".po", write_catalog(output.header(), data, messages));
    });
}

TargetCompileResult emit_gettext_pot(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target, ".", TargetOutput::Locales::SourceOnly);
    PrintedItems<PrintedMessage> messages;
    output.for_each_locale([&](LocaleOutput& locale) {
        PoEntries entries(locale);
        messages = locale.print_entries([&](const EntryContext& entry) {
            PoMessage message{.comment = std::string(entry.comment().value_or("")), .context = entry.key()};
            const auto split = split_at_first_select(entry.pattern());
            if (split && is_plural(split->select)) {
                std::tie(message.id, message.id_plural) = entries.extract_source_plural(&entry.entry(), entry.key());
                message.strings.assign(2, "");
            } else {
                message.id = render_po(reduce_first_select(entry, "non-plural selector in '{key}' is unsupported in "
                                                                  "gettext .pot; using default variant"),
                                       entry);
                message.strings.emplace_back();
            }
            take_file_key(message, entry);
            if (message.id_plural)
                agree_on_line_feeds(*message.id_plural, message.id);
            return print_message(message);
        });
    });
    output.add_file(template_file_name(target),
                    write_catalog(output.header(), metadata("", "nplurals=1; plural=0;"), messages));
    return output.finish();
}

} // namespace tarvelin
