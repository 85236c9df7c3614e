/*
 * Checks a parsed message in one pass, in source order: first the declarations, then either the
 * matcher's selectors and variants or the single pattern. The declarations fill the sets of known
 * and annotated variables, which later declarations and the selectors are judged by, so they have
 * to come first. Errors are gathered without stopping at the first, in the order the checks meet
 * them, which is not always the order of their offsets.
 */
#include "syntax/mf2/validation.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace tarvelin::mf2 {
namespace {

const Variable* operand_variable(const Expression& expression) {
    return expression.operand ? std::get_if<Variable>(&*expression.operand) : nullptr;
}

/// The variables a declaration reads. An `.input` does not read the variable it declares.
std::vector<const Variable*> variables_read_by(const Declaration& declaration) {
    std::vector<const Variable*> variables;
    // An `.input` names its variable as its own operand, so counting that as a read would make
    // every one a self-reference.
    if (const Variable* operand = operand_variable(declaration.value);
        operand && declaration.kind == DeclarationKind::Local)
        variables.push_back(operand);
    if (declaration.value.function) {
        for (const Option& option : declaration.value.function->options) {
            if (const auto* variable = std::get_if<Variable>(&option.value))
                variables.push_back(variable);
        }
    }
    return variables;
}

class Validator {
public:
    // Callable on a temporary only, since it moves the errors out and leaves the sets filled: one
    // validator serves one message.
    std::vector<Error> run(const Message& message) && {
        for (const Declaration& declaration : message.declarations)
            check_declaration(declaration);
        if (const auto* matcher = std::get_if<Matcher>(&message.body)) {
            check_selectors(*matcher);
            check_variants(*matcher);
        } else {
            check_pattern(std::get<Pattern>(message.body));
        }
        return std::move(errors_);
    }

private:
    void check_declaration(const Declaration& declaration) {
        const Variable& declared = declaration.variable;
        // Fails for a name declared before and also for one only read before: after `.local $a =
        // {$b}`, an `.input {$b}` is a duplicate declaration.
        if (!known_.insert(declared.name).second)
            errors_.push_back({ErrorKind::DuplicateDeclaration, declared.offset});
        for (const Variable* variable : variables_read_by(declaration)) {
            if (variable->name == declared.name)
                errors_.push_back({ErrorKind::SelfReference, variable->offset});
            // Reading a variable declares it implicitly.
            known_.insert(variable->name);
        }

        const Variable* operand = operand_variable(declaration.value);
        // An annotation passes on through plain operands: after `.input {$n :number}`, `.local $m
        // = {$n}` makes `$m` fit to select on as well.
        if (declaration.value.function || (operand && annotated_.contains(operand->name)))
            annotated_.insert(declared.name);
        check_expression(declaration.value);
    }

    void check_selectors(const Matcher& matcher) {
        for (const Variable& selector : matcher.selectors) {
            if (!annotated_.contains(selector.name))
                errors_.push_back({ErrorKind::MissingSelectorAnnotation, selector.offset});
        }
    }

    void check_variants(const Matcher& matcher) {
        // Compares the keys behind the pointers, not the addresses, so that a second variant with
        // equal keys is refused by the set without copying any keys.
        const auto by_keys = [](const Variant* a, const Variant* b) { return a->keys < b->keys; };
        std::set<const Variant*, decltype(by_keys)> seen;
        bool has_fallback = false;
        for (const Variant& variant : matcher.variants) {
            // A variant with the wrong number of keys gets this error alone and is not entered in
            // the set, but its pattern is still checked.
            if (variant.keys.size() != matcher.selectors.size())
                errors_.push_back({ErrorKind::KeyCountMismatch, variant.offset});
            else if (!seen.insert(&variant).second)
                errors_.push_back({ErrorKind::DuplicateVariant, variant.offset});
            has_fallback |= std::ranges::none_of(variant.keys, &Key::has_value);
            check_pattern(variant.pattern);
        }
        if (!has_fallback)
            errors_.push_back({ErrorKind::MissingFallback, matcher.offset});
    }

    void check_pattern(const Pattern& pattern) {
        for (const PatternPart& part : pattern) {
            if (const auto* expression = std::get_if<Expression>(&part))
                check_expression(*expression);
            else if (const auto* markup = std::get_if<Markup>(&part))
                check_options(markup->options);
        }
    }

    void check_expression(const Expression& expression) {
        if (expression.function)
            check_options(expression.function->options);
    }

    void check_options(const std::vector<Option>& options) {
        // Fresh for each list, so the same option name may appear in two functions of one message;
        // within a list, each repeat after the first is an error.
        std::set<std::string_view> names;
        for (const Option& option : options) {
            if (!names.insert(option.name).second)
                errors_.push_back({ErrorKind::DuplicateOption, option.offset});
        }
    }

    // Names declared or read so far. Both sets hold views into the message, which must outlive the
    // run.
    std::set<std::string_view> known_;
    std::set<std::string_view> annotated_;
    std::vector<Error> errors_;
};

} // namespace

std::vector<Error> validate(const Message& message) {
    return Validator().run(message);
}

} // namespace tarvelin::mf2
