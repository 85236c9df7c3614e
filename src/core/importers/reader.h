#pragma once

#include "base/json.h"
#include "base/ordered_map.h"
#include "base/paths.h"
#include "base/result.h"
#include "core/model/format_record.h"
#include "core/model/ir.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What every format reader of the import shares: what it is given, how it stores what it reads, and the table that
// picks the reader of a format.

namespace tarvelin {

/// The locales of one logical stem, in the order the readers created them. The loader owns one per stem and hands it
/// to every reader of a file of that stem.
class StemLocales {
public:
    using Map = OrderedMap<LanguageId, LocaleResource>;

    const Map& resources() const { return resources_; }
    Map& resources() { return resources_; }
    bool empty() const { return resources_.empty(); }

    /// Takes over the locales of `other`, read apart from this stem, as if they had been read into it; false, taking
    /// nothing, when the two share a locale.
    bool absorb(StemLocales&& other);

    /// How many source texts that translations' files repeat differed from the text kept: harmless, since those copies
    /// are only what a translation was made from, so the import reports them once, not each.
    std::size_t differing_copies() const { return differing_copies_; }

    /// The Qt context a key's message belongs to, where its file has contexts; null otherwise.
    const std::string* context_of(std::string_view key) const { return find_value(contexts_, key); }

    /// By format and key, the key the format's program asks for the message by, where the key was made from more
    /// than it: a gettext entry's `msgctxt` and `msgid`, joined by U+0004.
    const std::map<TargetFormat, StringMap<std::string>>& file_keys() const { return file_keys_; }
    /// Records the key the format's program asks for the message `key` by, unless one is recorded already.
    void set_file_key(TargetFormat format, std::string_view key, std::string file_key) {
        file_keys_[format].try_emplace(std::string(key), std::move(file_key));
    }
    /// By format, key and variable, the name the format's program passes the variable by, where no variable of the
    /// project can be named so: i18next's `{{0}}`.
    const std::map<TargetFormat, StringMap<std::map<std::string, std::string>>>& file_variables() const {
        return file_variables_;
    }
    void set_file_variable(TargetFormat format, std::string_view key, std::string variable, std::string name) {
        file_variables_[format][std::string(key)].try_emplace(std::move(variable), std::move(name));
    }
    /// By key, the number a Windows resource header defines the message's name as.
    const StringMap<std::uint32_t>& numbers() const { return numbers_; }
    /// By key, the printf conversions of the message's arguments by position, as `set_conversions` took them.
    const StringMap<std::string>& conversions() const { return conversions_; }

private:
    friend class ReaderContext;

    /// Where a message's current text came from.
    struct Origin {
        /// The file, and the part of it when it has parts.
        std::string where;
        /// Read in the import's fallback locale, which no path or user named.
        bool guessed = false;
        /// A source text that a translation's file repeats.
        bool copy = false;
    };

    Map resources_;
    /// By locale and key, for the texts whose origin their span does not tell: those read from a part of a file or
    /// in a guessed locale. Unlisted texts came from their span's file.
    StringMap<Origin> origins_;
    std::size_t differing_copies_ = 0;
    /// By key, for the messages of files whose program asks for them by context.
    StringMap<std::string> contexts_;
    std::map<TargetFormat, StringMap<std::string>> file_keys_;
    std::map<TargetFormat, StringMap<std::map<std::string, std::string>>> file_variables_;
    StringMap<std::uint32_t> numbers_;
    StringMap<std::string> conversions_;
};

/// How `ReaderContext::parse_icu_v1` reads: whether `<b>` is markup, and whether every choice is kept with the text,
/// for the JDK's MessageFormat, which reads no select.
struct IcuReading {
    bool markup = false;
    bool keep_every_choice = false;
};

/// What a reader is given for one file, and where it puts what it reads.
class ReaderContext {
public:
    ReaderContext(Path path, std::string_view text, std::optional<std::string> locale, TargetFormat format,
                  SourceFormat source_format, StemLocales& stem, std::vector<CompilerDiagnostic>& diagnostics);

    /// The file, or the bundle folder for a format that reads its own path.
    const Path& path() const { return path_; }
    /// The file's text, valid UTF-8 without a byte-order mark; empty for a format that reads its own path.
    std::string_view text() const { return text_; }
    /// The locale as the loader chose it; none for formats whose files name their own locales.
    const std::optional<std::string>& locale() const { return locale_; }
    /// The format the file is read as, for readers that serve several.
    TargetFormat format() const { return format_; }
    SourceFormat source_format() const { return source_format_; }
    const StemLocales& stem() const { return stem_; }
    std::vector<CompilerDiagnostic>& diagnostics() { return diagnostics_; }

