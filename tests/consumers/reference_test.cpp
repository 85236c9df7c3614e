#include "languages.h"

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "core/model/language_id.h"
#include "core/status/plural_category.h"
#include "core/status/preview.h"
#include "support/environment.h"
#include "support/process.h"
#include "support/projects/catalogs.h"
#include "support/results.h"

#include <QLocale>
#include <QTranslator>
#include <fmt/format.h>
#include <unicode/msgfmt.h>

#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace tarvelin::test {
namespace {

// Every consumer that the tests run formats each message of an awkward project for every count and every select
// value, and what it shows is compared with what the source's own formatter shows. A difference must be a loss that
// docs/formats.md names for that format.

/// The same in every language, so that only the plural rules tell the languages apart.
const std::string kMessages = R"(exact =
    .input {$n :number}
    .match $n
    0 {{EXACT-0}}
    1 {{EXACT-1}}
    one {{ONE}}
    few {{FEW}}
    * {{STAR}}
both =
    .input {$n :number}
    .match $n
    one {{ONE}}
    other {{OTHER}}
    * {{STAR}}
star =
    .input {$n :number}
    .match $n
    * {{STAR}}
hash =
    .input {$n :number}
    .match $n
    one {{ONE}}
    * {{STAR}}
zeros =
    .input {$n :number}
    .match $n
    0 {{EXACT-0}}
    zero {{ZERO}}
    one {{ONE}}
    two {{TWO}}
    many {{MANY}}
    * {{STAR}}
gender =
    .input {$g :string}
    .match $g
    female {{SHE}}
    other {{OTHER}}
    * {{STAR}}
pair =
    .input {$n :number}
    .input {$g :string}
    .match $n $g
    one female {{ONE-SHE}}
    one other {{ONE-OTHER}}
    one * {{ONE-STAR}}
    * female {{STAR-SHE}}
    * * {{STAR-STAR}}
bold = Say {#b}loud{/b} now
)";

/// The same plurals and select in Fluent, which has neither several selectors nor markup. Its default has a key of
/// its own, which a count reaches only when no other key names its category.
const std::string kFluentMessages = R"(exact = { NUMBER($n) ->
    [0] EXACT-0
    [1] EXACT-1
    [one] ONE
    [few] FEW
   *[star] STAR
}
both = { NUMBER($n) ->
    [one] ONE
    [other] OTHER
   *[star] STAR
}
star = { NUMBER($n) ->
   *[star] STAR
}
hash = { NUMBER($n) ->
    [one] ONE
   *[other] STAR
}
zeros = { NUMBER($n) ->
    [0] EXACT-0
    [zero] ZERO
    [one] ONE
    [two] TWO
    [many] MANY
   *[other] STAR
}
gender = { $g ->
    [female] SHE
    [other] OTHER
   *[star] STAR
}
)";

constexpr const char* kGenders[] = {"female", "other", "male"};

/// Tags whose rules or names differ from their language's in some consumer's table, besides the spellings users
/// write and one locale for each set of plural rules that ICU has; scn has older rules in ICU than in the runtimes.
constexpr const char* kNamedLocales[] = {"en", "de", "pl", "ar", "ja", "pt-PT", "he", "cy",
                                         "gd", "br", "kw", "lv", "fr", "es",    "it", "scn"};

/// The named tags and one locale for each set of ICU's plural rules: enough for a consumer that picks by ICU's rules
/// or by CLDR's, which go by rule set.
std::vector<std::string> rule_set_locales() {
    std::vector<std::string> tags;
    for (const std::string& tag : spelled_locales()) {
        if (std::string canonical = must(parse_langid(tag)).tag(); std::ranges::find(tags, canonical) == tags.end())
            tags.push_back(std::move(canonical));
    }
    tags.insert(tags.end(), std::begin(kNamedLocales), std::end(kNamedLocales));
    std::set<std::string> rule_sets;
    for (const std::string& tag : tags)
        rule_sets.insert(plural_rules_text(must(parse_langid(tag))));
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        const auto id = parse_langid(available[i].getName());
        if (id && rule_sets.insert(plural_rules_text(*id)).second)
            tags.push_back(id->tag());
    }
    return tags;
}

/// The tags of a consumer's own table of languages joined with ICU's locales and the named ones, once each.
std::vector<std::string> every_language_with(const std::vector<std::string>& table) {
    std::vector<std::string> tags = rule_set_locales();
    std::set<std::string> seen(tags.begin(), tags.end());
    for (const std::vector<std::string>& more : {icu_plural_locales(), table}) {
        for (const std::string& tag : more) {
            const auto id = parse_langid(tag);
            if (id && seen.insert(id->tag()).second)
                tags.push_back(id->tag());
        }
    }
    return tags;
}

const Path kLaravelSelector = "/usr/share/php/Illuminate/Translation/MessageSelector.php";

constexpr const char* kGoLibraries = "/usr/share/gocode/src/github.com/nicksnyder/go-i18n";

