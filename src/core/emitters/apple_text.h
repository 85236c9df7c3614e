#pragma once

#include "core/emitters/printf_arguments.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The text of a plural for one category.
struct PluralForm {
    std::string_view category;
    std::string text;
};

/// Renders the texts of one entry with Apple's format specifiers.
class AppleRenderer {
public:
    AppleRenderer(const EntryContext& context, PrintfArguments::Plurals plurals)
        : context_(context), arguments_(context, plurals) {}

    std::string format_apple_flat_pattern(PatternView pattern) const;

    /// One text per category, "other" among them. Exact numbers are left out with a warning.
    std::vector<PluralForm> collect_apple_plurals(const SplitPattern& plural) const;

    /// "%" and the conversion, with the variable's position between them where the entry needs positions.
    std::string specifier(std::optional<std::string_view> variable, std::string_view conversion) const;

    /// The conversion of an integer argument: the one the imported file wrote ("d", "u"), else "lld", which holds any
    /// integer the studio's own messages pass.
    std::string_view integer_conversion(std::optional<std::string_view> variable) const;

private:
    /// Reports what is lost of a call, and tells whether it formats a number.
    bool check_function(const FunctionCall& call) const;

    const EntryContext& context_;
    PrintfArguments arguments_;
};

} // namespace tarvelin