    /// The resource of a locale, created at the end of the stem's map when absent; null for a text that is no valid
    /// locale. "_" counts as "-". The pointer stays valid until the next locale is created.
    LocaleResource* get_or_create_locale(std::string_view locale);
    /// `get_or_create_locale` of the loader's locale; null when there is none or it is no valid locale. Readers use
    /// this rather than `locale()`, so that texts read in a merely guessed locale never replace others.
    LocaleResource* loader_locale();
    /// `get_or_create_locale` for the source texts that a file of another language carries (a Qt file's
    /// `<source>`); null when a file of that locale is imported too, since that file says what its texts are.
    LocaleResource* borrowed_source_locale(std::string_view locale);
    /// The import's source locale; empty when unknown.
    const std::string& source_locale() const { return source_locale_; }
    /// Set by the loader: the import's source locale, and the locales that the user or the paths give to the files
    /// imported, which outlive the context.
    void set_import_locales(std::string source_locale, std::span<const LanguageId> filed_locales) {
        source_locale_ = std::move(source_locale);
        filed_locales_ = filed_locales;
    }

    /// Stores one message. A key the resource holds already keeps its place, span and (unless it has none) comment
    /// and takes the new value, unless `replaces` says otherwise.
    void insert_imported_message(LocaleResource& resource, std::string key, Pattern value,
                                 std::optional<std::string> comment, std::optional<std::size_t> line = std::nullopt);

    /// Stores a whole entry (a Fluent message with its attributes) under the rules of `insert_imported_message`: one
    /// that replaces an earlier definition takes its place.
    void store_message(LocaleResource& resource, MessageEntry message);

    /// An ICU MessageFormat 1 text of the message `key`, each lossy construct reported as `UnsupportedSelector`. One
    /// that the model cannot hold as ICU reads it is kept as it is written and reported, and `kept` set (may be null).
    Pattern parse_icu_v1(std::string_view key, std::string_view text, IcuReading how = {}, bool* kept = nullptr);

    /// A text with .NET's composite placeholders of the message `key`, each dropped format reported as
    /// `LossyFunctionCall`.
    Pattern parse_dotnet(std::string_view key, std::string_view text);

    /// Records the context that the program asks for the message `key` by, the same in every locale.
    void set_context(std::string_view key, std::string context) {
        stem_.contexts_.try_emplace(std::string(key), std::move(context));
    }

    /// Records the key the file's program asks for the message `key` by, the same in every locale.
    void set_file_key(std::string_view key, std::string file_key) {
        stem_.set_file_key(format_, key, std::move(file_key));
    }
    /// Records the name the file's program passes the message's `variable` by.
    void set_file_variable(std::string_view key, std::string variable, std::string name) {
        stem_.set_file_variable(format_, key, std::move(variable), std::move(name));
    }
    /// Records the conversions that the message `key`'s arguments were written with, by position, when an integer's
    /// is not the `%lld` that the build writes for a number: the app passes an `int` to `%d`, which a wider conversion
    /// would read past. The same in every locale.
    void set_conversions(std::string_view key, const std::vector<std::string>& conversions);
    /// A text of Apple's printf of the message `key`, the conversions of its arguments recorded by `set_conversions`:
    /// every Apple format the studio writes builds an integer with the width its file gave it.
    Pattern parse_apple_printf(std::string_view key, std::string_view text);

    /// Records the number the program asks for the message `key` by, the same in every locale.
    void set_number(std::string_view key, std::uint32_t number) {
        stem_.numbers_.try_emplace(std::string(key), number);
    }

    /// Reports a problem of one message of this file.
    void warn(WarningCode code, std::string message, std::string_view key = {},
              std::optional<std::size_t> line = std::nullopt);
    /// Reports an entry that holds or may hold text and was not imported, so that no text is lost unseen. `why`
    /// completes "entry 'key' … and was skipped"; an entry without a key is named by its line.
    void warn_skipped(std::string_view key, std::string_view why, std::optional<std::size_t> line = std::nullopt);

    /// Names the part of the file the next messages come from, such as an XLIFF `<file>`; empty for the whole file.
    void set_part(std::string part) { part_ = std::move(part); }
    /// While set, the texts read replace what the file gave before without a word (the plurals of a catalogue read
    /// from its companion file).
    void set_quiet_replace(bool quiet) { quiet_replace_ = quiet; }
    /// While set, the texts read are source texts that a translation's file repeats (an XLIFF `<source>` beside a
    /// `<target>`): they fill a key no other file gave, and never replace a text that is not such a copy.
    void set_source_copy(bool copy) { source_copy_ = copy; }
    /// Set by the loader when its locale is only the import's fallback, not one the path or the user named.
    void set_fallback_locale(bool fallback) { fallback_locale_ = fallback; }
    /// Whether the import's files name several translation domains ("messages.de.xlf" beside "validators.de.xlf"),
    /// which the app tells apart by name. Set by the loader.
    bool several_domains() const { return several_domains_; }
    void set_several_domains(bool several) { several_domains_ = several; }

private:
    /// Whether texts go into `resource` only because nothing named a locale.
    bool reads_guessed(const LocaleResource& resource) const;
    /// Where the texts being read come from, for `resource`.
    StemLocales::Origin origin(const LocaleResource& resource) const;
    void record_new(const LocaleResource& resource, std::string_view key);
    /// Whether a new text replaces `entry`, reporting what is lost; notes where the surviving text came from.
    bool replaces(const LocaleResource& resource, const MessageEntry& entry, bool differs,
                  std::optional<std::size_t> line);