/// go-i18n's table: the languages its rules are registered for, each quoted in a list `[]string{"bm", "bo", …}`.
std::vector<std::string> go_i18n_languages() {
    std::vector<std::string> names;
    const auto source = read_file(Path(kGoLibraries) / "v2/internal/plural/rule_gen.go");
    if (!source)
        return names;
    for (const std::string_view line : split_lines(*source)) {
        const std::size_t list = line.find("[]string{");
        if (list == std::string_view::npos)
            continue;
        const std::string_view quoted = line.substr(list, line.find('}', list) - list);
        for (std::size_t open = quoted.find('"'); open != std::string_view::npos;) {
            const std::size_t close = quoted.find('"', open + 1);
            names.emplace_back(quoted.substr(open + 1, close - open - 1));
            open = quoted.find('"', close + 1);
        }
    }
    return names;
}

/// Laravel's table: the locale names of its selector's plural index, each a `case 'pt_BR':`.
std::vector<std::string> laravel_locales() {
    std::vector<std::string> names;
    const auto source = read_file(kLaravelSelector);
    if (!source)
        return names;
    for (std::string_view line : split_lines(*source)) {
        line = trim(line);
        if (line.starts_with("case '") && line.ends_with("':"))
            names.emplace_back(line.substr(6, line.size() - 8));
    }
    return names;
}

/// A sample of CLDR's, or a count of our own, as a number's text: whole numbers without a point.
std::string number_text(double number) {
    return number == std::floor(number) && std::abs(number) < 1e15 ? fmt::format("{:.0f}", number)
                                                                   : fmt::format("{}", number);
}

/// The counts asked in a locale: 0 to 200, a million and two, a negative, fractions as written, an integer beyond a
/// double's precision, and CLDR's samples of every category of the locale.
std::vector<std::string> counts_of(const std::string& locale) {
    std::vector<std::string> counts;
    for (int n = 0; n <= 200; ++n)
        counts.push_back(std::to_string(n));
    for (const char* more : {"1000000", "2000000", "-1", "-2", "1.0", "1.5", "2.50", "123456789012345678901"})
        counts.emplace_back(more);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale::forLanguageTag(locale, status), status));
    if (!rules)
        return counts;
    const std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    while (const icu::UnicodeString* keyword = keywords ? keywords->snext(status) : nullptr) {
        double samples[64];
        const int32_t found = rules->getSamples(*keyword, samples, 64, status);
        for (int32_t i = 0; i < found; ++i) {
            std::string text = number_text(samples[i]);
            if (std::ranges::find(counts, text) == counts.end())
                counts.push_back(std::move(text));
        }
    }
    return counts;
}

/// What a message holds that a format may reduce, as the columns of the table in docs/formats.md.
enum class Trait { Categories, ExactNumbers, StringSelects, MultiSelector, Markup };

struct Message {
    const char* key;
    bool counts;
    bool genders;
    Trait trait;
    /// The counts that an exact key names; every other count tests the categories alone.
    std::vector<std::string_view> exact_counts = {};
};

const Message kMessageTable[] = {
    {"exact", true, false, Trait::ExactNumbers, {"0", "1"}},
    {"both", true, false, Trait::Categories},
    {"star", true, false, Trait::Categories},
    {"hash", true, false, Trait::Categories},
    {"zeros", true, false, Trait::ExactNumbers, {"0"}},
    {"gender", false, true, Trait::StringSelects},
    {"pair", true, true, Trait::MultiSelector},
    {"bold", false, false, Trait::Markup},
};

struct Query {
    std::string locale;
    const Message* message;
    /// The count as the source's formatter reads it.
    std::optional<std::string> count;
    std::optional<std::string> gender;

    bool fractional() const { return count && count->find_first_of(".e") != std::string::npos; }
    bool negative() const { return count && count->starts_with('-'); }
    /// Beyond the integers that a double or a 32-bit count holds.
    bool huge() const { return count && count->size() > 10 && !fractional(); }
    Trait trait() const {
        const bool exact = count && std::ranges::find(message->exact_counts, *count) != message->exact_counts.end();
        return message->trait == Trait::ExactNumbers && !exact ? Trait::Categories : message->trait;
    }
    std::string describe() const {
        return fmt::format("{} {} n={} g={}", locale, message->key, count.value_or("-"), gender.value_or("-"));
    }
};

std::vector<Query> all_queries(SourceFormat syntax, const std::vector<std::string>& locales) {
    std::vector<Query> queries;
    for (const std::string& locale : locales) {
        const std::vector<std::string> counts = counts_of(locale);
        for (const Message& message : kMessageTable) {
            if (syntax == SourceFormat::Fluent &&
                (message.trait == Trait::MultiSelector || message.trait == Trait::Markup))
                continue;
            const std::vector<std::optional<std::string>> no_value = {std::nullopt};
            std::vector<std::optional<std::string>> ns(no_value), gs(no_value);
            if (message.counts)
                ns.assign(counts.begin(), counts.end());
            if (message.genders)
                gs.assign(std::begin(kGenders), std::end(kGenders));
            for (const auto& n : ns) {
                for (const auto& g : gs)
                    queries.push_back({locale, &message, n, g});
            }
        }
    }
    return queries;
}

