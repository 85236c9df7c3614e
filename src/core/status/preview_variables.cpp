/*
 * Finds the variables a message needs for its preview and picks a sample value for each.
 * VariableCollector walks the pattern and, through the resource, the messages and terms it refers
 * to, noting whether a variable is formatted as a number, date or time and which keys it is
 * selected on. inspect_pattern_variables then hands these hints to infer_default_for_variable,
 * which turns to the name tables when the uses say nothing. The whole walk must end before the
 * hints are read, since a late use can still add to those of an early one.
 */
#include "core/status/preview_variables.h"

#include "base/text.h"
#include "core/status/preview_evaluator.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace tarvelin {
namespace {

// Whole names, in the lower case and with the underscores that infer_default_for_variable gives a
// name before looking it up. Plurals matter: "errors" is listed here and samples as 3, while
// "error" is a text sample.
constexpr std::string_view kNumberNames =
    "n count num number total amount qty quantity size len length index idx page limit min max age score percent pct "
    "progress days hours minutes seconds items files errors warnings projects targets messages locales shown line "
    "column year";
constexpr std::string_view kNumberSuffixes[] = {"_count", "_num", "_total", "_pct", "_percent"};

constexpr std::string_view kSampleDate = "2026-01-15";
constexpr std::string_view kSampleTime = "14:30";

struct SampleText {
    std::string_view names;
    std::string_view text;
};

// Searched from the top, and the first row listing the name wins. Numbers are tried before this
// table, so a name that is also in kNumberNames would never reach its row.
constexpr SampleText kSampleTexts[] = {
    {"id key message message_id", "welcome-title"},
    {"lang locale language source_locale target_locale", "en-US"},
    {"target format source_format target_format", "Fluent"},
    {"app project product app_name workspace project_name", "Tarvelin"},
    {"dir folder directory", "locales"},
    {"ext extension", "mf2"},
    {"file filename file_name", "ui.mf2"},
    {"path file_path", "locales/en/ui.mf2"},
    {"loc location", "ui.mf2:12"},
    {"err error reason", "Invalid syntax"},
    {"query search filter", "hello"},
    {"model", "gpt-4o"},
    {"provider", "OpenAI"},
    {"version", "1.0.0"},
    {"default", "*.mf2"},
    {"duration", "1.2s"},
    {"date", kSampleDate},
    {"time", kSampleTime},
    {"name user username author person first_name", "Maya"},
    {"email", "maya@example.com"},
    {"host domain", "example.com"},
    {"url link href", "https://example.com"},
};

// Compares whole entries, so "user_name" is not found through "name" or "username".
bool is_listed(std::string_view names, std::string_view name) {
    const auto listed = split(names, ' ');
    return std::ranges::find(listed, name) != listed.end();
}

bool names_a_number(std::string_view name) {
    return is_listed(kNumberNames, name) || name.starts_with("num_") ||
           std::ranges::any_of(kNumberSuffixes, [name](std::string_view suffix) { return name.ends_with(suffix); });
}

SampleValue sample_number(std::string_view name) {
    // Percentages are tested before years, so "percent_of_year" gives 75 and not 2026. The name
    // must already be in lower case.
    if (contains(name, "percent") || contains(name, "pct"))
        return {"75", true};
    return {contains(name, "year") ? "2026" : "3", true};
}

class VariableCollector {
public:
    explicit VariableCollector(const LocaleResource& resource) : resource_(resource) {}

    const OrderedMap<std::string, CollectedVar>& variables() const { return variables_; }

    /// A second look at a pattern would find nothing new, so each is walked once.
    void follow(const Pattern* pattern) {
        // The pattern itself is walked at depth 0 and references down to depth 100. The insert
        // comes last on purpose: a pattern refused for its depth is not marked as visited, so a
        // shorter path can still reach it.
        if (!pattern || depth_ > kMaxPreviewDepth || !visited_.insert(pattern).second)
            return;
        ++depth_;
        walk_pattern(*pattern);
        --depth_;
    }

private:
    // Variants come here directly and not through follow, so nesting inside one message uses up no
    // depth.
    void walk_pattern(const Pattern& pattern) {
        for (const PatternElement& element : pattern.elements)
            visit_element([this](const auto& node) { walk(node); }, element);
    }

    void walk_inline(const InlineExpr& expr) {
        std::visit([this](const auto& node) { walk(node); }, expr);
    }

    void walk_named(const NamedExprs& exprs) {
        for (const NamedExpr& expr : exprs)
            walk_inline(expr.value);
    }

    void walk(const Text&) {}
    void walk(const StringLiteral&) {}
    void walk(const NumberLiteral&) {}
    // Leaves an entry that is already there alone, so a later plain use neither clears the hints
    // nor changes the order of first use.
    void walk(const Variable& variable) { variables_.try_emplace(variable.name); }
    void walk(const Markup& markup) { walk_named(markup.options); }
    void walk(const MessageRef& ref) { follow(resource_.find_pattern(ref)); }

