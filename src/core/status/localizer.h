#pragma once

#include "base/result.h"

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvelin {

struct LocaleResource;

/// The value of one argument of an interface string: a text or a number.
struct MessageArg {
    MessageArg(std::string text) : value(std::move(text)) {}
    MessageArg(std::string_view text) : value(std::string(text)) {}
    MessageArg(const char* text) : value(std::string(text)) {}
    MessageArg(double number) : value(number) {}
    MessageArg(std::integral auto number) : value(static_cast<double>(number)) {}

    std::variant<std::string, double> value;
};

/// Arguments by name, as in `{{"count", 3}, {"project", name}}`. Of two with one name the later counts.
using MessageArgs = std::vector<std::pair<std::string_view, MessageArg>>;

/// Formats the messages of one Fluent catalogue. Arguments are inserted without direction marks, numbers ungrouped
/// whatever the user's locale, and `NUMBER` is the only function. It never changes, so threads may share it.
class FluentLocalizer {
public:
    /// Fails for a bad locale tag, any syntax error and any id defined twice.
    static Result<FluentLocalizer, std::string> from_ftl(std::string_view locale, std::string_view ftl);

    /// Fails when the message is missing, or needs an argument, message, term or function that is.
    Result<std::string, std::string> try_format(std::string_view id, const MessageArgs& args = {}) const;

    /// The formatted message, or the id itself when it cannot be formatted.
    std::string format(std::string_view id, const MessageArgs& args) const;
    std::string text(std::string_view id) const { return format(id, {}); }

private:
    explicit FluentLocalizer(std::shared_ptr<const LocaleResource> catalogue) : catalogue_(std::move(catalogue)) {}

    std::shared_ptr<const LocaleResource> catalogue_;
};

} // namespace tarvelin