ProjectCatalog reference_catalog(SourceFormat syntax, const std::vector<std::string>& locales) {
    std::vector<LocaleText> sources;
    for (const std::string& locale : locales)
        sources.push_back({locale, syntax == SourceFormat::Fluent ? kFluentMessages : kMessages});
    return catalog_of(syntax, sources);
}

std::string reference_text(const ProjectCatalog& catalog, const Query& query) {
    PreviewValues values;
    if (query.count)
        values["n"] = *query.count;
    if (query.gender)
        values["g"] = *query.gender;
    const LocaleResource* resource = catalog.find_locale(must(parse_langid(query.locale)));
    return render_message_key(*resource, query.message->key, values).value_or("(missing)");
}

/// The values as JSON, the count as a number and the gender as text, under these names.
std::string json_values(const Query& query, std::string_view count_name = "n", std::string_view gender_name = "g") {
    std::vector<std::string> members;
    if (query.count)
        members.push_back(fmt::format(R"("{}": {})", count_name, *query.count));
    if (query.gender)
        members.push_back(fmt::format(R"("{}": "{}")", gender_name, *query.gender));
    return "{" + join(members, ", ") + "}";
}

/// The request [locale, key, values, count] of the lookup programs.
std::string standard_request(const Query& query) {
    return fmt::format(R"(["{}", "{}", {}, {}])", query.locale, query.message->key, json_values(query),
                       query.count.value_or("null"));
}

/// Runs a lookup program in the folder, one request a line, and gives its answers.
std::vector<std::string> ask(const std::vector<std::string>& command, const Path& folder,
                             const std::vector<std::string>& requests) {
    const std::string output = output_of(command, {.folder = folder, .input = join(requests, "\n") + "\n"});
    std::vector<std::string> answers;
    for (const std::string_view line : split_lines(output))
        answers.emplace_back(must(parse_json(line)).as_string());
    return answers;
}

using Answer = std::function<std::vector<std::string>(const Path& folder, const std::vector<Query>& queries)>;

/// A program that reads what the format wrote.
struct Consumer {
    std::string name;
    TargetConfig target;
    /// Whether it takes a count that is not whole, and then a negative one too.
    bool takes_fractions;
    /// Whether it is here to run.
    std::function<bool()> available;
    Answer answer;
    /// Whether it takes an integer beyond a double's precision as it is.
    bool takes_huge = false;
    /// Whether it takes a negative count.
    bool takes_negatives = takes_fractions;
    /// The locales asked: by default one for each set of ICU's rules; every language, with the consumer's own table,
    /// for a consumer that numbers forms by a table per language.
    std::function<std::vector<std::string>()> locales = rule_set_locales;
    /// Whether it picks a form by its category's name, where the program that runs here counts by older rules than
    /// an app's: a form it holds for a category of newer rules is kept for the app.
    bool names_forms = false;
};

/// The locales of those files in the folder that have this extension, as their names spell them.
std::vector<std::string> files_with(const Path& folder, std::string_view extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == extension)
            names.push_back(entry.path().filename().string());
    }
    return names;
}

Answer program(std::vector<std::string> command, std::function<std::string(const Query&)> request = standard_request) {
    return [command = std::move(command), request](const Path& folder, const std::vector<Query>& queries) {
        std::vector<std::string> requests;
        for (const Query& query : queries)
            requests.push_back(request(query));
        return ask(command, folder, requests);
    };
}

std::vector<std::string> web(std::string_view format) {
    return {"node", source_root() / "tests/consumers/web_lookup.mjs", std::string(format)};
}

bool has_web_libraries() {
    return has_tool("node") && path_exists(source_root() / "tests/consumers/node_modules");
}

std::string i18next_request(const Query& query) {
    std::string values = json_values(query, "n", "context");
    return fmt::format(R"(["{}", "{}", {}, {}])", query.locale, query.message->key, values,
                       query.count.value_or("null"));
}

/// Foundation picks a stringsdict form by the count's category, as ICU gives it.
std::string apple_request(const Query& query) {
    const LanguageId locale = must(parse_langid(query.locale));
    const std::string category(query.count ? plural_category(locale, std::stod(*query.count)) : "other");
    return fmt::format(R"(["{}", "{}", "{}"{}])", query.locale, query.message->key, category,
                       query.count ? ", " + *query.count : "");
}

