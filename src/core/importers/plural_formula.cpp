/*
 * Turns a plural header into a flat list of nodes, then answers from that list which form a number
 * takes. The static `parse` splits the header into its fields and hands the plural expression to
 * the recursive-descent parser, which appends nodes to the formula through a reference and returns
 * the index of the root. `form_for` runs `evaluate` over the nodes and accepts only a whole result
 * below the number of forms. `plural_form_categories` calls `form_for` on the sample numbers of a
 * locale's categories and assigns each category it can to one form.
 */
#include "core/importers/plural_formula.h"

#include "base/text.h"
#include "core/status/plural_category.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>

namespace tarvelin {

namespace {

/// Real rules are a few hundred characters and a handful of levels deep.
constexpr std::size_t kMaxText = 4096;
constexpr int kMaxDepth = 48;
// The largest accepted nplurals: 24 passes, 25 is refused. It also bounds the vectors that
// `plural_form_categories` sizes by the number of forms.
constexpr std::size_t kMaxForms = 6 * 4;

} // namespace

/// Reads the expression by precedence climbing; each level of parentheses or choice counts against the depth bound.
class PluralFormulaParser {
public:
    PluralFormulaParser(std::string_view text, PluralFormula& formula) : text_(text), formula_(formula) {}

    // The entry point, which must consume the whole text. For "n 1" the tree is complete after
    // "n", so the rest is refused as "unexpected '1' at 3", positions being counted from one.
    Result<std::int32_t, std::string> expression() {
        auto node = choice(0);
        if (!node)
            return node;
        skip_blanks();
        if (at_ < text_.size())
            return fail(fmt::format("unexpected '{}' at {}", text_[at_], at_ + 1));
        return node;
    }

private:
    using Parsed = Result<std::int32_t, std::string>;
    using Op = PluralFormula::Op;

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n'))
            ++at_;
    }

    // Blanks stay consumed even when the token does not follow, so a caller's error names the
    // position of the offending character rather than of the blank before it.
    bool take(std::string_view token) {
        skip_blanks();
        if (!text_.substr(at_).starts_with(token))
            return false;
        at_ += token.size();
        return true;
    }

    // Nodes refer to each other by index because growing the vector moves them. Callers add a node
    // only once its operands are in, and `evaluate` relies on that order. Each node uses up at
    // least one character of the text, so the text bound also bounds the nodes.
    std::int32_t add(PluralFormula::Node node) {
        formula_.nodes_.push_back(node);
        return static_cast<std::int32_t>(formula_.nodes_.size() - 1);
    }

    Parsed too_deep() const { return fail(fmt::format("nested more than {} levels deep", kMaxDepth)); }

    // Groups to the right as in C: "n==1 ? 0 : n==2 ? 1 : 2" reads its second choice whole as the
    // third operand of the first. Each further link of such a chain therefore goes one level
    // deeper, and long chains meet the depth bound too.
    Parsed choice(int depth) {
        if (depth > kMaxDepth)
            return too_deep();
        auto condition = binary(0, depth);
        if (!condition)
            return condition;
        if (!take("?"))
            return condition;
        auto then = choice(depth + 1);
        if (!then)
            return then;
        if (!take(":"))
            return fail(fmt::format("expected ':' at {}", at_ + 1));
        auto otherwise = choice(depth + 1);
        if (!otherwise)
            return otherwise;
        return add({.op = Op::Choice, .a = *condition, .b = *then, .c = *otherwise});
    }

    /// The binary operators of one precedence level, loosest first; "<=" is tried before "<".
    struct Level {
        std::initializer_list<std::pair<std::string_view, Op>> operators;
    };

