#include "base/text.h"
#include "base/utf8.h"
#include "core/importers/import.h"
#include "core/importers/reader.h"
#include "core/importers/scan.h"

#include "pattern_notation.h"
#include "round_trip.h"
#include "support/projects/awkward_project.h"
#include "support/results.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

namespace tarvelin {
namespace {

/// A choice's variant that a count of the category "other" shows, else the one that stands when no other applies.
template <class Variant>
const Variant& default_variant(const std::vector<Variant>& variants) {
    if constexpr (std::is_same_v<Variant, SelectVariant>)
        for (const Variant& variant : variants)
            if (!variant.is_default && !variant.key.is_number() && variant.key.text == "other")
                return variant;
    for (const Variant& variant : variants)
        if (variant.is_default)
            return variant;
    return variants.back();
}

/// A Fluent string literal's text, which the model keeps as written.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
        } else if (text[i + 1] == 'u' || text[i + 1] == 'U') {
            const std::size_t digits = text[i + 1] == 'u' ? 4 : 6;
            append_utf8(out, static_cast<char32_t>(std::stoul(std::string(text.substr(i + 2, digits)), nullptr, 16)));
            i += 1 + digits;
        } else {
            out += text[++i];
        }
    }
    return out;
}

/// A placeholder as "{}", since formats name and number their arguments as they must; a literal as the text it shows.
std::string piece_text(const PatternElement& element) {
    if (const StringLiteral* literal = std::get_if<StringLiteral>(&element))
        return unescaped(literal->text);
    if (element.holds<Markup>())
        return test::notation(Pattern{{element}});
    return "{}";
}

/// The text a message shows when every choice takes its default, with each placeholder as "{}", since formats name
/// and number their arguments as they must; literal braces stay text.
std::string default_text(const Pattern& pattern) {
    std::string out;
    for (const PatternElement& element : pattern.elements) {
        if (const Text* text = std::get_if<Text>(&element))
            out += text->text;
        else if (const Select* select = element.get_if<Select>())
            out += default_text(default_variant(select->variants).value);
        else if (const Match* match = element.get_if<Match>())
            out += default_text(default_variant(match->variants).value);
        else
            out += piece_text(element);
    }
    return out;
}

/// The different texts that the message can show, each choice taking each of its variants.
std::set<std::string> branch_texts(const Pattern& pattern) {
    std::set<std::string> texts{""};
    const auto extend = [&](const std::set<std::string>& endings) {
        std::set<std::string> longer;
        for (const std::string& text : texts)
            for (const std::string& ending : endings)
                longer.insert(text + ending);
        texts = std::move(longer);
    };
    for (const PatternElement& element : pattern.elements) {
        std::set<std::string> endings;
        if (const Select* select = element.get_if<Select>()) {
            for (const SelectVariant& variant : select->variants)
                endings.merge(branch_texts(variant.value));
        } else if (const Match* match = element.get_if<Match>()) {
            for (const MatchVariant& variant : match->variants)
                endings.merge(branch_texts(variant.value));
        } else if (const Text* text = std::get_if<Text>(&element)) {
            endings.insert(text->text);
        } else {
            endings.insert(piece_text(element));
        }
        extend(endings);
    }
    return texts;
}

/// Every text of a locale by key, an attribute under "message.attribute" as the writers name it.
std::map<std::string, const Pattern*> texts_of(const LocaleResource& resource) {
    std::map<std::string, const Pattern*> texts;
    for (const auto& [id, message] : resource.messages) {
        if (message.value)
            texts.emplace(id, &*message.value);
        for (const auto& [name, pattern] : message.attributes)
            texts.emplace(fmt::format("{}.{}", id, name), &pattern);
    }
    return texts;
}

/// What became of the awkward project's messages in one format, by key of the original.
struct Losses {
    std::set<std::string> lost;
    std::set<std::string> changed;
    std::set<std::string> collapsed;
    bool operator==(const Losses&) const = default;
};

std::string listed(const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : " ") + key;
    return out;
}

