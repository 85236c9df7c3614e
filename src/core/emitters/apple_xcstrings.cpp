#include "base/json_string.h"
#include "core/emitters/apple_text.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

/// How deep a locale's member stands: in the catalog, "strings", the key and "localizations".
constexpr std::size_t kLocalizationDepth = 4;
constexpr std::size_t kTypicalMemberSize = 200;

/// Prints the members of nested objects in the layout of `to_pretty_json`. This one file holds every text of every
/// locale three objects deep, and building it as a `Json` tree first takes several times as long.
class MemberPrinter {
public:
    MemberPrinter(std::size_t depth, std::size_t expected_size) : depth_(depth) { out_.reserve(expected_size); }

    void add_string(std::string_view key, std::string_view value) {
        add_key(key);
        append_json_string(out_, value);
    }

    /// Adds what another printer of this depth has printed.
    void add_printed(std::string_view members) {
        out_.append(std::exchange(is_first_, false) ? "" : ",").append(members);
    }

    void open(std::string_view key) {
        add_key(key);
        open();
    }

    void open() {
        out_ += '{';
        ++depth_;
        is_first_ = true;
    }

    void close() {
        --depth_;
        if (!std::exchange(is_first_, false))
            start_line();
        out_ += '}';
    }

    std::string take() { return std::move(out_); }

private:
    void add_key(std::string_view key) {
        if (!std::exchange(is_first_, false))
            out_ += ',';
        start_line();
        append_json_string(out_, key);
        out_ += ": ";
    }

    void start_line() { out_.append(1, '\n').append(2 * depth_, ' '); }

    std::size_t depth_;
    bool is_first_ = true;
    std::string out_;
};

void add_string_unit(MemberPrinter& json, std::string_view text) {
    json.open("stringUnit");
    json.add_string("state", "translated");
    json.add_string("value", text);
    json.close();
}

std::string print_localization(const EntryContext& entry, std::string_view tag) {
    const AppleRenderer renderer(entry, PrintfArguments::Plurals::Kept);
    MemberPrinter json(kLocalizationDepth, kTypicalMemberSize);
    json.open(tag);
    if (const auto plural = split_at_plural(entry.pattern())) {
        json.open("variations");
        json.open("plural");
        for (const auto& [category, text] : renderer.collect_apple_plurals(*plural)) {
            json.open(category);
            add_string_unit(json, text);
            json.close();
        }
        json.close();
        json.close();
    } else {
        const PatternView pattern = reduce_first_select(
            entry, "non-plural selector in '{key}' is unsupported by {label}; using default variant");
        add_string_unit(json, renderer.format_apple_flat_pattern(pattern));
    }
    json.close();
    return json.take();
}

/// One key with what its locales say, in catalog order.
struct XcstringsEntry {
    std::string_view key;
    /// That of the first locale that has one.
    std::optional<std::string_view> comment{};
    std::vector<std::string_view> localizations{};
};

/// The keys in the order in which the locales bring them up. `printed` holds each locale's entries.
std::vector<XcstringsEntry> gather_by_key(const TargetOutput& output, const LocaleTexts& printed) {
    std::vector<XcstringsEntry> records;
    std::vector<std::optional<std::size_t>> positions(output.keys().size());
    for (const LocaleOutput& locale : output.locales()) {
        auto localization = printed[locale.index()]->begin();
        for (const EntryContext& entry : locale.entries()) {
            std::optional<std::size_t>& position = positions[entry.entry().key_index];
            if (!position) {
                position = records.size();
                records.push_back({entry.key()});
            }
            XcstringsEntry& record = records[*position];
            if (!record.comment)
                record.comment = entry.comment();
            record.localizations.push_back(*localization++);
        }
    }
    return records;
}

std::string print_catalog(const TargetOutput& output, const std::vector<XcstringsEntry>& records) {
    // Growing a text of many megabytes step by step would cost more than all the rest.
    std::size_t size = 0;
    for (const XcstringsEntry& record : records) {
        size += kTypicalMemberSize + record.comment.value_or("").size();
        for (const std::string_view localization : record.localizations)
            size += localization.size() + 1;
    }

    MemberPrinter json(0, size);
    json.open();
    json.add_string("$comment", output.header());
    json.add_string("sourceLanguage", output.catalog().source_locale.tag());
    json.open("strings");
    for (const XcstringsEntry& record : records) {
        json.open(record.key);
        if (record.comment)
            json.add_string("comment", *record.comment);
        json.add_string("extractionState", "manual");
        json.open("localizations");
        for (const std::string_view localization : record.localizations)
            json.add_printed(localization);
        json.close();
        json.close();
    }
    json.close();
    json.add_string("version", "1.0");
    json.close();
    return json.take() + '\n';
}

} // namespace

TargetCompileResult emit_apple_xcstrings(const ProjectCatalog& catalog, const TargetConfig& target,
                                         const LocaleMask& only, const TargetCompileResult* before) {
    LocaleMask written = only;
    LocaleTexts printed = texts_kept_from(before, written);
    TargetOutput output(catalog, target, written);
    printed.resize(output.locales().size());
    output.for_each_locale([&](LocaleOutput& locale) {
        std::vector<std::string> texts;
        texts.reserve(locale.entries().size());
        for (const EntryContext& entry : locale.entries())
            texts.push_back(print_localization(entry, locale.tag()));
        printed[locale.index()] = std::make_shared<const std::vector<std::string>>(std::move(texts));
    });
    output.add_file("Localizable.xcstrings", print_catalog(output, gather_by_key(output, printed)));
    TargetCompileResult result = output.finish();
    result.locale_texts = std::move(printed);
    return result;
}

} // namespace tarvelin