    // Reads operands from the next tighter level and folds equal operators to the left, so "7 - 3
    // - 2" becomes (7 - 3) - 2 = 2. The depth is passed on unchanged, since the descent through
    // the table has a fixed length; only `choice`, `unary` and `primary` raise it.
    Parsed binary(std::size_t level, int depth) {
        static const Level kLevels[] = {
            {{{"||", Op::Or}}},
            {{{"&&", Op::And}}},
            {{{"==", Op::Equal}, {"!=", Op::NotEqual}}},
            {{{"<=", Op::LessEqual}, {">=", Op::GreaterEqual}, {"<", Op::Less}, {">", Op::Greater}}},
            {{{"+", Op::Add}, {"-", Op::Sub}}},
            {{{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}}},
        };
        if (level == std::size(kLevels))
            return unary(depth);
        auto left = binary(level + 1, depth);
        if (!left)
            return left;
        for (;;) {
            skip_blanks();
            const auto found = std::ranges::find_if(kLevels[level].operators, [&](const auto& entry) {
                // "|" and "&" alone are not operators here, nor is "!" before "=" a negation.
                return text_.substr(at_).starts_with(entry.first);
            });
            if (found == kLevels[level].operators.end())
                return left;
            at_ += found->first.size();
            auto right = binary(level + 1, depth);
            if (!right)
                return right;
            left = add({.op = found->second, .a = *left, .b = *right});
        }
    }

    // "!" binds tighter than the binary operators, so "!n == 0" means (!n) == 0. Each "!" counts
    // as a level, which keeps a long run of them from exhausting the stack.
    Parsed unary(int depth) {
        if (depth > kMaxDepth)
            return too_deep();
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == '!' && !text_.substr(at_).starts_with("!=")) {
            ++at_;
            auto operand = unary(depth + 1);
            if (!operand)
                return operand;
            return add({.op = Op::Not, .a = *operand});
        }
        return primary(depth);
    }

    Parsed primary(int depth) {
        skip_blanks();
        if (at_ >= text_.size())
            return fail(std::string("the expression ends too early"));
        const char c = text_[at_];
        if (c == '(') {
            ++at_;
            auto inner = choice(depth + 1);
            if (!inner)
                return inner;
            if (!take(")"))
                return fail(fmt::format("expected ')' at {}", at_ + 1));
            return inner;
        }
        if (c == 'n') {
            ++at_;
            return add({.op = Op::N});
        }
        if (is_ascii_digit(static_cast<unsigned char>(c))) {
            double value = 0;
            std::size_t digits = 0;
            while (at_ < text_.size() && is_ascii_digit(static_cast<unsigned char>(text_[at_]))) {
                value = value * 10 + (text_[at_++] - '0');
                // Fifteen digits stay below 2^53, so a double holds the number exactly. Leading
                // zeros count as digits too.
                if (++digits > 15)
                    return fail(std::string("a number too large for a plural rule"));
            }
            return add({.op = Op::Number, .value = value});
        }
        return fail(fmt::format("unexpected '{}' at {}", c, at_ + 1));
    }

    std::string_view text_;
    std::size_t at_ = 0;
    PluralFormula& formula_;
};

// Fields may come in either order, unknown ones are ignored and a repeated one overrides the
// earlier. "nplurals=2; plural=n != 1;" gives the nodes n, 1 and "!=" over indexes 0 and 1, with
// the root at 2: one takes form 0, five takes form 1.
Result<PluralFormula, std::string> PluralFormula::parse(std::string_view header_value) {
    if (header_value.size() > kMaxText)
        return fail(fmt::format("longer than {} characters", kMaxText));
    PluralFormula formula;
    std::optional<std::string_view> plural;
    for (std::string_view part : split(header_value, ';')) {
        part = trim(part);
        // Only the first "=" separates name from value, so those of "==" or "!=" stay in the
        // expression.
        const auto equals = part.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = trim(part.substr(0, equals));
        const std::string_view value = trim(part.substr(equals + 1));
        if (name == "nplurals") {
            const auto count = parse_number<std::size_t>(value);
            if (!count || *count == 0 || *count > kMaxForms)
                return fail(fmt::format("nplurals '{}' is no number of forms", value));
            formula.forms_ = *count;
        } else if (name == "plural") {
            plural = value;
        }
    }
    if (formula.forms_ == 0)
        return fail(std::string("nplurals is missing"));
    if (!plural || plural->empty())
        return fail(std::string("plural is missing"));
    auto root = PluralFormulaParser(*plural, formula).expression();
    if (!root)
        return fail(std::move(root.error()));
    formula.root_ = *root;
    return formula;
}