/// Formats rename keys as their names allow (and Qt's context files key by source text), so an imported message
/// stands for the original whose source text it has, else for the one whose key it has, else for the one whose key
/// has the same letters and digits at its end.
Losses compare(const ProjectCatalog& original, const ImportResult& imported, bool source_only) {
    const auto source_texts = texts_of(*original.find_locale(original.source_locale));
    std::map<std::string, std::string> by_source_text;
    for (const auto& [key, pattern] : source_texts)
        by_source_text[default_text(*pattern)] = key;
    // The original key of each imported one: the one whose source text it has, else its own.
    std::map<std::string, std::string> original_key;
    if (const LocaleResource* source = imported.catalog.find_locale(original.source_locale))
        for (const auto& [key, pattern] : texts_of(*source))
            if (const auto found = by_source_text.find(default_text(*pattern)); found != by_source_text.end())
                original_key[key] = found->second;

    Losses losses;
    for (const LocaleResource& locale : original.locales) {
        // A template holds the source texts alone.
        if (source_only && locale.locale != original.source_locale)
            continue;
        const LocaleResource* read = imported.catalog.find_locale(locale.locale);
        std::map<std::string, const Pattern*> read_texts;
        if (read)
            for (const auto& [key, pattern] : texts_of(*read))
                read_texts.emplace(original_key.contains(key) ? original_key.at(key) : key, pattern);
        // A key that only a translation has, or that the source text does not tell, is matched by its letters and
        // digits.
        const auto letters = [](std::string_view key) {
            std::string kept;
            for (const char c : key)
                if (is_ascii_alnum(static_cast<unsigned char>(c)))
                    kept += ascii_lower(c);
            return kept;
        };
        const auto originals = texts_of(locale);
        for (auto it = read_texts.begin(); it != read_texts.end();) {
            if (originals.contains(it->first)) {
                ++it;
                continue;
            }
            const auto same = std::ranges::find_if(originals, [&](const auto& entry) {
                // Laravel's PHP files put their name before each key.
                return !read_texts.contains(entry.first) && letters(it->first).ends_with(letters(entry.first));
            });
            if (same == originals.end()) {
                ++it;
                continue;
            }
            const Pattern* pattern = it->second;
            it = read_texts.erase(it);
            read_texts.emplace(same->first, pattern);
        }
        for (const auto& [key, written] : originals) {
            const auto found = read_texts.find(key);
            if (found == read_texts.end()) {
                losses.lost.insert(key);
                continue;
            }
            const std::set<std::string> wanted = branch_texts(*written);
            const std::set<std::string> got = branch_texts(*found->second);
            const bool changed = !std::ranges::includes(wanted, got);
            const bool collapsed = !changed && got.size() < wanted.size();
            if (changed)
                losses.changed.insert(key);
            if (collapsed)
                losses.collapsed.insert(key);
        }
    }
    return losses;
}

/// What docs/formats.md says that a format loses of the awkward project, by key: under "What is lost", and for what
/// a build's files cannot tell apart, under "Reading back".
struct Expected {
    TargetFormat format;
    Losses losses{};
    /// Where the Fluent project differs: its Polish plurals have no "other" form for a format to lack, and its
    /// choices stand within text.
    std::optional<Losses> fluent{};
};

// Shorthands for the losses that the table names most: plurals with exact numbers or without their forms, and
// selects. Besides, XML cannot hold control characters; literal braces read as a variable where placeholders are
// "{name}" and the format's programs show other text as it stands; and a literal that the writer keeps with a warning
// reads back as its consumer reads it.
const std::set<std::string> kChoices = {"files", "inbox", "liked"};
const std::set<std::string> kExactNumbersAndSelects = {"inbox", "liked"};
const std::set<std::string> kBraces = {"braces", "curly", "percents"};
const std::set<std::string> kBracesAndControl = {"braces", "control", "curly", "percents"};