/// An ICU message formatted by ICU4C with the query's values.
std::string format_icu(std::string_view pattern, const Query& query) {
    std::vector<icu::UnicodeString> names;
    std::vector<icu::Formattable> values;
    if (query.count) {
        names.emplace_back("n");
        UErrorCode parsed = U_ZERO_ERROR;
        values.emplace_back(icu::StringPiece(*query.count), parsed);
    }
    if (query.gender) {
        names.emplace_back("g");
        values.emplace_back(icu::UnicodeString::fromUTF8(*query.gender));
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(icu::UnicodeString::fromUTF8(pattern), query.locale.c_str(), status);
    icu::UnicodeString text;
    format.format(names.data(), values.data(), static_cast<int32_t>(names.size()), text, status);
    std::string utf8;
    return U_SUCCESS(status) ? text.toUTF8String(utf8) : std::string("error: ") + u_errorName(status);
}

std::vector<std::string> icu4c(const Path& folder, const std::vector<Query>& queries) {
    std::vector<std::string> answers;
    std::map<std::string, Json> files;
    for (const Query& query : queries) {
        auto [file, is_new] = files.try_emplace(query.locale);
        if (is_new)
            file->second = must(parse_json(must(read_file(folder / (query.locale + ".json")))));
        answers.push_back(format_icu(json_string(file->second, query.message->key).value_or(""), query));
    }
    return answers;
}

/// The qualifier of a locale's resources as aapt2 prints it: "pt-rBR", "es-r419", or "b+sr+Latn" for a script.
std::string android_qualifier(const std::string& tag) {
    const LanguageId locale = must(parse_langid(tag));
    if (locale.script().empty())
        return locale.language() + (locale.region().empty() ? "" : "-r" + locale.region());
    std::string qualifier = "b+" + locale.language();
    for (const std::string& subtag : {locale.script(), locale.region()})
        qualifier += subtag.empty() ? "" : "+" + subtag;
    return qualifier;
}

/// What an Android app shows, from the resources that aapt2 compiled and linked: a string as ICU formats it, since
/// the ICU style is formatted with ICU's MessageFormat, and a plural by the count's category, else its "other".
std::vector<std::string> android(const Path& folder, const std::vector<Query>& queries) {
    const TempDir app;
    app.write("AndroidManifest.xml", R"(<manifest package="app.plurals"/>)");
    const ProcessOptions in_app{.folder = app.path()};
    output_of({"aapt2", "compile", "--dir", folder, "-o", "compiled.zip"}, in_app);
    output_of({"aapt2", "link", "--manifest", "AndroidManifest.xml", "-o", "app.apk", "compiled.zip"}, in_app);
    const std::string listing = output_of({"aapt2", "dump", "resources", "app.apk"}, in_app);

    // By "string/name" or "plurals/name", then by qualifier ("" or "pl"), the text or the text of each quantity.
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> resources;
    std::string resource;
    std::string qualifier;
    const auto quoted = [](std::string_view line) {
        return std::string(line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
    };
    for (std::string_view line : split_lines(listing)) {
        line = trim(line);
        if (line.starts_with("resource 0x")) {
            resource = std::string(line.substr(line.rfind(' ') + 1));
        } else if (line.starts_with("(")) {
            qualifier = std::string(line.substr(1, line.find(')') - 1));
            if (line.find('"') != std::string_view::npos)
                resources[resource][qualifier][""] = quoted(line);
        } else if (const std::size_t equals = line.find("=\""); equals != std::string_view::npos) {
            resources[resource][qualifier][std::string(line.substr(0, equals))] = quoted(line);
        }
    }
    std::vector<std::string> answers;
    for (const Query& query : queries) {
        const std::string key = query.message->key;
        const bool plural = resources.contains("plurals/" + key);
        const auto& configs = resources[(plural ? "plurals/" : "string/") + key];
        auto config = configs.find(android_qualifier(query.locale));
        if (config == configs.end())
            config = configs.find("");
        if (config == configs.end()) {
            answers.emplace_back("(missing)");
        } else if (!plural) {
            answers.push_back(format_icu(config->second.at(""), query));
        } else {
            const std::string category(
                plural_category(must(parse_langid(query.locale)), std::stod(query.count.value_or("0"))));
            answers.push_back(config->second.contains(category) ? config->second.at(category)
                                                                : config->second.at("other"));
        }
    }
    return answers;
}

const Path kLrelease = "/usr/lib/qt6/bin/lrelease";

/// A tag as Qt's and Laravel's file names and tables write it, "pt_BR".
std::string underscored(std::string tag) {
    std::ranges::replace(tag, '-', '_');
    return tag;
}

/// Laravel's own translator, which reads the files and picks a form by Laravel's plural index and intervals.
Answer laravel(std::string_view format) {
    return program({"php", "-d", "include_path=/usr/share/php", source_root() / "tests/consumers/laravel_lookup.php",
                    std::string(format)},
                   [](const Query& query) {
                       return fmt::format(R"(["{}", "{}", {}, {}])", underscored(query.locale), query.message->key,
                                          json_values(query), query.count.value_or("null"));
                   });
}

bool has_laravel() {
    return has_tool("php") && path_exists(kLaravelSelector);
}

/// An app's translator for the locale: as `QTranslator::load(QLocale(tag))` finds it, or by the file's name for a
/// language that QLocale does not know, which the build tells.
std::vector<std::string> qt(const Path& folder, const std::vector<Query>& queries) {
    std::vector<std::string> command = {kLrelease, "-idbased", "-silent"};
    for (std::string& file : files_with(folder, ".ts"))
        command.push_back(std::move(file));
    output_of(command, {.folder = folder});
    std::map<std::string, std::unique_ptr<QTranslator>> translators;
    std::vector<std::string> answers;
    for (const Query& query : queries) {
        auto& translator = translators[query.locale];
        if (!translator) {
            translator = std::make_unique<QTranslator>();
            const QLocale locale(QString::fromStdString(query.locale));
            const bool found =
                locale.language() == QLocale::C
                    ? translator->load(QString::fromStdString(folder / (underscored(query.locale) + ".qm")))
                    : translator->load(locale, "", "", QString::fromStdString(folder));
            EXPECT_TRUE(found) << query.locale;
        }
        const int count = query.count ? std::stoi(*query.count) : -1;
        answers.push_back(translator->translate(nullptr, query.message->key, nullptr, count).toStdString());
    }
    return answers;
}

std::vector<std::string> gettext(const Path& folder, const std::vector<Query>& queries) {
    // The catalogues are named as gettext's programs look for them, "pt_BR.po"; the lookups ask by the tag.
    for (const std::string& file : files_with(folder, ".po")) {
        std::string tag = Path(file).stem().string();
        std::ranges::replace(tag, '_', '-');
        output_of({"msgfmt", "-c", "-o", tag + ".mo", file}, {.folder = folder});
    }
    return program({"python3", source_root() / "tests/consumers/gettext_lookup.py"})(folder, queries);
}

/// Laravel's translator, which takes a count as a float, over every locale of its selector's table.
Consumer laravel_consumer(TargetFormat format) {
    return {.name = "Laravel",
            .target = target_of(format),
            .takes_fractions = true,
            .available = has_laravel,
            .answer = laravel(format_info(format).name),
            .locales = [] { return every_language_with(laravel_locales()); }};
}

Consumer apple_consumer(TargetFormat format) {
    return {.name = "Foundation's rules",
            .target = target_of(format),
            .takes_fractions = false,
            .available = [] { return has_tool("python3"); },
            .answer = program(
                {"python3", source_root() / "tests/consumers/apple_lookup.py", std::string(format_info(format).name)},
                apple_request),
            .names_forms = true};
}

Consumer android_consumer(TargetConfig target) {
    return {.name = "aapt2 and ICU",
            .target = std::move(target),
            .takes_fractions = false,
            .available = [] { return has_tool("aapt2"); },
            .answer = android,
            .names_forms = true};
}

std::vector<Consumer> consumers() {
    const auto always = [] { return true; };
    const auto tool = [](const char* name) { return [name] { return has_tool(name); }; };
    TargetConfig plurals_xml = target_of(TargetFormat::AndroidXml);
    plurals_xml.plural_style = AndroidPluralStyle::PluralsXml;
    std::vector<Consumer> list = {
        {"i18next", target_of(TargetFormat::I18next), true, has_web_libraries,
         program(web("i18next"), i18next_request)},
        {"vue-i18n", target_of(TargetFormat::VueI18nJson), false, has_web_libraries, program(web("vue_i18n_json"))},
        {"messageformat", target_of(TargetFormat::Mf2), true, has_web_libraries, program(web("icu_v2"))},
        {"@fluent/bundle", target_of(TargetFormat::Fluent), true, has_web_libraries, program(web("fluent"))},
        {"use-intl", target_of(TargetFormat::NextIntl), true, has_web_libraries, program(web("next_intl"))},
        {"intl-messageformat", target_of(TargetFormat::IcuV1), true, has_web_libraries, program(web("icu_v1"))},
        {"intl-messageformat", target_of(TargetFormat::ReactIntlJson), true, has_web_libraries,
         program(web("react_intl_json"))},
        {"intl-messageformat", target_of(TargetFormat::FlutterArb), true, has_web_libraries,
         program(web("flutter_arb"))},
        {.name = "ICU4C",
         .target = target_of(TargetFormat::IcuV1),
         .takes_fractions = true,
         .available = always,
         .answer = icu4c,
         .takes_huge = true,
         .names_forms = true},
        {.name = "go-i18n",
         .target = target_of(TargetFormat::GoI18nJson),
         .takes_fractions = true,
         .available = [] { return has_tool("go") && path_exists(kGoLibraries); },
         .answer = program({"env", "GOPATH=/usr/share/gocode", "GO111MODULE=off", "go", "run",
                            source_root() / "tests/consumers/go_lookup.go", "go_i18n_json"}),
         .locales = [] { return every_language_with(go_i18n_languages()); }},
        {.name = "Ruby I18n",
         .target = target_of(TargetFormat::RubyI18n),
         .takes_fractions = true,
         .available = tool("ruby"),
         .answer = program({"ruby", source_root() / "tests/consumers/ruby_lookup.rb"}),
         .names_forms = true},
        {"Python gettext", target_of(TargetFormat::GettextPo), false,
         [] { return has_tool("msgfmt") && has_tool("python3"); }, gettext, true},
        {.name = "QTranslator",
         .target = target_of(TargetFormat::QtTsId),
         .takes_fractions = false,
         .available = [] { return path_exists(kLrelease); },
         .answer = qt,
         .takes_negatives = true,
         .locales = [] { return every_language_with(qt_languages()); }},
        laravel_consumer(TargetFormat::LaravelJson),
        laravel_consumer(TargetFormat::PhpArray),
        // Foundation and Android pick by the device's ICU, which the lookups here stand for with the build's.
        apple_consumer(TargetFormat::AppleStrings),
        apple_consumer(TargetFormat::AppleXcstrings),
        android_consumer(target_of(TargetFormat::AndroidXml)),
        android_consumer(plurals_xml),
    };
    return list;
}

/// The reductions that docs/formats.md names, by format name and trait: a cell that does not begin with "kept".
std::map<std::string, std::map<Trait, bool>> documented_reductions() {
    constexpr std::pair<std::string_view, Trait> kColumns[] = {{"Plural categories", Trait::Categories},
                                                               {"Exact numbers", Trait::ExactNumbers},
                                                               {"String selects", Trait::StringSelects},
                                                               {"Multi-selector messages", Trait::MultiSelector},
                                                               {"Markup", Trait::Markup}};
    const std::string doc = must(read_file(source_root() / "docs/formats.md"));
    std::map<std::string, std::map<Trait, bool>> reductions;
    std::vector<std::optional<Trait>> columns;
    for (const std::string_view line : split_lines(doc)) {
        if (!line.starts_with("| "))
            continue;
        std::vector<std::string> cells;
        for (std::string_view cell : split(line.substr(1), '|'))
            cells.emplace_back(trim(cell));
        if (!cells.empty() && cells.back().empty())
            cells.pop_back();
        if (cells.size() > 1 && cells[0] == "Format") {
            columns.clear();
            for (const std::string& name : cells) {
                const auto* column = std::ranges::find(kColumns, name, &std::pair<std::string_view, Trait>::first);
                columns.push_back(column == std::end(kColumns) ? std::nullopt : std::optional(column->second));
            }
            continue;
        }
        for (std::size_t i = 1; i < cells.size() && i < columns.size(); ++i) {
            if (columns[i])
                reductions[replace_all(cells[0], "`", "")][*columns[i]] = !cells[i].starts_with("kept");
        }
    }
    return reductions;
}

/// What a count is, as the table of docs/formats.md names the counts that a consumer shows otherwise: "whole",
/// "negative", "1.0" for a fraction written with a final zero, or "fraction".
std::string_view count_kind(const Query& query) {
    if (!query.count)
        return "whole";
    if (query.negative())
        return "negative";
    if (query.huge())
        return "64 bits";
    if (!query.fractional())
        return "whole";
    return query.count->ends_with('0') ? "1.0" : "fraction";
}

/// The rows of the table of counts that a consumer shows otherwise, by format name: the languages, by tag or by
/// language subtag, or every language, and the kinds of counts.
struct LanguageRow {
    std::set<std::string> languages;
    bool every_language = false;
    std::string counts;

    bool explains(const Query& query) const {
        const std::string language = must(parse_langid(query.locale)).language();
        const bool named = every_language || languages.contains(query.locale) || languages.contains(language);
        const std::string_view kind = count_kind(query);
        return named && (contains(counts, "every count") || contains(counts, kind == "1.0" ? "`1.0`" : kind));
    }
};

std::map<std::string, std::vector<LanguageRow>> documented_languages() {
    const std::string doc = must(read_file(source_root() / "docs/formats.md"));
    std::map<std::string, std::vector<LanguageRow>> rows;
    bool in_table = false;
    for (const std::string_view line : split_lines(doc)) {
        if (!line.starts_with('|')) {
            in_table = false;
            continue;
        }
        std::vector<std::string> cells;
        for (std::string_view cell : split(line.substr(1), '|'))
            cells.emplace_back(trim(cell));
        if (cells.size() > 3 && cells[0] == "Format" && cells[1] == "Languages" && cells[2] == "Counts") {
            in_table = true;
            continue;
        }
        if (!in_table || cells.size() < 3 || cells[0].starts_with("---"))
            continue;
        LanguageRow row{.every_language = contains(cells[1], "every language"), .counts = cells[2]};
        for (const std::string_view language : split(cells[1], ','))
            row.languages.insert(replace_all(trim(language), "`", ""));
        for (const std::string_view format : split(cells[0], ','))
            rows[replace_all(trim(format), "`", "")].push_back(row);
    }
    return rows;
}

/// Whether the consumer takes the query's count.
bool takes(const Consumer& consumer, const Query& query) {
    return query.huge()
               ? consumer.takes_huge
               : (consumer.takes_fractions || !query.fractional()) && (consumer.takes_negatives || !query.negative());
}

/// One consumer's text for every query against the preview's; prints the figures of its format.
void expect_what_the_source_shows(SourceFormat syntax, const Consumer& consumer) {
    SCOPED_TRACE(fmt::format("from {}", format_info(syntax).name));
    const std::vector<std::string> locales = consumer.locales();
    const ProjectCatalog catalog = reference_catalog(syntax, locales);
    const std::vector<Query> queries = all_queries(syntax, locales);
    std::vector<std::string> expected;
    for (const Query& query : queries)
        expected.push_back(reference_text(catalog, query));
    const auto reductions = documented_reductions();
    const auto languages = documented_languages();

    std::string figures;
    {
        std::string name(format_info(consumer.target.format).name);
        if (consumer.target.plural_style == AndroidPluralStyle::PluralsXml &&
            consumer.target.format == TargetFormat::AndroidXml)
            name += ", plurals_xml";
        if (!consumer.available()) {
            std::cout << fmt::format("{:<26} {:<20} not here\n", name, consumer.name);
            return;
        }
        SCOPED_TRACE(name + " read by " + consumer.name);
        const TempDir folder;
        compile(catalog, consumer.target).write_to(folder);
        std::vector<Query> asked;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            if (takes(consumer, queries[i])) {
                asked.push_back(queries[i]);
                positions.push_back(i);
            }
        }
        const std::vector<std::string> answers = consumer.answer(folder.path(), asked);
        ASSERT_EQ(answers.size(), asked.size());

        const auto reduced = reductions.find(name);
        std::size_t differ = 0;
        std::size_t unexplained = 0;
        std::map<std::string_view, std::size_t> by_message;
        std::vector<std::string> examples;
        // By locale, the kinds of counts and a few of the counts that differ without a word in the docs.
        std::map<std::string, std::pair<std::set<std::string>, std::set<std::string>>> undocumented;
        const auto named = languages.find(name);
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const std::string& want = expected[positions[i]];
            if (answers[i] == want)
                continue;
            ++differ;
            ++by_message[asked[i].message->key];
            const Trait trait = asked[i].trait();
            if (reduced != reductions.end() && reduced->second.contains(trait) && reduced->second.at(trait))
                continue;
            if (named != languages.end() &&
                std::ranges::any_of(named->second, [&](const LanguageRow& row) { return row.explains(asked[i]); }))
                continue;
            ++unexplained;
            auto& [kinds, some] = undocumented[asked[i].locale];
            kinds.emplace(count_kind(asked[i]));
            if (some.size() < 6)
                some.insert(asked[i].count.value_or("-"));
            if (examples.size() < 8)
                examples.push_back(
                    fmt::format("{}: shows '{}', the source '{}'", asked[i].describe(), answers[i], want));
        }
        std::vector<std::string> counts;
        for (const auto& [key, count] : by_message)
            counts.push_back(fmt::format("{} {}", key, count));
        figures +=
            fmt::format("{:<26} {:<20} locales {:>4}  compared {:>6}  differ {:>6}  unexplained {:>5}  ({})\n", name,
                        consumer.name, locales.size(), asked.size(), differ, unexplained, join(counts, ", "));
        for (const auto& [locale, differing] : undocumented)
            figures +=
                fmt::format("    {}: {} ({})\n", locale, join(differing.first, ", "), join(differing.second, " "));
        EXPECT_EQ(unexplained, 0u) << join(examples, "\n");
    }
    std::cout << "From " << format_info(syntax).name << ":\n" << figures;
}

