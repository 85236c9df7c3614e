/*
 * Reads a locale's plural rules, works out how their results repeat over the whole numbers, and
 * lists the categories that whole numbers reach. `read_integer_plurals` splits the text into
 * rules, `read_condition` splits a rule at "or" and "and", and `read_relation` reads the single
 * comparisons. The resulting start and period bound a walk that tries each number once.
 * `integer_plurals` keeps the results by rule text and falls back to "other" alone when a text
 * cannot be read.
 */
#include "core/status/integer_plurals.h"

#include "base/text.h"
#include "core/status/plural_category.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace tarvelin {
namespace {

// The order here is the order of `IntegerPlurals::categories`, and a position here is the index
// into `seen`.
constexpr std::array<std::string_view, 6> kCategoryOrder{"zero", "one", "two", "few", "many", "other"};

/// Above this many numbers a locale's classes are not walked; no CLDR rule comes near it.
constexpr std::uint64_t kMostWalked = 4'000'000;

/// The tokens of a condition, a comma being one of its own.
std::vector<std::string> tokens_of(std::string_view condition) {
    std::vector<std::string> tokens;
    // "2..4,9" becomes the tokens "2..4", "," and "9"; a range stays in one piece.
    const std::string spaced = replace_all(condition, ",", " , ");
    for (const std::string_view word : split_whitespace(spaced))
        tokens.emplace_back(word);
    return tokens;
}

std::optional<std::uint64_t> whole(std::string_view text) {
    // A bound such as "0.0" counts; one with a fraction names no whole number.
    if (const std::size_t point = text.find('.'); point != std::string_view::npos) {
        // "3.0" gives 3, while "1.5" gives nothing and makes its relation unreadable.
        if (text.substr(point + 1).find_first_not_of('0') != std::string_view::npos)
            return std::nullopt;
        text = text.substr(0, point);
    }
    return parse_number<std::uint64_t>(text);
}

/// Reads one relation at `at`; for an operand that is 0 in every whole number (v, w, f, t, e, c), `constant` gets
/// whether it holds.
bool read_relation(const std::vector<std::string>& tokens, std::size_t& at, IntegerRelation& relation,
                   std::optional<bool>& constant) {
    // Past the last token this gives an empty word, which no check below accepts, so a condition
    // that breaks off is refused.
    const auto next = [&]() -> std::string_view { return at < tokens.size() ? std::string_view(tokens[at++]) : ""; };
    const std::string_view operand = next();
    // For a whole number n and i are the same, so the relation does not record which was used.
    const bool counts = operand == "n" || operand == "i";
    if (!counts && (operand.size() != 1 || std::string_view("vwftec").find(operand) == std::string_view::npos))
        return false;
    std::string_view word = next();
    if (word == "mod" || word == "%") {
        const auto modulus = whole(next());
        if (!modulus || *modulus == 0)
            return false;
        relation.modulus = *modulus;
        word = next();
    }
    if (word == "is") {
        word = next();
        if (word == "not") {
            relation.negated = true;
            word = "in";
        } else {
            // The word after "is" was already the number; it is put back for the loop below. In "n
            // is not 1" the "not" is used up instead.
            --at;
            word = "in";
        }
    } else if (word == "not") {
        relation.negated = true;
        word = next();
    } else if (word == "!=") {
        relation.negated = true;
        word = "in";
    } else if (word == "=") {
        word = "in";
    }
    // Over whole numbers "within" and "in" cover the same values.
    if (word != "in" && word != "within")
        return false;
    while (true) {
        // "2..4,9" adds the ranges (2, 4) and (9, 9): a single number is a range with equal ends,
        // and a comma asks for another item.
        const std::string_view item = next();
        const std::size_t dots = item.find("..");
        const auto from = whole(item.substr(0, dots));
        const auto to = dots == std::string_view::npos ? from : whole(item.substr(dots + 2));
        if (!from || !to || *from > *to)
            return false;
        relation.ranges.emplace_back(*from, *to);
        if (at >= tokens.size() || tokens[at] != ",")
            break;
        ++at;
    }
    // Modulus and negation are already in the relation, so "v = 0" gives true and "v != 0" false.
    if (!counts)
        constant = relation.holds(0);
    return true;
}

// Gives the alternatives joined by "or", each a list of relations joined by "and". An empty list
// of relations always holds, while a condition without alternatives never does. "n = 1 and v = 0"
// leaves just n = 1, and "v != 0" leaves no alternative at all.
bool read_condition(std::string_view text, IntegerCondition& condition) {
    const std::vector<std::string> tokens = tokens_of(text);
    if (tokens.empty()) {
        condition.emplace_back();
        return true;
    }
    std::size_t at = 0;
    std::vector<IntegerRelation> conjunction;
    bool possible = true;
    while (true) {
        IntegerRelation relation;
        std::optional<bool> constant;
        if (!read_relation(tokens, at, relation, constant))
            return false;
        if (!constant)
            conjunction.push_back(std::move(relation));
        else if (!*constant)
            possible = false;
        const std::string_view joint = at < tokens.size() ? std::string_view(tokens[at]) : "";
        if (joint == "and") {
            ++at;
            continue;
        }
        if (possible)
            condition.push_back(std::move(conjunction));
        // The vector may just have been moved from; clearing it gives it a known state for the
        // next alternative.
        conjunction.clear();
        possible = true;
        if (joint.empty())
            return true;
        if (joint != "or")
            return false;
        ++at;
    }
}

bool holds(const IntegerCondition& condition, std::uint64_t n) {
    return std::ranges::any_of(condition, [n](const std::vector<IntegerRelation>& conjunction) {
        return std::ranges::all_of(conjunction, [n](const IntegerRelation& relation) { return relation.holds(n); });
    });
}

IntegerPlurals only_other() {
    IntegerPlurals plurals;
    plurals.categories = {"other"};
    return plurals;
}

} // namespace