const Expected kExpected[] = {
    {TargetFormat::Fluent},
    {TargetFormat::AppleXcstrings, {.collapsed = kExactNumbersAndSelects}},
    {TargetFormat::AppleStrings, {.collapsed = kExactNumbersAndSelects}},
    {TargetFormat::AppleXcloc, {.lost = {"empty"}, .changed = {"control"}, .collapsed = kChoices}},
    {TargetFormat::ApplePlist, {.changed = {"control"}, .collapsed = kChoices}},
    {TargetFormat::AndroidXml, {.changed = {"control"}}},
    {TargetFormat::FlutterArb},
    // Each variant is a row of its own.
    {TargetFormat::Csv, {.lost = {"empty"}, .collapsed = kChoices}},
    {TargetFormat::Tsv, {.lost = {"empty"}, .collapsed = kChoices}},
    {TargetFormat::IcuV1},
    {TargetFormat::Mf2},
    {TargetFormat::I18next, {.collapsed = {"liked"}}},
    {TargetFormat::NextIntl},
    {TargetFormat::GettextPo,
     {.lost = {"empty"}, .changed = kBraces, .collapsed = kChoices},
     Losses{.lost = {"empty"}, .changed = kBraces, .collapsed = kExactNumbersAndSelects}},
    {TargetFormat::XliffV1, {.lost = {"empty"}, .changed = {"control"}}},
    {TargetFormat::XliffV2, {.lost = {"empty"}, .changed = {"control"}}},
    {TargetFormat::XliffV21, {.lost = {"empty"}, .changed = {"control"}}},
    {TargetFormat::XliffV22, {.lost = {"empty"}, .changed = {"control"}}},
    {TargetFormat::QtTsId,
     {.changed = {"control", "percents"}, .collapsed = kChoices},
     Losses{.changed = {"control", "percents"}, .collapsed = kExactNumbersAndSelects}},
    // Keyed by the source text, which control characters and literal placeholders change and which a German message
    // lacks.
    {TargetFormat::QtTsContext,
     {.lost = {"control", "only-german", "percents"}, .collapsed = kChoices},
     Losses{.lost = {"control", "only-german", "percents"}, .collapsed = kExactNumbersAndSelects}},
    {TargetFormat::WindowsResjson, {.changed = kBraces, .collapsed = kChoices}},
    {TargetFormat::WindowsRc, {.changed = kBraces, .collapsed = kChoices}},
    {TargetFormat::WixWxl, {.changed = {"control"}, .collapsed = kChoices}},
    {TargetFormat::WpfXaml, {.changed = {"control"}, .collapsed = kChoices}},
    {TargetFormat::DotnetResx, {.changed = kBracesAndControl, .collapsed = kChoices}},
    {TargetFormat::WindowsResw, {.changed = kBracesAndControl, .collapsed = kChoices}},
    {TargetFormat::MozillaDtd, {.changed = kBracesAndControl, .collapsed = kChoices}},
    {TargetFormat::GoI18nJson, {.collapsed = kExactNumbersAndSelects}},
    {TargetFormat::GoI18nToml, {.collapsed = kExactNumbersAndSelects}},
    {TargetFormat::ComposeResources, {.changed = {"control", "percents"}, .collapsed = kExactNumbersAndSelects}},
    {TargetFormat::VueI18nJson, {.collapsed = kChoices}},
    {TargetFormat::VueI18nYaml, {.collapsed = kChoices}},
    // A message without arguments is written as `getString` shows it, and read back so: its literal "{fun}" stays text.
    {TargetFormat::JavaProperties, {}},
    {TargetFormat::Yaml, {.changed = kBraces, .collapsed = {"liked"}}},
    {TargetFormat::RubyI18n, {.collapsed = {"liked"}}},
    // A name holding "-" ends there, and every ":name" is a variable.
    {TargetFormat::PhpArray,
     {.changed = {"marks", "welcome"}, .collapsed = {"files", "liked"}},
     Losses{.changed = {"marks", "welcome"}, .collapsed = {"liked"}}},
    {TargetFormat::LaravelJson,
     {.changed = {"marks", "welcome"}, .collapsed = {"files", "liked"}},
     Losses{.changed = {"marks", "welcome"}, .collapsed = {"liked"}}},
    {TargetFormat::GettextPot, {.lost = {"empty"}, .changed = kBraces, .collapsed = kExactNumbersAndSelects}},
    {TargetFormat::Toml},
    {TargetFormat::ChromeJson, {.collapsed = kChoices}},
    {TargetFormat::ReactIntlJson},
    {TargetFormat::AngularTranslateJson, {.collapsed = kChoices}},
    {TargetFormat::NetteNeon, {.changed = kBraces, .collapsed = {"liked"}}},
};

// What the studio writes, it reads back: every message of every locale, with its texts, placeholders and variants,
// except what docs/formats.md says that the format loses.
TEST(RoundTrip, EveryFormatReadsBackAllButWhatItLoses) {
    // Every format that can be read has its row.
    for (std::size_t index = 0; index < kTargetFormatCount; ++index) {
        const auto format = static_cast<TargetFormat>(index);
        EXPECT_EQ(std::ranges::count(kExpected, format, &Expected::format), import_reader(format).read ? 1 : 0)
            << format_info(format).name;
    }
    for (const SourceFormat syntax : {SourceFormat::Mf2, SourceFormat::Fluent}) {
        const ProjectCatalog catalog = test::awkward_catalog(syntax);
        for (const Expected& expected : kExpected) {
            const TargetFormat format = expected.format;
            SCOPED_TRACE(fmt::format("{} from {}", format_info(format).name, format_info(syntax).name));
            const test::TempDir folder;
            test::compile(catalog, format).write_to(folder);
            const ScanResult scan = test::must(scan_directory_for_imports(folder.path()));
            ImportOptions options{.source_locale = "en", .source_format = syntax};
            // Each file is read as what it was written as, which the scan cannot always tell from its text alone.
            for (const DiscoveredImportFile& file : scan.files) {
                options.selections.push_back(ImportSelection::from(file));
                options.selections.back().format = format;
            }
            const ImportResult imported = test::must(import_sources(options));
            const Losses losses = compare(catalog, imported, format == TargetFormat::GettextPot);
            const Losses& wanted =
                syntax == SourceFormat::Fluent && expected.fluent ? *expected.fluent : expected.losses;
            EXPECT_EQ(listed(losses.lost), listed(wanted.lost)) << "lost";
            EXPECT_EQ(listed(losses.changed), listed(wanted.changed)) << "changed";
            EXPECT_EQ(listed(losses.collapsed), listed(wanted.collapsed)) << "collapsed";
            test::expect_project_builds(imported);
        }
    }
}

} // namespace
} // namespace tarvelin