const Message kEveryForm = {"every", true, false, Trait::Categories};

/// A plural with a text for each category, which names the locale, so that a file of every locale tells them apart.
std::string every_form_text(std::string_view category, std::string_view locale) {
    return fmt::format("{}.{}.", ascii_upper(category), locale);
}

std::string every_form_message(SourceFormat syntax, const std::string& locale) {
    constexpr std::string_view kNamed[] = {"zero", "one", "two", "few", "many"};
    std::string text =
        syntax == SourceFormat::Fluent ? "every = { NUMBER($n) ->\n" : "every = .input {$n :number} .match $n";
    for (const std::string_view category : kNamed) {
        text += syntax == SourceFormat::Fluent
                    ? fmt::format("    [{}] {}\n", category, every_form_text(category, locale))
                    : fmt::format(" {} {{{{{}}}}}", category, every_form_text(category, locale));
    }
    const std::string other = every_form_text("other", locale);
    return text + (syntax == SourceFormat::Fluent ? fmt::format("   *[other] {}\n}}\n", other)
                                                  : fmt::format(" * {{{{{}}}}}\n", other));
}

/// The categories of each locale by the rules of the runtimes' Intl, newer than the build's ICU; none without Node.
std::map<std::string, std::set<std::string>> newer_categories(const std::vector<std::string>& locales) {
    std::map<std::string, std::set<std::string>> categories;
    if (!has_tool("node"))
        return categories;
    const std::string script =
        "const rl = require('readline').createInterface({input: process.stdin});"
        "rl.on('line', l => { let c = []; try { c = new Intl.PluralRules(l).resolvedOptions().pluralCategories; }"
        " catch (e) {} console.log(JSON.stringify(c.join(' '))); });";
    const std::vector<std::string> answers = ask({"node", "-e", script}, source_root(), locales);
    for (std::size_t i = 0; i < locales.size() && i < answers.size(); ++i) {
        for (const std::string_view category : split(answers[i], ' '))
            categories[locales[i]].emplace(category);
    }
    return categories;
}