    Path path_;
    /// `path_` as messages and warnings name it.
    std::string shown_path_;
    /// The same, shared by the spans of every entry read.
    FileName span_file_;
    std::string_view text_;
    std::optional<std::string> locale_;
    TargetFormat format_;
    SourceFormat source_format_;
    StemLocales& stem_;
    std::vector<CompilerDiagnostic>& diagnostics_;
    std::string part_;
    bool quiet_replace_ = false;
    bool source_copy_ = false;
    bool fallback_locale_ = false;
    bool several_domains_ = false;
    std::string source_locale_;
    std::span<const LanguageId> filed_locales_;
    /// The loader's locale, when it is only the fallback and a reader took it, and the locales of borrowed source
    /// texts.
    std::vector<LanguageId> guessed_locales_;
};

/// What a reader tells the loader beyond the messages it stored.
struct ReaderOutcome {
    /// The locale the file was read as when the file itself names it (a PO "Language" header).
    std::optional<std::string> locale{};
    /// The source language the file declares (an Apple catalog's), as written.
    std::optional<std::string> declared_source_locale{};
    /// The locales a table's header names, in column order.
    std::vector<std::string> locales{};
};

/// The reader of a format, from its record.
const ReaderInfo& import_reader(TargetFormat format);

// Operations shared by the readers.

/// Trimmed; none when empty or a generated-file notice.
std::optional<std::string> clean_comment(std::optional<std::string_view> comment);
/// Begins with "Generated by Tarvelin" or holds "DO NOT EDIT", after trimming; case-sensitive.
bool is_generated_preamble(std::string_view text);

/// Whether a file's text was written by the studio, whose outputs begin with "generated by tarvelin on …" in a comment
/// or a first member. Its texts then hold the studio's own placeholders, which are read as such.
bool is_studio_output(std::string_view text);

/// The text without a leading U+FEFF.
std::string_view strip_byte_order_mark(std::string_view text);

/// A `\uXXXX` escape, joined with a following `\uXXXX` when the two are a surrogate pair.
struct UnicodeEscape {
    char32_t code;
    /// The bytes read, both backslashes included.
    std::size_t length;
};
/// Reads the escape at the start of `text`, which begins with the backslash; none when four hex digits do not follow
/// or they name a lone surrogate.
std::optional<UnicodeEscape> read_unicode_escape(std::string_view text);

/// A select over `selector` with these variants; the one keyed "other" becomes the default, else the last one.
Select make_plural_select(InlineExpr selector, std::vector<SelectVariant> variants);

/// Gives the variant keyed "zero" the exact number 0, as Apple's plural rules and Rails' pluralization mean it: the
/// form for no items, in every language. Where the locale's own CLDR rules have a category "zero", that category
/// stays, since those formats then choose by it.
void key_zero_as_exact_number(Select& plural, const LanguageId& locale);

/// A select for forms that a file gives by position only (gettext's `msgstr[n]`, Qt's numerus forms): keyed by the
/// locale's plural categories when their number fits, else zero, one, two, few, many, other; the last is the default.
/// None when every form is blank, so that the caller can use the source text instead.
std::optional<Select> make_positional_plural(InlineExpr selector, std::vector<Pattern> forms, const LanguageId& locale);

/// The file's text as JSON. Where one object gives a key twice the later value stands, as in every JSON reader;
/// each such key is reported, so that the earlier value is not lost unseen.
Result<Json> parse_import_json(ReaderContext& context);

/// One string below a JSON object.
struct JsonLeaf {
    /// The member names from the root, joined with the separator.
    std::string key;
    const Json* value;
};
/// The values below `root` that are not objects, depth first in member order, without recursion. Arrays are leaves.
/// A member whose name `skip` accepts is left out with everything below it.
std::vector<JsonLeaf> flatten_json_object(const JsonObject& root, char separator = '.',
                                          const std::function<bool(std::string_view)>& skip = {});

// Owned by the YAML and PHP readers; the scan uses them too.

/// Whether a text uses Laravel's `:name` placeholders or its `|` plurals.
bool has_laravel_syntax(std::string_view text);

} // namespace tarvelin