// None stands for an undefined value, which arises from dividing by zero, and it passes to the
// operators that need it. Comparisons and logical operators give 1 or 0.
std::optional<double> PluralFormula::evaluate(double n) const {
    // Children always come before their parent, so one pass in node order evaluates the tree, and a choice's
    // unchosen side is harmless even where it would divide by zero.
    std::vector<std::optional<double>> values(nodes_.size());
    const auto of = [&](std::int32_t index) { return values[static_cast<std::size_t>(index)]; };
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        std::optional<double>& value = values[i];
        if (node.op == Op::Number) {
            value = node.value;
            continue;
        }
        if (node.op == Op::N) {
            value = n;
            continue;
        }
        if (node.op == Op::Choice) {
            const auto condition = of(node.a);
            value = !condition ? std::nullopt : *condition != 0 ? of(node.b) : of(node.c);
            continue;
        }
        const auto a = of(node.a);
        if (node.op == Op::Not) {
            value = a ? std::optional<double>(*a == 0) : std::nullopt;
            continue;
        }
        // "&&" and "||" decide on their left side alone where they can, as C does.
        if (node.op == Op::And && a && *a == 0) {
            // For "n != 0 && 10 / n > 2" at zero, the right side is undefined, yet the result is
            // 0.
            value = 0;
            continue;
        }
        if (node.op == Op::Or && a && *a != 0) {
            value = 1;
            continue;
        }
        const auto b = of(node.b);
        // The value stays none, so the undefined operand reaches the parent node.
        if (!a || !b)
            continue;
        switch (node.op) {
        case Op::Mul: value = *a * *b; break;
        case Op::Div:
            if (*b != 0)
                value = std::trunc(*a / *b);
            break;
        case Op::Mod:
            if (*b != 0)
                value = std::fmod(*a, *b);
            break;
        case Op::Add: value = *a + *b; break;
        case Op::Sub: value = *a - *b; break;
        case Op::Less: value = *a < *b; break;
        case Op::LessEqual: value = *a <= *b; break;
        case Op::Greater: value = *a > *b; break;
        case Op::GreaterEqual: value = *a >= *b; break;
        case Op::Equal: value = *a == *b; break;
        case Op::NotEqual: value = *a != *b; break;
        case Op::And: value = *b != 0; break;
        case Op::Or: value = *b != 0; break;
        default: break;
        }
    }
    return root_ >= 0 ? of(root_) : std::nullopt;
}

// The cast to an index comes only after the checks: -1, 0.5 and, with two forms, 2 all give none.
std::optional<std::size_t> PluralFormula::form_for(double n) const {
    const auto value = evaluate(n);
    if (!value || *value < 0 || *value != std::floor(*value) || *value >= static_cast<double>(forms_))
        return std::nullopt;
    return static_cast<std::size_t>(*value);
}

PluralFormCategories plural_form_categories(const PluralFormula& formula, const LanguageId& locale) {
    PluralFormCategories result{.categories = std::vector<std::vector<std::string_view>>(formula.forms())};
    const std::span<const std::string_view> categories = plural_categories(locale);
    // How many samples of each category reach each form.
    std::vector<std::map<std::size_t, std::size_t>> reached(categories.size());
    // How many categories reach each form. It must be complete before any category is assigned,
    // hence the two passes.
    std::vector<std::size_t> reaching(formula.forms());
    for (std::size_t i = 0; i < categories.size(); ++i) {
        for (const double sample : plural_samples(locale, categories[i]))
            if (const auto form = formula.form_for(sample))
                ++reached[i][*form];
        for (const auto& [form, count] : reached[i])
            ++reaching[form];
    }
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (reached[i].empty())
            continue;
        // Of a split category's forms, one that serves no other category keeps its texts; then the form most of its
        // numbers reach.
        const auto rank = [&](const auto& entry) { return std::pair(reaching[entry.first] == 1, entry.second); };
        // With equal ranks the lowest form wins, as the map is in form order. If "few" reaches
        // form 1 three times and form 2 five times, but "other" reaches form 2 as well, form 1 is
        // picked because it serves "few" alone.
        const std::size_t form = std::ranges::max_element(reached[i], {}, rank)->first;
        if (reached[i].size() > 1)
            result.split.push_back({categories[i], form});
        result.categories[form].push_back(categories[i]);
    }
    return result;
}

} // namespace tarvelin