/// Every variant of a category that the locale has, by the build's rules or the runtimes' newer ones, is shown for
/// some count, or held in a file whose consumer picks forms by name, or the build names the locale, the key and the
/// variant it leaves out.
void expect_no_variant_dropped_untold(SourceFormat syntax, const Consumer& consumer) {
    REQUIRE_AVAILABLE(consumer.available(), consumer.name);
    std::vector<std::string> locales = consumer.locales();
    for (const std::string& tag : every_language_with({})) {
        if (std::ranges::find(locales, tag) == locales.end())
            locales.push_back(tag);
    }
    std::vector<LocaleText> sources;
    for (const std::string& locale : locales)
        sources.push_back({locale, every_form_message(syntax, locale)});
    const TempDir folder;
    const Compiled compiled = compile(catalog_of(syntax, sources), consumer.target);
    compiled.write_to(folder);
    std::string files;
    for (const CompiledFile& file : compiled.files)
        files += file.contents;

    std::vector<Query> queries;
    for (const std::string& locale : locales) {
        for (const std::string& count : counts_of(locale)) {
            Query query{locale, &kEveryForm, count, std::nullopt};
            if (takes(consumer, query))
                queries.push_back(std::move(query));
        }
    }
    const std::vector<std::string> answers = consumer.answer(folder.path(), queries);
    ASSERT_EQ(answers.size(), queries.size());
    std::map<std::string, std::set<std::string>> shown;
    for (std::size_t i = 0; i < queries.size(); ++i)
        shown[queries[i].locale].insert(answers[i]);

    const auto newer = newer_categories(locales);
    std::size_t checked = 0, told = 0, held = 0;
    std::vector<std::string> untold, elsewhere;
    for (const std::string& locale : locales) {
        std::vector<std::string> warnings;
        bool unserved = false;
        for (const CompilerDiagnostic& diagnostic : compiled.diagnostics) {
            if (diagnostic.locale == locale) {
                warnings.push_back(diagnostic.message);
                unserved |= diagnostic.code == WarningCode::UnservedLocale;
            }
        }
        // A locale whose lookups show none of its texts is one that the consumer refuses, which the build tells, or
        // for which it loads another locale's file, which the variants of neither can mend.
        const std::string own = fmt::format(".{}.", locale);
        if (std::ranges::none_of(shown[locale], [&](const std::string& text) { return text.ends_with(own); })) {
            if (!unserved)
                elsewhere.push_back(fmt::format("{} ({})", locale, *shown[locale].begin()));
            continue;
        }
        std::set<std::string> categories;
        for (const std::string_view category : plural_categories(must(parse_langid(locale))))
            categories.emplace(category);
        if (const auto found = newer.find(locale); found != newer.end())
            categories.insert(found->second.begin(), found->second.end());
        for (const std::string& category : categories) {
            ++checked;
            const std::string text = every_form_text(category, locale);
            if (shown[locale].contains(text))
                continue;
            if (consumer.names_forms && contains(files, text)) {
                ++held;
                continue;
            }
            const std::string named = fmt::format("'[{}]' in 'every'", category);
            if (std::ranges::any_of(warnings, [&](const std::string& warning) { return contains(warning, named); })) {
                ++told;
                continue;
            }
            untold.push_back(fmt::format("{} {}", locale, category));
        }
    }
    std::cout << fmt::format("{:<26} {:<20} locales {:>4}  variants {:>5}  held {:>4}  told {:>4}  untold {:>3}  "
                             "another locale's file: {}\n",
                             format_info(consumer.target.format).name, consumer.name, locales.size(), checked, held,
                             told, untold.size(), join(elsewhere, ", "));
    EXPECT_THAT(untold, testing::IsEmpty());
}

// One test a syntax and consumer, so that they run side by side.
using SyntaxAndConsumer = std::tuple<SourceFormat, std::size_t>;

class Consumers : public testing::TestWithParam<SyntaxAndConsumer> {};

TEST_P(Consumers, ShowWhatTheSourcesFormatterShows) {
    expect_what_the_source_shows(std::get<0>(GetParam()), consumers().at(std::get<1>(GetParam())));
}

TEST_P(Consumers, ShowOrHoldEveryFormOrTheBuildSaysWhichItLeavesOut) {
    expect_no_variant_dropped_untold(std::get<0>(GetParam()), consumers().at(std::get<1>(GetParam())));
}

std::string test_name(const testing::TestParamInfo<SyntaxAndConsumer>& info) {
    const std::size_t consumer = std::get<1>(info.param);
    std::string name =
        fmt::format("{}_{}_{}", format_info(std::get<0>(info.param)).name, consumer, consumers().at(consumer).name);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachSyntaxAndConsumer, Consumers,
                         testing::Combine(testing::Values(SourceFormat::Mf2, SourceFormat::Fluent),
                                          testing::Range(std::size_t{0}, consumers().size())),
                         test_name);

} // namespace
} // namespace tarvelin::test