    void walk(const TermRef& ref) {
        walk_named(ref.args);
        follow(resource_.find_pattern(ref));
    }

    void walk(const FunctionCall& call) {
        const std::string function = canonical_function_name(call.name);
        // MessageFormat 2's :time is held as DATETIME; the name it was written with tells it from :date.
        const std::string_view written = call.written_name.empty() ? call.name : call.written_name;
        const bool time = equals_ignoring_ascii_case(strip_prefix(written, ":").value_or(written), "time");
        // The hints are only ever switched on, so uses in several places add up. An argument
        // written with ":time" gets both date and time, and infer_default_for_variable lets time
        // win.
        for (const InlineExpr& argument : call.args) {
            CollectedVar* variable = walk_subject(argument);
            if (!variable)
                continue;
            variable->numeric |= function == "NUMBER";
            variable->date |= function == "DATETIME";
            variable->time |= time;
        }
        walk_named(call.options);
    }

    void walk(const Select& select) {
        std::vector<VariantKey> keys;
        for (const SelectVariant& variant : select.variants)
            keys.push_back(variant.key);
        walk_selector(select.selector, keys);
        for (const SelectVariant& variant : select.variants)
            walk_pattern(variant.value);
    }

    void walk(const Match& match) {
        for (std::size_t i = 0; i < match.selectors.size(); ++i) {
            std::vector<VariantKey> keys;
            for (const MatchVariant& variant : match.variants) {
                // A variant may have fewer keys than there are selectors; it then says nothing
                // about the later ones.
                if (i < variant.keys.size())
                    keys.push_back(variant.keys[i]);
            }
            walk_selector(match.selectors[i], keys);
        }
        for (const MatchVariant& variant : match.variants)
            walk_pattern(variant.value);
    }

    // Keys "one" and "other" make the variable numeric and are not recorded. Keys "male", "female"
    // and "other" are recorded as its choices, "other" included. An empty list of keys passes the
    // all_of test and leaves no hint.
    void walk_selector(const InlineExpr& selector, const std::vector<VariantKey>& keys) {
        CollectedVar* variable = walk_subject(selector);
        // Every kind of select has an "other", so it tells nothing about the variable.
        const auto is_other = [](const VariantKey& key) { return key.text == "other"; };
        if (!variable || std::ranges::all_of(keys, is_other))
            return;
        if (std::ranges::any_of(keys, [&](const VariantKey& key) {
                return key.is_number() || (key.is_cldr_plural_keyword() && !is_other(key));
            })) {
            variable->numeric = true;
            return;
        }
        for (const VariantKey& key : keys) {
            // The catch-all "*" is no value to offer, and a key seen in an earlier select of the
            // same variable is not listed twice.
            if (key.text != "*" && std::ranges::find(variable->select_keys, key.text) == variable->select_keys.end())
                variable->select_keys.push_back(key.text);
        }
    }

    /// Walks the expression and returns the variable it is about, if any, valid until the next walk.
    CollectedVar* walk_subject(const InlineExpr& expr) {
        // Must come before the lookup: it is this walk that adds the variable to the map.
        walk_inline(expr);
        const auto name = expr.primary_var_name();
        return name ? find_value(variables_, *name) : nullptr;
    }

    const LocaleResource& resource_;
    OrderedMap<std::string, CollectedVar> variables_;
    std::unordered_set<const Pattern*> visited_;
    std::size_t depth_ = 0;
};

} // namespace

std::vector<MessageVariableSpec> inspect_pattern_variables(const Pattern& pattern, const LocaleResource& resource) {
    VariableCollector collector(resource);
    collector.follow(&pattern);
    std::vector<MessageVariableSpec> specs;
    for (const auto& [name, uses] : collector.variables()) {
        // The options are passed on even when another use made the variable numeric, so a number
        // sample can come with select keys.
        SampleValue sample = infer_default_for_variable(name, uses);
        specs.push_back({name, std::move(sample.text), uses.select_keys, sample.is_number});
    }
    return specs;
}

SampleValue infer_default_for_variable(std::string_view name, const CollectedVar& uses) {
    // Makes one spelling out of several, so that "File.Name" and "file-name" are both looked up as
    // "file_name" and get "ui.mf2".
    const std::string normalized = replace_all(replace_all(ascii_lower(name), "-", "_"), ".", "_");
    // Evidence from use goes before the name, and the order settles mixed uses: a variable both
    // formatted as a number and selected on by words gets a number.
    if (uses.numeric)
        return sample_number(normalized);
    if (uses.time || uses.date)
        return {std::string(uses.time ? kSampleTime : kSampleDate)};
    if (!uses.select_keys.empty())
        return {uses.select_keys.front()};
    if (names_a_number(normalized))
        return sample_number(normalized);
    for (const SampleText& sample : kSampleTexts) {
        if (is_listed(sample.names, normalized))
            return {std::string(sample.text)};
    }
    // Uses the name as it was written, not the normalized one.
    return {"Sample " + std::string(name)};
}

} // namespace tarvelin