bool IntegerRelation::holds(std::uint64_t n) const {
    const std::uint64_t value = modulus == 0 ? n : n % modulus;
    const bool within = std::ranges::any_of(
        ranges, [value](const auto& range) { return value >= range.first && value <= range.second; });
    // Negation flips the result: for 13 and "!= 12..14" both sides are true, so the relation does
    // not hold.
    return within != negated;
}

std::string_view IntegerPlurals::category_of(std::uint64_t n) const {
    // Rules are tried in the order of the text, and the first that holds decides.
    for (const Rule& rule : rules) {
        if (holds(rule.condition, n))
            return rule.category;
    }
    return "other";
}

// On false `plurals` may be left half filled, so the caller has to replace it.
bool read_integer_plurals(std::string_view text, IntegerPlurals& plurals) {
    plurals = {};
    std::uint64_t largest = 0;
    for (const std::string_view piece : split(text, ';')) {
        if (trim(piece).empty())
            continue;
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            return false;
        const std::string_view name = trim(piece.substr(0, colon));
        const auto* category = std::ranges::find(kCategoryOrder, name);
        if (category == kCategoryOrder.end())
            return false;
        std::string_view condition = piece.substr(colon + 1);
        // Samples, when the text carries them, say nothing that the condition does not.
        condition = condition.substr(0, condition.find('@'));
        // Takes the name from the constant table and not from `text`, so the rule's category stays
        // valid after the text is gone.
        IntegerPlurals::Rule rule{*category, {}};
        if (!read_condition(condition, rule.condition))
            return false;
        // Its condition had to be readable too, but it needs no rule, as `category_of` ends there
        // anyway.
        if (*category != "other")
            plurals.rules.push_back(std::move(rule));
    }
    // A relation with a modulus repeats with it, so all of them together repeat with the least
    // common multiple: 100 for 10 and 100. One without a modulus stops changing above its highest
    // bound. From `start` on, the category therefore depends only on the position in the period.
    for (const auto& rule : plurals.rules) {
        for (const auto& conjunction : rule.condition) {
            for (const IntegerRelation& relation : conjunction) {
                if (relation.modulus != 0)
                    plurals.period = std::lcm(plurals.period, relation.modulus);
                for (const auto& range : relation.ranges) {
                    if (relation.modulus == 0)
                        largest = std::max(largest, range.second);
                }
            }
        }
    }
    plurals.start = largest + 1;
    // Refused before the walk, whose length is the sum of the two.
    if (plurals.period > kMostWalked || plurals.start > kMostWalked)
        return false;
    std::array<bool, kCategoryOrder.size()> seen{};
    // The numbers below `start` and one full period after it show whatever can occur: with start 2
    // and period 100, that is 0 to 101.
    for (std::uint64_t n = 0; n < plurals.start + plurals.period; ++n)
        seen[std::ranges::find(kCategoryOrder, plurals.category_of(n)) - kCategoryOrder.begin()] = true;
    // Leaves out a category that no whole number reaches, such as one whose only condition is "v
    // != 0".
    for (std::size_t i = 0; i < kCategoryOrder.size(); ++i) {
        if (seen[i])
            plurals.categories.push_back(kCategoryOrder[i]);
    }
    return true;
}

const IntegerPlurals& integer_plurals(const LanguageId& locale) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<const IntegerPlurals>> cache;

    // The locales that share their rules share one entry, since a rule of millions costs a walk of millions.
    const std::string rules = plural_rules_text(locale);
    // Held through the parse as well, so threads that ask for the same new rules wait for one
    // walk.
    const std::lock_guard lock(mutex);
    auto& slot = cache[rules];
    if (!slot) {
        auto plurals = std::make_unique<IntegerPlurals>();
        // The fallback is cached like any other result, so an unreadable text is not parsed again.
        if (!read_integer_plurals(rules, *plurals))
            *plurals = only_other();
        slot = std::move(plurals);
    }
    // Entries are never replaced or removed, so the reference outlasts the lock.
    return *slot;
}

} // namespace tarvelin
