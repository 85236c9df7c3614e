/*
 * Renders a pattern as short text for test assertions. The elements are walked in order and their
 * texts joined; a select recurses into notation for each variant, and placeholders go through
 * expression, which recurses for function arguments and options. What has no notation shows as a
 * question mark instead of failing.
 */
#include "pattern_notation.h"

#include "base/overloaded.h"

namespace tarvelin::test {
namespace {

std::string expression(const InlineExpr& expr) {
    return std::visit(Overloaded{
                          [](const Variable& variable) { return "$" + variable.name; },
                          [](const FunctionCall& call) {
                              // Arguments come before options, each after one space: NUMBER with
                              // the argument $count reads NUMBER $count.
                              std::string text = call.name;
                              for (const InlineExpr& arg : call.args)
                                  text += " " + expression(arg);
                              for (const NamedExpr& option : call.options)
                                  text += " " + option.name + "=" + expression(option.value);
                              return text;
                          },
                          [](const NumberLiteral& number) { return number.text; },
                          [](const StringLiteral& literal) { return "|" + literal.text + "|"; },
                          [](const auto&) { return std::string("?"); },
                      },
                      static_cast<const InlineExpr::variant&>(expr));
}

} // namespace

std::string notation(const Pattern& pattern) {
    std::string text;
    for (const PatternElement& element : pattern.elements) {
        // Text is copied without escaping, so literal braces stay as {name}, and the dollar sign
        // in {$name} tells a variable from them.
        text += visit_element(Overloaded{
                                  [](const Text& plain) { return plain.text; },
                                  [](const Select& select) {
                                      std::string inner = "{" + expression(select.selector) + " ?";
                                      // Variants keep their stored order, which makes that order
                                      // part of what a test asserts. One variant and a default
                                      // other build {$count ? one: car | other*: cars}.
                                      for (std::size_t i = 0; i < select.variants.size(); ++i) {
                                          const SelectVariant& variant = select.variants[i];
                                          inner += i == 0 ? " " : " | ";
                                          // The equals sign keeps the exact number 1, written =1,
                                          // apart from a category key such as one.
                                          inner += (variant.key.is_number() ? "=" : "") + variant.key.text;
                                          inner += variant.is_default ? "*: " : ": ";
                                          inner += notation(variant.value);
                                      }
                                      return inner + "}";
                                  },
                                  [](const Markup& markup) {
                                      switch (markup.kind) {
                                      case MarkupKind::Open: return "<" + markup.name + ">";
                                      case MarkupKind::Close: return "</" + markup.name + ">";
                                      // Standalone leaves the switch for the return below it,
                                      // which also gives the lambda a result on that path.
                                      case MarkupKind::Standalone: break;
                                      }
                                      return "<" + markup.name + "/>";
                                  },
                                  [](const auto& other) {
                                      auto expr = to_inline_expr(PatternElement(other));
                                      return expr ? "{" + expression(*expr) + "}" : std::string("?");
                                  },
                              },
                              element);
    }
    return text;
}

} // namespace tarvelin::test
