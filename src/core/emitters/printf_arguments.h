#pragma once

#include "core/emitters/flat.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// How an app passes arguments to a printf-style message. It does so alike in every language, so the source entry
/// has a say in each answer.
class PrintfArguments {
public:
    /// Whether the format keeps a plural's forms or only its default.
    enum class Plurals { Kept, Reduced };

    PrintfArguments(const EntryContext& context, Plurals plurals);

    /// The 1-based position of a variable; 1 when there is none. Where every argument is named as a printf file's
    /// reader names them (`arg1`, `arg2`), it is that number; else the order of the source's variables decides.
    std::size_t position(std::optional<std::string_view> variable) const;

    /// Whether placeholders must name their position: there are several arguments, or one is shown twice.
    bool is_positional() const { return arguments_.size() > 1 || most_placeholders_ > 1; }

    /// Whether this is the variable that the plural counts.
    bool is_count(std::optional<std::string_view> variable) const { return variable && variable == count_; }

    /// Whether the app passes this variable as a number: the source entry, or this one if it has none, formats it
    /// with NUMBER. A translation that shows the number plainly, or formats a text as one, must not change its type.
    bool is_number(std::string_view variable) const;

    /// The decimals the app's number shows when the source fixes their count (equal `minimumFractionDigits` and
    /// `maximumFractionDigits`, as a "%.1f" is read): a decimal argument, not an integer one.
    std::optional<std::string_view> fixed_decimals(std::string_view variable) const;

    /// Whether the app runs the text through its formatter rather than showing it as it is.
    bool is_formatted() const { return most_placeholders_ > 0 || has_plural_forms_; }

    /// Doubles "%" in a text that is formatted; null for any other.
    LiteralEscaper percent_escaper() const;

private:
    std::vector<std::string_view> arguments_;
    std::optional<std::string_view> count_;
    std::vector<std::string_view> numbers_;
    /// Of the numbers that show a fixed count of decimals, that count.
    std::vector<std::pair<std::string_view, std::string_view>> decimals_;
    /// In any one form of the entry or its source.
    std::size_t most_placeholders_ = 0;
    bool has_plural_forms_ = false;
    bool numbered_ = false;
};

} // namespace tarvelin
